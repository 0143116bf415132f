#pragma once

#include <Ports.h>

#include <QPointer>

class QObject;

namespace perennia {

// The batch engine's hand-back: runs a function on the thread of a context object (the main window) and
// waits for it. Called on that thread it runs at once; once the context object is gone the call is
// dropped, so a worker finishing after the window closed touches nothing.
class QtMainThread final : public MainThread
{
public:
    explicit QtMainThread(QObject *aContext);
    void RunAndWait(const std::function<void()> &aWork) override;

private:
    QPointer<QObject> context_;
};

} // namespace perennia
