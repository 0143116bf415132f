/*
 * Shows one pie chart filling the page: the constructor creates the chart view once, and each
 * Rebuild redraws it through DrawPie, titled "Diversification", from BuildStocksDiversity over the
 * workspace's cds.
 */
#include "StocksDiversityPage.h"

#include "DiversityPies.h"

#include <ComparisonPages.h>
#include <Workspace.h>

#include <QChart>
#include <QChartView>
#include <QVBoxLayout>

namespace perennia {

StocksDiversityPage::StocksDiversityPage(Workspace &aWorkspace, QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , chartView_(new QChartView(new QChart, this))
{
    setObjectName(QStringLiteral("StocksDiversityPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(chartView_);
    chartView_->setObjectName(QStringLiteral("chStocksDiversity"));
    chartView_->setRenderHint(QPainter::Antialiasing);
}

QChart *StocksDiversityPage::Chart() const
{
    return chartView_->chart();
}

void StocksDiversityPage::Rebuild()
{
    // Without a portfolio, the chart keeps whatever it last showed.
    if (!workspace_.HasPortfolio())
        return;
    DrawPie(Chart(), QStringLiteral("Diversification"), BuildStocksDiversity(workspace_.cds));
}

} // namespace perennia
