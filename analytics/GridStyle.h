#pragma once

#include "ListColumns.h"
#include "ValueDisplay.h"

#include <Calendar.h>
#include <Value.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

// How the lists draw their cells and answer the keyboard. The Qt lists ask these rules per cell and per key
// and only apply what they return.

// Which list a grid shows: each has its own colours and keys.
enum class ListKind { Screener, Holdings, DividendHistory, Matrix, Other };

// The screener and My Assets lists by the name their layout is stored under; any other list is Other.
ListKind ListKindOf(const ListDescription &aList);

// --- Cells ------------------------------------------------------------------------------------------------

// What one cell shows and how.
struct CellLook
{
    std::string text;
    // The fill of the cell; nothing on a selected cell means the selection's own highlight.
    std::optional<Rgb> background;
    std::optional<Rgb> foreground; // nothing: the list's own text colour
    bool strikeOut = false;        // a black line through the middle of the cell
    friend bool operator==(const CellLook &, const CellLook &) = default;
};

// The fields of a row that its cells' looks depend on.
struct CellRow
{
    int64_t coloring = -1; // the conditional-formatting colour of the row
    bool removed = false;  // a screener symbol no longer on the imported list
    // A cash row by its sector: its symbol, which names the cash's own currency.
    std::optional<std::string_view> cashTicker;
};

struct CellLookContext
{
    ListKind kind = ListKind::Other;
    CellTextOptions textOptions;
    // The My Assets money and colour rules: the currency and cents of its money and the day pay dates are
    // compared with. Without them (while the settings are being loaded) the list shows its own texts and
    // text colours.
    const MoneyDisplay *money = nullptr;
    Date today;
    // Whether the look needs the text: its colours alone come without formatting and converting it.
    bool withText = true;
};

// The fill a conditional-formatting colour gives a row: the stored number holds red in its low byte, then
// green, then blue, as the rule's colour picker writes it. 0 and -1 mean no colour, and so does a number
// that is no such colour (negative, or above the blue byte).
std::optional<Rgb> ColouringFill(int64_t aColoring);

// The look of one cell of a list: its text through the column's format (and, in My Assets, in the chosen
// currency, the commissions in the sign of theirs); unselected cells on the cell background; the screener's
// rows filled with their colouring and crossed out when removed; the My Assets rows filled with their
// colouring except "Div Pay Date", "Change" and "P/L", whose texts take the colours of their date and sign.
CellLook ListCellLook(const ListColumn &aColumn, const Value &aValue, const CellRow &aRow,
                      const CellLookContext &aContext, bool aSelected);

// The text of a footer total as the list shows it. In My Assets with its display, a money total is put into
// the list's currency and the commissions total takes the sign of the commissions' currency; any other
// total, and every total without the display, keeps the text it has.
std::string FooterTotalText(ListKind aKind, const FooterSummary &aTotal, std::string_view aText,
                            const MoneyDisplay *aMoney);

// The colour of a footer total; nothing: the footer's own. The My Assets totals of "Change" and "P/L"
// take the colour of their sign.
std::optional<Rgb> FooterTotalColour(ListKind aKind, const FooterSummary &aTotal, std::string_view aText);

// --- Keys -------------------------------------------------------------------------------------------------

// What the keys do in a list.
struct GridKeys
{
    bool homeEndSelect = false; // Home and End select the first and the last row
    bool typeToJump = false;    // a typed character goes to the first row whose symbol starts with it
    bool jumpSelects = false;   // ... and selects that row (else only moves there)
    bool jumpByName = false;    // ... or, when no symbol does, whose company name does
};

GridKeys KeysOf(ListKind aKind);

// The first row whose symbol starts with the typed text, without regard to case; when none does and
// aNames is given, the first row whose company name does. Nothing for an empty text or when no row fits.
std::optional<std::size_t> RowStartingWith(std::string_view aTyped, const std::vector<std::string> &aSymbols,
                                           const std::vector<std::string> *aNames = nullptr);

} // namespace perennia
