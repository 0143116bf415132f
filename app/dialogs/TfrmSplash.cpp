/*
 * A progress window for long operations. ShowWithText starts each operation by resetting the
 * cancel flag and the bar, then centres the window. SetText and SetBar report progress as it runs.
 * The Cancel button is shown only when asked for; it sets a flag that callers read through
 * Cancelled() and also runs OnCancel.
 */
#include "TfrmSplash.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace perennia {

TfrmSplash::TfrmSplash(QWidget *aParent)
    : QWidget(aParent, Qt::Window | Qt::FramelessWindowHint)
    , product_(new QLabel(QStringLiteral("Perennia"), this))
    , status_(new QLabel(this))
    , bar_(new QProgressBar(this))
    , cancel_(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("TfrmSplash"));
    setWindowTitle(QStringLiteral("Perennia"));
    product_->setObjectName(QStringLiteral("lblProduct"));
    status_->setObjectName(QStringLiteral("lblStatus"));
    bar_->setObjectName(QStringLiteral("pbProgress"));
    cancel_->setObjectName(QStringLiteral("btnCancel"));

    QFont large = product_->font();
    large.setPointSizeF(large.pointSizeF() * 2.4);
    large.setBold(true);
    product_->setFont(large);
    product_->setAlignment(Qt::AlignCenter);
    status_->setAlignment(Qt::AlignCenter);
    status_->setMinimumWidth(360);
    bar_->setTextVisible(false);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    // The button stays hidden until ShowWithText asks for a cancellable operation.
    cancel_->hide();

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(24, 18, 24, 18);
    inner->setSpacing(10);
    inner->addWidget(product_);
    inner->addWidget(status_);
    inner->addWidget(bar_);
    inner->addWidget(cancel_, 0, Qt::AlignHCenter);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    connect(cancel_, &QPushButton::clicked, this, [this] {
        // The flag is set before OnCancel runs, so the callback already sees Cancelled() as true;
        // an empty OnCancel is skipped.
        cancelled_ = true;
        if (OnCancel)
            OnCancel();
    });
}

void TfrmSplash::SetOwnTaskbarEntry(bool aOwn)
{
    // setWindowFlags hides a shown widget, so the window is shown again if it was visible;
    // Qt::Tool is the flag used when it should not own a taskbar entry.
    const bool wasVisible = isVisible();
    setWindowFlags(aOwn ? (Qt::Window | Qt::FramelessWindowHint) : (Qt::Tool | Qt::FramelessWindowHint));
    if (wasVisible)
        show();
}

void TfrmSplash::ShowWithText(const QString &aText, bool aCancellable)
{
    cancelled_ = false;
    status_->setText(aText);
    bar_->setValue(0);
    cancel_->setVisible(aCancellable);
    // The size is fitted to the new text before centring, so the centre is computed from the final
    // geometry.
    adjustSize();
    CentreOnScreen();
    show();
    raise();
}

void TfrmSplash::SetText(const QString &aText)
{
    status_->setText(aText);
}

void TfrmSplash::SetBar(int aPosition, int aMaximum)
{
    // A maximum of 0 or less becomes 1, because a 0..0 range makes QProgressBar show a busy
    // indicator; for example, SetBar(0, 0) shows an empty bar.
    bar_->setRange(0, aMaximum > 0 ? aMaximum : 1);
    bar_->setValue(aPosition);
}

QString TfrmSplash::Text() const
{
    return status_->text();
}

void TfrmSplash::CentreOnScreen()
{
    // Without a primary screen, the window stays where it was.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect area = geometry();
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
}

} // namespace perennia
