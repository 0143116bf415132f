#pragma once

#include <PaymentMatrix.h>

#include <QDialog>

#include <string>

class QTableWidget;

namespace perennia {

// The month view: the payments of one month of the matrix as a read-only calendar of weeks, each in the
// font colour of its kind. Esc closes it.
class TfrmDivInsideMonthView : public QDialog
{
    Q_OBJECT

public:
    // aMonthNumber: 1 … 12 this year's months, 14 and 15 next year's January and February.
    TfrmDivInsideMonthView(const MatrixCells &aCells, int aMonthNumber, Date aToday,
                           const MatrixVisibility &aVisibility, bool aHideCents, const std::string &aSign,
                           QWidget *aParent = nullptr);

    QTableWidget *Calendar() const { return calendar_; }

private:
    QTableWidget *calendar_;
};

} // namespace perennia
