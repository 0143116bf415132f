/*
 * Adds one stock the way the program's own add path does. ReadStock checks the request's text
 * before any folder is opened. AddStock then opens the folder through BatchFolder and refuses a
 * symbol already there. It names the stock from the sources unless a name and sector were given,
 * and runs ProcessNewStock through a BatchEngine whose main-thread work is drained on this thread.
 * Every failure leaves as std::runtime_error with the program's message; success prints the
 * screener's name and industry and, for a purchase, the holding.
 */
#include "AddCommand.h"

#include "BatchFolder.h"

#include <AddStock.h>
#include <BatchEngine.h>
#include <BatchSteps.h>
#include <Calendar.h>
#include <Commissions.h>
#include <CurlHttpClient.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <DividendHistory.h>
#include <ExchangeRateCommands.h>
#include <ExchangeRates.h>
#include <HoldingCalculator.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <PurchaseDetails.h>
#include <QueuedMainThread.h>
#include <Schema.h>
#include <Settings.h>
#include <Text.h>
#include <Workspace.h>

#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace perennia::cli {
namespace {

// Accepts only text that, once trimmed, from_chars reads whole into a finite double: " 12.5 "
// gives 12.5, while "", "12abc", "inf" or "nan" throw with aWhat naming the field.
double ReadNumber(const std::string &aText, const char *aWhat)
{
    const std::string_view text = Trim(aText);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw std::runtime_error("\"" + aText + "\" is not a number of " + aWhat);
    return value;
}

// The stock the request describes, checked before anything is opened for writing.
NewStock ReadStock(const AddRequest &aRequest, const Clock &aClock)
{
    NewStock stock;
    stock.ticker = CleanSymbolEntry(aRequest.symbol);
    if (stock.ticker.empty())
        throw std::runtime_error(std::string(kSymbolMissing));
    // A name alone or a sector alone is refused; only the pair skips the lookup.
    if (aRequest.name.has_value() != aRequest.sector.has_value())
        throw std::runtime_error("--name and --sector are given together");
    if (aRequest.name) {
        if (Trim(*aRequest.name).empty())
            throw std::runtime_error("The name of the stock is empty");
        const std::string &sector = *aRequest.sector;
        // Without a lookup the kind follows what the symbol and the sector say.
        const int kind = IsIsraeliSymbol(stock.ticker) ? ISRAELI : sector == "ETF" ? ETF : REGULAR;
        stock.identity = CompanyIdentity{std::string(Trim(*aRequest.name)), sector, kind};
    }
    // A missing shares or price counts as 0, so a request without shares makes a screener entry
    // with no purchase.
    const double shares = aRequest.shares ? ReadNumber(*aRequest.shares, "shares") : 0;
    const double price = aRequest.price ? ReadNumber(*aRequest.price, "the price") : 0;
    if (price < 0)
        throw std::runtime_error("The price per share cannot be negative");
    if (const std::optional<std::string> error = PurchaseEntryError(shares, price))
        throw std::runtime_error(*error);
    // A date without shares would have no purchase to belong to, so it is refused rather than
    // ignored.
    if (aRequest.date && shares == 0)
        throw std::runtime_error("--date belongs to a purchase: give --shares and --price too");
    if (shares != 0) {
        stock.shares = shares;
        // As in the transaction dialog, the purchase is dated today unless a date is given.
        stock.sharePrice = price;
        stock.when = aClock.Today();
        if (aRequest.date) {
            const std::optional<Date> day = ParseIsoDate(*aRequest.date);
            // The length check holds the text to exactly ten characters, whatever else
            // ParseIsoDate accepts.
            if (!day || aRequest.date->size() != 10)
                throw std::runtime_error("\"" + *aRequest.date + "\" is not a date of the form yyyy-mm-dd");
            stock.when = *day;
        }
    }
    // Checked again with the portfolio's commission and cash once the folder is open; what fails here
    // fails whatever they are.
    if (const std::optional<std::string> problem = NewStockProblem(stock, 0))
        throw std::runtime_error(*problem);
    return stock;
}

} // namespace

int AddStock(const AddRequest &aRequest, std::ostream &aOut, std::ostream &aErr)
{
    const SystemClock systemClock;
    // A clock in the request wins, which lets a caller fix "today" for the purchase date.
    const Clock &clock = aRequest.clock != nullptr ? *aRequest.clock : systemClock;
    const NewStock stock = ReadStock(aRequest, clock);
    BatchFolder opened(aRequest.dataFolder, aRequest.portfolio, aRequest.holder);
    Workspace &workspace = opened.Space();
    // A refused Tel Aviv table is only reported; the add goes on.
    if (opened.TelAvivRefusal())
        aErr << *opened.TelAvivRefusal() << "\n";

    // Which duplicate is refused depends on the purchase: with shares, a symbol already held
    // fails, even if it is not in the screener; without shares, a symbol already in the screener
    // fails.
    if (stock.shares != 0 && workspace.cds.Locate("ticker", Value(stock.ticker)))
        throw std::runtime_error(stock.ticker + " is already in the portfolio");
    if (stock.shares == 0 && workspace.cdsScreener.Locate("ticker", Value(stock.ticker)))
        throw std::runtime_error(stock.ticker + " is already in the screener");

    const CurlHttpClientFactory web(CurlOptions::FromSettings(workspace.Settings()));
    const std::unique_ptr<ExchangeRates> rates = MakeExchangeRates(workspace, web, clock, nullptr, {});
    // The stored rate days are trimmed by the system clock's today, not by the request's clock.
    rates->LimitStoredDays(systemClock.Today());
    MarketReaders readers(web, SourceAddresses::FromSettings(workspace.Settings()), *rates, clock);
    // The symbol is identified before the rate history is loaded, which may write its file: a symbol the
    // sources do not know leaves the data folder as it was.
    NewStock identified = stock;
    // A name and sector from the request make the identity already set, so the sources are asked
    // only when both were left out; an empty name from them means the symbol is unknown.
    if (!identified.identity) {
        identified.identity = readers.info.GetNameAndIndustryAndType(stock.ticker);
        if (identified.identity->name.empty())
            throw std::runtime_error(SymbolNotFoundMessage(stock.ticker));
    }
    LoadExchangeRateHistory(workspace);
    const CommissionPlan plan = LoadCommissionPlan(workspace.Portfolio());
    // The plan is captured by value, so the calculator keeps it after this scope's variables
    // change.
    HoldingCalculator calculator(workspace, clock, [plan](double aStocks, double aCost) {
        return CalculateCommissions(aStocks, aCost, CommissionMode::Selected, plan);
    });
    calculator.Attach();

    std::ostringstream messages;
    HeadlessInteraction interaction(&messages);
    QueuedMainThread mainThread;
    BatchEngine engine(workspace, mainThread, MakeWorkerSteps(readers, workspace.cdsDividendHistory));
    std::string mergeError;
    // The merge writes any failure into mergeError instead of throwing; it is checked after
    // ProcessNewStock returns.
    SetHeadlessMerge(engine, workspace, clock, *rates, interaction, mergeError);

    // The identity found above goes with the stock, so the add path does not ask the name source again.
    const AddStockServices services{
        workspace, engine, interaction,
        [&readers](std::string_view aSymbol) { return readers.info.GetNameAndIndustryAndType(aSymbol); },
        [&] {
            // The add path calls this to wait: queued main-thread work runs here until the
            // workspace's batch flag clears.
            mainThread.DrainUntil([&workspace] { return !workspace.BatchRunning; });
        }};
    const AddResult result = ProcessNewStock(services, identified);
    if (result != AddResult::Added) {
        // The headless interaction collected the program's messages; trailing newlines are dropped
        // so the exception text ends cleanly.
        std::string message = messages.str();
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        throw std::runtime_error(message);
    }
    if (!mergeError.empty())
        throw std::runtime_error(mergeError);

    Dataset &screener = workspace.cdsScreener;
    // A batch that reported success but left no screener row is still treated as a failure.
    if (!screener.Locate("ticker", Value(stock.ticker)))
        throw std::runtime_error("The batch did not add " + stock.ticker);
    aOut << "Added " << stock.ticker << ": " << screener.AsString("company_name") << ", "
         << screener.AsString("industry") << "\n";
    Dataset &holdings = workspace.cds;
    if (stock.shares != 0 && holdings.Locate("ticker", Value(stock.ticker)))
        aOut << "Holding: " << FloatToStr(holdings.AsFloat("stocks")) << " shares at "
             << FloatToStr(holdings.AsFloat("price_bought")) << ", commissions "
             << FloatToStr(holdings.AsFloat("commissions")) << "\n";
    return 0;
}

} // namespace perennia::cli
