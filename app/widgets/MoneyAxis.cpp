#include "MoneyAxis.h"

#include "QtText.h"

#include <ValueDisplay.h>

#include <QCategoryAxis>

namespace perennia {

QAbstractAxis *MakeMoneyAxis(double aLow, double aHigh, int aCurrency)
{
    const AxisScale scale = RoundAxisScale(aLow, aHigh);
    auto *axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Each label closes a category; the first one closes a category that starts below the axis.
    axis->setStartValue(scale.low - scale.step);
    for (const auto &[value, text] : MoneyAxisLabels(scale, aCurrency))
        axis->append(ToQString(text), value);
    axis->setRange(scale.low, scale.high);
    return axis;
}

} // namespace perennia
