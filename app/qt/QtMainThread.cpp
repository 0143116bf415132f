#include "QtMainThread.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace perennia {

QtMainThread::QtMainThread(QObject *aContext)
    : context_(aContext)
{}

void QtMainThread::RunAndWait(const std::function<void()> &aWork)
{
    QObject *context = context_.data();
    if (context == nullptr)
        return;
    if (QThread::currentThread() == context->thread()) {
        aWork();
        return;
    }
    // A queued call whose receiver is deleted before it runs is discarded and the waiting thread released.
    QMetaObject::invokeMethod(
        context, [aWork] { aWork(); }, Qt::BlockingQueuedConnection);
}

} // namespace perennia
