#pragma once

#include <BatchEngine.h>
#include <DividendHistory.h>

#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Clock;
class Interaction;
class PortfolioSettings;
class Workspace;

// The fields of a row that a batch of aMode fetches, and so the only ones the merge may write back into an
// existing row (of them, those the symbol's worker set): the price step's last_price and dividend_yield, the
// latest-dividend step's next_dividend, dividend_yield and next_div_date, the financial-info step's ratios
// and figures (with the latest dividend it ends with). A history batch writes no row.
std::vector<std::string> FieldsFetchedBy(BatchMode aMode);

// What the merge works with besides the working copies.
struct BatchMergeContext
{
    Workspace &workspace;
    const Clock &clock;
    AmountConverter convert; // for the increases of Tel Aviv dividends; may be empty
    Interaction &interaction;
};

// The end of a batch on the main thread (EndProcess): copies the fields each worker set in cds4Process into
// the target (new symbols become rows; a row deleted while the batch ran stays deleted), carries new prices
// over between the portfolio and the screener, records the dividends found for the target's symbols in the
// history, records the purchase of a new stock added with one, recomputes (every holding's computed fields,
// then the portions, as loading does) and saves the files, and notes the update time in the portfolio's
// settings. Returns how many dividends the history gained.
int MergeBatch(const BatchMergeContext &aContext, const BatchJob &aJob);

// The "Last updated at" label of the settings page: the time in the user's date format and hh:mm:ss, or
// "Last updated at N/A" when no batch of that kind ever ran.
std::string LastUpdatedText(DateTime aWhen, int aDateFormat);
std::string LastPricesUpdateText(const PortfolioSettings &aSettings, int aDateFormat);
std::string LastDividendsUpdateText(const PortfolioSettings &aSettings, int aDateFormat);

} // namespace perennia
