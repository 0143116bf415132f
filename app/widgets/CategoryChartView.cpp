/*
 * Keeps the full category list and the index of the first category shown, and narrows the category
 * axis to a window of visible_ categories starting there. Scrolling clamps that index and redraws
 * only when it moves.
 */
#include "CategoryChartView.h"

#include <QBarCategoryAxis>
#include <QWheelEvent>

#include <algorithm>

namespace perennia {

CategoryChartView::CategoryChartView(int aVisible, QWidget *aParent)
    : QChartView(new QChart, aParent)
    , visible_(aVisible)
{
    setRenderHint(QPainter::Antialiasing);
}

void CategoryChartView::SetCategories(QBarCategoryAxis *aAxis, const QStringList &aCategories)
{
    axis_ = aAxis;
    categories_ = aCategories;
    first_ = 0;
    ShowWindow();
}

void CategoryChartView::ScrollBy(int aSteps)
{
    // This is the highest valid first index: 30 categories with 12 visible give 18, and fewer
    // categories than visible give 0.
    const int last = std::max(0, static_cast<int>(categories_.size()) - visible_);
    const int first = std::clamp(first_ + aSteps, 0, last);
    if (first == first_)
        return;
    first_ = first;
    ShowWindow();
}

void CategoryChartView::wheelEvent(QWheelEvent *aEvent)
{
    // One notch is 120 units. Integer division turns smaller deltas from fine-grained devices,
    // e.g. 60, into 0, and those are ignored.
    const int notches = aEvent->angleDelta().y() / 120;
    // Wheel down moves on to later categories.
    if (notches != 0)
        ScrollBy(-notches);
    // The event is accepted even when nothing moved, so it never reaches the parent.
    aEvent->accept();
}

void CategoryChartView::ShowWindow()
{
    if (axis_ == nullptr || categories_.isEmpty())
        return;
    // The last index is clamped to the list, e.g. 5 categories with 12 visible show indices 0 to
    // 4.
    const int last = std::min(static_cast<int>(categories_.size()), first_ + visible_) - 1;
    axis_->setRange(categories_[first_], categories_[last]);
}

} // namespace perennia
