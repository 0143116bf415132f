#pragma once

#include <ComparisonPages.h>

#include <QString>

#include <vector>

class QChart;
class QPieSeries;

namespace perennia {

// Draws pie slices on a chart that holds no series: the share of each slice as its caption outside it
// with a leader line, the slice's legend entry in the legend below. Returns the series.
QPieSeries *DrawPie(QChart *aChart, const QString &aTitle, const std::vector<PieSlice> &aSlices);

} // namespace perennia
