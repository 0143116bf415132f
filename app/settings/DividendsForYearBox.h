#pragma once

#include <QGroupBox>

#include <vector>

class QComboBox;
class QPushButton;

namespace perennia {

class CurrencyEdit;
class Dataset;
struct CalculatorContext;

// The "Dividends for year X" box of the settings page: the net dividends the portfolio received in a year
// chosen from the years of its purchase history, in the currency of the picker `icbDiv4Year`.
class DividendsForYearBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit DividendsForYearBox(CalculatorContext &aContext, QWidget *aParent = nullptr);
    ~DividendsForYearBox() override;

    // UpdateDiv4Year: the year list from the purchase history, the first year chosen, the result 0.
    void UpdateDiv4Year();
    // The picker's currency from the portfolio's settings, without writing it back.
    void LoadSettings();
    // The result's format again, e.g. after "Hide cents for totals" changed.
    void ApplyMoneyFormat();
    void btnCheckDivsClick();

private:
    // After the purchase history changed: the year list again when its years are no longer the same.
    void PurchaseHistoryChanged();
    void icbDiv4YearChange();
    int Currency() const;

    CalculatorContext &context_;
    std::vector<int> years_;
    Dataset &purchases_; // observed; it outlives the box, while the context may not
    int observer_ = 0;
    bool recheckQueued_ = false;
    QComboBox *cbDivsForYear_ = nullptr;
    QComboBox *icbDiv4Year_ = nullptr;
    CurrencyEdit *ceDivsForYear_ = nullptr;
    QPushButton *btnCheck_ = nullptr;
};

} // namespace perennia
