/*
 * Draws the Increase chart. Rebuild runs the core builder over the workspace, the My Assets view,
 * the clock and the dividend index, then empties the chart and fills it again from the columns the
 * builder leaves in cdsIncreases. Each column gives one bar for one year back and one for two
 * years back under its symbol's category. The category axis and its names go to the chart view
 * once the chart is complete.
 */
#include "IncreasePage.h"

#include "CategoryChartView.h"
#include "QtText.h"
#include "WaitCursor.h"

#include <RoiPage.h>
#include <Rounding.h>
#include <Workspace.h>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QVBoxLayout>
#include <QValueAxis>

namespace perennia {

IncreasePage::IncreasePage(Workspace &aWorkspace, const Clock &aClock, GridView &aMyAssets, QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , clock_(aClock)
    , myAssets_(aMyAssets)
    , chartView_(new CategoryChartView(20, this))
{
    setObjectName(QStringLiteral("IncreasePage"));
    chartView_->setObjectName(QStringLiteral("chIncrease"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(chartView_);
}

QChart *IncreasePage::Chart() const
{
    return chartView_->chart();
}

void IncreasePage::Rebuild()
{
    // With no portfolio, the chart keeps whatever it drew last.
    if (!workspace_.HasPortfolio())
        return;
    // Held for the whole rebuild, builder included.
    const WaitCursor busy;
    BuildIncreasePage({workspace_, myAssets_, clock_, dividends_});

    QChart *chart = Chart();
    chart->removeAllSeries();
    // removeAllSeries leaves the axes in place, and each rebuild adds a new pair, so without this
    // loop the old axes would pile up beside the new ones.
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    auto *oneBack = new QBarSet(QStringLiteral("1 year back"));
    auto *twoBack = new QBarSet(QStringLiteral("2 years back"));
    oneBack->setLabelColor(Qt::black);
    twoBack->setLabelColor(Qt::black);
    QStringList categories;
    for (const IncreaseColumn &column : IncreaseChartColumns(workspace_.cdsIncreases)) {
        QString category = ToQString(column.symbol);
        // A category axis keeps no duplicate names, so a repeated symbol gets a counter: a second
        // "T" becomes "T (2)" and a third "T (3)". This keeps one category per column and the bars
        // in line with their names.
        for (int n = 2; categories.contains(category); ++n)
            category = ToQString(column.symbol) + QStringLiteral(" (%1)").arg(n);
        categories << category;
        // The captions show cents.
        *oneBack << RoundToCents(column.oneYearBack);
        *twoBack << RoundToCents(column.twoYearsBack);
    }
    auto *series = new QBarSeries;
    series->append(oneBack);
    series->append(twoBack);
    series->setLabelsVisible(true);
    // "@value" is replaced by each bar's value, so 1.5 shows as "$1.5".
    series->setLabelsFormat(QStringLiteral("$@value"));
    chart->addSeries(series);
    auto *symbols = new QBarCategoryAxis;
    symbols->append(categories);
    symbols->setTitleText(QStringLiteral("Symbol"));
    chart->addAxis(symbols, Qt::AlignBottom);
    series->attachAxis(symbols);
    auto *amounts = new QValueAxis;
    amounts->setTitleText(QStringLiteral("Dividends"));
    amounts->setLabelFormat(QStringLiteral("$%.2f"));
    chart->addAxis(amounts, Qt::AlignLeft);
    series->attachAxis(amounts);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Called last, once the axis is attached to the series and the categories are final.
    chartView_->SetCategories(symbols, categories);
}

} // namespace perennia
