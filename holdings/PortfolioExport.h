#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Dataset;
class Interaction;
class Workspace;

inline constexpr std::string_view kPortfolioExportIntro
    = "This will export your purchases history as: ticker, shares, total cost basis, date\r\nThis is the "
      "same "
      "way Perennia can import this information";
inline constexpr std::string_view kPortfolioExported = "Your purchase history was exported";
inline constexpr std::string_view kPortfolioExportFilter = "CSV|*.csv|TXT|*.txt";

// The lines of the CSV export, in the order the purchase history shows its transactions (newest first):
// ticker, shares, total price (a sale's negative) and the day in the short date format aDateFormat, numbers
// in the general format. Cash records (a currency code for a symbol) are left out.
std::vector<std::string> PortfolioExportLines(const Dataset &aHistory, int aDateFormat);
// The whole file: each line followed by a line break.
std::string PortfolioExportText(const Dataset &aHistory, int aDateFormat);

// "CSV" of "Export portfolio": the explanation, the file choice (cancel ends it), the file written whole
// (a failure goes on to the caller, without the success message) and the message. Returns whether it wrote.
bool ExportPortfolioCsv(Workspace &aWorkspace, Interaction &aInteraction);

} // namespace perennia
