/*
 * Dims every other visible top-level window while a modal window is shown. The application-wide
 * event filter sees Show and Hide events of every object and, for modal windows, calls ModalShown
 * or ModalHidden, which keep modals_ as the list of open modal windows. Only the first modal
 * window shown creates veils, translucent black children of each other window; they are deleted
 * when a Hide leaves modals_ empty, or when the overlay itself is destroyed.
 */
#include "DimOverlay.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace perennia {
namespace {

// The veil over one window: a child that paints black at the overlay's opacity and follows its window's size.
class Veil : public QWidget
{
public:
    explicit Veil(QWidget *aWindow)
        : QWidget(aWindow)
    {
        // IsModalWindow skips widgets with this object name.
        setObjectName(QStringLiteral("DimOverlay"));
        // Mouse events pass through and the disabled veil takes no input, so it only changes the
        // look.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setEnabled(false);
        setGeometry(aWindow->rect());
        // Watching its window lets the veil follow resizes and stay above children added later.
        aWindow->installEventFilter(this);
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Black at alpha 150 of 255 over whatever the window paints.
        painter.fillRect(rect(), QColor(0, 0, 0, DimOverlay::kOpacity));
    }

    bool eventFilter(QObject *aWatched, QEvent *aEvent) override
    {
        // A newly added child would stack above the veil, so it is raised again; returning false
        // lets the window handle the event as usual.
        if (aWatched == parent()
            && (aEvent->type() == QEvent::Resize || aEvent->type() == QEvent::ChildAdded)) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return false;
    }
};

bool IsModalWindow(const QWidget *aWidget)
{
    return aWidget->isWindow() && aWidget->windowModality() != Qt::NonModal
           && aWidget->objectName() != QStringLiteral("DimOverlay");
}

} // namespace

DimOverlay::DimOverlay(QObject *aParent)
    : QObject(aParent)
{
    // Filtering on qApp sees events of every object in the application; this filter only looks and
    // always returns false.
    qApp->installEventFilter(this);
}

DimOverlay::~DimOverlay()
{
    // qApp may already be gone when the overlay is destroyed at shutdown.
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    RemoveVeils();
}

bool DimOverlay::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aEvent->type() != QEvent::Show && aEvent->type() != QEvent::Hide)
        return false;
    auto *widget = qobject_cast<QWidget *>(aWatched);
    if (widget == nullptr || !IsModalWindow(widget))
        return false;
    if (aEvent->type() == QEvent::Show)
        ModalShown(widget);
    else
        ModalHidden(widget);
    return false;
}

void DimOverlay::ModalShown(QWidget *aModal)
{
    // Drops entries whose windows were destroyed, so a deleted modal window does not count as
    // still open.
    modals_.erase(std::remove(modals_.begin(), modals_.end(), nullptr), modals_.end());
    // Measured before adding aModal: only the first modal window creates veils, and a repeated
    // Show of the same window is not listed twice.
    const bool first = modals_.empty();
    if (std::find(modals_.begin(), modals_.end(), aModal) == modals_.end())
        modals_.emplace_back(aModal);
    if (!first)
        return;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Skips the modal window itself, hidden windows, other modal windows, tooltips and popups;
        // each remaining visible top-level window gets one veil.
        if (window == aModal || !window->isVisible() || window->isModal()
            || (window->windowFlags() & Qt::WindowType_Mask) == Qt::ToolTip
            || (window->windowFlags() & Qt::WindowType_Mask) == Qt::Popup)
            continue;
        veils_.emplace_back(new Veil(window));
    }
}

void DimOverlay::ModalHidden(QWidget *aModal)
{
    // Null entries go as well, so destroyed windows cannot keep the veils up.
    modals_.erase(std::remove_if(modals_.begin(), modals_.end(),
                                 [aModal](const QPointer<QWidget> &aEntry) {
                                     return aEntry == nullptr || aEntry == aModal;
                                 }),
                  modals_.end());
    if (modals_.empty())
        RemoveVeils();
}

void DimOverlay::RemoveVeils()
{
    // QPointer gives null for a veil already destroyed with its window, and deleting null does
    // nothing.
    for (const QPointer<QWidget> &veil : veils_)
        delete veil.data();
    veils_.clear();
}

} // namespace perennia
