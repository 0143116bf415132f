#pragma once

#include <Commissions.h>

#include <QGroupBox>

class QButtonGroup;
class QComboBox;
class QRadioButton;

namespace perennia {

class CurrencyEdit;
class Workspace;

// "Commissions Plan" of the settings page: the three plans with their amounts and minimums, the additional
// commission with its unit, and the currency the amounts are shown in. Each change is saved to the current
// portfolio's settings at once, except while settings are being loaded into the editors.
class CommissionPlanBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit CommissionPlanBox(Workspace &aWorkspace, QWidget *aParent = nullptr);

    // The current portfolio's plan and commission currency into the editors, without saving them.
    void LoadPortfolioSettings();
    // The plan as the editors hold it.
    CommissionPlan Plan() const;

signals:
    // The plan in the editors was saved to the portfolio's settings.
    void PlanSaved();

private:
    void CommissionEditorChange();
    void cbFixedAdditionalCommissionTypeChange(int aIndex);
    void icbCommissionsCurrencyChange(int aIndex);
    void ShowFormats();

    Workspace &workspace_;
    QButtonGroup *plans_ = nullptr;
    QRadioButton *rbPriceCommission_ = nullptr;
    QRadioButton *rbPercentCommission_ = nullptr;
    QRadioButton *rbFixedCommission_ = nullptr;
    CurrencyEdit *cePricePerStockCommission_ = nullptr;
    CurrencyEdit *cePriceMinimumCommission_ = nullptr;
    CurrencyEdit *cePercentPerTransactionCommission_ = nullptr;
    CurrencyEdit *cePercentMinimumCommission_ = nullptr;
    CurrencyEdit *ceFixedCommission_ = nullptr;
    CurrencyEdit *ceFixedAdditionalCommission_ = nullptr;
    QComboBox *cbFixedAdditionalCommissionType_ = nullptr;
    QComboBox *icbCommissionsCurrency_ = nullptr;
};

} // namespace perennia
