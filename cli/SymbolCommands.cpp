/*
 * Runs the split, symbol-change and drip commands. RunSymbolCommand picks the clock and rejects
 * options that belong to another command. RewriteSymbol checks all input before it takes the lock,
 * then resolves the identity and price through WebLookups and applies the rewrite, printing one
 * line per file. The drip commands list reinvestable dividends without a lock, record one
 * reinvestment under the purchase dialog's rules through BatchFolder, or finish driping under the
 * lock. ReadNumber and ReadSymbol turn argument text into values or throw runtime_error.
 */
#include "SymbolCommands.h"

#include "BatchFolder.h"

#include <AddStock.h>
#include <BatchSteps.h>
#include <Calendar.h>
#include <Commissions.h>
#include <Csv.h>
#include <CurlHttpClient.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <DatasetCsv.h>
#include <Drip.h>
#include <ExchangeRateCommands.h>
#include <ExchangeRates.h>
#include <HoldingCalculator.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <PurchaseDetails.h>
#include <Schema.h>
#include <Settings.h>
#include <SymbolChange.h>
#include <Text.h>
#include <Workspace.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace perennia::cli {
namespace {

double ReadNumber(const std::string &aText, const std::string &aWhat)
{
    const std::string_view text = Trim(aText);
    double value = 0;
    // The trimmed text must parse completely and be finite. " 2.5 " gives 2.5. "2.5x" throws
    // because end stops before the x. "inf" parses but fails isfinite.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw std::runtime_error("\"" + aText + "\" is not a number of " + aWhat);
    return value;
}

std::string ReadSymbol(const std::string &aText)
{
    // Text that cleans to nothing throws the missing-symbol message.
    const std::string symbol = CleanSymbolEntry(aText);
    if (symbol.empty())
        throw std::runtime_error(std::string(kSymbolMissing));
    return symbol;
}

// The web as the program reaches it, for the look-ups of one command. Fetched rates are used and not
// stored: the command writes only what it says.
class WebLookups
{
public:
    // The exchange-rate history is loaded before the rates are made, and the readers take *rates_.
    // Since rates_ is declared before readers_, the readers are destroyed first.
    WebLookups(Workspace &aWorkspace, const Clock &aClock)
        : clients_(CurlOptions::FromSettings(aWorkspace.Settings()))
    {
        LoadExchangeRateHistory(aWorkspace, false);
        rates_ = MakeExchangeRates(aWorkspace, clients_, aClock, nullptr, {});
        rates_->LimitStoredDays(Date{});
        readers_ = std::make_unique<MarketReaders>(
            clients_, SourceAddresses::FromSettings(aWorkspace.Settings()), *rates_, aClock);
    }

    double Price(std::string_view aSymbol) { return readers_->prices.GetPrice(aSymbol, false); }
    CompanyIdentity Identify(std::string_view aSymbol)
    {
        return readers_->info.GetNameAndIndustryAndType(aSymbol);
    }

private:
    CurlHttpClientFactory clients_;
    std::unique_ptr<ExchangeRates> rates_;
    std::unique_ptr<MarketReaders> readers_;
};

int RewriteSymbol(const SymbolRequest &aRequest, const Clock &aClock, std::ostream &aOut)
{
    const std::vector<std::string> &words = aRequest.words;
    // A split has four words (command, symbol, from, to); symbol-change has three.
    const bool split = words[0] == "split";
    if (words.size() != (split ? 4u : 3u))
        throw SymbolUsageError(split ? "split takes SYMBOL FROM TO" : "symbol-change takes OLD NEW");
    // Both options are given or neither; one alone throws.
    if (aRequest.name.has_value() != aRequest.sector.has_value())
        throw std::runtime_error("--name and --sector are given together");
    if (aRequest.portfolio)
        throw SymbolUsageError(split ? "--portfolio does not belong to split: every portfolio is rewritten"
                                     : "--portfolio does not belong to symbol-change: every portfolio is "
                                       "rewritten");
    SymbolChangeRequest request;
    request.fromSymbol = ReadSymbol(words[1]);
    // A split keeps the symbol and changes only the share ratio.
    request.toSymbol = split ? request.fromSymbol : ReadSymbol(words[2]);
    request.split = split;
    if (split) {
        request.ratioFrom = ReadNumber(words[2], "the ratio");
        request.ratioTo = ReadNumber(words[3], "the ratio");
    }
    if (aRequest.name) {
        if (Trim(*aRequest.name).empty())
            throw std::runtime_error("The name of the stock is empty");
        // The name is trimmed. A sector of exactly "ETF" sets the ETF type; any other sector sets
        // REGULAR.
        request.identity = {std::string(Trim(*aRequest.name)), *aRequest.sector,
                            *aRequest.sector == "ETF" ? int{ETF} : int{REGULAR}};
    }
    // What is wrong whatever the folder holds is said before the folder is opened.
    {
        // A copy with a placeholder name lets SymbolChangeProblem judge everything else while the
        // real name is still to be looked up.
        SymbolChangeRequest check = request;
        if (check.identity.name.empty())
            check.identity.name = request.fromSymbol; // looked up later; any name passes here
        if (const std::optional<std::string> problem = SymbolChangeProblem(check))
            throw std::runtime_error(*problem);
    }

    // Taken only after all input checks, so bad input neither waits for the lock nor touches the
    // folder.
    const BatchFolder::FolderLock lock(aRequest.dataFolder, aRequest.holder);
    Workspace workspace(aRequest.dataFolder, DataFolder::ProgramFolder());
    workspace.OpenGlobalSettings();
    LoadPersistentDataset(workspace.Folder().File(FileNames::kScreener), workspace.cdsScreener,
                          FileTest::ValidBinFile);
    // The old symbol must be known to the screener or some portfolio, loaded above.
    const std::optional<CompanyIdentity> stored = StoredIdentity(workspace, request.fromSymbol);
    if (!stored)
        throw std::runtime_error(request.fromSymbol + " is in neither the screener nor any portfolio");
    WebLookups web(workspace, aClock);
    if (request.identity.name.empty()) {
        // A split keeps the company the data folder knows; a new symbol is looked up as the window does.
        request.identity = split ? *stored : web.Identify(request.toSymbol);
        if (request.identity.name.empty())
            throw std::runtime_error(SymbolNotFoundMessage(request.toSymbol));
    }
    const double price = web.Price(request.toSymbol);
    // A non-finite or non-positive price is stored as 0.
    request.price = std::isfinite(price) && price > 0 ? price : 0;
    for (const RewrittenFile &file : ApplySymbolChange(workspace, request, aClock.Today()))
        aOut << FormatCsvRow({file.file, std::to_string(file.records)}) << "\n";
    return 0;
}

int DripList(const SymbolRequest &aRequest, const Clock &aClock, std::ostream &aOut)
{
    // Reading only: the folder may be open in the program meanwhile.
    Workspace workspace(aRequest.dataFolder, DataFolder::ProgramFolder());
    workspace.OpenGlobalSettings();
    OpenNamedPortfolio(workspace, aRequest.portfolio);
    LoadPersistentDataset(workspace.Folder().File(FileNames::kDividendHistory), workspace.cdsDividendHistory,
                          FileTest::Exists);
    LoadPersistentDataset(workspace.FileOf(workspace.cdsPurchaseHistory), workspace.cdsPurchaseHistory,
                          FileTest::ValidBinFile);
    LoadPersistentDataset(workspace.FileOf(workspace.cds), workspace.cds, FileTest::Exists);
    // The commission function always returns 0, so the list is built without charging commissions.
    HoldingCalculator calculator(workspace, aClock, [](double, double) { return 0.0; });
    auto drip = MakeDripDataset();
    BuildDripList(workspace, calculator, aClock.Today(), *drip);
    aOut << "# " << drip->Name() << "\n" << DatasetToCsv(*drip);
    return 0;
}

int DripBuy(const SymbolRequest &aRequest, const Clock &aClock, std::ostream &aOut)
{
    const std::vector<std::string> &words = aRequest.words;
    // "drip", "buy", the symbol and the pay day.
    if (words.size() != 4)
        throw SymbolUsageError("drip buy takes SYMBOL PAYDAY");
    const std::string symbol = ReadSymbol(words[2]);
    const std::optional<Date> payDay = ParseIsoDate(words[3]);
    // Beyond what ParseIsoDate accepts, the text must be exactly ten characters long.
    if (!payDay || words[3].size() != 10)
        throw std::runtime_error("\"" + words[3] + "\" is not a date of the form yyyy-mm-dd");
    // Price and commission are parsed before the folder is opened, so a bad number writes nothing.
    std::optional<double> price;
    if (aRequest.price)
        price = ReadNumber(*aRequest.price, "the price");
    std::optional<double> commission;
    if (aRequest.commission)
        commission = ReadNumber(*aRequest.commission, "the commission");

    BatchFolder opened(aRequest.dataFolder, aRequest.portfolio, aRequest.holder);
    Workspace &workspace = opened.Space();
    const CommissionPlan plan = LoadCommissionPlan(workspace.Portfolio());
    // The plan is captured by value, so the calculator keeps its own copy.
    HoldingCalculator calculator(workspace, aClock, [plan](double aStocks, double aCost) {
        return CalculateCommissions(aStocks, aCost, CommissionMode::Selected, plan);
    });
    calculator.Attach();
    auto drip = MakeDripDataset();
    BuildDripList(workspace, calculator, aClock.Today(), *drip);
    bool found = false;
    // The loop stops on the first row with this symbol and pay day, leaving the cursor there. No
    // match throws.
    for (drip->First(); !drip->Eof(); drip->Next()) {
        if (drip->AsString("symbol") == symbol && drip->AsDate("DivDate") == *payDay) {
            found = true;
            break;
        }
    }
    if (!found)
        throw std::runtime_error("The DRIP list has no dividend of " + symbol + " paid on " + words[3]);
    // The web is consulted only when no --price was given.
    if (!price) {
        WebLookups web(workspace, aClock);
        price = web.Price(symbol);
    }
    const std::optional<PurchaseDetailsInput> input
        = DripPurchaseInput(*drip, *price, commission.value_or(DripCommission(workspace.Portfolio())));
    if (!input)
        throw std::runtime_error(std::string(kNoPriceFound));

    // The transaction dialog's rules, as OK leaves them.
    PurchaseDetails dialog(*input, {plan, {}, {}}, aClock);
    // Accept returns an error message when the dialog's rules reject the input, and that message
    // is thrown.
    if (const std::optional<std::string> error = dialog.Accept())
        throw std::runtime_error(*error);
    // The recorded figures are the ones the dialog holds after Accept, not the raw input.
    const TransactionValues values{symbol,
                                   dialog.Shares(),
                                   dialog.Total(),
                                   dialog.Price(),
                                   MakeDateTime(dialog.TransactionDate()),
                                   dialog.Commission()};
    RecordDripPurchase(workspace, aClock, values);
    aOut << "Reinvested " << FloatToStr(values.totalPrice) << " in " << FloatToStr(values.shares) << " "
         << symbol << " at " << FloatToStr(values.sharePrice) << ", commission "
         << FloatToStr(values.commissions) << "\n";
    Dataset &holdings = workspace.cds;
    // The holding line is printed only if the symbol is found among the holdings.
    if (holdings.Locate("ticker", Value(symbol)))
        aOut << "Holding: " << FloatToStr(holdings.AsFloat("stocks")) << " shares at "
             << FloatToStr(holdings.AsFloat("price_bought")) << ", commissions "
             << FloatToStr(holdings.AsFloat("commissions")) << "\n";
    return 0;
}

int Drip(const SymbolRequest &aRequest, const Clock &aClock, std::ostream &aOut)
{
    const std::vector<std::string> &words = aRequest.words;
    // Just "drip" gives an empty word, which falls through to the final usage error.
    const std::string what = words.size() > 1 ? words[1] : std::string();
    // Rejects --price and --commission for list, finish and unknown subcommands.
    if (what != "buy" && (aRequest.price || aRequest.commission))
        throw SymbolUsageError("--price and --commission belong to drip buy");
    if (what == "list") {
        if (words.size() != 2)
            throw SymbolUsageError("drip list takes nothing");
        return DripList(aRequest, aClock, aOut);
    }
    if (what == "buy")
        return DripBuy(aRequest, aClock, aOut);
    if (what == "finish") {
        if (words.size() != 2)
            throw SymbolUsageError("drip finish takes nothing");
        // finish does not accept --portfolio.
        if (aRequest.portfolio)
            throw SymbolUsageError("--portfolio does not belong to drip finish");
        const BatchFolder::FolderLock lock(aRequest.dataFolder, aRequest.holder);
        Workspace workspace(aRequest.dataFolder, DataFolder::ProgramFolder());
        workspace.OpenGlobalSettings();
        FinishDriping(workspace, aClock.Today());
        return 0;
    }
    throw SymbolUsageError("drip takes list, buy SYMBOL PAYDAY or finish");
}

} // namespace

int RunSymbolCommand(const SymbolRequest &aRequest, std::ostream &aOut)
{
    const SystemClock systemClock;
    const Clock &clock = aRequest.clock != nullptr ? *aRequest.clock : systemClock;
    // at(0) throws std::out_of_range when there are no words.
    const std::string &command = aRequest.words.at(0);
    if (command == "drip") {
        if (aRequest.name || aRequest.sector)
            throw SymbolUsageError("--name and --sector belong to symbol-change");
        return Drip(aRequest, clock, aOut);
    }
    // Any command other than drip reaches RewriteSymbol, which treats every word except "split" as
    // symbol-change.
    if (aRequest.price || aRequest.commission)
        throw SymbolUsageError("--price and --commission belong to drip buy");
    if (command == "split" && (aRequest.name || aRequest.sector))
        throw SymbolUsageError("--name and --sector belong to symbol-change");
    return RewriteSymbol(aRequest, clock, aOut);
}

} // namespace perennia::cli
