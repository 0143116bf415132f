/*
 * Shows the portfolio's holdings as a pie by sector and switches to a pie of one sector's symbols
 * when a slice is clicked; a click on any slice there returns to the sectors. Rebuild computes
 * sectors_ from the workspace's cds data, and both pies are drawn from it, so drilling in and out
 * needs no rebuild. drilled_ records which of the two pies is showing.
 */
#include "SectorsDiversityPage.h"

#include "DiversityPies.h"
#include "QtText.h"

#include <Workspace.h>

#include <QChart>
#include <QChartView>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>

namespace perennia {

SectorsDiversityPage::SectorsDiversityPage(Workspace &aWorkspace, QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , chartView_(new QChartView(new QChart, this))
{
    setObjectName(QStringLiteral("SectorsDiversityPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(chartView_);
    chartView_->setObjectName(QStringLiteral("chSectorsDiversity"));
    chartView_->setRenderHint(QPainter::Antialiasing);
}

QChart *SectorsDiversityPage::Chart() const
{
    return chartView_->chart();
}

void SectorsDiversityPage::Rebuild()
{
    if (!workspace_.HasPortfolio())
        return;
    sectors_ = BuildSectorsDiversity(workspace_.cds);
    ShowSectors();
}

void SectorsDiversityPage::ShowSectors()
{
    drilled_ = false;
    std::vector<PieSlice> slices;
    for (const SectorSlice &sector : sectors_)
        slices.push_back(sector.sector);
    QPieSeries *series = DrawPie(Chart(), QStringLiteral("Sector"), slices);
    // Queued: drawing the next pie deletes the series that sends the click.
    connect(series, &QPieSeries::clicked, this, [this, series](QPieSlice *aSlice) {
        // The slice's position in the series is taken as its sector's index in sectors_; a slice
        // not found gives -1.
        const int place = static_cast<int>(series->slices().indexOf(aSlice));
        QMetaObject::invokeMethod(
            this, [this, place] { DrillDown(place); }, Qt::QueuedConnection);
    });
}

void SectorsDiversityPage::DrillDown(int aPlace)
{
    // An index outside sectors_, such as -1, shows the sector pie again instead.
    if (aPlace < 0 || aPlace >= static_cast<int>(sectors_.size())) {
        ShowSectors();
        return;
    }
    drilled_ = true;
    const SectorSlice &sector = sectors_[static_cast<size_t>(aPlace)];
    QPieSeries *series
        = DrawPie(Chart(), QStringLiteral("Symbol: ") + ToQString(sector.sector.name), sector.symbols);
    // Any slice of the symbol pie leads back, through the same queued call as the sector pie.
    connect(series, &QPieSeries::clicked, this, [this](QPieSlice *) {
        QMetaObject::invokeMethod(
            this, [this] { ShowSectors(); }, Qt::QueuedConnection);
    });
}

} // namespace perennia
