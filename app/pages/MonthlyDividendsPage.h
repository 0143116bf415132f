#pragma once

#include <DividendHistory.h>
#include <MonthlyPage.h>

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QChart;
class QChartView;
class QGraphicsSimpleTextItem;

namespace perennia {

class Clock;
class MonthlyLegend;
class Workspace;

// The "Monthly Dividends" page (page 5): the legend panel and a stacked column chart of the months of
// cdsDivMonthlyGraph, which the core's builder fills; the page only draws it.
class MonthlyDividendsPage : public QWidget
{
    Q_OBJECT

public:
    MonthlyDividendsPage(Workspace &aWorkspace, const Clock &aClock, AmountConverter aConvert,
                         QWidget *aParent = nullptr);

    // Runs the builder with the legend's choices and draws the chart again.
    void Rebuild();
    // What the builder reads, with the legend's currency, "Gross" and "Ex Day" as they stand.
    MonthlySources Sources();
    QChart *Chart() const;
    // The caption over each month's column, oldest month first.
    std::vector<QString> Captions() const;

private:
    void PlaceCaptions();

    Workspace &workspace_;
    const Clock &clock_;
    AmountConverter convert_;
    MonthlyLegend *legend_;
    QChartView *chartView_;
    // Each caption with the top of its column.
    std::vector<std::pair<QGraphicsSimpleTextItem *, double>> captions_;
};

} // namespace perennia
