/*
 * Decides what each list grid cell and footer total draws and what the keys do, as plain answers
 * the views apply. ListKindOf picks the kind from the layout name. ListCellLook then formats the
 * text; for My Assets it also reformats money columns and the commissions column. It puts the cell
 * background under unselected cells and paints colouring fills, strike-outs, or sign and pay-date
 * text colours according to the kind. The footer functions repeat the money and sign rules for
 * totals, and RowStartingWith serves type-to-jump by trying symbols before company names.
 */
#include "GridStyle.h"

#include <GridView.h>
#include <Text.h>

namespace perennia {

namespace {

// Commissions are entered in a currency of their own and shown in it as they are.
constexpr std::string_view kCommissionsField = "commissions";

// The My Assets columns that keep the cell background and show meaning by their text colour instead.
bool IsSignOrDateColumn(std::string_view aField)
{
    // FooterTotalColour reuses this set but leaves out next_div_date, so only the "percent_change"
    // and "pl" totals are coloured.
    return aField == "next_div_date" || aField == "percent_change" || aField == "pl";
}

bool StartsWithNoCase(std::string_view aText, std::string_view aPrefix)
{
    // The size test runs first so substr never asks for more than the text has; a prefix longer
    // than the text never matches, e.g. "AA" against "aapl" is false.
    return aText.size() >= aPrefix.size() && EqualsNoCase(aText.substr(0, aPrefix.size()), aPrefix);
}

// A linear scan that returns the lowest matching index, so an earlier row wins when several fit;
// an empty aTyped would match row 0, which RowStartingWith rules out before calling.
std::optional<std::size_t> FirstStartingWith(std::string_view aTyped, const std::vector<std::string> &aTexts)
{
    for (std::size_t row = 0; row < aTexts.size(); ++row) {
        if (StartsWithNoCase(aTexts[row], aTyped))
            return row;
    }
    return std::nullopt;
}

} // namespace

// Names are compared exactly, and this never yields DividendHistory or Matrix.
ListKind ListKindOf(const ListDescription &aList)
{
    if (aList.layoutName == kScreenerGrid)
        return ListKind::Screener;
    if (aList.layoutName == kPortfolioGrid)
        return ListKind::Holdings;
    return ListKind::Other;
}

// Red is in the low byte: 0x3366CC gives red 0xCC, green 0x66, blue 0x33; zero, negatives and
// anything above 0xFFFFFF give no fill.
std::optional<Rgb> ColouringFill(int64_t aColoring)
{
    if (aColoring <= 0 || aColoring > 0xFFFFFF)
        return std::nullopt;
    return Rgb{static_cast<std::uint8_t>(aColoring & 0xFF),
               static_cast<std::uint8_t>((aColoring >> 8) & 0xFF),
               static_cast<std::uint8_t>((aColoring >> 16) & 0xFF)};
}

CellLook ListCellLook(const ListColumn &aColumn, const Value &aValue, const CellRow &aRow,
                      const CellLookContext &aContext, bool aSelected)
{
    CellLook look;
    // With withText off, the text and its money formatting are skipped entirely; the colour steps
    // below never read look.text, so they come out the same.
    if (aContext.withText) {
        look.text = CellText(aColumn, aValue, aContext.textOptions);
        // Only My Assets with a money display reformats, and an empty text (a blank cell) stays
        // empty rather than gaining a currency sign.
        if (aContext.kind == ListKind::Holdings && aContext.money != nullptr && !look.text.empty()) {
            if (aColumn.money)
                look.text = FormatMoneyCell(look.text, aColumn.field == "price_bought", aRow.cashTicker,
                                            *aContext.money);
            else if (aColumn.field == kCommissionsField)
                look.text = HandleCurrencyChange(aContext.money->commissionsCurrency, look.text);
        }
    }

    // Other lists get only their text: no background, fill or text colour.
    if (aContext.kind == ListKind::Other)
        return look;
    // The cell background goes first; a row's own colour is painted over it, on selected cells too.
    if (!aSelected)
        look.background = DisplayColours::kCellBackground;
    // Worked out once here; the screener uses it on every column, My Assets only outside the sign
    // and date columns.
    const std::optional<Rgb> fill = ColouringFill(aRow.coloring);
    switch (aContext.kind) {
    case ListKind::Screener:
        if (fill)
            look.background = fill;
        look.strikeOut = aRow.removed;
        break;
    case ListKind::Holdings:
        // In My Assets the three sign/date columns keep the plain cell background and show meaning
        // by text colour alone.
        if (!IsSignOrDateColumn(aColumn.field)) {
            if (fill)
                look.background = fill;
            break;
        }
        // Without the money display, the sign/date columns keep the list's own text colour.
        if (aContext.money == nullptr)
            break;
        // A pay date cell holding anything but a Date is passed as no date, so PayDateColour also
        // decides the colour of a missing date.
        if (aColumn.field == "next_div_date") {
            const auto *date = std::get_if<Date>(&aValue);
            look.foreground
                = PayDateColour(date != nullptr ? std::optional<Date>(*date) : std::nullopt, aContext.today);
        } else if (const auto *number = std::get_if<double>(&aValue)) {
            look.foreground = SignColour(*number);
        } else if (const auto *integer = std::get_if<int64_t>(&aValue)) {
            look.foreground = SignColour(static_cast<double>(*integer));
        }
        break;
    default:
        break;
    }
    return look;
}

std::string FooterTotalText(ListKind aKind, const FooterSummary &aTotal, std::string_view aText,
                            const MoneyDisplay *aMoney)
{
    // Only a non-empty My Assets total with a display is rewritten; every other case returns the
    // text unchanged.
    if (aKind != ListKind::Holdings || aMoney == nullptr || aText.empty())
        return std::string(aText);
    if (aTotal.money)
        return FormatMoneyFooter(aText, *aMoney);
    if (aTotal.field == kCommissionsField)
        return HandleCurrencyChange(aMoney->commissionsCurrency, aText);
    return std::string(aText);
}

std::optional<Rgb> FooterTotalColour(ListKind aKind, const FooterSummary &aTotal, std::string_view aText)
{
    if (aKind != ListKind::Holdings || aText.empty() || !IsSignOrDateColumn(aTotal.field)
        || aTotal.field == "next_div_date")
        return std::nullopt;
    return SignTotalColour(aText);
}

// The fields go homeEndSelect, typeToJump, jumpSelects, jumpByName: My Assets jumps and selects
// but has no Home/End selection, only the matrix jumps by name, and Other gets every key off.
GridKeys KeysOf(ListKind aKind)
{
    switch (aKind) {
    case ListKind::Screener:
        return {true, true, true, false};
    case ListKind::Holdings:
        return {false, true, true, false};
    case ListKind::DividendHistory:
        return {true, true, false, false};
    case ListKind::Matrix:
        return {true, true, true, true};
    case ListKind::Other:
        break;
    }
    return {};
}

// With symbols {"AAPL","MSFT"}, names {"Apple","Microsoft"} and "mi" typed, no symbol fits, so the
// name pass returns row 1; the name pass runs only when aNames is given.
std::optional<std::size_t> RowStartingWith(std::string_view aTyped, const std::vector<std::string> &aSymbols,
                                           const std::vector<std::string> *aNames)
{
    if (aTyped.empty())
        return std::nullopt;
    if (const auto row = FirstStartingWith(aTyped, aSymbols))
        return row;
    if (aNames != nullptr)
        return FirstStartingWith(aTyped, *aNames);
    return std::nullopt;
}

} // namespace perennia
