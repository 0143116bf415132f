/*
 * Turns a file of symbols into working rows for a financial-info batch. ReadSymbolList splits the
 * text, FillImportedSymbols filters and looks the entries up, and ImportSymbolList claims the
 * engine, fills the rows with the screener's controls disabled, then either starts the batch or
 * abandons the process and rethrows.
 */
#include "SymbolListImport.h"

#include "BatchEngine.h"

#include <AtomicFile.h>
#include <Dataset.h>
#include <Ports.h>
#include <Settings.h>
#include <Text.h>
#include <ValueLimits.h>
#include <Workspace.h>

#include <algorithm>

namespace perennia {

std::vector<std::string> ReadSymbolList(std::string_view aText, bool aCsv)
{
    std::vector<std::string> entries;
    const auto take = [&](std::string_view aEntry) {
        const std::string symbol = ToUpperAscii(Trim(aEntry));
        if (!symbol.empty())
            entries.push_back(symbol);
    };
    if (!aCsv) {
        while (!aText.empty()) {
            const std::size_t end = aText.find_first_of("\r\n");
            take(aText.substr(0, end));
            // npos means the last line had no line end; a "\r\n" pair leaves an empty line between
            // its two characters, which take drops.
            aText.remove_prefix(end == std::string_view::npos ? aText.size() : end + 1);
        }
        return entries;
    }
    std::string value;
    bool quoted = false;
    // Quotes only toggle grouping and are not kept; outside them a comma or any byte up to the
    // space ends a value, so "ab c",de gives "AB C" and "DE".
    for (const char c : aText) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ',' || static_cast<unsigned char>(c) <= ' ')) {
            take(value);
            value.clear();
        } else {
            value += c;
        }
    }
    // The last value has no separator after it.
    take(value);
    return entries;
}

std::size_t FillImportedSymbols(const std::vector<std::string> &aEntries, Dataset &aProcess,
                                Dataset &aProcessHistory, Dataset &aScreener, const SymbolLookup &aLookup,
                                double aTax)
{
    aProcess.EmptyDataset();
    aProcessHistory.EmptyDataset();
    std::size_t added = 0;
    for (const std::string &entry : aEntries) {
        // A symbol longer than its field would be stored cut, as another symbol: it is not taken.
        if (SymbolProblem(entry) || aProcess.FindKey({Value(entry)}))
            continue;
        // The screener writes "-" as ".": "AB-C" is searched there as "AB.C", while the new row
        // keeps "AB-C".
        std::string screenerSymbol = entry;
        std::replace(screenerSymbol.begin(), screenerSymbol.end(), '-', '.');
        if (aScreener.Locate("ticker", Value(screenerSymbol)))
            continue;
        const CompanyIdentity identity = aLookup(entry);
        if (identity.name.empty())
            continue;
        aProcess.Append();
        aProcess.Set("ticker", Value(entry));
        aProcess.Set("company_name", Value(identity.name));
        aProcess.Set("stock_type", Value(int64_t{identity.stockType}));
        aProcess.Set("industry", Value(identity.industry));
        aProcess.Set("stocks", Value(0.0));
        aProcess.Set("price_bought", Value(0.0));
        aProcess.Set("commissions", Value(0.0));
        aProcess.Set("manual", Value(true));
        aProcess.Set("tax", Value(aTax));
        aProcess.Post();
        ++added;
    }
    return added;
}

bool ImportSymbolList(bool aCsv, BatchEngine &aEngine, Workspace &aWorkspace, Interaction &aInteraction,
                      const SymbolLookup &aLookup)
{
    if (aEngine.Processing()) {
        aInteraction.ShowMessage(kWaitForCurrentProcess);
        return false;
    }
    const std::optional<std::string> file = aInteraction.ChooseOpenFile(kSymbolListFileTypes);
    if (!file)
        return false;
    if (!aEngine.BeginProcess(aInteraction))
        return false;

    Dataset &screener = aWorkspace.cdsScreener;
    // The screener's current row is remembered and restored by restore; if it is gone, the first
    // row is shown instead.
    const Dataset::Bookmark current = screener.GetBookmark();
    aInteraction.SetBusy(true);
    screener.DisableControls();
    const auto restore = [&] {
        if (!screener.GotoBookmark(current))
            screener.First();
        screener.EnableControls();
        aInteraction.SetBusy(false);
    };
    try {
        const std::vector<std::string> entries = ReadSymbolList(ReadWholeFile(*file), aCsv);
        for (const std::string &entry : entries)
            if (const std::optional<std::string> problem = SymbolProblem(entry))
                aInteraction.ShowMessage(*problem);
        // Without a portfolio the rows get a tax of 0.
        const double tax = aWorkspace.HasPortfolio() ? aWorkspace.Portfolio().TaxDeduction() : 0.0;
        FillImportedSymbols(entries, aWorkspace.cds4Process, aWorkspace.cdsDividendHistory4Process, screener,
                            aLookup, tax);
    } catch (...) {
        restore();
        aEngine.AbandonProcess();
        throw;
    }
    restore();
    aEngine.Start(BatchMode::FinancialInfo, {}, screener, GetPortfolioSymbols(aWorkspace.cds));
    return true;
}

} // namespace perennia
