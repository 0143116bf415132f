#pragma once

class QAbstractAxis;

namespace perennia {

// The value axis of a money chart: round steps from aLow to aHigh, each label the core's money text in the
// currency (index 0-7: "£50,000", "€2,500"), built as text rather than through a printf format, so that
// every sign shows and thousands are separated.
QAbstractAxis *MakeMoneyAxis(double aLow, double aHigh, int aCurrency);

} // namespace perennia
