/*
 * Shows monthly dividend income as a stacked bar chart below a MonthlyLegend. Every legend change
 * calls Rebuild. Rebuild reloads the legend's settings and runs BuildMonthlyPage with its
 * currency, gross and ex-day choices to fill the workspace's monthly graph dataset. It then swaps
 * the chart's series and axes for new ones built from that dataset.
 */
#include "MonthlyDividendsPage.h"

#include "MonthlyLegend.h"
#include "QtText.h"

#include <MonthlyPage.h>
#include <Workspace.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace perennia {

MonthlyDividendsPage::MonthlyDividendsPage(Workspace &aWorkspace, const Clock &aClock,
                                           AmountConverter aConvert, QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , clock_(aClock)
    , convert_(std::move(aConvert))
    , legend_(new MonthlyLegend(aWorkspace, false, this))
    , chartView_(new QChartView(new QChart, this))
{
    setObjectName(QStringLiteral("MonthlyDividendsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(legend_);
    layout->addWidget(chartView_, 1);
    chartView_->setObjectName(QStringLiteral("chMonthlyDividends"));
    connect(legend_, &MonthlyLegend::Changed, this, &MonthlyDividendsPage::Rebuild);
}

QChart *MonthlyDividendsPage::Chart() const
{
    return chartView_->chart();
}

void MonthlyDividendsPage::Rebuild()
{
    // Without a portfolio the chart keeps whatever it last showed.
    if (!workspace_.HasPortfolio())
        return;
    legend_->LoadSettings();
    BuildMonthlyPage({workspace_, clock_, convert_, legend_->Currency(), legend_->Gross(), legend_->ExDay()});

    QChart *chart = Chart();
    // Old series and axes are removed first; otherwise each rebuild would stack another series and
    // another pair of axes onto the chart.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    auto *received = new QBarSet(QStringLiteral("Income Received"));
    auto *toReceive = new QBarSet(QStringLiteral("Income to Receive"));
    auto *projected = new QBarSet(QStringLiteral("Projected Income"));
    QStringList categories;
    // Each chart column adds one category and one value to each of the three sets, so the sets
    // stay aligned by month, and a bar's height is paid plus toPay plus projected.
    for (const MonthlyColumn &column : MonthlyChartColumns(workspace_.cdsDivMonthlyGraph)) {
        categories << ToQString(MonthCategory(column.month));
        *received << column.paid;
        *toReceive << column.toPay;
        *projected << column.projected;
    }
    auto *series = new QStackedBarSeries;
    series->append(received);
    series->append(toReceive);
    series->append(projected);
    chart->addSeries(series);
    auto *months = new QBarCategoryAxis;
    months->append(categories);
    chart->addAxis(months, Qt::AlignBottom);
    series->attachAxis(months);
    auto *amounts = new QValueAxis;
    chart->addAxis(amounts, Qt::AlignLeft);
    series->attachAxis(amounts);
    chart->legend()->setAlignment(Qt::AlignBottom);
}

} // namespace perennia
