#pragma once

#include <QGroupBox>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace perennia {

class CurrencyEdit;
struct CalculatorContext;

// The "Time to freedom" box of the settings page: how many months until the portfolio's worth, or its
// monthly dividend income, reaches the target "Amount:". Its growth is the average yearly dividend increase
// (`seDivIncrease`) over the period chosen in `cbYearsGrowth`; typing a figure of one's own makes the period
// "Custom". The picker `icbTTF` chooses the currency of the current value and the target.
class TimeToFreedomBox : public QGroupBox
{
    Q_OBJECT

public:
    TimeToFreedomBox(CalculatorContext &aContext, QWidget *aParent = nullptr);

    // The period item aIndex chosen and its growth shown, as when a person chooses it.
    void cbYearsGrowthChange(int aIndex);
    double Growth() const;
    // The picker's currency from the portfolio's settings, without writing it back, and the portfolio's
    // current worth.
    void LoadSettings();
    // The current value label again, e.g. after "Hide cents for totals" changed.
    void ShowCurrentValue();
    // "Run": the simulation behind the progress window.
    void btnTTFRunClick();

private:
    void seDivIncreaseChange();
    void icbTTFChange();
    int Currency() const;

    CalculatorContext &context_;
    QDoubleSpinBox *seDivIncrease_ = nullptr;
    QComboBox *cbYearsGrowth_ = nullptr;
    CurrencyEdit *ceTTFAmount_ = nullptr;
    QComboBox *icbTTF_ = nullptr;
    QRadioButton *rbWorth_ = nullptr;
    QRadioButton *rbIncome_ = nullptr;
    QLabel *lblCurrent_ = nullptr;
    QLineEdit *teTTFMonths_ = nullptr;
    QPushButton *btnRun_ = nullptr;
};

} // namespace perennia
