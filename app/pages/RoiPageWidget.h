#pragma once

#include <Returns.h>
#include <RoiPage.h>

#include <QWidget>

#include <vector>

class QChart;
class QComboBox;
class QTableWidget;

namespace perennia {

class CategoryChartView;
class Clock;
class DividendIndex;
class GridView;
class Workspace;

// The "ROI" page (page 7): a 100 % stacked column per holding of the dividends received and the cost not
// yet returned, twenty at a time, with the ROI hint over each column; below it the money- and
// time-weighted returns of the portfolio and of each holding over the period the picker chooses. The
// core's builders compute everything; the page only draws.
class RoiPageWidget : public QWidget
{
    Q_OBJECT

public:
    RoiPageWidget(Workspace &aWorkspace, const Clock &aClock, GridView &aMyAssets,
                  QWidget *aParent = nullptr);

    // The dividend history by symbol as the main window keeps it; without one, each build makes its own.
    void SetDividendIndex(DividendIndex *aDividends) { dividends_ = aDividends; }

    // Builds cdsTotalReturns and the returns again and draws them.
    void Rebuild();

    QChart *Chart() const;
    CategoryChartView *ChartView() const { return chartView_; }
    QComboBox *PeriodPicker() const { return cbReturnsPeriod_; }
    QTableWidget *ReturnsGrid() const { return grdReturns_; }
    // The hint of the chart's column aColumn (0 the first holding); empty outside the columns.
    QString HintOf(int aColumn) const;

private:
    void DrawChart();
    void ShowReturns();

    Workspace &workspace_;
    const Clock &clock_;
    GridView &myAssets_;
    DividendIndex *dividends_ = nullptr;
    CategoryChartView *chartView_;
    QComboBox *cbReturnsPeriod_;
    QTableWidget *grdReturns_;
    std::vector<RoiColumn> columns_;
    std::vector<PositionHistory> positions_;
};

} // namespace perennia
