#pragma once

#include "MonthlyPage.h"

#include <Value.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Dataset;

// Fills cdsMatrix and cdsMatrixColoring (both emptied first) from the payments of the held symbols whose
// date (ex-day or pay day by "Ex Day") is on or after the first day of the month twelve months back: one
// matrix row per holding with a payment of this year or of next year, the month columns of this year,
// next year's January and February, and one cell record per payment placed. A symbol's first announced
// payment of next year goes to its next-year column, and such a symbol is never projected (a monthly
// payer's January amount is also projected into February); the others are projected from their newest
// regular dividend, a frequency step apart, up to the end of next February. A foreign symbol's payment
// dated after yesterday converts at its calc_date, the day whose rate made its dollar amount.
// total_div is set as the sum of the twelve months of this year.
void BuildPaymentMatrix(const MonthlySources &aSources);

// The kinds of a cell record's `pfp`.
enum class PaymentKind : int64_t { Received = 0, ToReceive = 1, Projected = 2 };

// A cell record of cdsMatrixColoring.
struct MatrixCell
{
    std::string symbol;
    int monthOf = 0;
    PaymentKind kind = PaymentKind::Received;
    double amount = 0;
    Date fullDate;
    double increase = 0;
};

// The matrix's columns of months as cell records number them: january … december are 1 … 12,
// january_ny and february_ny 13 and 14. Any other field gives 0.
int MatrixMonthOf(std::string_view aField);
// The matrix field of a month column number (1 … 14); empty for any other number.
std::string_view MatrixMonthField(int aMonthOf);

// The three visibility boxes of the matrix page.
struct MatrixVisibility
{
    bool received = true;
    bool toReceive = true;
    bool projected = true;

    bool Shows(PaymentKind aKind) const;
};

// How a month cell is drawn: with text or blank, in a font colour, underlined or not.
struct MatrixCellLook
{
    bool showText = true;
    std::array<int, 3> colour = {0, 0, 0}; // red, green, blue
    bool underlined = false;
    bool late = false; // a projected payment less than 21 days ahead: it should have been announced
};

// The look of a month cell whose record is aCell (none: the defaults, black text).
MatrixCellLook MatrixCellLookOf(const std::optional<MatrixCell> &aCell, Date aToday,
                                const MatrixVisibility &aVisibility);

// The cell records of one build, found by (symbol, month column) as the grid asks for them; the first
// record of a pair wins. Symbols compare without regard to letter case.
class MatrixCells
{
public:
    explicit MatrixCells(const Dataset &aColoring);

    std::optional<MatrixCell> Find(std::string_view aSymbol, int aMonthOf) const;
    const std::vector<MatrixCell> &All() const { return cells_; }

private:
    std::vector<MatrixCell> cells_;
};

// The matrix footers: one total per month column (14, next year's two last) leaving out the rows whose
// cell record of that column is of a hidden kind, the whole-year total of every row, and the number of
// rows.
struct MatrixFooter
{
    std::array<double, 14> months{};
    double total = 0;
    size_t companies = 0;
};
MatrixFooter MatrixFooterTotals(const Dataset &aMatrix, const MatrixCells &aCells,
                                const MatrixVisibility &aVisibility);

// A footer's text: "Jan: " … "Dec: ", "Tot: ", "Jan: ", "Feb: " (aColumn 1 … 12, 0 for the total, 13
// and 14) followed by the money format with the currency's sign in place of "$".
std::string MatrixFooterText(int aColumn, double aValue, bool aHideCents, std::string_view aSign);
// The company count's footer: the count in the format ",0 Companies".
std::string MatrixCompaniesText(size_t aCount);

// The hint of the current month's footer: the received and to-receive amounts of the current month's
// cell records, each sum rounded to cents, and their sum (projected ones are left out), with the
// currency's sign in place of "$".
std::string CurrentMonthHint(const MatrixCells &aCells, Date aToday, bool aHideCents, std::string_view aSign);

// The hint of a month cell: the increase as "2.5%" under the title "Increased by", or nothing when the
// cell has no record or no increase.
std::optional<std::string> IncreaseHint(const std::optional<MatrixCell> &aCell);

// The month view window's number for a month column: 1 … 12 stay, next year's January and February
// (13, 14) open as 14 and 15.
int MonthViewNumber(int aMonthOf);

// The month a month view number shows: a number above 12 is January or February of next year.
struct MonthViewPeriod
{
    int year = 0;
    int month = 0;
    std::string caption; // "Zoom in for: 3/2024"
};
MonthViewPeriod MonthViewPeriodOf(int aMonthNumber, Date aToday);

// One payment of the month view: the symbol's text "KO: $12.50" (the sign the currency's, no cents with
// aHideCents) drawn on its day in the look of its kind.
struct MonthViewEvent
{
    std::string symbol;
    Date day;
    std::string text;
    MatrixCellLook look;
};
// The cell records dated in the period, in record order; those of a hidden kind are left out.
std::vector<MonthViewEvent> MonthViewEvents(const MatrixCells &aCells, const MonthViewPeriod &aPeriod,
                                            Date aToday, const MatrixVisibility &aVisibility, bool aHideCents,
                                            std::string_view aSign);

// The row a typed character moves to: the first whose symbol starts with it, ignoring case, else the
// first whose company name does; none when no row matches.
std::optional<size_t> MatrixRowForKey(const Dataset &aMatrix, char aKey);

} // namespace perennia
