/*
 * Turns a list of symbols into a filter on the screener, and the screener's shown tickers back
 * into text. Text from a file or the clipboard goes through ListedScreenerSymbols, which keeps
 * only the tickers the screener holds. SymbolsFilter then turns them into a single "ticker"
 * in-list condition with a captioned timestamp, and FilterSymbolsFromText puts that filter in
 * force on the view. ListedSymbolsText goes the other way, reading the view's shown rows for
 * CopyListedSymbols.
 */
#include "SymbolFilters.h"

#include <AtomicFile.h>
#include <BusyCursor.h>
#include <Calendar.h>
#include <Dataset.h>
#include <Ports.h>
#include <SymbolListImport.h>
#include <Text.h>

#include <algorithm>
#include <unordered_set>

namespace perennia {
namespace {

// The text value in column aField of row aRow. Any other kind of value gives an empty string, so
// the row's ticker matches no list entry and copies as an empty entry.
std::string TickerAt(const Dataset &aScreener, std::size_t aRow, int aField)
{
    const Value &value = aScreener.RecordAt(aRow)[static_cast<std::size_t>(aField)];
    const auto *text = std::get_if<TextValue>(&value);
    return text != nullptr ? text->Str() : std::string();
}

} // namespace

std::vector<std::string> ListedScreenerSymbols(std::string_view aText, bool aCsv, const Dataset &aScreener)
{
    const int tickerField = aScreener.FieldIndex("ticker");
    std::unordered_set<std::string> held;
    // Held tickers are upper-cased so that they compare with the list's entries, which
    // ReadSymbolList gives in upper case.
    for (std::size_t i = 0; i < aScreener.RecordCount(); ++i)
        held.insert(ToUpperAscii(TickerAt(aScreener, i, tickerField)));
    std::vector<std::string> tickers;
    std::unordered_set<std::string> taken;
    for (std::string entry : ReadSymbolList(aText, aCsv)) {
        // A list writes class shares with "-", the screener with ".": "BRK-B" becomes "BRK.B"
        // before the lookup.
        std::replace(entry.begin(), entry.end(), '-', '.');
        // insert(...).second is true only on the first sight of an entry, so a repeated symbol is
        // dropped and the first occurrence keeps its place.
        if (held.contains(entry) && taken.insert(entry).second)
            tickers.push_back(entry);
    }
    return tickers;
}

FilterCriteria SymbolsFilter(const std::vector<std::string> &aTickers, DateTime aNow, int aDateFormat)
{
    FilterCondition condition;
    condition.field = "ticker";
    condition.op = FilterOperator::InList;
    for (const std::string &ticker : aTickers)
        condition.values.emplace_back(ticker);
    FilterCriteria criteria;
    criteria.conditions.push_back(std::move(condition));
    // The double modulo keeps the time of day in [0, kMsecsPerDay) even for a negative msecs: -1
    // gives (-1 + day) % day = day - 1, the last millisecond of the previous day.
    const int64_t msecs = ((aNow.msecs % kMsecsPerDay) + kMsecsPerDay) % kMsecsPerDay;
    criteria.caption = std::string(kSymbolsFilterCaption) + FormatShortDate(DateOf(aNow), aDateFormat) + " "
                       + FormatIsoTime(TimeOfDay{static_cast<int32_t>(msecs)});
    return criteria;
}

void FilterSymbolsFromText(std::string_view aText, bool aCsv, const Dataset &aScreener, GridView &aView,
                           DateTime aNow, int aDateFormat)
{
    const FilterCriteria filter
        = SymbolsFilter(ListedScreenerSymbols(aText, aCsv, aScreener), aNow, aDateFormat);
    // The search text and any earlier filter go first, so the view shows exactly the rows of the
    // new filter and not their overlap with an earlier search.
    aView.SetFindText({});
    aView.ClearFilter();
    aView.SetFilter(filter);
    aView.SetFilterActive(true);
}

bool FilterSymbolsFromFile(bool aCsv, const Dataset &aScreener, GridView &aView, Interaction &aInteraction,
                           DateTime aNow, int aDateFormat)
{
    const std::optional<std::string> file = aInteraction.ChooseOpenFile(kSymbolListFileTypes);
    if (!file)
        return false;
    // Created after the file dialog, so the busy cursor covers only reading the file and applying
    // the filter, not the time spent choosing.
    const BusyCursor busy(&aInteraction);
    FilterSymbolsFromText(ReadWholeFile(*file), aCsv, aScreener, aView, aNow, aDateFormat);
    return true;
}

void FilterSymbolsFromClipboard(bool aCsv, const Dataset &aScreener, GridView &aView,
                                Interaction &aInteraction, DateTime aNow, int aDateFormat)
{
    const BusyCursor busy(&aInteraction);
    FilterSymbolsFromText(aInteraction.ClipboardText(), aCsv, aScreener, aView, aNow, aDateFormat);
}

std::string ListedSymbolsText(const Dataset &aScreener, const GridView &aView, bool aCsv)
{
    const int tickerField = aScreener.FieldIndex("ticker");
    std::string text;
    bool first = true;
    // The separator goes before every entry but the first: rows A, B and C give "A,B,C" with aCsv.
    for (const std::size_t row : aView.ShownRows(aScreener)) {
        if (!first)
            text += aCsv ? "," : "\r\n";
        first = false;
        text += TickerAt(aScreener, row, tickerField);
    }
    return text;
}

void CopyListedSymbols(bool aCsv, const Dataset &aScreener, const GridView &aView, Interaction &aInteraction)
{
    aInteraction.SetClipboardText(ListedSymbolsText(aScreener, aView, aCsv));
    aInteraction.ShowMessage(kListedSymbolsCopied);
}

} // namespace perennia
