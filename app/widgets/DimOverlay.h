#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace perennia {

// While a modal window is open every other visible window of the program is covered by a black veil at
// opacity 150 of 255, kept on top of its window and as large as it. A second modal window opened
// meanwhile adds none; the veils go when the last modal window closes.
class DimOverlay : public QObject
{
    Q_OBJECT

public:
    static constexpr int kOpacity = 150;

    // Watches every window of the application; one per application.
    explicit DimOverlay(QObject *aParent = nullptr);
    ~DimOverlay() override;

    bool Dimmed() const { return !veils_.empty(); }

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    void ModalShown(QWidget *aModal);
    void ModalHidden(QWidget *aModal);
    void RemoveVeils();

    std::vector<QPointer<QWidget>> modals_;
    std::vector<QPointer<QWidget>> veils_;
};

} // namespace perennia
