#pragma once

#include <QWidget>

class QChart;

namespace perennia {

class CategoryChartView;
class Clock;
class DividendIndex;
class GridView;
class Workspace;

// The "Increase" page (page 9): a pair of columns per holding, the regular dividends per share paid one
// and two calendar years back, twenty holdings at a time. The core's builder fills cdsIncreases; the page
// only draws it.
class IncreasePage : public QWidget
{
    Q_OBJECT

public:
    IncreasePage(Workspace &aWorkspace, const Clock &aClock, GridView &aMyAssets, QWidget *aParent = nullptr);

    void SetDividendIndex(DividendIndex *aDividends) { dividends_ = aDividends; }
    void Rebuild();

    QChart *Chart() const;
    CategoryChartView *ChartView() const { return chartView_; }

private:
    Workspace &workspace_;
    const Clock &clock_;
    GridView &myAssets_;
    DividendIndex *dividends_ = nullptr;
    CategoryChartView *chartView_;
};

} // namespace perennia
