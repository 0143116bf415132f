#pragma once

#include <Calendar.h>
#include <GridLayout.h>
#include <Value.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

enum class ColumnAlignment { Left, Right };

// How a cell's value turns into text besides the display format.
enum class CellStyle {
    Plain,     // the value through the display format (numbers), as it is (texts), short date (dates)
    Shares,    // like Plain, then a text containing ".00" is cut just before it: 12.00 shows as 12
    Frequency, // the dividend frequency descriptions: "N/A", "Annually", "Semi-Annually", ...
};

struct ListBand
{
    std::string caption;
    int width = 0;          // pixels; 0: as wide as its columns
    bool fixedLeft = false; // stays at the left edge
    bool movable = false;   // whether a person can move the band
};

struct ListColumn
{
    std::string caption; // empty: the header shows the field name
    std::string field;
    std::string displayFormat; // a NumberFormat pattern for numbers; empty: the general format
    std::string hint;          // header hint, shown as tooltip
    std::size_t band = 0;      // index into ListDescription::bands
    bool visible = true;
    bool preview = false; // shown as the preview line under each row, not as a column
    ColumnAlignment alignment = ColumnAlignment::Left;
    CellStyle style = CellStyle::Plain;
    // A money column of the My Assets list: its text is later put into the chosen currency.
    bool money = false;

    const std::string &HeaderText() const { return caption.empty() ? field : caption; }
};

enum class SummaryKind {
    Count,      // number of rows whose value is not empty
    Sum,        // sum of the values that are not empty
    Average,    // average of the values that are not empty
    PlOverCost, // the P/L total over the cost total, in percent (the My Assets change total)
};

struct FooterSummary
{
    std::string field; // the column the total stands under
    SummaryKind kind = SummaryKind::Sum;
    std::string displayFormat;
    bool money = false; // a money total of the My Assets list, put into the chosen currency later
};

// One list as the main window shows it: its dataset, bands, columns in their default order, preview line,
// footer and the name its layout is stored under.
struct ListDescription
{
    std::string layoutName;  // "screener2", "portfolio"
    std::string datasetName; // "cdsScreener", "cds"
    std::string keyField;    // "ID"
    std::vector<ListBand> bands;
    std::vector<ListColumn> columns;
    std::string previewField; // "notes", "Notes"
    std::vector<FooterSummary> footer;
    // A row whose symbol is a currency code adds 0 to every total instead of its own value, and is still
    // counted by the counts and averages (its amounts are in its own currency).
    bool cashRowsAddZero = false;

    // Index of the column of aField (without regard to case); nullopt when there is none.
    std::optional<std::size_t> FindColumn(std::string_view aField) const;
    // The default layout: every column in table order, with its visibility, no sorting, the band widths.
    GridLayout DefaultLayout() const;
    // The fields a person can find-as-you-type in: the visible text columns.
    std::vector<std::string> FindFields() const;
};

// The screener list over cdsScreener.
ListDescription ScreenerList();

// The "My Assets" list over cds. Its money columns "Cost", "Value", "P/L", "Collateral" and "Total
// Dividend" and the money totals (cost, P/L, collateral, market value) take MoneyFormat(aHideCents).
ListDescription MyAssetsList(bool aHideCents = false);

// The money format of the totals and the money columns: "$,0;$-,0" without cents, "$,0.00;$-,0.00" with.
std::string MoneyFormat(bool aHideCents);

// The places of the My Assets footer totals, in footer order; the system calls total 1 the cost total and
// total 6 the market value total.
enum MyAssetsTotal : std::size_t {
    kAssetCountTotal = 0,
    kCostTotal = 1,
    kChangeTotal = 2,
    kYocTotal = 3,
    kPlTotal = 4,
    kCollateralTotal = 5,
    kMarketValueTotal = 6,
    kDividendYieldTotal = 7,
    kIncomeTotal = 8,
    kCommissionsTotal = 9,
};

// The places of the screener footer totals.
enum ScreenerTotal : std::size_t {
    kCompanyCountTotal = 0,
    kDividendYieldAverage = 1,
    kPriceEarningAverage = 2,
    kGrowth1yAverage = 3,
};

// "N/A", "Annually", "Semi-Annually", "Quarterly", "Monthly" for 0, 1, 2, 4, 12; any other code shows
// as its number.
std::string FrequencyDescription(int64_t aCode);

struct CellTextOptions
{
    int dateFormat = 0; // the DateFormat setting
};

// The text a list shows for one cell: empty for an empty value; numbers through the column's display
// format; dates in the short date format; texts as they are; booleans "True" or "False".
std::string CellText(const ListColumn &aColumn, const Value &aValue, const CellTextOptions &aOptions = {});

// The text of one footer total; empty when the total is empty.
std::string FooterText(const FooterSummary &aSummary, const std::optional<double> &aTotal);

} // namespace perennia
