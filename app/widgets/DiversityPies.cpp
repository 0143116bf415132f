/*
 * Replaces whatever series a chart holds with one pie series built from the slices, labels each
 * slice with its caption outside the pie, and renames the legend entries to the slices' legend
 * texts.
 */
#include "DiversityPies.h"

#include "QtText.h"

#include <QChart>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>

namespace perennia {

QPieSeries *DrawPie(QChart *aChart, const QString &aTitle, const std::vector<PieSlice> &aSlices)
{
    // The chart shows one pie at a time; removeAllSeries also deletes the series it removes.
    aChart->removeAllSeries();
    aChart->setTitle(aTitle);
    auto *series = new QPieSeries;
    series->setPieSize(0.7);
    for (const PieSlice &slice : aSlices) {
        QPieSlice *drawn = series->append(ToQString(slice.caption), slice.value);
        drawn->setLabelVisible(true);
        drawn->setLabelPosition(QPieSlice::LabelOutside);
        drawn->setLabelColor(Qt::black);
    }
    aChart->addSeries(series);
    // The legend names the slices; their captions show the shares.
    const QList<QLegendMarker *> markers = aChart->legend()->markers(series);
    // Legend markers follow the slice order; bounding by both sizes keeps a mismatch from indexing
    // past either list.
    for (qsizetype i = 0; i < markers.size() && i < static_cast<qsizetype>(aSlices.size()); ++i)
        markers[i]->setLabel(ToQString(aSlices[static_cast<size_t>(i)].legend));
    aChart->legend()->setAlignment(Qt::AlignRight);
    aChart->legend()->show();
    return series;
}

} // namespace perennia
