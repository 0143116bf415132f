#pragma once

#include <DividendHistory.h>
#include <GridLayout.h>

#include <QWidget>

#include <string>

class QTableWidget;

namespace perennia {

class Clock;
class MonthlyLegend;
class Workspace;

// The "Yearly Payment Matrix" page (page 6): the legend panel with the three kind boxes, the matrix grid
// drawn from cdsMatrix and coloured from the cell records, and its footers. A double click on a month
// opens the month view, on the symbol or name the stock window; a click makes the row's holding current. Its
// columns can be moved, resized and sorted by; Home and End select the first and last row, and a typed
// character the first row whose symbol, or else company name, starts with it.
class PaymentMatrixPage : public QWidget
{
    Q_OBJECT

public:
    PaymentMatrixPage(Workspace &aWorkspace, const Clock &aClock, AmountConverter aConvert,
                      QWidget *aParent = nullptr);

    // Runs the builder with the legend's choices and draws the grid again.
    void Rebuild();
    // Opens the month view of a grid column (2 … 13 the months, 15 and 16 next year's two).
    void OpenMonthView(int aColumn);
    QTableWidget *Grid() const { return grid_; }
    // The currency code the legend builds the matrix in ("USD", "EUR"...).
    std::string CurrencyCode() const;

    // The grid's layout under the name "matrix3": its columns by field in display order with their widths,
    // and its sort column.
    GridLayout Layout() const;
    static GridLayout DefaultLayout();
    // Shows the columns in the layout's order with its widths and sorting. A layout with widths keeps
    // them across rebuilds; without, the columns fit their contents at each one.
    void ApplyLayout(const GridLayout &aLayout);

signals:
    // A column was moved or resized or the sorting changed by the person using the grid.
    void LayoutChangedByUser();
    // A double click on a row's symbol or company name: the stock window of that holding, shown before the
    // signal returns; the page is then rebuilt with the same row number selected.
    void OpenStockRequested(const QString &aSymbol);

protected:
    bool eventFilter(QObject *aObject, QEvent *aEvent) override;

private:
    void Draw();
    void LayoutChanged();
    void SelectRow(int aRow);
    QString SymbolAt(int aRow) const;
    // A click on a row makes its holding the current one of the portfolio.
    void MakeHoldingCurrent(int aRow);
    void OpenStockWindow(int aRow);
    // Keeps the footer row's columns in the grid's order, widths and scroll position.
    void AlignFooter();

    Workspace &workspace_;
    const Clock &clock_;
    AmountConverter convert_;
    MonthlyLegend *legend_;
    QTableWidget *grid_;
    // One row under the grid with each month's total under its column, the company count under the names.
    class FooterRow;
    FooterRow *footer_;
    // While the page itself lays out or fills the grid, which is no person's change.
    bool applying_ = false;
    // Once widths were given (stored or by a person), rebuilds keep them.
    bool keepWidths_ = false;
};

} // namespace perennia
