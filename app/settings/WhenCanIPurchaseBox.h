#pragma once

#include <QGroupBox>

class QLineEdit;
class QPushButton;

namespace perennia {

class CurrencyEdit;
struct CalculatorContext;

// The "When can I purchase?" box of the settings page: in how many months the US Dollar cash, fed by the
// dividends to come, reaches the amount of a purchase.
class WhenCanIPurchaseBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit WhenCanIPurchaseBox(CalculatorContext &aContext, QWidget *aParent = nullptr);

    void btnWhenPurchaseRunClick();

private:
    CalculatorContext &context_;
    CurrencyEdit *cePurchaseWhen_ = nullptr;
    QLineEdit *teWhenPurchase_ = nullptr;
    QPushButton *btnRun_ = nullptr;
};

} // namespace perennia
