/*
 * Builds the CSV export of the purchase history. PortfolioExportLines finds the symbol, shares,
 * total price and buy date fields by name and turns each record into one line, leaving out cash
 * records. PortfolioExportText joins those lines with line breaks. ExportPortfolioCsv shows the
 * introduction, asks for a file, writes the whole text atomically and then shows the success
 * message.
 */
#include "PortfolioExport.h"

#include <AtomicFile.h>
#include <Calendar.h>
#include <Currencies.h>
#include <Dataset.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Settings.h>
#include <Text.h>
#include <Workspace.h>

#include <algorithm>

namespace perennia {

std::vector<std::string> PortfolioExportLines(const Dataset &aHistory, int aDateFormat)
{
    // Field positions are looked up once, before the loop, and reused for every record.
    const auto place = [&aHistory](std::string_view aField) {
        return static_cast<size_t>(aHistory.FieldIndex(aField));
    };
    const size_t symbol = place("symbol");
    const size_t shares = place("shares");
    const size_t total = place("total_price");
    const size_t when = place("buy_date");
    // A field that holds no double, such as a null, is written as 0.
    const auto number = [](const Value &aValue) {
        const auto *value = std::get_if<double>(&aValue);
        return value != nullptr ? *value : 0.0;
    };
    std::vector<std::string> lines;
    lines.reserve(aHistory.RecordCount());
    for (size_t i = 0; i < aHistory.RecordCount(); ++i) {
        const Dataset::Record &row = aHistory.RecordAt(i);
        const auto *ticker = std::get_if<TextValue>(&row[symbol]);
        const std::string name = ticker != nullptr ? ticker->Str() : std::string();
        // A symbol equal to any currency code, ignoring letter case (so "usd" matches "USD"),
        // marks a cash record, which is skipped.
        if (std::any_of(kCurrencies.begin(), kCurrencies.end(),
                        [&name](const Currency &aCurrency) { return EqualsNoCase(aCurrency.code, name); }))
            continue;
        // A record without a date still gives a line, ending in a comma with an empty date.
        const auto *day = std::get_if<DateTime>(&row[when]);
        lines.push_back(name + "," + FloatToStr(number(row[shares])) + "," + FloatToStr(number(row[total]))
                        + ","
                        + (day != nullptr ? FormatShortDate(DateOf(*day), aDateFormat) : std::string()));
    }
    return lines;
}

std::string PortfolioExportText(const Dataset &aHistory, int aDateFormat)
{
    std::string text;
    for (const std::string &line : PortfolioExportLines(aHistory, aDateFormat))
        text += line + "\n";
    return text;
}

bool ExportPortfolioCsv(Workspace &aWorkspace, Interaction &aInteraction)
{
    aInteraction.ShowMessage(kPortfolioExportIntro);
    const std::optional<std::string> file = aInteraction.ChooseSaveFile(kPortfolioExportFilter, "");
    // An empty path counts as a cancel, so nothing is written and false is returned.
    if (!file || file->empty())
        return false;
    WriteFileAtomically(
        *file, PortfolioExportText(aWorkspace.cdsPurchaseHistory, aWorkspace.Settings().DateFormat()));
    aInteraction.ShowMessage(kPortfolioExported);
    return true;
}

} // namespace perennia
