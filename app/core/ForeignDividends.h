#pragma once

#include <DividendHistory.h>

#include <string>
#include <string_view>

namespace perennia {

class Clock;
class Workspace;

// The currency a foreign-listed symbol pays in, by its exchange prefix: "GBP" for "LON:", "EUR" for
// "VIE:", "FRA:" and "EPA:", "CAD" for "TSE:", "ILS" for "TLV:"; empty for any other symbol.
std::string DividendCurrencyOf(std::string_view aTicker);

// Re-converts the dividends of foreign symbols whose dollar amount was made at a provisional rate (their
// calc_date is set): back into the paying currency at the calc_date rate, then into dollars at the pay day's
// rate. A payment whose day has passed becomes final (calc_date cleared); one still to come keeps
// yesterday as its calc_date. Saves "dividendshistory.bin" when any record was processed and returns how
// many were.
int ReconvertForeignDividends(Workspace &aWorkspace, const Clock &aClock, const AmountConverter &aConvert);

} // namespace perennia
