#pragma once

#include <DividendHistory.h>

#include <QWidget>

class QLabel;
class QTableWidget;

namespace perennia {

class Clock;
class MonthlyLegend;
class Workspace;

// The "Yearly Payment Matrix" page (page 6): the legend panel with the three kind boxes, the matrix grid
// drawn from cdsMatrix and coloured from the cell records, and its footers. A double click on a month
// opens the month view.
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

private:
    void Draw();

    Workspace &workspace_;
    const Clock &clock_;
    AmountConverter convert_;
    MonthlyLegend *legend_;
    QTableWidget *grid_;
    QLabel *footer_;
};

} // namespace perennia
