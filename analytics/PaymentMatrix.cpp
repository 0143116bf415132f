/*
 * Builds the dividend matrix page: one row per held symbol with amounts for this year's twelve
 * months plus January and February of next year, and a parallel set of cell records telling, for
 * each amount, whether it was received, is still to receive or is projected. BuildPaymentMatrix
 * fills cdsMatrix and cdsMatrixColoring from the dividend and purchase histories, and the other
 * functions read those two datasets back. MatrixCells loads the cell records once; the footer
 * totals, cell looks, hints and month view look cells up through it by symbol and by column number
 * 1 to 14, which is a position in kMonthFields.
 */
#include "PaymentMatrix.h"

#include "DatasetScopes.h"
#include "HeldHistory.h"
#include "ListColumns.h"
#include "RecordBatch.h"
#include "SymbolIndexes.h"

#include <Calendar.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Rounding.h>
#include <Text.h>
#include <Workspace.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace perennia {
namespace {

// Columns 1 to 12 are this year's months, 13 and 14 next year's January and February; a cell's
// month_of is its index here plus one.
constexpr std::array<std::string_view, 14> kMonthFields
    = {"january", "february",  "march",   "april",    "may",      "june",       "july",
       "august",  "september", "october", "november", "december", "january_ny", "february_ny"};

// Index 0 labels the total, 1 to 14 follow kMonthFields.
constexpr std::array<std::string_view, 15> kFooterLabels
    = {"Tot: ", "Jan: ", "Feb: ", "Mar: ", "Apr: ", "May: ", "Jun: ", "Jul: ",
       "Aug: ", "Sep: ", "Oct: ", "Nov: ", "Dec: ", "Jan: ", "Feb: "};

// Matrix rows and cell records are matched by symbol without case through this lowercased key.
std::string Folded(std::string_view aText)
{
    return ToLowerAscii(aText);
}

// Replaces every '$' of a formatted amount with the given money sign, so the formats can be
// written with a dollar sign.
std::string WithSign(std::string aText, std::string_view aSign)
{
    std::string result;
    for (const char c : aText) {
        if (c == '$')
            result += aSign;
        else
            result += c;
    }
    return result;
}

// An empty month stays unset in the dataset, unlike a sum of 0.
struct MatrixRow
{
    std::string ticker;
    std::string companyName;
    std::array<std::optional<double>, 14> months;
};

// One record of cdsMatrixColoring: monthOf is the column, which can exceed 14 for a recorded
// payment later in next year, and fullDate the day the amount is placed at.
struct CellRecord
{
    std::string symbol;
    int monthOf;
    PaymentKind kind;
    double amount;
    Date fullDate;
    std::optional<double> increase;
};

// The matrix being built, in memory: rows in the order they were first needed.
class MatrixDraft
{
public:
    // Finds or creates the row for a symbol and leaves the folded symbol in aKey. A new row keeps
    // the ticker as spelt on first use and the holding's company name. The reference points into
    // rows_ and may be invalidated by the next call that adds a row, so it is used before asking
    // for another.
    MatrixRow &RowFor(const std::string &aTicker, const HeldHolding &aHolding, std::string &aKey)
    {
        aKey = Folded(aTicker);
        const auto found = places_.find(aKey);
        if (found != places_.end())
            return rows_[found->second];
        places_.emplace(aKey, rows_.size());
        rows_.push_back({aTicker, aHolding.companyName, {}});
        return rows_.back();
    }
    // aMonthOf must be 1 to 14. The first value fills an empty cell and later ones add to it, so
    // two payments in one month show as their sum.
    static void Add(MatrixRow &aRow, int aMonthOf, double aValue)
    {
        std::optional<double> &cell = aRow.months[static_cast<size_t>(aMonthOf - 1)];
        cell = cell ? *cell + aValue : aValue;
    }
    const std::vector<MatrixRow> &Rows() const { return rows_; }

private:
    std::vector<MatrixRow> rows_;
    std::unordered_map<std::string, size_t> places_;
};

int YearOf(Date aDate)
{
    return CivilFromDate(aDate).year;
}

int MonthOf(Date aDate)
{
    return CivilFromDate(aDate).month;
}

} // namespace

void BuildPaymentMatrix(const MonthlySources &aSources)
{
    Workspace &workspace = aSources.workspace;
    Dataset &matrix = workspace.cdsMatrix;
    Dataset &coloring = workspace.cdsMatrixColoring;
    matrix.EmptyDataset();
    coloring.EmptyDataset();
    const HeldHoldings holdings(workspace.cds);
    if (holdings.Empty())
        return;

    const Date today = aSources.clock.Today();
    const CivilDate now = CivilFromDate(today);
    const int year = now.year;
    // The first day of the month twelve months before this one; history rows dated earlier are not
    // walked, while last year's rows inside it are not placed but can still seed a projection.
    const Date window = AddCalendarMonths(DateFromCivil(now.year, now.month, 1), -12);
    const Date yesterday{today.day - 1};
    // Projections stop here, just past the last column, February of next year.
    const Date nextMarch = DateFromCivil(year + 1, 3, 1);
    const auto conv = [&](double aAmount, Date aDay) {
        if (!aSources.convert)
            return aAmount;
        return aSources.convert(aAmount, MakeDateTime(aDay), aSources.currency, false);
    };

    MatrixDraft draft;
    std::vector<CellRecord> cells;
    // The symbols with a recorded payment next year, and those already projected: neither is projected.
    std::unordered_set<std::string> done;
    TransactionIndex shares(workspace.cdsPurchaseHistory);
    std::string key;
    std::string rowKey;
    // Filters on the date the page places payments by, the ex-day or the pay day as aSources.exDay
    // chooses.
    const auto placedInWindow = [&](Date aExDay, Date aPayDay) {
        return !((aSources.exDay ? aExDay : aPayDay) < window);
    };
    ForHistoryRowsWhere(workspace.cdsDividendHistory, nullptr, placedInWindow, [&](const HistoryEntry &aRow) {
        const Date d = aSources.exDay ? aRow.exDay : aRow.payDay;
        const std::string &ticker = *aRow.ticker;
        const HeldHolding *holding = holdings.Find(ticker, key); // leaves the folded symbol in key
        // An announced payment of a foreign symbol is in dollars at the rate of its calc_date; converting
        // at that day gives back what was announced. Without a calc_date its own date is all there is.
        Date c = d;
        // Only a date after yesterday, an upcoming payment, is converted at the calc_date; a past
        // one converts at its own date.
        if (IsForeignSymbol(ticker) && d > yesterday && aRow.calcDate)
            c = *aRow.calcDate;
        // Net of the holding's tax unless the page shows gross: a tax of 15 gives (100 - 15) / 100
        // = 0.85.
        const double f = holding == nullptr ? 1.0 : aSources.gross ? 1.0 : (100 - holding->tax) / 100;
        const int dYear = YearOf(d);
        const int dMonth = MonthOf(d);
        // Only the first next-year row met for a symbol is placed, and marking it done also stops
        // any projection for it; later next-year rows of that symbol fall through and place
        // nothing.
        if (dYear == year + 1 && done.count(key) == 0) {
            done.insert(key);
            if (holding == nullptr)
                return;
            // Shares held on the row's ex-day, from the purchase history; with none held nothing
            // is placed, but the symbol stays done.
            const double s = shares.SharesHeld(ticker, MakeDateTime(aRow.exDay));
            if (s == 0)
                return;
            const double v = conv(aRow.amount * s * f, c);
            // The cell record keeps the true month plus 12, while only January and February reach
            // the row's columns 13 and 14; the row is created even for a later month and stays
            // empty unless other payments fill it.
            cells.push_back({holding->ticker, dMonth + 12, PaymentKind::ToReceive, v, d, aRow.increase});
            MatrixRow &row = draft.RowFor(ticker, *holding, rowKey);
            if (dMonth == 1)
                MatrixDraft::Add(row, 13, v);
            else if (dMonth == 2)
                MatrixDraft::Add(row, 14, v);
            // A monthly payer with a January payment recorded gets February projected at the same
            // amount a month later, with an increase of 0.
            if (dMonth == 1 && holding->frequency == 12) {
                MatrixDraft::Add(row, 14, v);
                cells.push_back(
                    {holding->ticker, 14, PaymentKind::Projected, v, AddCalendarMonths(d, 1), 0.0});
            }
            return;
        }
        if (holding == nullptr)
            return;
        const double s = shares.SharesHeld(ticker, MakeDateTime(aRow.exDay));
        // This year's recorded payments: on or before today they count as received, later as still
        // to receive. A row from last year inside the window only seeds the projection below.
        if (s != 0 && dYear == year) {
            MatrixRow &row = draft.RowFor(ticker, *holding, rowKey);
            const double v = conv(aRow.amount * s * f, c);
            cells.push_back({holding->ticker, dMonth,
                             d <= today ? PaymentKind::Received : PaymentKind::ToReceive, v, d,
                             aRow.increase});
            MatrixDraft::Add(row, dMonth, v);
        }
        // Projects from the first non-special row met for each held symbol with shares today,
        // using today's share count rather than the count at the row's ex-day.
        if (holding->stocks != 0 && done.count(key) == 0 && holding->frequency > 0 && !aRow.special) {
            // Only a code with a positive step is projected; any other would never leave the loop.
            if (IsProjectedFrequency(holding->frequency)) {
                Date n = d;
                // Each step moves one payment period; steps landing outside this year are skipped,
                // and the loop ends once a step reaches or passes next March, that step being
                // skipped too.
                while (n < nextMarch) {
                    n = ProjectionStep(n, holding->frequency);
                    const int nYear = YearOf(n);
                    const int nMonth = MonthOf(n);
                    if (nYear != year && !(nYear == year + 1 && nMonth <= 2))
                        continue;
                    MatrixRow &row = draft.RowFor(ticker, *holding, rowKey);
                    // Converted at the source row's conversion day, not at each projected day.
                    const double v = conv(aRow.amount * holding->stocks * f, c);
                    const int column = nYear == year ? nMonth : nMonth + 12;
                    cells.push_back({row.ticker, column, PaymentKind::Projected, v, n, std::nullopt});
                    MatrixDraft::Add(row, column, v);
                }
            }
            // Set even when the frequency is not projected, so a symbol is projected from at most
            // one row.
            done.insert(key);
        }
    });

    RecordBatch rows(matrix);
    const size_t ticker = rows.Place("ticker");
    const size_t company = rows.Place("company_name");
    const size_t totalDiv = rows.Place("total_div");
    std::array<size_t, 14> months{};
    for (size_t i = 0; i < months.size(); ++i)
        months[i] = rows.Place(kMonthFields[i]);
    for (const MatrixRow &row : draft.Rows()) {
        Dataset::Record &record = rows.Add();
        record[ticker] = Value(row.ticker);
        record[company] = Value(row.companyName);
        double total = 0;
        for (size_t i = 0; i < row.months.size(); ++i) {
            if (!row.months[i])
                continue;
            record[months[i]] = Value(*row.months[i]);
            // total_div sums this year's twelve columns only; next year's January and February are
            // left out.
            if (i < 12)
                total += *row.months[i];
        }
        record[totalDiv] = Value(total);
    }
    RecordBatch records(coloring);
    const size_t symbol = records.Place("symbol");
    const size_t monthOf = records.Place("month_of");
    const size_t pfp = records.Place("pfp");
    const size_t amount = records.Place("amount");
    const size_t fullDate = records.Place("full_date");
    const size_t eventType = records.Place("event_type");
    const size_t allDay = records.Place("all_day");
    const size_t increase = records.Place("increase");
    for (const CellRecord &cell : cells) {
        Dataset::Record &record = records.Add();
        record[symbol] = Value(cell.symbol);
        record[monthOf] = Value(int64_t{cell.monthOf});
        // pfp holds the PaymentKind as its integer, which MatrixCells casts back.
        record[pfp] = Value(static_cast<int64_t>(cell.kind));
        record[amount] = Value(cell.amount);
        record[fullDate] = Value(cell.fullDate);
        // event_type and all_day are the same for every record.
        record[eventType] = Value(int64_t{0});
        record[allDay] = Value(int64_t{1});
        if (cell.increase)
            record[increase] = Value(*cell.increase);
    }
    // Neither dataset is committed before both batches are filled.
    rows.Commit();
    records.Commit();
}

// Case-insensitive match of a field name against kMonthFields; 0 for a field that is no month
// column, such as ticker or total_div.
int MatrixMonthOf(std::string_view aField)
{
    for (size_t i = 0; i < kMonthFields.size(); ++i)
        if (EqualsNoCase(kMonthFields[i], aField))
            return static_cast<int>(i) + 1;
    return 0;
}

std::string_view MatrixMonthField(int aMonthOf)
{
    // An empty view for any number outside 1 to 14.
    if (aMonthOf < 1 || aMonthOf > 14)
        return {};
    return kMonthFields[static_cast<size_t>(aMonthOf - 1)];
}

bool MatrixVisibility::Shows(PaymentKind aKind) const
{
    switch (aKind) {
    case PaymentKind::Received:
        return received;
    case PaymentKind::ToReceive:
        return toReceive;
    case PaymentKind::Projected:
        return projected;
    }
    // Reached only for a value outside the three kinds, which is then shown.
    return true;
}

MatrixCellLook MatrixCellLookOf(const std::optional<MatrixCell> &aCell, Date aToday,
                                const MatrixVisibility &aVisibility)
{
    MatrixCellLook look;
    if (!aCell)
        return look;
    if (!aVisibility.Shows(aCell->kind)) {
        look.showText = false;
        return look;
    }
    // A nonzero increase underlines the amount, except for a projected payment drawn as late.
    const bool increased = aCell->increase != 0;
    switch (aCell->kind) {
    case PaymentKind::Received:
        look.colour = {10, 0, 205};
        look.underlined = increased;
        break;
    case PaymentKind::ToReceive:
        look.colour = {86, 13, 22};
        look.underlined = increased;
        break;
    case PaymentKind::Projected:
        // A projected payment less than 21 days from today, or already past, is marked late: 20
        // days ahead is late, 21 is not.
        if (aCell->fullDate.day - aToday.day < 21) {
            look.colour = {255, 0, 0};
            look.late = true;
        } else {
            look.colour = {139, 66, 248};
            look.underlined = increased;
        }
        break;
    }
    return look;
}

MatrixCells::MatrixCells(const Dataset &aColoring)
{
    const size_t symbol = FieldPlace(aColoring, "symbol");
    const size_t monthOf = FieldPlace(aColoring, "month_of");
    const size_t pfp = FieldPlace(aColoring, "pfp");
    const size_t amount = FieldPlace(aColoring, "amount");
    const size_t fullDate = FieldPlace(aColoring, "full_date");
    const size_t increase = FieldPlace(aColoring, "increase");
    const auto take = [&](const Dataset::Record &aRow) {
        MatrixCell cell;
        if (const auto *text = std::get_if<TextValue>(&aRow[symbol]))
            cell.symbol = *text;
        cell.monthOf = static_cast<int>(NumberOf(aRow[monthOf]));
        cell.kind = static_cast<PaymentKind>(static_cast<int64_t>(NumberOf(aRow[pfp])));
        cell.amount = NumberOf(aRow[amount]);
        if (const auto *date = std::get_if<Date>(&aRow[fullDate]))
            cell.fullDate = *date;
        cell.increase = NumberOf(aRow[increase]);
        cells_.push_back(std::move(cell));
    };
    // An unfiltered dataset is read record by record; a filtered one is read through its packet's
    // rows.
    if (!aColoring.Filtered()) {
        for (size_t i = 0; i < aColoring.RecordCount(); ++i)
            take(aColoring.RecordAt(i));
        return;
    }
    for (const auto &row : aColoring.ToPacket().rows)
        take(row);
}

std::optional<MatrixCell> MatrixCells::Find(std::string_view aSymbol, int aMonthOf) const
{
    // A linear search for the first record of the column whose symbol matches without case; the
    // cell is returned as a copy.
    const auto found = std::find_if(cells_.begin(), cells_.end(), [&](const MatrixCell &aCell) {
        return aCell.monthOf == aMonthOf && EqualsNoCase(aCell.symbol, aSymbol);
    });
    if (found == cells_.end())
        return std::nullopt;
    return *found;
}

MatrixFooter MatrixFooterTotals(const Dataset &aMatrix, const MatrixCells &aCells,
                                const MatrixVisibility &aVisibility)
{
    MatrixFooter footer;
    const size_t ticker = FieldPlace(aMatrix, "ticker");
    std::array<size_t, 14> places{};
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = FieldPlace(aMatrix, kMonthFields[i]);
    // The cell records by symbol, so that each row finds its own without a walk of all of them.
    std::unordered_map<std::string, std::array<const MatrixCell *, 14>> bySymbol;
    for (const MatrixCell &cell : aCells.All()) {
        // Records outside 1 to 14, such as next year's later months, have no column and are left
        // out.
        if (cell.monthOf < 1 || cell.monthOf > 14)
            continue;
        auto &slots = bySymbol[Folded(cell.symbol)];
        const MatrixCell *&slot = slots[static_cast<size_t>(cell.monthOf - 1)];
        // Only the first record of a symbol and column is kept, the same one Find would return.
        if (slot == nullptr)
            slot = &cell;
    }
    for (size_t row = 0; row < aMatrix.RecordCount(); ++row) {
        const Dataset::Record &record = aMatrix.RecordAt(row);
        // Every matrix row counts as a company, whatever is hidden.
        ++footer.companies;
        const auto *symbol = std::get_if<TextValue>(&record[ticker]);
        const auto found = symbol != nullptr ? bySymbol.find(Folded(*symbol)) : bySymbol.end();
        double yearTotal = 0;
        for (size_t i = 0; i < places.size(); ++i) {
            const double value = NumberOf(record[places[i]]);
            // The year total takes this year's twelve columns whatever the visibility, so hiding a
            // kind lowers the month totals but not the total.
            if (i < 12)
                yearTotal += value;
            const MatrixCell *cell = found != bySymbol.end() ? found->second[i] : nullptr;
            // A value with no cell record is always counted.
            if (cell != nullptr && !aVisibility.Shows(cell->kind))
                continue;
            footer.months[i] += value;
        }
        footer.total += yearTotal;
    }
    return footer;
}

std::string MatrixFooterText(int aColumn, double aValue, bool aHideCents, std::string_view aSign)
{
    // A column outside 0 to 14 gets the total's label.
    const size_t label = aColumn >= 0 && aColumn <= 14 ? static_cast<size_t>(aColumn) : 0;
    return std::string(kFooterLabels[label]) + WithSign(FormatFloat(MoneyFormat(aHideCents), aValue), aSign);
}

std::string MatrixCompaniesText(size_t aCount)
{
    return FormatFloat(",0 Companies", static_cast<double>(aCount));
}

std::string CurrentMonthHint(const MatrixCells &aCells, Date aToday, bool aHideCents, std::string_view aSign)
{
    const int month = MonthOf(aToday);
    double received = 0;
    double toReceive = 0;
    for (const MatrixCell &cell : aCells.All()) {
        // Only cells whose column is the current month, so this year's; projected cells fall into
        // neither sum.
        if (cell.monthOf != month)
            continue;
        if (cell.kind == PaymentKind::Received)
            received += cell.amount;
        else if (cell.kind == PaymentKind::ToReceive)
            toReceive += cell.amount;
    }
    // Each sum is rounded to cents before the total is formed, so the total shown equals the two
    // figures shown added.
    received = RoundToCents(received);
    toReceive = RoundToCents(toReceive);
    const int decimals = aHideCents ? 0 : 2;
    return WithSign("Received: $" + FormatNumber(received, decimals) + "\r\nTo receive: $"
                        + FormatNumber(toReceive, decimals) + "\r\nTotal: $"
                        + FormatNumber(received + toReceive, decimals),
                    aSign);
}

std::optional<std::string> IncreaseHint(const std::optional<MatrixCell> &aCell)
{
    // No hint for a missing cell or a zero increase; an increase of 5.5 reads as "5.5%".
    if (!aCell || aCell->increase == 0)
        return std::nullopt;
    return FloatToStr(aCell->increase) + "%";
}

int MonthViewNumber(int aMonthOf)
{
    // Columns 13 and 14 become view numbers 14 and 15, which MonthViewPeriodOf turns back into
    // January and February of next year.
    return aMonthOf > 12 ? aMonthOf + 1 : aMonthOf;
}

MonthViewPeriod MonthViewPeriodOf(int aMonthNumber, Date aToday)
{
    MonthViewPeriod period;
    const int year = YearOf(aToday);
    // Above 12 the month is the number less 13: 14 gives January and 15 February, both of next
    // year.
    if (aMonthNumber > 12) {
        period.year = year + 1;
        period.month = aMonthNumber - 13;
    } else {
        period.year = year;
        period.month = aMonthNumber;
    }
    period.caption = "Zoom in for: " + std::to_string(period.month) + "/" + std::to_string(period.year);
    return period;
}

std::vector<MonthViewEvent> MonthViewEvents(const MatrixCells &aCells, const MonthViewPeriod &aPeriod,
                                            Date aToday, const MatrixVisibility &aVisibility, bool aHideCents,
                                            std::string_view aSign)
{
    std::vector<MonthViewEvent> events;
    for (const MatrixCell &cell : aCells.All()) {
        const CivilDate date = CivilFromDate(cell.fullDate);
        // Cells are chosen by the calendar month of their own date, not by their column, and only
        // kinds that are shown.
        if (date.year != aPeriod.year || date.month != aPeriod.month || !aVisibility.Shows(cell.kind))
            continue;
        const std::string amount = FormatNumber(RoundToCents(cell.amount), aHideCents ? 0 : 2);
        events.push_back({cell.symbol, cell.fullDate, WithSign(cell.symbol + ": $" + amount, aSign),
                          MatrixCellLookOf(cell, aToday, aVisibility)});
    }
    return events;
}

std::optional<size_t> MatrixRowForKey(const Dataset &aMatrix, char aKey)
{
    const size_t ticker = FieldPlace(aMatrix, "ticker");
    const size_t company = FieldPlace(aMatrix, "company_name");
    const char wanted = FoldCase(aKey);
    // All tickers are searched before any company name, so a key of 'k' picks the first row whose
    // ticker starts with k or K ahead of one whose company name does.
    for (const size_t field : {ticker, company})
        for (size_t row = 0; row < aMatrix.RecordCount(); ++row) {
            const auto *text = std::get_if<TextValue>(&aMatrix.RecordAt(row)[field]);
            if (text != nullptr && !text->empty() && FoldCase(text->front()) == wanted)
                return row;
        }
    return std::nullopt;
}

} // namespace perennia
