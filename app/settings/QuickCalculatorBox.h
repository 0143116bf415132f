#pragma once

#include <QGroupBox>

class QLineEdit;

namespace perennia {

class CurrencyEdit;

// "Quick calculator" of the settings page: how many shares the money buys at the price, and what they cost.
class QuickCalculatorBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit QuickCalculatorBox(QWidget *aParent = nullptr);

private:
    void QuickCalculatorChange();

    CurrencyEdit *ceMoneyToInvest_ = nullptr;
    CurrencyEdit *ceStockPrice_ = nullptr;
    QLineEdit *edtStocksToBuy_ = nullptr;
};

} // namespace perennia
