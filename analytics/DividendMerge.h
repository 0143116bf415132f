#pragma once

#include "DividendHistory.h"

#include <string>
#include <vector>

namespace perennia {

class Clock;
class Dataset;

// A payment a batch downloaded for a symbol.
struct DownloadedDividend
{
    std::string ticker;
    DividendPayment payment;
};

// RecordDividend for each of aDividends in their order, with the same outcome row for row (the same
// duplicates skipped, the same increases, the same calc_date), but in one pass over the history: the
// symbols' rows are indexed once and the new rows go in together, so that a batch's thousands of payments
// merge into a history of hundreds of thousands at once. Returns how many rows were added. The history's
// filter and current row are kept; its display is refreshed once.
int RecordDividends(Dataset &aHistory, const std::vector<DownloadedDividend> &aDividends, const Clock &aClock,
                    const AmountConverter &aConvert);

} // namespace perennia
