/*
 * Checks how the screener and holdings lists render cells and footer totals: colouring fills,
 * strike-out of removed rows, money conversion and currency signs, colours for signs and dates,
 * and the type-to-find row search. Each test builds a ListDescription, picks columns by field
 * through ColumnOf, and passes a CellLookContext naming the list kind and, for holdings, an
 * optional MoneyDisplay and today's date. Cases are tables of inputs and expected looks, and each
 * expectation streams the case's name or inputs so a failure shows which row broke.
 */
#include <GridStyle.h>

#include <Calendar.h>
#include <ListColumns.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace perennia {
namespace {

using namespace DisplayColours;

// The plain cell fill, expected wherever no colouring applies and the row is not selected.
constexpr Rgb kWhite = kCellBackground;

// Looks a column up by its field name, so cases can name fields rather than positions; the
// optional from FindColumn is dereferenced without a check.
const ListColumn &ColumnOf(const ListDescription &aList, std::string_view aField)
{
    return aList.columns[*aList.FindColumn(aField)];
}

TEST(GridStyleTest, AConditionalColourIsReadRedFirstAndNoneOrMinusOneIsNoColour)
{
    // The integer is read with red in its lowest byte, green in the next and blue in the third:
    // 0x80FF00 gives red 0, green 255, blue 128.
    EXPECT_EQ(ColouringFill(0x0000FF), (Rgb{255, 0, 0}));
    EXPECT_EQ(ColouringFill(0x80FF00), (Rgb{0, 255, 128}));
    EXPECT_EQ(ColouringFill(0xFFFFFF), (Rgb{255, 255, 255}));
    // Zero, minus one, other negative values and 0x1000000, one past the largest three-byte
    // colour, all mean no fill.
    for (const int64_t none : {int64_t{0}, int64_t{-1}, int64_t{-16777201}, int64_t{0x1000000}})
        EXPECT_EQ(ColouringFill(none), std::nullopt) << none;
}

TEST(GridStyleTest, TheListsAreKnownByTheNameTheirLayoutIsStoredUnder)
{
    EXPECT_EQ(ListKindOf(ScreenerList()), ListKind::Screener);
    EXPECT_EQ(ListKindOf(MyAssetsList()), ListKind::Holdings);
    // A default-constructed description matches neither list.
    EXPECT_EQ(ListKindOf(ListDescription{}), ListKind::Other);
}

TEST(GridStyleTest, ScreenerRowsTakeTheirColouringOverTheCellBackgroundAndRemovedRowsAreCrossedOut)
{
    const ListDescription list = ScreenerList();
    // Screener context with a null display pointer, so only fills and strike-out are under test.
    const CellLookContext context{ListKind::Screener, {}, nullptr, {}};
    // Only the red and green bytes are set, so the fill comes out as Rgb{255, 255, 0}.
    constexpr int64_t kYellow = 0x00FFFF; // red and green
    const struct
    {
        const char *name;
        CellRow row;
        bool selected;
        // nullopt means the look sets no fill: a selected row without colouring leaves its
        // background alone, while a coloured row keeps its colour even when selected, and
        // colourings of 0 or -1 fall back to the plain fill.
        std::optional<Rgb> background;
        // Removed rows are struck out whether or not they also carry a colouring.
        bool strikeOut;
    } cases[] = {
        {"plain", {}, false, kWhite, false},
        {"plain, selected", {}, true, std::nullopt, false},
        {"coloring 0", {0, false, {}}, false, kWhite, false},
        {"coloured", {kYellow, false, {}}, false, Rgb{255, 255, 0}, false},
        {"coloured, selected", {kYellow, false, {}}, true, Rgb{255, 255, 0}, false},
        {"removed", {-1, true, {}}, false, kWhite, true},
        {"removed and coloured", {kYellow, true, {}}, false, Rgb{255, 255, 0}, true},
    };
    for (const auto &[name, row, selected, background, strikeOut] : cases) {
        // A text, a price and a growth column must all look the same, so a screener row's styling
        // does not depend on the column.
        for (const char *field : {"ticker", "last_price", "growth1y"}) {
            const CellLook look = ListCellLook(ColumnOf(list, field), Value(), row, context, selected);
            EXPECT_EQ(look.background, background) << name << " " << field;
            EXPECT_EQ(look.strikeOut, strikeOut) << name << " " << field;
            // Screener cells never set a text colour.
            EXPECT_EQ(look.foreground, std::nullopt) << name << " " << field;
        }
    }
}

TEST(GridStyleTest, TheScreenersSharesAreCutBeforeTheirZeroCents)
{
    const ListDescription list = ScreenerList();
    const CellLookContext context{ListKind::Screener, {}, nullptr, {}};
    const struct
    {
        double shares;
        const char *text;
    } cases[] = {{12, "12"}, {1200, "1,200"}, {12.5, "12.50"}, {0, "0"}};
    // Whole counts drop their ".00" and take thousands separators ("1,200"); a fractional count
    // keeps two decimals ("12.50").
    for (const auto &[shares, text] : cases)
        EXPECT_EQ(ListCellLook(ColumnOf(list, "stocks"), Value(shares), {}, context, false).text, text);
}

// Every amount at half its number in any currency but dollars.
MoneyDisplay HalfRate(int aCurrency, bool aHideCents)
{
    // Fields in aggregate order: the hide-cents flag, the currency index, the converter and a
    // date.
    return MoneyDisplay{aHideCents, aCurrency,
                        [](double aAmount, DateTime, std::string_view aCode, bool) {
                            // USD passes through, any other code is halved: 1234.4 shown in euros
                            // becomes 617.2, printed as €617 with cents hidden.
                            return aCode == "USD" ? aAmount : aAmount / 2;
                        },
                        DateFromCivil(2025, 9, 14)};
}

TEST(GridStyleTest, MyAssetsCellsShowMoneyInTheirCurrencyAndColourDatesAndSigns)
{
    const Date today = DateFromCivil(2025, 9, 15);
    const ListDescription list = MyAssetsList(true);
    // Currency index 1 prints a euro sign and, with hide-cents on, drops cents from converted
    // values.
    MoneyDisplay euros = HalfRate(1, true);
    // Commissions get their own currency, index 3, which prints ₪ whatever the display currency.
    euros.commissionsCurrency = 3;
    const CellLookContext context{ListKind::Holdings, {}, &euros, today};
    // Only the blue byte is set, so the fill is Rgb{0, 0, 255}.
    constexpr int64_t kBlue = 0xFF0000;
    const CellRow coloured{kBlue, false, {}};
    // A cash row carries its currency code; its value is neither converted nor stripped of its own
    // sign, so 500 shows as €500.
    const CellRow euroCash{-1, false, "EUR"};
    const struct
    {
        const char *field;
        Value value;
        CellRow row;
        const char *text;
        std::optional<Rgb> background;
        // Expected text colour: pl and percent_change follow their sign (zero is black, empty has
        // none), and a pay date on or before today is kPastDate, later in the same month
        // kCurrentMonth, and in a later month black.
        std::optional<Rgb> foreground;
    } cases[] = {
        // A stock's value is converted and loses its cents; cash keeps its amount and its own sign.
        {"total_current_value", 1234.4, {}, "€617", kWhite, std::nullopt},
        {"total_current_value", 500.0, euroCash, "€500", kWhite, std::nullopt},
        {"price_bought", 1234.0, {}, "€617.00", kWhite, std::nullopt},
        // Commissions keep their amount and cents and show the sign of the currency they are entered in.
        {"commissions", 12.5, {}, "₪12.50", kWhite, std::nullopt},
        // The colouring fills every cell but the pay date and the two gains, which colour their text.
        {"ticker", Value(std::string("KO")), coloured, "KO", Rgb{0, 0, 255}, std::nullopt},
        {"stocks", 12.0, coloured, "12", Rgb{0, 0, 255}, std::nullopt},
        {"pl", 20.0, coloured, "€10", kWhite, kPositive},
        {"pl", -20.0, {}, "€-10", kWhite, kNegative},
        {"pl", 0.0, {}, "€0", kWhite, kBlack},
        {"percent_change", -1.5, coloured, "-1.50%", kWhite, kNegative},
        {"percent_change", Value(), {}, "", kWhite, std::nullopt},
        {"next_div_date", DateFromCivil(2025, 9, 8), coloured, "08/09/2025", kWhite, kPastDate},
        {"next_div_date", today, {}, "15/09/2025", kWhite, kPastDate},
        {"next_div_date", DateFromCivil(2025, 9, 26), {}, "26/09/2025", kWhite, kCurrentMonth},
        {"next_div_date", DateFromCivil(2025, 10, 2), {}, "02/10/2025", kWhite, kBlack},
        {"next_div_date", Value(), {}, "", kWhite, std::nullopt},
    };
    for (const auto &[field, value, row, text, background, foreground] : cases) {
        const CellLook look = ListCellLook(ColumnOf(list, field), value, row, context, false);
        EXPECT_EQ(look.text, text) << field << " " << text;
        EXPECT_EQ(look.background, background) << field << " " << text;
        EXPECT_EQ(look.foreground, foreground) << field << " " << text;
        // No case has a removed row, so none may be struck out.
        EXPECT_FALSE(look.strikeOut) << field;
    }
}

TEST(GridStyleTest, WithoutItsDisplayMyAssetsShowsItsOwnTextsAndTextColoursButKeepsItsFills)
{
    const ListDescription list = MyAssetsList();
    // A null display: the holdings list formats money itself, in dollars with cents.
    const CellLookContext context{ListKind::Holdings, {}, nullptr, DateFromCivil(2025, 9, 15)};
    // pl never takes the row's fill and, without a display, gets no sign colour either.
    const CellLook pl
        = ListCellLook(ColumnOf(list, "pl"), Value(-20.0), {0xFF0000, false, {}}, context, false);
    EXPECT_EQ(pl.text, "$-20.00");
    EXPECT_EQ(pl.foreground, std::nullopt);
    EXPECT_EQ(pl.background, kWhite);
    const CellLook cost
        = ListCellLook(ColumnOf(list, "total_invested"), Value(20.0), {0xFF0000, false, {}}, context, true);
    EXPECT_EQ(cost.text, "$20.00");
    EXPECT_EQ(cost.background, (Rgb{0, 0, 255}));
}

TEST(GridStyleTest, MyAssetsMoneyTotalsAreConvertedAndItsCommissionsTotalTakesItsCurrencysSign)
{
    const ListDescription list = MyAssetsList();
    // Currency 2 prints £ with cents kept; commissions currency 5 prints ¥.
    MoneyDisplay display = HalfRate(2, false);
    display.commissionsCurrency = 5;
    // Finds the footer summary for a field and dereferences it unchecked, so every field in the
    // table must be in the holdings footer.
    const auto total = [&list](std::string_view aField) {
        return *std::find_if(list.footer.begin(), list.footer.end(),
                             [aField](const FooterSummary &aTotal) { return aTotal.field == aField; });
    };
    const struct
    {
        ListKind kind;
        const char *field;
        const char *text;
        bool withDisplay;
        // Converted totals re-read the dollar text: $1,000.00 halves to £500.00, commissions keep
        // their amount and swap only the sign, and percent and count texts pass through; without a
        // display, or in the screener, the text is unchanged.
        const char *shown;
    } cases[] = {
        {ListKind::Holdings, "total_invested", "$1,000.00", true, "£500.00"},
        {ListKind::Holdings, "income", "$30.00", true, "£15.00"},
        {ListKind::Holdings, "commissions", "$14.90", true, "¥14.90"},
        {ListKind::Holdings, "percent_change", "-3.10%", true, "-3.10%"},
        {ListKind::Holdings, "company_name", "3 Assets", true, "3 Assets"},
        {ListKind::Holdings, "total_invested", "$1,000.00", false, "$1,000.00"},
        {ListKind::Holdings, "commissions", "$14.90", false, "$14.90"},
        {ListKind::Screener, "commissions", "$14.90", true, "$14.90"},
    };
    for (const auto &[kind, field, text, withDisplay, shown] : cases)
        EXPECT_EQ(FooterTotalText(kind, total(field), text, withDisplay ? &display : nullptr), shown)
            << field << " " << text << " " << withDisplay;
}

TEST(GridStyleTest, OnlyTheMyAssetsChangeAndProfitTotalsTakeTheColourOfTheirSign)
{
    const struct
    {
        ListKind kind;
        const char *field;
        const char *text;
        std::optional<Rgb> colour;
    } cases[] = {
        {ListKind::Holdings, "pl", "$-1,200.00", kNegative},
        {ListKind::Holdings, "pl", "$ 0.00", kBlack},
        {ListKind::Holdings, "pl", "$1,200", kPositive},
        {ListKind::Holdings, "percent_change", "-3.10%", kNegative},
        {ListKind::Holdings, "percent_change", "", std::nullopt},
        {ListKind::Holdings, "total_invested", "$-5.00", std::nullopt},
        {ListKind::Screener, "pl", "$-5.00", std::nullopt},
    };
    // Every summary is a Sum over the field; "$ 0.00", with a space, still reads as zero and goes
    // black, and empty text gets no colour.
    for (const auto &[kind, field, text, colour] : cases)
        EXPECT_EQ(FooterTotalColour(kind, FooterSummary{field, SummaryKind::Sum, "", false}, text), colour)
            << field << " " << text;
}

TEST(GridStyleTest, ATypedCharacterFindsTheFirstSymbolStartingWithItThenTheFirstName)
{
    // Mixed case in the symbols, so matching has to ignore case: "P" finds PG at row 1 before
    // "pep" at row 2.
    const std::vector<std::string> symbols = {"KO", "PG", "pep", "JNJ", "T"};
    const std::vector<std::string> names
        = {"Coca-Cola", "Procter & Gamble", "PepsiCo", "Johnson & Johnson", "AT&T"};
    const struct
    {
        const char *typed;
        bool byName;
        std::optional<std::size_t> row;
    } cases[] = {
        {"p", false, 1},  {"P", false, 1}, {"k", false, 0}, {"t", false, 4},
        {"c", false, {}}, {"c", true, 0},  {"a", true, 4},  {"j", true, 3}, // a symbol wins over a name
        {"z", true, {}},  {"", true, {}},
    };
    // Names are searched only when given and only if no symbol matches: "c" finds nothing among
    // symbols but Coca-Cola among names, and "j" stops at the symbol JNJ; empty typed text finds
    // nothing.
    for (const auto &[typed, byName, row] : cases)
        EXPECT_EQ(RowStartingWith(typed, symbols, byName ? &names : nullptr), row) << typed << byName;
    // Called with two arguments, so the names pointer takes its default; an empty symbol list
    // finds no row.
    EXPECT_EQ(RowStartingWith("p", {}), std::nullopt);
}

} // namespace
} // namespace perennia
