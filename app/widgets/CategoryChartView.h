#pragma once

#include <QChartView>
#include <QStringList>

class QBarCategoryAxis;

namespace perennia {

// A chart view over a column chart with many categories that shows a window of them at a time; the mouse
// wheel moves the window one category per notch, within the categories there are, and the view keeps the
// wheel to itself.
class CategoryChartView : public QChartView
{
    Q_OBJECT

public:
    explicit CategoryChartView(int aVisible, QWidget *aParent = nullptr);

    // The category axis of the chart and its categories, shown from the first.
    void SetCategories(QBarCategoryAxis *aAxis, const QStringList &aCategories);
    // Moves the window by aSteps categories (negative: towards the first), kept within range.
    void ScrollBy(int aSteps);
    int FirstShown() const { return first_; }
    int Visible() const { return visible_; }

protected:
    void wheelEvent(QWheelEvent *aEvent) override;

private:
    void ShowWindow();

    int visible_;
    int first_ = 0;
    QBarCategoryAxis *axis_ = nullptr;
    QStringList categories_;
};

} // namespace perennia
