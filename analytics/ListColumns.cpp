/*
 * Describes the screener and My Assets grids as data: bands, columns in table order, a preview
 * field and footer totals. It also turns cell values and totals into display text. Small builders
 * layer on Column: Number right-aligns, Shares and Frequency set a cell style, Hidden and Preview
 * hide a column, and Money flags it for currency conversion. The order of each footer list is what
 * the MyAssetsTotal and ScreenerTotal places in the header index, and DefaultLayout and FindColumn
 * follow the order of the column list. CellText picks its text by which alternative the Value
 * holds, then applies the column's style.
 */
#include "ListColumns.h"

#include <Calendar.h>
#include <GridView.h>
#include <NumberFormat.h>
#include <Schema.h>
#include <Text.h>

#include <cmath>
#include <cstdio>

namespace perennia {

namespace {

// Two sections separated by the semicolon, the first for positive and the second for negative
// numbers. It is shared by the growth, ROE, change and YOC columns.
constexpr std::string_view kPercentFormat = ",0.00%;-,0.00%";

// Every other member keeps its default: visible, left-aligned, Plain style, not money and not a
// preview.
ListColumn Column(std::string aCaption, std::string aField, std::size_t aBand, std::string aFormat = {},
                  std::string aHint = {})
{
    ListColumn column;
    column.caption = std::move(aCaption);
    column.field = std::move(aField);
    column.band = aBand;
    column.displayFormat = std::move(aFormat);
    column.hint = std::move(aHint);
    return column;
}

// A number column: right-aligned.
ListColumn Number(std::string aCaption, std::string aField, std::size_t aBand, std::string aFormat = {},
                  std::string aHint = {})
{
    ListColumn column
        = Column(std::move(aCaption), std::move(aField), aBand, std::move(aFormat), std::move(aHint));
    column.alignment = ColumnAlignment::Right;
    return column;
}

// Every Shares column shows the stocks field with two decimals, which CellText then drops when
// they are .00.
ListColumn Shares(std::string aHint, std::size_t aBand)
{
    ListColumn column = Number("Shares", "stocks", aBand, ",0.00", std::move(aHint));
    column.style = CellStyle::Shares;
    return column;
}

// No display format is set: CellText turns whole-number codes into words before any format would
// apply.
ListColumn Frequency(std::string aHint, std::size_t aBand)
{
    ListColumn column = Column("Div Frequency", "dividend_frequency", aBand, {}, std::move(aHint));
    column.style = CellStyle::Frequency;
    return column;
}

ListColumn Hidden(std::string aCaption, std::string aField, std::size_t aBand)
{
    ListColumn column = Column(std::move(aCaption), std::move(aField), aBand);
    column.visible = false;
    return column;
}

// A preview column has no caption and is hidden as a column, so it appears only as the line under
// each row.
ListColumn Preview(std::string aField, std::size_t aBand)
{
    ListColumn column = Column({}, std::move(aField), aBand);
    column.visible = false;
    column.preview = true;
    return column;
}

ListColumn Money(ListColumn aColumn)
{
    aColumn.money = true;
    return aColumn;
}

FooterSummary Summary(std::string aField, SummaryKind aKind, std::string aFormat, bool aMoney = false)
{
    return {std::move(aField), aKind, std::move(aFormat), aMoney};
}

} // namespace

// A linear scan; when two columns name the same field in different case, the first one wins.
std::optional<std::size_t> ListDescription::FindColumn(std::string_view aField) const
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (EqualsNoCase(columns[i].field, aField))
            return i;
    return std::nullopt;
}

// Each column keeps its table order and visibility. Band widths follow the bands in order, so a
// band of width 0 stays as wide as its columns.
GridLayout ListDescription::DefaultLayout() const
{
    GridLayout layout;
    layout.name = layoutName;
    for (const ListColumn &column : columns)
        layout.columns.push_back({column.field, 0, column.visible, -1, false});
    for (const ListBand &band : bands)
        layout.bandWidths.push_back(band.width);
    return layout;
}

// Only visible, non-preview columns whose field is a String field of the dataset's schema qualify,
// matched without regard to case. The column's own spelling of the field is returned. Number
// columns never qualify, whatever their caption.
std::vector<std::string> ListDescription::FindFields() const
{
    const DatasetSchema &schema = SchemaOf(datasetName);
    std::vector<std::string> fields;
    for (const ListColumn &column : columns) {
        if (!column.visible || column.preview)
            continue;
        for (const FieldDef &field : schema.fields)
            if (field.type == FieldType::String && EqualsNoCase(field.name, column.field))
                fields.push_back(column.field);
    }
    return fields;
}

ListDescription ScreenerList()
{
    constexpr std::size_t main = 0;
    constexpr std::size_t more = 1;
    ListDescription list;
    list.layoutName = std::string(kScreenerGrid);
    list.datasetName = "cdsScreener";
    list.keyField = "ID";
    // The main band is 257 pixels wide and fixed at the left; the additional band takes its
    // columns' width.
    list.bands = {{"Main", 257, true, false}, {"Additional Information", 0, false, false}};
    // Copied into a std::string because the builders take their format by value.
    const std::string percent(kPercentFormat);
    // Columns with an empty caption, such as Beta, show their field name as header. The removed
    // and coloring columns are hidden but still part of the column list, so DefaultLayout lists
    // them.
    list.columns = {
        Shares({}, main),
        Number("Last Price", "last_price", main, "$,0.00", "Share Price: Last known price of this stock"),
        Column("Company", "company_name", main),
        Column("Symbol", "ticker", main),
        Number("Div Yield", "dividend_yield", main, ",0.00%"),
        Frequency({}, main),
        Number("Latest Div", "next_dividend", main, "$,0.000"),
        Column("Sector", "industry", more),
        Number("Capital (B)", "market_capital", more, "$,0.00;$-,0.00"),
        Number("Years", "recorded_years", more),
        Number("DGR 1y", "growth1y", more, percent, "Growth 1y: Div growth in the last year"),
        Number("DGR 3y", "growth3y", more, percent, "Growth 3y: Average div growth in the last 3 years"),
        Number("DGR 5y", "growth5y", more, percent, "Growth 5y: Average div growth in the last 5 years"),
        Number("DGR 10y", "growth10y", more, percent, "Growth 10y: Average div growth in the last 10 years"),
        Number("Payout Ratio", "payout_ratio", more, ",0%;-,0%"),
        Number("Price/Earning", "price_earning", more),
        Number("ROE", "return_equity", more, percent),
        Number("Past 5y", "past5growth", more, percent, "Past 5y: Annual EPS growth for the past 5 years"),
        Number("Estimate 5y", "estimate5growth", more, percent,
               "Estimate 5y: Long term annual growth estimate"),
        Number("Debt/Equity", "debt_equity", more),
        Number("Price/Book", "price_book", more),
        Hidden("Removed", "removed", main),
        Number("FPE", "forward_price_earning", more),
        Hidden("Coloring", "coloring", main),
        Column("Div Date", "next_div_date", main),
        Number({}, "Beta", more),
        Preview("notes", main),
        Number("52w High", "high52", more),
        Number("52w Low", "low52", more),
    };
    // Matches the field of the Preview column in the list above.
    list.previewField = "notes";
    // Order matters: the ScreenerTotal places in the header index this list, from 0 for the
    // company count to 3 for the 1y growth average.
    list.footer = {
        Summary("company_name", SummaryKind::Count, ",0 Companies"),
        Summary("dividend_yield", SummaryKind::Average, "Avg: 0.00%"),
        Summary("price_earning", SummaryKind::Average, "Avg: 0.00"),
        Summary("growth1y", SummaryKind::Average, "Avg: 0.00%"),
    };
    return list;
}

// Only the columns and totals that take the money format change with aHideCents. The price
// columns, income and commissions always keep cents.
ListDescription MyAssetsList(bool aHideCents)
{
    constexpr std::size_t fixed = 0;
    constexpr std::size_t rest = 1;
    const std::string money = MoneyFormat(aHideCents);
    const std::string percent(kPercentFormat);
    ListDescription list;
    list.layoutName = std::string(kPortfolioGrid);
    list.datasetName = "cds";
    list.keyField = "ID";
    // Both bands have no caption and width 0; the first, holding symbol and name, stays at the
    // left edge.
    list.bands = {{{}, 0, true, false}, {{}, 0, false, false}};
    // The YOC column's caption is empty, so its header shows the field name.
    list.columns = {
        Column("Symbol", "ticker", fixed, {}, "Symbol: The company's symbol/ticker"),
        Column("Asset Name", "company_name", fixed, {}, "Name: The asset name"),
        Column("Sector", "industry", rest, {}, "Sector: The company's sector"),
        Shares("Shares: The number of shares you own", rest),
        Money(Number("Average Price", "price_bought", rest, "$,0.00;$-,0.00",
                     "Share Price: The average price of one stock")),
        Money(Number("Last Price", "last_price", rest, "$,0.00;$-,0.00", "Last Price: The last price")),
        Money(Number("Cost", "total_invested", rest, money, "Cost Basis: The total money you paid")),
        Money(Number("Value", "total_current_value", rest, money,
                     "Market Value: Market value of your cash or stock")),
        Number("Change", "percent_change", rest, percent,
               "Change: The change in percentage between total invested and current total value"),
        Money(Number("P/L", "pl", rest, money, "P/L: Profit/Loss in Dollars")),
        Number({}, "YOC", rest, percent, "YOC: Current dividend yield on your invested money"),
        Number("Rating", "Rating_percent", rest, ",0%", "Rating: For securities purposes"),
        Money(Number("Collateral", "Securities", rest, money, "Collateral: collateral worth")),
        Number("Years", "recorded_years", rest, {},
               "Years: How many years the company had increased its dividends"),
        Number("Div Yield", "dividend_yield", rest, percent, "Div Yield: Dividend yield on current price"),
        Frequency("Div Frequency: The frequency of dividend payouts", rest),
        Money(
            Number("Total Dividend", "total_dividend", rest, money,
                   "Total Dividend: The latest dividend announcement multiply the number of stocks you own")),
        Column("Div Pay Date", "next_div_date", rest, {},
               "Div Pay Date: The date you actually get the dividend into your account"),
        Number("Portion", "portion", rest, "0.00%", "Portion: Portfolio portion"),
        Number("Alternative Yield", "alternative_yield", rest, "0.00%",
               "Alternative Yield: Yield of an alternative stock that worth selling this one"),
        Hidden({}, "coloring", rest),
        Number("Commissions", "commissions", rest, "$,0.00"),
        Number("Tax", "tax", rest, "0.00%"),
        Column("Tag", "tag", rest),
        Money(Number("Income", "income", rest, "$,0.00;$-,0.00", "Income from dividends so far")),
        Preview("Notes", rest),
    };
    list.previewField = "Notes";
    // The order is fixed by MyAssetsTotal: cost is place 1 and market value place 6, so moving an
    // entry changes which total those places read. The change total uses PlOverCost, not an
    // average of the row changes.
    list.footer = {
        Summary("company_name", SummaryKind::Count, "0 Assets"),
        Summary("total_invested", SummaryKind::Sum, money, true),
        Summary("percent_change", SummaryKind::PlOverCost, percent),
        Summary("YOC", SummaryKind::Average, ",0.00%"),
        Summary("pl", SummaryKind::Sum, money, true),
        Summary("Securities", SummaryKind::Sum, money, true),
        Summary("total_current_value", SummaryKind::Sum, money, true),
        Summary("dividend_yield", SummaryKind::Average, ",0.00%"),
        Summary("income", SummaryKind::Sum, "$,0.00", true),
        Summary("commissions", SummaryKind::Sum, "$,0.00"),
    };
    // Set only here; the screener list leaves it false.
    list.cashRowsAddZero = true;
    return list;
}

std::string MoneyFormat(bool aHideCents)
{
    return aHideCents ? "$,0;$-,0" : "$,0.00;$-,0.00";
}

std::string FrequencyDescription(int64_t aCode)
{
    switch (aCode) {
    case 0:
        return "N/A";
    case 1:
        return "Annually";
    case 2:
        return "Semi-Annually";
    case 4:
        return "Quarterly";
    case 12:
        return "Monthly";
    default:
        return std::to_string(aCode);
    }
}

// An empty value gives empty text before any style applies. In a Frequency column, an int64 code
// or a double with no fractional part becomes its description, so 4.0 reads Quarterly; a
// fractional double such as 2.5 falls through to number formatting.
std::string CellText(const ListColumn &aColumn, const Value &aValue, const CellTextOptions &aOptions)
{
    if (IsNull(aValue))
        return {};
    if (aColumn.style == CellStyle::Frequency) {
        if (const auto *code = std::get_if<int64_t>(&aValue))
            return FrequencyDescription(*code);
        if (const auto *code = std::get_if<double>(&aValue); code && *code == std::floor(*code))
            return FrequencyDescription(static_cast<int64_t>(*code));
    }
    std::string text;
    // An integer with no display format is shown as plain digits; otherwise it goes through the
    // same formatter as a double.
    if (const auto *number = std::get_if<double>(&aValue))
        text = FormatFloat(aColumn.displayFormat, *number);
    else if (const auto *integer = std::get_if<int64_t>(&aValue))
        text = aColumn.displayFormat.empty()
                   ? std::to_string(*integer)
                   : FormatFloat(aColumn.displayFormat, static_cast<double>(*integer));
    else if (const auto *flag = std::get_if<bool>(&aValue))
        text = *flag ? "True" : "False";
    else if (const auto *date = std::get_if<Date>(&aValue))
        text = FormatShortDate(*date, aOptions.dateFormat);
    else if (const auto *dateTime = std::get_if<DateTime>(&aValue))
        text = FormatShortDate(DateOf(*dateTime), aOptions.dateFormat) + " "
               + FormatIsoTime(TimeOfDay{static_cast<int32_t>(dateTime->msecs % kMsecsPerDay)});
    else
        text = FormatValue(aValue);
    // The text is cut at the first ".00" anywhere in it: 12.00 becomes 12, while 12.50 is left
    // whole.
    if (aColumn.style == CellStyle::Shares)
        if (const std::size_t cut = text.find(".00"); cut != std::string::npos)
            text.resize(cut);
    return text;
}

// An empty total gives empty text rather than a formatted zero.
std::string FooterText(const FooterSummary &aSummary, const std::optional<double> &aTotal)
{
    return aTotal ? FormatFloat(aSummary.displayFormat, *aTotal) : std::string();
}

} // namespace perennia
