#pragma once

#include <GridView.h>
#include <Value.h>

#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Dataset;
class Interaction;

inline constexpr std::string_view kListedSymbolsCopied = "Listed symbols were copied to the clipboard";
inline constexpr std::string_view kSymbolsFilterCaption = "Symbols filter ";

// The entries of a list of symbols, normalised as the screener keeps tickers (trimmed, upper case, "-"
// written "."), in the list's order without repeats, and only those the screener holds. With aCsv the text
// is one comma-separated list (commas and unquoted blanks separate, double quotes group), else it has one
// entry per line.
std::vector<std::string> ListedScreenerSymbols(std::string_view aText, bool aCsv, const Dataset &aScreener);

// The screener filter to exactly these tickers, shown as "Symbols filter " and the date and time of aNow in
// the short date format aDateFormat. An empty list shows no row.
FilterCriteria SymbolsFilter(const std::vector<std::string> &aTickers, DateTime aNow, int aDateFormat);

// The filter commands on the screener list: every filter of the list is cleared first, then the new one is
// put in force. FilterSymbolsFromText serves both the file and the clipboard.
void FilterSymbolsFromText(std::string_view aText, bool aCsv, const Dataset &aScreener, GridView &aView,
                           DateTime aNow, int aDateFormat);
// FilterSymbolsFromFile: asks for the file; cancel ends the command. Returns whether a filter was set.
bool FilterSymbolsFromFile(bool aCsv, const Dataset &aScreener, GridView &aView, Interaction &aInteraction,
                           DateTime aNow, int aDateFormat);
void FilterSymbolsFromClipboard(bool aCsv, const Dataset &aScreener, GridView &aView,
                                Interaction &aInteraction, DateTime aNow, int aDateFormat);

// The tickers of the rows the list shows, in its order, joined with "," (aCsv) or with line breaks "\r\n",
// without a separator after the last.
std::string ListedSymbolsText(const Dataset &aScreener, const GridView &aView, bool aCsv);
// CopyListedSymbols: puts that text on the clipboard and says kListedSymbolsCopied.
void CopyListedSymbols(bool aCsv, const Dataset &aScreener, const GridView &aView, Interaction &aInteraction);

} // namespace perennia
