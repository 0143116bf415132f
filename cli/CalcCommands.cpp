/*
 * Turns the words after calc into a CalcRequest and runs one of four planning calculators over the
 * current portfolio, printing what the calculator's box would show. ParseCalcRequest only checks
 * the command line and throws CalcUsageError. RunCalc then loads the portfolio's datasets,
 * recalculates the holdings' computed fields with the portfolio's commission plan, and hands one
 * shared CalculatorSources to the chosen calculator. When a calculator returns a message instead
 * of a result, RunCalc raises it as std::runtime_error.
 */
#include "CalcCommands.h"

#include <Calendar.h>
#include <Commissions.h>
#include <Csv.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <ListColumns.h>
#include <NumberFormat.h>
#include <OverviewPage.h>
#include <PlanningCalculators.h>
#include <Settings.h>
#include <Text.h>
#include <WebText.h>
#include <Workspace.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace perennia::cli {
namespace {

// Takes whatever TryParseWebNumber reads, then rejects NaN, infinities, zero and negative values.
// For example, "0" and "-5" throw, while "12.5" returns 12.5.
double PositiveAmount(const std::string &aText)
{
    const auto amount = TryParseWebNumber(aText);
    if (!amount || !std::isfinite(*amount) || *amount <= 0)
        throw CalcUsageError("\"" + aText + "\" is not an amount above 0");
    return *amount;
}

// The currency pickers have indices 0 to 7. Any stored index outside that range falls back to 0.
int PickerIndex(int aIndex)
{
    return aIndex >= 0 && aIndex < 8 ? aIndex : 0;
}

} // namespace

CalcRequest ParseCalcRequest(const std::vector<std::string> &aWords)
{
    if (aWords.empty())
        throw CalcUsageError(
            "calc needs the name of a calculator: time-to-freedom, balance, purchase or year");
    CalcRequest request;
    const std::string &name = aWords[0];
    std::vector<std::string> values;
    // A flag is recognised only for the calculator it belongs to. Any other word starting with --
    // is refused, and every remaining word becomes a positional value that is counted after the
    // loop. For example, "balance --monthly" throws, while "time-to-freedom 100 --monthly" sets
    // monthly and keeps "100" as the value.
    for (size_t i = 1; i < aWords.size(); ++i) {
        const std::string &word = aWords[i];
        if (name == "time-to-freedom" && word == "--monthly") {
            request.monthly = true;
        } else if (name == "time-to-freedom" && word == "--growth") {
            // --growth consumes the next word even if it starts with --. The growth must be above
            // -100, so "-100" itself is refused and "-99.5" is accepted.
            if (i + 1 == aWords.size())
                throw CalcUsageError("--growth needs a percentage");
            const auto growth = TryParseWebNumber(aWords[++i]);
            if (!growth || !std::isfinite(*growth) || *growth <= -100)
                throw CalcUsageError("\"" + aWords[i] + "\" is not a yearly growth in percent above -100");
            request.growth = growth;
        } else if (name == "balance" && word == "--by-yield") {
            request.byYield = true;
        } else if (name == "balance" && word == "--by-tag") {
            request.byTag = true;
        } else if (word.rfind("--", 0) == 0) {
            throw CalcUsageError("calc " + name + " does not take \"" + word + "\"");
        } else {
            values.push_back(word);
        }
    }
    // Each calculator checks its exact number of positional values; flags and their values are not
    // counted.
    const auto expect = [&](size_t aCount, const char *aWhat) {
        if (values.size() != aCount)
            throw CalcUsageError("calc " + name + " takes " + aWhat);
    };
    if (name == "time-to-freedom") {
        request.kind = CalcRequest::Kind::TimeToFreedom;
        expect(1, "the target amount");
        request.amount = PositiveAmount(values[0]);
    } else if (name == "balance") {
        request.kind = CalcRequest::Kind::Balance;
        expect(0, "no argument but --by-yield or --by-tag");
        // The two balance modes exclude each other, so RunCalc never has to choose between them.
        if (request.byYield && request.byTag)
            throw CalcUsageError("calc balance takes --by-yield or --by-tag, not both");
    } else if (name == "purchase") {
        request.kind = CalcRequest::Kind::Purchase;
        expect(1, "the amount of the purchase");
        request.amount = PositiveAmount(values[0]);
    } else if (name == "year") {
        request.kind = CalcRequest::Kind::Year;
        expect(1, "a year");
        const std::string &text = values[0];
        // Exactly four ASCII digits are required before std::stoi runs, so stoi never sees a sign,
        // a space or trailing text. "0999" passes and becomes 999.
        if (text.size() != 4
            || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw CalcUsageError("\"" + text + "\" is not a year");
        request.year = std::stoi(text);
    } else {
        throw CalcUsageError("\"" + name
                             + "\" is not one of the calculators time-to-freedom, balance, purchase, year");
    }
    return request;
}

void RunCalc(Workspace &aWorkspace, const Clock &aClock, const AmountConverter &aConvert,
             const CalcRequest &aRequest, std::ostream &aOut)
{
    // The holdings, purchase history, dividend history and screener are loaded from the files the
    // workspace assigns to them. The workspace's portfolio must already be open.
    for (Dataset *dataset : {&aWorkspace.cds, &aWorkspace.cdsPurchaseHistory, &aWorkspace.cdsDividendHistory,
                             &aWorkspace.cdsScreener})
        LoadPersistentDataset(aWorkspace.FileOf(*dataset), *dataset, FileTest::Exists);
    // The holdings' computed fields (market value, cash amounts) as the program shows them.
    const CommissionPlan plan = LoadCommissionPlan(aWorkspace.Portfolio());
    // plan is captured by reference and lives until RunCalc returns, which covers the
    // RecalculateAll below and every calculator run. The sale commission uses the portfolio's
    // selected plan.
    aWorkspace.cds.OnCalcFields = [&plan](Dataset &aHoldings) {
        CalculateHoldingFields(aHoldings, [&plan](double aStocks, double aCost) {
            return CalculateCommissions(aStocks, aCost, CommissionMode::Selected, plan);
        });
    };
    aWorkspace.cds.RecalculateAll();
    const GridView myAssets(kPortfolioGrid);
    DividendIndex dividends(aWorkspace.cdsDividendHistory);
    // A single sources bundle and a single dividend index built from the loaded dividend history
    // serve every calculator below.
    const CalculatorSources sources{aWorkspace, myAssets, aClock, aConvert, &dividends};
    PortfolioSettings &settings = aWorkspace.Portfolio();
    const bool hideCents = settings.HideTotalsCents();

    switch (aRequest.kind) {
    case CalcRequest::Kind::TimeToFreedom: {
        const int currency = PickerIndex(settings.TTFCurrency());
        const FreedomMode mode = aRequest.monthly ? FreedomMode::Income : FreedomMode::Worth;
        double next365 = 0;
        // Only income mode needs the overview's next-365-days figure. That figure is built in US
        // dollars whatever currency the picker shows; worth mode leaves it at 0.
        if (mode == FreedomMode::Income) {
            // The overview's figure of the next 365 days, in dollars.
            const OverviewSources overview{aWorkspace, myAssets, aClock, aConvert,  "USD",
                                           false,      0,        0,      &dividends};
            next365 = BuildOverviewPage(overview).figures.next365;
        }
        // A non-empty message means the current value cannot be shown, so the calculation stops
        // here and reports it.
        const FreedomCurrent current = TimeToFreedomCurrent(sources, mode, next365, currency, hideCents);
        if (!current.message.empty())
            throw std::runtime_error(current.message);
        double growth = 0;
        // An explicit --growth, even 0, overrides the default. The default is CalculateDivIncrease
        // over GrowthPeriodYears(0), with no extra filter text.
        if (aRequest.growth) {
            growth = *aRequest.growth;
        } else {
            const DivIncreaseSources increase{aWorkspace.cdsDividendHistory,
                                              aWorkspace.cdsScreener,
                                              aWorkspace.cds,
                                              myAssets,
                                              aClock,
                                              0,
                                              nullptr,
                                              &dividends};
            growth = CalculateDivIncrease(increase, GrowthPeriodYears(0), "");
        }
        // The current value is read back from the label text, so the target is compared with the
        // figure as displayed.
        const CalculatorResult result = RunTimeToFreedom(
            sources, {mode, CurrentLabelValue(current.label), aRequest.amount, growth, currency}, nullptr);
        if (!result.message.empty())
            throw std::runtime_error(result.message);
        // Growth prints with two decimals. A missing result prints an empty Time Left line rather
        // than failing.
        aOut << current.label << "\n"
             << "Growth: " << FormatNumber(growth, 2) << "%\n"
             << "Amount: " << CalculatorMoneyText(aRequest.amount, currency, hideCents) << "\n"
             << "Time Left: " << result.result.value_or("") << "\n";
        return;
    }
    case CalcRequest::Kind::Balance: {
        // If both flags were set, by-yield would win here, but ParseCalcRequest already refuses
        // that combination.
        const BalanceMode mode = aRequest.byYield ? BalanceMode::Yield
                                 : aRequest.byTag ? BalanceMode::Tag
                                                  : BalanceMode::Stock;
        const BalanceResult balance = RunPortfolioBalance(sources, mode);
        if (!balance.message.empty())
            throw std::runtime_error(balance.message);
        // A fixed CSV header comes first, then one row per balance line, with the amount written
        // by FormatShortest.
        aOut << FormatCsvRow({"Symbol/Tag", "Action", "Shares/Money"}) << "\n";
        for (const BalanceLine &line : balance.lines)
            aOut << FormatCsvRow({line.name, line.action, FormatShortest(line.amount)}) << "\n";
        return;
    }
    case CalcRequest::Kind::Purchase: {
        // This calculator's message is not checked. The amount prints in picker currency 0 with
        // cents shown, unlike the other boxes, which use the portfolio's picker and cents setting.
        const CalculatorResult result = RunWhenCanIPurchase(sources, aRequest.amount);
        aOut << "I buy shares when I have: " << CalculatorMoneyText(aRequest.amount, 0, false) << "\n"
             << "I'll have this amount in: " << result.result.value_or("") << "\n";
        return;
    }
    case CalcRequest::Kind::Year: {
        // Only a year the calculator offers is accepted. The error names the first and last
        // entries of that list.
        const std::vector<int> years = DividendYears(sources);
        if (std::find(years.begin(), years.end(), aRequest.year) == years.end())
            throw std::runtime_error(
                "Select a year from " + std::to_string(years.front()) + " to " + std::to_string(years.back())
                + ": the years from the first transaction of the portfolio to this year");
        // The year box uses its own picker currency setting (D4YCurrency), clamped to 0 to 7 like
        // the time-to-freedom picker.
        const int currency = PickerIndex(settings.D4YCurrency());
        aOut << "Dividends: "
             << CalculatorMoneyText(DividendsForYear(sources, aRequest.year, currency), currency, hideCents)
             << "\n";
        return;
    }
    }
}

} // namespace perennia::cli
