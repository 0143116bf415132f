/*
 * Implements the stock properties window's rules over the shared workspace datasets, with free
 * helpers that sum transactions, derive a holding, mark dividend cuts and project ten years of
 * dividends. The constructor positions holdings and screener on the symbol, records the current
 * filters of the purchase and dividend histories and narrows both to the symbol. It then loads the
 * editable properties and the projection. Methods call LocateScreener again before reading the
 * screener row so they read the symbol's row. Save rewrites the holding and the screener row from
 * the transactions as one SaveTogether change; Close saves once if still needed, restores the
 * earlier filters and may recompute income.
 */
#include "StockWindow.h"

#include "Portfolios.h"
#include "TagList.h"

#include <Calendar.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <DatasetScopes.h>
#include <DividendMerge.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Rounding.h>
#include <Schema.h>
#include <Settings.h>
#include <Text.h>
#include <ValueLimits.h>
#include <Workspace.h>

#include <cmath>
#include <stdexcept>

namespace perennia {
namespace {

// A field that holds no double, whether empty or of another type, reads as 0.
double NumberIn(const Dataset::Record &aRow, size_t aField)
{
    const auto *value = std::get_if<double>(&aRow[aField]);
    return value != nullptr ? *value : 0.0;
}

} // namespace

double DividendYield(int64_t aFrequency, double aNextDividend, double aLastPrice)
{
    // Rounded to cents. Frequency 4, dividend 0.5 and price 40 give 4 × 0.5 ÷ 40 × 100 = 5.00.
    // Save checks YieldApplies first, so the price is above 0 there.
    return RoundToCents(static_cast<double>(aFrequency) * aNextDividend / aLastPrice * 100);
}

bool YieldApplies(double aLastPrice, double aNextDividend, int64_t aFrequency, int64_t aKind)
{
    // A fund is excluded, so its stored yield is left as it is.
    return aLastPrice > 0 && aNextDividend > 0 && aFrequency > 0 && aKind != ETF;
}

std::string PurchaseHistoryFilter(std::string_view aTicker)
{
    return "symbol = " + QuotedText(aTicker);
}

std::string DividendHistoryFilter(std::string_view aTicker)
{
    return "ticker= " + QuotedText(aTicker);
}

TransactionFooters SumTransactions(const Dataset &aTransactions)
{
    TransactionFooters footers;
    // With no rows the footers stay empty optionals, so nothing is summed and no zeros are
    // reported.
    if (aTransactions.RecordCount() == 0)
        return footers;
    const size_t shares = FieldPlace(aTransactions, "shares");
    const size_t total = FieldPlace(aTransactions, "total_price");
    const size_t commissions = FieldPlace(aTransactions, "commissions");
    double sharesSum = 0;
    double totalSum = 0;
    double commissionsSum = 0;
    for (size_t i = 0; i < aTransactions.RecordCount(); ++i) {
        const Dataset::Record &row = aTransactions.RecordAt(i);
        sharesSum += NumberIn(row, shares);
        // Total price and commissions are summed with the sign flipped, which makes the
        // total-price footer the net money received.
        totalSum -= NumberIn(row, total);
        commissionsSum -= NumberIn(row, commissions);
    }
    footers.shares = sharesSum;
    footers.totalPrice = totalSum;
    footers.commissions = commissionsSum;
    return footers;
}

DerivedHolding DeriveHolding(const Dataset &aTransactions)
{
    DerivedHolding holding;
    const size_t shares = FieldPlace(aTransactions, "shares");
    const size_t commissions = FieldPlace(aTransactions, "commissions");
    for (size_t i = 0; i < aTransactions.RecordCount(); ++i) {
        const Dataset::Record &row = aTransactions.RecordAt(i);
        holding.shares += NumberIn(row, shares);
        holding.commissions += NumberIn(row, commissions);
    }
    // CalculateAveragePrice is asked only when the shares do not cancel out, so a fully sold
    // position keeps price 0.
    if (holding.shares != 0)
        holding.averagePrice = CalculateAveragePrice(aTransactions);
    return holding;
}

std::vector<bool> DividendCuts(const Dataset &aHistory)
{
    const size_t amount = FieldPlace(aHistory, "amount");
    const size_t special = FieldPlace(aHistory, "special");
    const auto isSpecial = [special](const Dataset::Record &aRow) {
        const auto *flag = std::get_if<bool>(&aRow[special]);
        return flag != nullptr && *flag;
    };
    const size_t count = aHistory.RecordCount();
    std::vector<bool> cuts(count, false);
    // Each row is compared with the next one, its older payment in newest-first order. The last
    // row has no next row and stays false.
    for (size_t i = 0; i + 1 < count; ++i) {
        const Dataset::Record &row = aHistory.RecordAt(i);
        const Dataset::Record &previous = aHistory.RecordAt(i + 1);
        // Only the current amount is rounded to three decimals. Thus 0.2501 rounds to 0.25 and is
        // no cut against 0.25, while 0.249 against 0.25 is one.
        cuts[i] = !isSpecial(row) && !isSpecial(previous)
                  && RoundTo3(NumberIn(row, amount)) < NumberIn(previous, amount);
    }
    return cuts;
}

int ProjectionBasisYears(int aIndex)
{
    static constexpr int kYears[] = {10, 5, 3};
    // Indices outside 0..2 throw instead of reading past the table.
    if (aIndex < 0 || aIndex > 2)
        throw std::out_of_range("There is no projection basis number " + std::to_string(aIndex));
    return kYears[aIndex];
}

DividendProjection ProjectDividends(double aGrowth, const std::optional<DividendPayment> &aNewest,
                                    int64_t aFrequency, Date aToday)
{
    DividendProjection projection;
    projection.line = std::string(kProjectionLine) + ": " + FloatToStr(aGrowth) + "%";
    double base = 0;
    const int thisYear = CivilFromDate(aToday).year;
    // The newest payment must be from this year or last year. If today is in 2024, a newest
    // payment paid in 2022, or none at all, leaves the base at 0. It also replaces the line with
    // the missing-data text and hides the basis choice.
    if (!aNewest || CivilFromDate(aNewest->payDay).year < thisYear - 1) {
        projection.line = kDividendDataMissing;
        projection.basisVisible = false;
    } else {
        // The yearly base is one payment times the frequency: 0.5 paid 4 times gives 2.0.
        base = static_cast<double>(aFrequency) * aNewest->amount;
    }
    // Year i is the calendar year i years after today, and its value is the base grown i-1 times.
    // The first year therefore equals the base. With base 2 and 10% growth, year 2 is 2.20 and
    // year 3 is 2.42.
    for (int i = 1; i <= 10; ++i) {
        const int year = CivilFromDate(AddCalendarMonths(aToday, 12 * i)).year;
        // The date is the last millisecond of 31 December of that year.
        const DateTime lastMoment{MakeDateTime(DateFromCivil(year, 12, 31)).msecs + kMsecsPerDay - 1};
        projection.years.push_back({lastMoment, RoundToCents(std::pow(1 + aGrowth / 100, i - 1) * base)});
    }
    return projection;
}

std::string ProjectionHint(const ProjectedYear &aYear, double aStocks, bool aHideCents)
{
    const int year = CivilFromDate(DateOf(aYear.divDate)).year;
    // The value per share is multiplied by the shares held; aHideCents formats it with no
    // decimals.
    return "In " + std::to_string(year) + " you will get: $"
           + FormatNumber(aYear.divValue * aStocks, aHideCents ? 0 : 2);
}

std::string DividendPointHint(Date aPayDay, double aAmount)
{
    static constexpr const char *kMonths[]
        = {"January", "February", "March",     "April",   "May",      "June",
           "July",    "August",   "September", "October", "November", "December"};
    const CivilDate day = CivilFromDate(aPayDay);
    // CivilDate months are 1-based, hence the -1 index into the names.
    return std::string(kMonths[day.month - 1]) + " " + std::to_string(day.year) + ": $"
           + FloatToStr(RoundTo3(aAmount));
}

// --- StockWindow

StockWindow::StockWindow(StockWindowContext aContext, std::string aSymbol)
    : context_(aContext)
    , symbol_(std::move(aSymbol))
{
    Workspace &workspace = context_.workspace;
    // In the all-portfolios view the window is read-only; every method that writes checks
    // editable_ first.
    editable_ = !AllPortfoliosViewShown(workspace);
    held_ = LocateHolding();
    // The constructor throws when the screener has no row for the symbol; the holdings need not
    // have one.
    if (!LocateScreener())
        throw std::invalid_argument("The screener has no symbol " + symbol_);
    companyName_ = workspace.cdsScreener.AsString("company_name");

    // The filters in force are recorded before narrowing so Close can put them back; an empty text
    // is restored by clearing the filter.
    previousPurchaseFilter_ = workspace.cdsPurchaseHistory.FilterText();
    previousDividendFilter_ = workspace.cdsDividendHistory.FilterText();
    workspace.cdsPurchaseHistory.SetFilter(PurchaseHistoryFilter(symbol_));
    NarrowDividends();
    workspace.cdsDividendHistory.First();
    tags_ = ReadTagList(workspace.Settings().Tags());
    LoadValues();
    basisIndex_ = workspace.Settings().YearsGrowthStockWindow();
    // A stored basis index outside 0..2 falls back to 0, that is 10 years, so ChooseBasis does not
    // throw here.
    if (basisIndex_ < 0 || basisIndex_ > 2)
        basisIndex_ = 0;
    ChooseBasis(basisIndex_);
}

StockWindow::~StockWindow()
{
    try {
        Close();
    } catch (...) {
        // A destructor must not throw; a failed save was already reported by an explicit Close.
    }
}

void StockWindow::NarrowDividends()
{
    Dataset &history = context_.workspace.cdsDividendHistory;
    const std::string filter = DividendHistoryFilter(symbol_);
    // The calculator's index knows where the symbol's payments are, which spares evaluating the filter
    // over the whole history; it compares symbols as the filter does.
    if (context_.calculator == nullptr || symbol_.empty()) {
        history.SetFilter(filter);
        return;
    }
    const DividendIndex::Places found = context_.calculator->Dividends().PlacesOf(symbol_);
    history.SetFilter(filter, found.places, found.generation);
}

std::string StockWindow::FormatNumber2(double aValue)
{
    return FormatNumber(aValue, 2);
}

bool StockWindow::LocateHolding()
{
    Dataset &holdings = context_.workspace.cds;
    // The current row is tried first, compared case-insensitively, so a dataset already positioned
    // is not searched. Otherwise Locate moves the cursor and reports whether it found the ticker.
    if (holdings.RecordCount() > 0 && EqualsNoCase(holdings.AsString("ticker"), symbol_))
        return true;
    return holdings.Locate("ticker", Value(symbol_));
}

bool StockWindow::LocateScreener()
{
    Dataset &screener = context_.workspace.cdsScreener;
    // Uses the same current-row check as LocateHolding, on the screener.
    if (screener.RecordCount() > 0 && EqualsNoCase(screener.AsString("ticker"), symbol_))
        return true;
    return screener.Locate("ticker", Value(symbol_));
}

void StockWindow::LoadValues()
{
    Workspace &workspace = context_.workspace;
    Dataset &screener = workspace.cdsScreener;
    Dataset &holdings = workspace.cds;
    // The frequency always comes from the screener row, held or not.
    frequency = screener.AsInteger("dividend_frequency");
    // The sector choice lists every sector of the screener once, in screener order.
    const size_t industry = FieldPlace(screener, "industry");
    {
        // An empty filter is in force for this block, so every screener row adds its sector. The
        // scope ends before the screener is located again.
        const FilterScope everyRow(screener, {});
        for (size_t i = 0; i < screener.RecordCount(); ++i) {
            const auto *text = std::get_if<TextValue>(&screener.RecordAt(i)[industry]);
            if (text == nullptr || text->empty())
                continue;
            bool known = false;
            // Duplicates are found by a linear scan with exact, case-sensitive comparison.
            for (const std::string &sectorName : sectors_)
                known = known || sectorName == *text;
            if (!known)
                sectors_.push_back(*text);
        }
    }
    // The screener is positioned on the symbol again before its fields are read below.
    LocateScreener();
    const TransactionFooters footers = Footers();
    if (!held_) {
        notes = screener.AsString("notes");
        sector = screener.AsString("industry");
        tax = workspace.HasPortfolio() ? workspace.Portfolio().TaxDeduction() : 0;
        rating = 0;
        // Past transactions of a stock no longer held are its trading result.
        if (screener.AsFloat("total_pl") == 0 && footers.totalPrice && *footers.totalPrice != 0
            && editable_) {
            // The stored result is filled from the transactions only once. That happens when the
            // result is still 0, the transactions have a non-zero net and the window may write.
            screener.Edit();
            screener.Set("total_pl", *footers.totalPrice);
            screener.Post();
        }
        const double totalPl = screener.AsFloat("total_pl");
        totalReturn_ = totalPl;
        // Income is the result less the trading net: total_pl 150 with a net of 100 gives income
        // 50. With no transactions it is the whole result.
        income_ = footers.totalPrice ? totalPl - *footers.totalPrice : totalPl;
    } else {
        notes = holdings.AsString("Notes");
        // Blank holding notes fall back to the screener's notes.
        if (Trim(notes).empty())
            notes = screener.AsString("notes");
        rating = holdings.AsFloat("Rating_percent");
        tag = holdings.AsString("tag");
        tax = holdings.AsFloat("tax");
        sector = holdings.AsString("industry");
        income_ = holdings.AsFloat("income");
        // Total return adds the holding's pl, the result kept on the screener from earlier
        // positions, and the holding's income.
        totalReturn_ = holdings.AsFloat("pl") + screener.AsFloat("total_pl") + holdings.AsFloat("income");
    }
}

bool StockWindow::DeleteTransactionEnabled() const
{
    return editable_ && context_.workspace.cdsPurchaseHistory.RecordCount() > 0;
}

bool StockWindow::SectorEnabled() const
{
    return editable_ && sector != "Cash";
}

std::string StockWindow::PortfolioLine() const
{
    if (!editable_)
        return std::string(kAllPortfoliosReadOnly);
    return std::string(kNewTransactionsGoTo) + context_.workspace.Settings().LastPortfolio();
}

TransactionFooters StockWindow::Footers() const
{
    return SumTransactions(context_.workspace.cdsPurchaseHistory);
}

bool StockWindow::AddTransaction(const TransactionDialog &aDialog)
{
    if (!editable_)
        return false;
    const TransactionFooters footers = Footers();
    // A new transaction opens with zero shares and price, and with the shares currently held.
    const std::optional<TransactionValues> entered
        = aDialog({symbol_, 0, 0, DateTime{}, footers.shares.value_or(0), -1});
    if (!entered)
        return false;
    TransactionValues values = *entered;
    // The symbol is set back to the window's, whatever the dialog returned.
    values.symbol = symbol_;
    UpdatePurchaseHistory(context_.workspace, context_.clock, values, true, true);
    return true;
}

bool StockWindow::EditTransaction(size_t aRow, const TransactionDialog &aDialog)
{
    Dataset &history = context_.workspace.cdsPurchaseHistory;
    if (!editable_ || aRow >= history.RecordCount())
        return false;
    history.MoveTo(aRow);
    // The row is bookmarked before the dialog runs. When GotoBookmark fails afterwards, the edit
    // is dropped and false returned.
    const Dataset::Bookmark row = history.GetBookmark();
    const TransactionFooters footers = Footers();
    const std::optional<TransactionValues> entered = aDialog(
        {symbol_, history.AsFloat("shares"), history.AsFloat("share_price"), history.AsDateTime("buy_date"),
         footers.shares.value_or(0), history.AsFloat("commissions")});
    if (!entered || !history.GotoBookmark(row))
        return false;
    TransactionValues values = *entered;
    values.symbol = symbol_;
    // A stored transaction without shares is written as a new one, as the dialog was opened for one.
    UpdatePurchaseHistory(context_.workspace, context_.clock, values, history.AsFloat("shares") == 0, true);
    return true;
}

bool StockWindow::DeleteTransaction(size_t aRow, Interaction &aInteraction)
{
    Workspace &workspace = context_.workspace;
    Dataset &history = workspace.cdsPurchaseHistory;
    if (!editable_ || aRow >= history.RecordCount())
        return false;
    history.MoveTo(aRow);
    const DateTime when = history.AsDateTime("buy_date");
    std::string text = FormatShortDate(DateOf(when), workspace.Settings().DateFormat());
    // A time is added to the question only when buy_date is not at midnight.
    if (when.msecs % kMsecsPerDay != 0)
        text += " " + FormatIsoTime(TimeOfDay{static_cast<int32_t>(when.msecs % kMsecsPerDay)});
    if (!aInteraction.AskYesNo("Delete purchase from: " + text + "?"))
        return false;
    // Only the transaction row is deleted and the history saved; the holding itself changes on
    // Save.
    history.Delete();
    workspace.Save(history);
    return true;
}

const DividendProjection &StockWindow::ChooseBasis(int aIndex)
{
    Workspace &workspace = context_.workspace;
    // The index is checked, and throws, before anything is stored.
    const int years = ProjectionBasisYears(aIndex);
    basisIndex_ = aIndex;
    workspace.Settings().SetYearsGrowthStockWindow(aIndex);
    // An empty portfolio grid stands in when no assets view was supplied.
    const GridView noAssets(kPortfolioGrid);
    DivIncreaseSources sources{workspace.cdsDividendHistory, workspace.cdsScreener, workspace.cds,
                               context_.myAssets != nullptr ? *context_.myAssets : noAssets, context_.clock};
    // The calculator keeps the history indexed by symbol; without it every projection would index the
    // whole history again.
    sources.dividends = context_.calculator != nullptr ? &context_.calculator->Dividends() : nullptr;
    const double growth = CalculateDivIncrease(sources, years, symbol_);
    std::optional<DividendPayment> newest;
    const Dataset &history = workspace.cdsDividendHistory;
    if (history.RecordCount() > 0) {
        // Row 0 is taken as the newest payment, as the history is newest first. A missing pay_day
        // gives a default Date.
        const Dataset::Record &row = history.RecordAt(0);
        const auto *pay = std::get_if<Date>(&row[FieldPlace(history, "pay_day")]);
        newest = DividendPayment{
            {}, pay != nullptr ? *pay : Date{}, NumberIn(row, FieldPlace(history, "amount")), false};
    }
    LocateScreener();
    projection_ = ProjectDividends(growth, newest, workspace.cdsScreener.AsInteger("dividend_frequency"),
                                   context_.clock.Today());
    return projection_;
}

void StockWindow::DeleteDividends()
{
    Dataset &history = context_.workspace.cdsDividendHistory;
    const ControlsScope controls(history);
    // The current first row is deleted until the filtered history is empty, so only the symbol's
    // rows go.
    while (history.RecordCount() > 0) {
        history.First();
        history.Delete();
    }
}

bool StockWindow::RetrieveHistory(const HistoryDownload &aDownload, Interaction &aInteraction)
{
    Workspace &workspace = context_.workspace;
    // The old dividends are removed before the download, so a download that brings nothing leaves
    // the symbol with none.
    DeleteDividends();
    aInteraction.ShowProgress("Retrieving dividend history for " + symbol_);
    // The guard hides the progress window on every exit, including an exception from the download.
    struct HideProgress
    {
        Interaction &interaction;
        ~HideProgress() { interaction.HideProgress(); }
    } hide{aInteraction};
    LocateScreener();
    const int64_t screenerKind = workspace.cdsScreener.AsInteger("stock_type");
    std::string securityNumber;
    if (screenerKind == ISRAELI) {
        Dataset &map = workspace.cdsIsraelisMapTable;
        // A symbol of the ISRAELI kind needs its number from the map table. Without a mapping the
        // command stops with false and no message.
        if (!map.Locate("google_code", Value(symbol_), LocateOptions{false, false}))
            return false;
        securityNumber = map.AsString("stock_code");
    }
    // The sector set in the window overrides the screener kind: "ETF" downloads as a fund.
    const bool fund = sector == "ETF";
    const int64_t kind = fund ? int64_t{ETF} : screenerKind;
    const SymbolKind symbolKind = kind == ISRAELI ? SymbolKind::Israeli
                                  : kind == ETF   ? SymbolKind::Fund
                                                  : SymbolKind::Regular;
    const std::vector<DividendPayment> payments = aDownload(symbol_, symbolKind, securityNumber);
    std::vector<DownloadedDividend> found;
    found.reserve(payments.size());
    for (const DividendPayment &payment : payments)
        found.push_back({symbol_, payment});
    RecordDividends(workspace.cdsDividendHistory, found, context_.clock, {});
    workspace.cdsDividendHistory.First();
    // An empty result is a failure only for a stock that is not a fund; a fund with no dividends
    // is still saved and projected.
    if (workspace.cdsDividendHistory.RecordCount() == 0 && !fund) {
        aInteraction.HideProgress();
        aInteraction.ShowMessage(kRetrieveFailed);
        return false;
    }
    workspace.Save(workspace.cdsDividendHistory);
    // The projection is worked out again from the fresh history with the basis already chosen.
    ChooseBasis(basisIndex_);
    return true;
}

std::string StockWindow::SectorOrScreener() const
{
    return sector.empty() ? context_.workspace.cdsScreener.AsString("industry") : sector;
}

void StockWindow::Save()
{
    if (!editable_)
        return;
    Workspace &workspace = context_.workspace;
    Dataset &holdings = workspace.cds;
    Dataset &screener = workspace.cdsScreener;
    Dataset &history = workspace.cdsPurchaseHistory;
    const DerivedHolding derived = DeriveHolding(history);
    // The window stays unsaved, and the files as they were, when a property or the holding its
    // transactions add up to cannot be recorded.
    const std::pair<const char *, double> amounts[] = {{"The tax", tax},
                                                       {"The rating", rating},
                                                       {"The number of shares held", derived.shares},
                                                       {"The average price", derived.averagePrice},
                                                       {"The commissions", derived.commissions}};
    // Every amount is checked before anything is written, and the first problem found is thrown as
    // invalid_argument.
    for (const auto &[what, amount] : amounts)
        if (const std::optional<std::string> problem = AmountProblem(what, amount))
            throw std::invalid_argument(*problem);
    // The holding, its screener row and its transactions are one change.
    SaveTogether together(workspace);
    // Marked saved before writing, so Close does not run Save again even when a later step throws.
    didCalc_ = true;
    const ControlsScope holdingsControls(holdings);
    const ControlsScope screenerControls(screener);
    LocateScreener();
    const bool fund = sector == "ETF";
    // Whether the holdings cursor is on this symbol decides between editing the row and appending
    // a new one.
    const bool rowIsThis = LocateHolding();
    if (history.RecordCount() > 0 && derived.shares != 0) {
        const int64_t kind = fund ? int64_t{ETF} : screener.AsInteger("stock_type");
        const double lastPrice = screener.AsFloat("last_price");
        const double nextDividend = screener.AsFloat("next_dividend");
        if (rowIsThis)
            holdings.Edit();
        else
            holdings.Append();
        // Whether the row is new is read from the dataset state after Edit or Append.
        const bool added = holdings.State() == DatasetState::Insert;
        for (const char *field : {"company_name", "ticker", "industry", "recorded_years", "next_dividend",
                                  "last_price", "next_div_date"})
            holdings.Set(field, screener.Get(field));
        holdings.Set("stock_type", kind);
        holdings.Set("dividend_frequency", frequency);
        holdings.Set("Notes", notes);
        holdings.Set("price_bought", derived.averagePrice);
        if (YieldApplies(lastPrice, nextDividend, frequency, kind))
            holdings.Set("dividend_yield", DividendYield(frequency, nextDividend, lastPrice));
        holdings.Set("commissions", derived.commissions);
        holdings.Set("Rating_percent", rating);
        // For an existing holding whose tax changed, oldTax_ keeps the previous tax, and Close
        // then recomputes the income. A new holding sets the tax without recording an old one.
        if (added || holdings.AsFloat("tax") != tax) {
            if (!added)
                oldTax_ = holdings.AsFloat("tax");
            holdings.Set("tax", tax);
        }
        holdings.Set("tag", tag);
        // This overwrites the industry copied from the screener above with the window's sector, or
        // the screener's when the sector is empty.
        holdings.Set("industry", SectorOrScreener());
        holdings.Set("stocks", derived.shares);
        if (added)
            holdings.Set("coloring", int64_t{-1});
        holdings.Post();
        workspace.Save(holdings);
        held_ = true;

        LocateScreener();
        screener.Edit();
        if (fund)
            screener.Set("stock_type", int64_t{ETF});
        screener.Set("stocks", derived.shares);
        // The kind is read after the fund override, so no yield is written to the screener for a
        // fund.
        const int64_t screenerKind = screener.AsInteger("stock_type");
        if (YieldApplies(lastPrice, nextDividend, frequency, screenerKind))
            screener.Set("dividend_yield", DividendYield(frequency, nextDividend, lastPrice));
        screener.Set("dividend_frequency", frequency);
        screener.Set("notes", notes);
        if (!sector.empty())
            screener.Set("industry", sector);
        screener.Post();
    } else {
        if (rowIsThis) {
            // The closed position's result stays with the symbol.
            const double result
                = holdings.AsFloat("pl") + screener.AsFloat("total_pl") + holdings.AsFloat("income");
            screener.Edit();
            screener.Set("total_pl", result);
            screener.Post();
            holdings.Delete();
            workspace.Save(holdings);
            held_ = false;
        }
        LocateScreener();
        screener.Edit();
        if (fund)
            screener.Set("stock_type", int64_t{ETF});
        screener.Set("stocks", 0.0);
        screener.Set("notes", notes);
        screener.Set("dividend_frequency", frequency);
        if (!sector.empty())
            screener.Set("industry", sector);
        screener.Post();
    }
    // The screener and the transactions are saved on both paths before Commit ends the joint
    // change.
    workspace.Save(screener);
    workspace.Save(history);
    together.Commit();
    // An empty tag, or one already known compared case-insensitively, is not added. The list is
    // written back to settings on each save.
    bool known = tag.empty();
    for (const std::string &existing : tags_)
        known = known || EqualsNoCase(existing, tag);
    if (!known)
        tags_.push_back(tag);
    workspace.Settings().SetTags(WriteTagList(tags_));
}

void StockWindow::CloseWithoutSaving()
{
    // Setting didCalc_ stops Close from saving, and oldTax_ -1 stops the income recomputation.
    didCalc_ = true;
    oldTax_ = -1;
    Close();
}

void StockWindow::FollowSymbolChange(const std::string &aNewSymbol, const std::string &aCompanyName,
                                     const std::string &aSector, bool aSplit)
{
    Workspace &workspace = context_.workspace;
    // A rename moves the window to the new symbol and narrows the dividends to it. A split keeps
    // the symbol, yet both still reapply the purchase filter and reload the values.
    if (!aSplit) {
        symbol_ = aNewSymbol;
        NarrowDividends();
        workspace.cdsDividendHistory.First();
    }
    workspace.cdsPurchaseHistory.SetFilter(PurchaseHistoryFilter(symbol_));
    held_ = LocateHolding();
    LocateScreener();
    // The properties are those of the holding the symbol now has (after a merge, the one it joined).
    LoadValues();
    // The name passed in replaces the one read at construction. The passed sector is used only
    // without a holding, as LoadValues took a held stock's sector from its holding.
    companyName_ = aCompanyName;
    if (!held_)
        sector = aSector;
    ChooseBasis(basisIndex_);
}

void StockWindow::Close()
{
    // Close runs only once, so the destructor's call after an explicit Close does nothing.
    if (closed_)
        return;
    closed_ = true;
    Workspace &workspace = context_.workspace;
    const auto restoreFilters = [&] {
        const auto restore = [](Dataset &aDataset, const std::string &aFilter) {
            if (aFilter.empty())
                aDataset.ClearFilter();
            else
                aDataset.SetFilter(aFilter);
        };
        restore(workspace.cdsDividendHistory, previousDividendFilter_);
        restore(workspace.cdsPurchaseHistory, previousPurchaseFilter_);
    };
    // When Save throws, the filters are still restored before the exception leaves Close. As
    // closed_ is already set, a later Close does nothing.
    try {
        if (editable_ && !didCalc_)
            Save();
    } catch (...) {
        restoreFilters();
        throw;
    }
    restoreFilters();
    // The income is recomputed only when Save recorded an old tax, a calculator exists and the
    // holding row is found.
    if (oldTax_ > -1 && context_.calculator != nullptr && LocateHolding()) {
        Dataset &holdings = workspace.cds;
        const double income = context_.calculator->CalculateIncome();
        holdings.Edit();
        holdings.Set("income", income);
        holdings.Post();
    }
}

} // namespace perennia
