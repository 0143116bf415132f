/*
 * Runs the four planning calculators over the workspace's cds, cdsDividendHistory and
 * cdsPurchaseHistory datasets. HeldSymbols reads each holding's shares, net factor and frequency
 * code. PlanIncome uses that and the dividend and transaction indexes to build an IncomePlan: the
 * payments announced for the rest of this month, and per holding a repeating projection.
 * RunTimeToFreedom (Worth mode) and RunWhenCanIPurchase step through that plan month by month;
 * Income mode only compounds the monthly income once a year. DividendsForYear sums a past year
 * straight from the history, and every money figure meant for the picker goes through Convert.
 */
#include "PlanningCalculators.h"

#include "AssetTotals.h"
#include "DatasetScopes.h"
#include "ListColumns.h"
#include "SymbolIndexes.h"

#include <Calendar.h>
#include <Currencies.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <GridView.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Rounding.h>
#include <Schema.h>
#include <Text.h>
#include <Workspace.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>

namespace perennia {
namespace {

constexpr const char *kNoStocks = "First add at least one stock to your portfolio";
constexpr const char *kNotWithinPlan = "Not within 100 years";

// A holding of cds as the simulations need it. A symbol held twice counts with its first row.
struct Held
{
    // Today's share count; the projections multiply by it, not by the shares held at each ex-day.
    double stocks = 0;
    double factor = 1; // the net factor, (100 - tax) / 100
    // Stays 0 when the field holds no integer, and a 0 code is never projected.
    int64_t frequency = 0;
};

// Keyed by the ASCII-lowercased ticker, the same form later lookups into the map and into
// TransactionIndex use.
std::unordered_map<std::string, Held> HeldSymbols(const Dataset &aCds)
{
    const size_t ticker = FieldPlace(aCds, "ticker");
    const size_t stocks = FieldPlace(aCds, "stocks");
    const size_t tax = FieldPlace(aCds, "tax");
    const size_t frequency = FieldPlace(aCds, "dividend_frequency");
    std::unordered_map<std::string, Held> held;
    for (size_t i = 0; i < aCds.RecordCount(); ++i) {
        const Dataset::Record &record = aCds.RecordAt(i);
        // A row whose ticker is not text is skipped entirely.
        const auto *symbol = std::get_if<TextValue>(&record[ticker]);
        if (symbol == nullptr)
            continue;
        Held holding;
        holding.stocks = NumberOf(record[stocks]);
        // A tax of 15 gives (100 - 15) / 100 = 0.85.
        holding.factor = (100 - NumberOf(record[tax])) / 100;
        if (const auto *code = std::get_if<int64_t>(&record[frequency]))
            holding.frequency = *code;
        // emplace leaves an existing key untouched, which is why a symbol held twice keeps its
        // first row.
        held.emplace(ToLowerAscii(*symbol), holding);
    }
    return held;
}

// The value of the My Assets footer column "total_current_value", matched by position between the
// list's footer description and the computed totals; none when the list has no such column.
std::optional<double> MarketValueTotal(const Dataset &aCds, const GridView &aView)
{
    const ListDescription list = MyAssetsList();
    const FooterTotals totals = MyAssetsTotals(aCds, aView);
    for (size_t i = 0; i < list.footer.size() && i < totals.values.size(); ++i)
        if (list.footer[i].field == "total_current_value")
            return totals.values[i];
    return std::nullopt;
}

// Months counted from year 0, so that "n months later" is a subtraction.
int MonthNumber(Date aDate)
{
    // March 2024 gives 2024 * 12 + 2 = 24290.
    const CivilDate civil = CivilFromDate(aDate);
    return civil.year * 12 + civil.month - 1;
}

Date FirstOfMonthNumber(int aMonth)
{
    // The inverse of MonthNumber: 24290 / 12 = 2024 and 24290 % 12 + 1 = 3, so 1 March 2024.
    return DateFromCivil(aMonth / 12, aMonth % 12 + 1, 1);
}

// What the dividends of the holdings add month by month, learnt once from the last twelve months of the
// history: the payments announced for the rest of this month, and per holding its next payments, one every
// step months after the month of its newest regular dividend.
struct IncomePlan
{
    struct Announced
    {
        double amount; // dollars, net
        Date payDay;
    };
    struct Projection
    {
        int firstMonth; // MonthNumber of the newest regular payment
        int step;       // months between payments
        double amount;  // dollars, net, with today's shares
    };
    std::vector<Announced> announced;
    std::vector<Projection> projections;
    int currentMonth = 0;

    // The projected payments that fall on the first day of the month aMonths after this one.
    template<typename Add>
    void ProjectedIn(int aMonths, Add aAdd) const
    {
        const int month = currentMonth + aMonths;
        for (const Projection &projection : projections) {
            // With firstMonth two months ago and step 3, aMonths 1 gives since 3 and matches,
            // aMonths 2 and 3 do not, and aMonths 4 gives since 6 and matches again.
            const int since = month - projection.firstMonth;
            if (since >= 0 && since % projection.step == 0)
                aAdd(projection.amount, FirstOfMonthNumber(month));
        }
    }
};

// Builds the plan once per run, so a simulation loop only reads it.
IncomePlan PlanIncome(const CalculatorSources &aSources)
{
    Workspace &workspace = aSources.workspace;
    IncomePlan plan;
    const Date today = aSources.clock.Today();
    plan.currentMonth = MonthNumber(today);
    // W: the first day of the month twelve months before this one; rows paid after it take part.
    const Date window = FirstOfMonthNumber(plan.currentMonth - 12);
    const KeptDividendIndex kept(aSources.dividends, workspace.cdsDividendHistory);
    DividendIndex &dividends = *kept;
    TransactionIndex transactions(workspace.cdsPurchaseHistory);
    for (const auto &[symbol, holding] : HeldSymbols(workspace.cds)) {
        const auto *shares = transactions.TransactionsOf(symbol);
        bool projected = false;
        for (const DividendIndex::Payment &payment : dividends.PaymentsOf(symbol)) {
            // A payment dated exactly on the window day is left out; only later ones count.
            if (!(payment.payDay > window))
                continue;
            // An announced payment is still to be paid this month. It is valued with the shares
            // held before its ex-day, and one held on none of them adds nothing.
            if (payment.payDay >= today && MonthNumber(payment.payDay) == plan.currentMonth) {
                const double s = TransactionIndex::SharesBefore(shares, MakeDateTime(payment.exDay));
                if (s != 0)
                    plan.announced.push_back({payment.amount * s * holding.factor, payment.payDay});
            }
            // Only the codes with a step are projected; any other would never reach a month.
            if (!projected && !payment.special && holding.frequency != 0) {
                // Set by the first regular payment in PaymentsOf's order even when its code has no
                // step, so no later payment of the symbol is used as the base.
                projected = true;
                if (IsProjectedFrequency(holding.frequency))
                    plan.projections.push_back({MonthNumber(payment.payDay),
                                                ProjectionMonths(holding.frequency),
                                                holding.factor * payment.amount * holding.stocks});
            }
        }
    }
    return plan;
}

// Shows the progress window for the length of a run and takes it away however the run ends.
class ProgressScope
{
public:
    // A null interaction makes the scope do nothing, which lets the calculators run without a
    // window.
    ProgressScope(Interaction *aInteraction, std::string_view aText)
        : interaction_(aInteraction)
    {
        if (interaction_ != nullptr)
            interaction_->ShowProgress(aText, true);
    }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;
    ~ProgressScope()
    {
        if (interaction_ != nullptr)
            interaction_->HideProgress();
    }

    // The step's text shown and the window's events served; true when Cancel was pressed.
    bool Step(int aMonths, double aAmount, int aCurrency)
    {
        if (interaction_ == nullptr)
            return false;
        // A Cancel pressed since the last step stops the run before any new text is shown.
        if (interaction_->ProgressCancelled())
            return true;
        interaction_->SetProgressText(ReplaceDollarSign(
            FormatText("%d months from now you will have %n$", {int64_t{aMonths}, RoundToCents(aAmount)}),
            aCurrency));
        // Events are served after the text is set, so the new text appears and a Cancel pressed
        // now is seen by the check below.
        interaction_->ProcessEvents();
        return interaction_->ProgressCancelled();
    }

private:
    Interaction *interaction_;
};

std::string CurrencyCode(int aCurrency)
{
    // An index outside the currency table falls back to "USD".
    if (aCurrency < 0 || aCurrency >= static_cast<int>(kCurrencies.size()))
        return "USD";
    return std::string(kCurrencies[static_cast<size_t>(aCurrency)].code);
}

double Convert(const CalculatorSources &aSources, double aAmount, Date aDay, int aCurrency)
{
    // Without a converter, amounts stay in dollars unchanged.
    if (!aSources.convert)
        return aAmount;
    return aSources.convert(aAmount, MakeDateTime(aDay), CurrencyCode(aCurrency), false);
}

bool NoHoldingShown(const CalculatorSources &aSources)
{
    return aSources.myAssets.ShownRows(aSources.workspace.cds).empty();
}

template<typename Visit>
void ForEachRecord(const Dataset &aDataset, Visit aVisit)
{
    // An unfiltered dataset is read record by record without building a packet.
    if (!aDataset.Filtered()) {
        for (size_t i = 0; i < aDataset.RecordCount(); ++i)
            aVisit(aDataset.RecordAt(i));
        return;
    }
    // A filter the dataset carries for its list does not narrow a calculation.
    for (const auto &row : aDataset.ToPacket().rows)
        aVisit(row);
}

} // namespace

// Worth mode uses the My Assets market value total, or 0 when the list has no such column.
FreedomCurrent TimeToFreedomCurrent(const CalculatorSources &aSources, FreedomMode aMode, double aNext365,
                                    int aCurrency, bool aHideCents)
{
    FreedomCurrent current;
    double value = 0;
    if (aMode == FreedomMode::Worth) {
        value = MarketValueTotal(aSources.workspace.cds, aSources.myAssets).value_or(0);
    } else {
        if (aNext365 == 0) {
            current.message = "Please move to dashboard in order to initialize data for this calculation";
            return current;
        }
        // A next-365-days income of 2400 gives a monthly figure of 200.
        value = aNext365 / 12;
    }
    // Converted at yesterday's rate, one day before the clock's today.
    const Date yesterday{aSources.clock.Today().day - 1};
    current.value = RoundToCents(Convert(aSources, value, yesterday, aCurrency));
    current.label
        = std::string("Current ") + (aMode == FreedomMode::Worth ? "Worth" : "Income (m)")
          + ReplaceDollarSign(FormatText(aHideCents ? ": $%.0n" : ": $%n", {current.value}), aCurrency);
    return current;
}

double CurrentLabelValue(std::string_view aLabel)
{
    const size_t colon = aLabel.find(": ");
    if (colon == std::string_view::npos)
        return 0;
    std::string number;
    bool started = false;
    // "Current Worth: €1,234.56" skips the sign, drops the comma and parses "1234.56". strtod
    // stops at the first byte that is no part of a number.
    for (const char c : aLabel.substr(colon + 2)) {
        const bool digit = c >= '0' && c <= '9';
        if (!started && !digit && c != '-')
            continue; // the currency sign, one or more bytes
        started = true;
        if (c != ',')
            number += c;
    }
    return number.empty() ? 0 : std::strtod(number.c_str(), nullptr);
}

// A cancelled run returns the outcome with no result, so the field keeps its text.
CalculatorResult RunTimeToFreedom(const CalculatorSources &aSources, const TimeToFreedomInput &aInput,
                                  Interaction *aInteraction)
{
    CalculatorResult outcome;
    if (NoHoldingShown(aSources)) {
        outcome.message = kNoStocks;
        return outcome;
    }
    ProgressScope progress(aInteraction, "Calculating your time to freedom...");
    double c = aInput.current;
    const double t = aInput.target;
    // Only a strictly lower target is already free. An equal one gives "0 months / 0 years" in
    // Worth mode, because its loop never runs, and 12 months in Income mode, because its loop
    // always runs once.
    if (t < c) {
        outcome.result = "You are free!!!";
        outcome.amount = c;
        return outcome;
    }
    // Checked before the plan is built, so an empty history never reaches PlanIncome.
    if (aSources.workspace.cdsDividendHistory.TotalRecordCount() == 0) {
        outcome.message = "No dividends to calculate";
        return outcome;
    }
    const double g = aInput.growth;
    int m = 0;
    bool reached = true;
    if (aInput.mode == FreedomMode::Worth) {
        const IncomePlan plan = PlanIncome(aSources);
        const DateTime now = aSources.clock.NowLocal();
        while (t > c) {
            // The text shows the amount reached so far, before this month is added.
            if (progress.Step(m, c, aInput.currency))
                return outcome;
            if (m >= kLongestPlan) {
                reached = false;
                break;
            }
            ++m;
            // Announced payments belong to the current month and are added once, on the first
            // step, each converted at its own pay day.
            if (m == 1)
                for (const IncomePlan::Announced &payment : plan.announced)
                    c += Convert(aSources, payment.amount, payment.payDay, aInput.currency);
            plan.ProjectedIn(m, [&](double aAmount, Date aDay) {
                // Whole years of 365.25 days from now to the payment, the fraction dropped.
                const double days
                    = std::abs(static_cast<double>(MakeDateTime(aDay).msecs - now.msecs)) / kMsecsPerDay;
                // A payment 400 days away is 1.095 years, which truncates to 1; with growth 5 it
                // is multiplied by 1.05. Anything less than a year away is not grown.
                const double years = std::trunc(days / 365.25);
                const double factor = g != 0 && years != 0 ? std::pow(1 + g / 100, years) : 1;
                c += Convert(aSources, aAmount * factor, aDay, aInput.currency);
            });
        }
    } else {
        // Each pass is a whole year: the income compounds by the growth percent and m advances by
        // 12.
        do {
            // The first pass has no Step before it, so the cancel state is read directly.
            if (aInteraction != nullptr && aInteraction->ProgressCancelled())
                return outcome;
            if (m >= kLongestPlan) {
                reached = false;
                break;
            }
            // Current 1000, target 1100, growth 5: 12 months give 1050 and 24 months give 1102.5.
            // The loop stops there and reports "24 months / 2 years". With growth 0 the income
            // never changes and only the kLongestPlan limit ends the loop.
            m += 12;
            c = c * (1 + g / 100);
            if (progress.Step(m, c, aInput.currency))
                return outcome;
        } while (!(t < c));
    }
    outcome.months = m;
    outcome.amount = c;
    // The years are m / 12 rounded to cents, so 18 months read "1.5 years".
    outcome.result = reached
                         ? std::to_string(m) + " months / " + FloatToStr(RoundToCents(m / 12.0)) + " years"
                         : kNotWithinPlan;
    return outcome;
}

BalanceResult RunPortfolioBalance(const CalculatorSources &aSources, BalanceMode aMode)
{
    BalanceResult balance;
    const Dataset &cds = aSources.workspace.cds;
    const std::vector<size_t> rows = aSources.myAssets.ShownRows(cds);
    if (rows.empty()) {
        balance.message = kNoStocks;
        return balance;
    }
    const size_t ticker = FieldPlace(cds, "ticker");
    const size_t yield = FieldPlace(cds, "dividend_yield");
    const size_t tag = FieldPlace(cds, "tag");
    const size_t value = FieldPlace(cds, "total_current_value");
    const size_t price = FieldPlace(cds, "last_price");
    const size_t industry = FieldPlace(cds, "industry");
    // Every mode shares out this total; 0 when the list has no market value column.
    const double total = MarketValueTotal(cds, aSources.myAssets).value_or(0);
    const auto text = [](const Value &aValue) {
        const auto *string = std::get_if<TextValue>(&aValue);
        return string != nullptr ? string->Str() : std::string();
    };
    // Floor rounds toward minus infinity, so that any shortfall or excess of a fraction counts as a whole
    // unit; the noise of binary fractions (99.99999999999999 for 100) is taken off first.
    const auto whole = [](double aUnits) {
        return std::floor(std::round(aUnits * 1e6) / 1e6);
    };
    // A zero difference produces no line, and a negative one becomes a Sell of its absolute value.
    const auto add = [&](std::string aName, double aUnits) {
        if (aUnits != 0)
            balance.lines.push_back({std::move(aName), aUnits < 0 ? "Sell" : "Buy", std::abs(aUnits)});
    };

    if (aMode == BalanceMode::Tag) {
        std::map<std::string, double> byTag;
        for (const size_t row : rows) {
            const Dataset::Record &record = cds.RecordAt(row);
            // Cash is no part of the market value total the tags share, so it is no part of any tag.
            if (!IsCashBySector(text(record[industry])))
                byTag[text(record[tag])] += NumberOf(record[value]);
        }
        if (byTag.empty())
            return balance;
        // A total of 9000 over tags A holding 4000 and B holding 5000 gives x = 4500, so A Buy 500
        // and B Sell 500. Rows with no tag text share the empty tag name.
        const double x = total / static_cast<double>(byTag.size());
        for (const auto &[name, sum] : byTag)
            add(name, whole(x - sum));
    } else {
        double b = 0;
        size_t n = 0;
        // A cash holding's value is money, not shares of a price, and no part of the market value total.
        const auto cash = [&](const Dataset::Record &aRecord) {
            return IsCashBySector(text(aRecord[industry]));
        };
        for (const size_t row : rows) {
            const Dataset::Record &record = cds.RecordAt(row);
            if (cash(record))
                continue;
            // n counts every non-cash row, including ones without a yield, while b sums only the
            // yields present.
            if (!IsNull(record[yield]))
                b += NumberOf(record[yield]);
            ++n;
        }
        for (const size_t row : rows) {
            const Dataset::Record &record = cds.RecordAt(row);
            if (cash(record))
                continue;
            double x = 0;
            if (aMode == BalanceMode::Stock) {
                if (n == 0)
                    continue;
                // In Stock mode every non-cash row gets the same value, total / n.
                x = total / static_cast<double>(n);
            } else {
                // In Yield mode a row without a yield, or a zero yield sum, gets no line.
                if (IsNull(record[yield]) || b == 0)
                    continue;
                x = total * NumberOf(record[yield]) / b;
            }
            const double lastPrice = NumberOf(record[price]);
            const double gap = x - NumberOf(record[value]);
            // Without a price no share count can be derived, so a non-zero gap is reported as "No
            // price" with amount 0.
            if (lastPrice == 0) {
                if (gap != 0)
                    balance.lines.push_back({text(record[ticker]), "No price", 0});
                continue;
            }
            // Total 10000 over n = 4 gives x = 2500. A value of 2000 at price 30 is a gap of 16.67
            // shares, so Buy 16; a value of 3000 is -16.67, which floors to -17, so Sell 17.
            add(text(record[ticker]), whole(gap / lastPrice));
        }
    }
    // The sort is stable, so lines with the same name keep the order they were added in.
    std::stable_sort(balance.lines.begin(), balance.lines.end(),
                     [](const BalanceLine &aLeft, const BalanceLine &aRight) {
                         return CompareNoCase(aLeft.name, aRight.name) < 0;
                     });
    return balance;
}

CalculatorResult RunWhenCanIPurchase(const CalculatorSources &aSources, double aAmount)
{
    CalculatorResult outcome;
    const Dataset &cds = aSources.workspace.cds;
    const size_t ticker = FieldPlace(cds, "ticker");
    const size_t name = FieldPlace(cds, "company_name");
    const size_t invested = FieldPlace(cds, "total_invested");
    std::optional<double> cash;
    // The cash is the total_invested of the first row whose ticker is "USD" and whose company name
    // is "US Dollar", both matched without regard to case.
    for (size_t i = 0; i < cds.RecordCount() && !cash; ++i) {
        const Dataset::Record &record = cds.RecordAt(i);
        const auto *symbol = std::get_if<TextValue>(&record[ticker]);
        const auto *purpose = std::get_if<TextValue>(&record[name]);
        if (symbol != nullptr && purpose != nullptr && EqualsNoCase(*symbol, "USD")
            && EqualsNoCase(*purpose, "US Dollar"))
            cash = NumberOf(record[invested]);
    }
    if (!cash) {
        outcome.result = "No USD in portfolio";
        return outcome;
    }
    double c = *cash;
    const double t = aAmount;
    if (t < c) {
        outcome.result = "You have enough";
        outcome.amount = c;
        return outcome;
    }
    const IncomePlan plan = PlanIncome(aSources);
    int m = 0;
    // Unlike time to freedom, amounts are neither converted nor grown. A target equal to the cash
    // skips the loop and reads "0mo (...)".
    while (t > c) {
        if (m >= kLongestPlan) {
            outcome.result = kNotWithinPlan;
            outcome.months = m;
            outcome.amount = c;
            return outcome;
        }
        ++m;
        // The announced payments of the current month are added once, on the first month.
        if (m == 1)
            for (const IncomePlan::Announced &payment : plan.announced)
                c += payment.amount;
        plan.ProjectedIn(m, [&c](double aPayment, Date) { c += aPayment; });
    }
    outcome.months = m;
    outcome.amount = c;
    // "3mo (1,234.50$)": the months, then the amount reached, rounded to cents with two decimals.
    outcome.result = std::to_string(m) + "mo (" + FormatNumber(RoundToCents(c), 2) + "$)";
    return outcome;
}

// The years run from the oldest transaction's year up to the current year.
std::vector<int> DividendYears(const CalculatorSources &aSources)
{
    const Dataset &transactions = aSources.workspace.cdsPurchaseHistory;
    const size_t buyDate = FieldPlace(transactions, "buy_date");
    const int current = CivilFromDate(aSources.clock.Today()).year;
    // The year of the earliest transaction is the earliest of their years: one date to convert.
    std::optional<DateTime> earliest;
    ForEachRecord(transactions, [&](const Dataset::Record &aRow) {
        if (const auto *when = std::get_if<DateTime>(&aRow[buyDate]);
            when != nullptr && (!earliest || *when < *earliest))
            earliest = *when;
    });
    // The min keeps a transaction dated in a future year from leaving the list empty; it then
    // starts at the current year.
    const int oldest = earliest ? std::min(current, CivilFromDate(DateOf(*earliest)).year) : current;
    std::vector<int> years;
    for (int year = oldest; year <= current; ++year)
        years.push_back(year);
    return years;
}

// Reads every history row whose pay day falls in aYear, whether or not the symbol is still held.
double DividendsForYear(const CalculatorSources &aSources, int aYear, int aCurrency)
{
    Workspace &workspace = aSources.workspace;
    const Dataset &history = workspace.cdsDividendHistory;
    const size_t ticker = FieldPlace(history, "ticker");
    const size_t exDay = FieldPlace(history, "ex_day");
    const size_t payDay = FieldPlace(history, "pay_day");
    const size_t amount = FieldPlace(history, "amount");
    const auto held = HeldSymbols(workspace.cds);
    TransactionIndex transactions(workspace.cdsPurchaseHistory);
    double sum = 0;
    std::string key;
    ForEachRecord(history, [&](const Dataset::Record &aRow) {
        const auto *pay = std::get_if<Date>(&aRow[payDay]);
        const auto *symbol = std::get_if<TextValue>(&aRow[ticker]);
        // A row needs a pay day Date and a text ticker; its year is that of the pay day, not of
        // the ex-day.
        if (pay == nullptr || symbol == nullptr || CivilFromDate(*pay).year != aYear)
            return;
        key = ToLowerAscii(*symbol);
        const auto *ex = std::get_if<Date>(&aRow[exDay]);
        // A row without an ex-day date asks for the shares before a default Date.
        const double s = TransactionIndex::SharesBefore(transactions.TransactionsOf(key),
                                                        MakeDateTime(ex != nullptr ? *ex : Date{}));
        if (s == 0)
            return;
        const auto holding = held.find(key);
        // A symbol missing from cds counts gross, with factor 1.
        const double factor = holding != held.end() ? holding->second.factor : 1.0;
        sum += NumberOf(aRow[amount]) * s * factor;
    });
    // The whole year's sum is converted at yesterday's rate, not at each pay day's rate, and then
    // rounded to cents.
    const Date yesterday{aSources.clock.Today().day - 1};
    return RoundToCents(Convert(aSources, sum, yesterday, aCurrency));
}

// With hidden cents the pattern is "$,0", so 1234.56 reads "$1,235" before the sign is replaced.
std::string CalculatorMoneyText(double aAmount, int aCurrency, bool aHideCents)
{
    return ReplaceDollarSign(FormatFloat(aHideCents ? "$,0" : "$,0.00", aAmount), aCurrency);
}

} // namespace perennia
