#pragma once

#include <QGroupBox>

#include <vector>

class QComboBox;
class QPushButton;

namespace perennia {

class CurrencyEdit;
struct CalculatorContext;

// The "Dividends for year X" box of the settings page: the net dividends the portfolio received in a year
// chosen from the years of its purchase history, in the currency of the picker `icbDiv4Year`.
class DividendsForYearBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit DividendsForYearBox(CalculatorContext &aContext, QWidget *aParent = nullptr);

    // UpdateDiv4Year: the year list from the purchase history, the first year chosen, the result 0.
    void UpdateDiv4Year();
    // The picker's currency from the portfolio's settings, without writing it back.
    void LoadSettings();
    // The result's format again, e.g. after "Hide cents for totals" changed.
    void ApplyMoneyFormat();
    void btnCheckDivsClick();

protected:
    // The purchase history may have gained an older year while the page was away.
    void showEvent(QShowEvent *aEvent) override;

private:
    void icbDiv4YearChange();
    int Currency() const;

    CalculatorContext &context_;
    std::vector<int> years_;
    QComboBox *cbDivsForYear_ = nullptr;
    QComboBox *icbDiv4Year_ = nullptr;
    CurrencyEdit *ceDivsForYear_ = nullptr;
    QPushButton *btnCheck_ = nullptr;
};

} // namespace perennia
