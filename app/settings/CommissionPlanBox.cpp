/*
 * Shows and edits the current portfolio's commission plan. Three radio choices (per stock, percent
 * of the transaction, fixed) sit in one button group beside their amount editors, with an
 * additional commission whose unit is cents or percent, and the currency the amounts are shown in.
 * Only what a person does reaches a handler: editors report through ValueEdited, radios through
 * clicked and the combo boxes through activated, so the editors can be filled without saving. Each
 * handler builds the plan from the editors with Plan() and hands it to CommissionEditorChanged,
 * and PlanSaved is emitted only when that reports a save.
 */
#include "CommissionPlanBox.h"

#include "CurrencyEdit.h"
#include "CurrencyPicker.h"

#include <Settings.h>
#include <Workspace.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

namespace perennia {

CommissionPlanBox::CommissionPlanBox(Workspace &aWorkspace, QWidget *aParent)
    : QGroupBox(QStringLiteral("Commissions Plan"), aParent)
    , workspace_(aWorkspace)
{
    setObjectName(QStringLiteral("gbCommissionsPlan"));
    // Makes one amount editor kept between 80 and 110 pixels wide. Each editor sends its
    // ValueEdited to the same save handler, so editing any amount saves the whole plan.
    const auto amount = [this](const char *aName) {
        auto *edit = new CurrencyEdit(this);
        edit->setObjectName(QString::fromLatin1(aName));
        edit->setMinimumWidth(80);
        edit->setMaximumWidth(110);
        connect(edit, &CurrencyEdit::ValueEdited, this, &CommissionPlanBox::CommissionEditorChange);
        return edit;
    };
    // The three plans are told apart by their position in the layout, since each radio button has
    // the same caption. clicked is emitted only for a person's click, not for setChecked, so
    // loading a plan fires nothing here.
    const auto plan = [this](const char *aName) {
        auto *choice = new QRadioButton(QStringLiteral("I pay"), this);
        choice->setObjectName(QString::fromLatin1(aName));
        connect(choice, &QRadioButton::clicked, this, &CommissionPlanBox::CommissionEditorChange);
        return choice;
    };
    const auto words = [this](const char *aText) {
        return new QLabel(QString::fromLatin1(aText), this);
    };

    rbPriceCommission_ = plan("rbPriceCommission");
    rbPercentCommission_ = plan("rbPercentCommission");
    rbFixedCommission_ = plan("rbFixedCommission");
    // The group makes the three choices exclusive, so a click on one clears the other two.
    plans_ = new QButtonGroup(this);
    for (QRadioButton *choice : {rbPriceCommission_, rbPercentCommission_, rbFixedCommission_})
        plans_->addButton(choice);

    cePricePerStockCommission_ = amount("cePricePerStockCommission");
    // The per-stock and per-transaction editors keep a fixed format. ShowFormats sets the other
    // four editors' formats from the currency and the additional commission's unit.
    cePricePerStockCommission_->SetDisplayFormat(std::string(kPricePerStockFormat));
    cePriceMinimumCommission_ = amount("cePriceMinimumCommission");
    cePercentPerTransactionCommission_ = amount("cePercentPerTransactionCommission");
    cePercentPerTransactionCommission_->SetDisplayFormat(std::string(kPercentPerTransactionFormat));
    cePercentMinimumCommission_ = amount("cePercentMinimumCommission");
    ceFixedCommission_ = amount("ceFixedCommission");
    ceFixedAdditionalCommission_ = amount("ceFixedAdditionalCommission");

    cbFixedAdditionalCommissionType_ = new QComboBox(this);
    cbFixedAdditionalCommissionType_->setObjectName(QStringLiteral("cbFixedAdditionalCommissionType"));
    // The items' order matters: Plan() reads index 1 as Percent and anything else as Cents.
    cbFixedAdditionalCommissionType_->addItems({QStringLiteral("cents"), QStringLiteral("percent")});
    connect(cbFixedAdditionalCommissionType_, &QComboBox::activated, this,
            &CommissionPlanBox::cbFixedAdditionalCommissionTypeChange);
    icbCommissionsCurrency_ = MakeCurrencyPicker(QStringLiteral("icbCommissionsCurrency"), this);
    connect(icbCommissionsCurrency_, &QComboBox::activated, this,
            &CommissionPlanBox::icbCommissionsCurrencyChange);

    auto *layout = new QGridLayout(this);
    // The empty fifth column takes the spare width, so the rows stay packed to the left.
    layout->setColumnStretch(4, 1);
    layout->addWidget(rbPriceCommission_, 0, 0);
    layout->addWidget(cePricePerStockCommission_, 0, 1);
    layout->addWidget(words("per stock and a minimum of"), 0, 2);
    layout->addWidget(cePriceMinimumCommission_, 0, 3);
    layout->addWidget(rbPercentCommission_, 1, 0);
    layout->addWidget(cePercentPerTransactionCommission_, 1, 1);
    layout->addWidget(words("of the transaction and a minimum of"), 1, 2);
    layout->addWidget(cePercentMinimumCommission_, 1, 3);
    layout->addWidget(rbFixedCommission_, 2, 0);
    layout->addWidget(ceFixedCommission_, 2, 1);
    layout->addWidget(words("as fixed commissions"), 2, 2);
    auto *additional = words("I pay additional fixed commission of");
    layout->addWidget(additional, 3, 0, 1, 2);
    layout->addWidget(ceFixedAdditionalCommission_, 3, 2, Qt::AlignRight);
    layout->addWidget(cbFixedAdditionalCommissionType_, 3, 3);
    layout->addWidget(words("Commissions currency:"), 4, 0, 1, 2);
    layout->addWidget(icbCommissionsCurrency_, 4, 2, 1, 2, Qt::AlignLeft);
    // Gives the amount editors their formats from the pickers' starting state, before any
    // portfolio is loaded.
    ShowFormats();
}

void CommissionPlanBox::LoadPortfolioSettings()
{
    // The editors report only what a person does, so filling them saves nothing.
    const PortfolioSettings &settings = workspace_.Portfolio();
    const CommissionPlan plan = LoadCommissionPlan(settings);
    const CommissionMode mode = plan.SelectedMode();
    // A portfolio without a plan shows no choice, which an exclusive group cannot do by itself.
    plans_->setExclusive(false);
    rbPriceCommission_->setChecked(mode == CommissionMode::Price);
    rbPercentCommission_->setChecked(mode == CommissionMode::Percent);
    // Fixed also needs plan.fixedSelected, so a SelectedMode of Fixed without that flag leaves all
    // three buttons unchecked.
    rbFixedCommission_->setChecked(mode == CommissionMode::Fixed && plan.fixedSelected);
    plans_->setExclusive(true);
    cePricePerStockCommission_->SetValue(plan.pricePerStock);
    cePriceMinimumCommission_->SetValue(plan.priceMinimum);
    cePercentPerTransactionCommission_->SetValue(plan.percentPerTransaction);
    cePercentMinimumCommission_->SetValue(plan.percentMinimum);
    ceFixedCommission_->SetValue(plan.fixedCommission);
    ceFixedAdditionalCommission_->SetValue(plan.additionalCommission);
    // The enum's value is used as the item index, so its order must follow the items added in the
    // constructor (cents, then percent).
    cbFixedAdditionalCommissionType_->setCurrentIndex(static_cast<int>(plan.additionalType));
    icbCommissionsCurrency_->setCurrentIndex(settings.CommissionsCurrency());
    // Needed here because setCurrentIndex does not emit activated, so the currency and unit
    // handlers, which would otherwise refresh the formats, do not run.
    ShowFormats();
}

CommissionPlan CommissionPlanBox::Plan() const
{
    CommissionPlan plan;
    plan.priceSelected = rbPriceCommission_->isChecked();
    plan.percentSelected = rbPercentCommission_->isChecked();
    plan.fixedSelected = rbFixedCommission_->isChecked();
    plan.pricePerStock = cePricePerStockCommission_->Value();
    plan.priceMinimum = cePriceMinimumCommission_->Value();
    plan.percentPerTransaction = cePercentPerTransactionCommission_->Value();
    plan.percentMinimum = cePercentMinimumCommission_->Value();
    plan.fixedCommission = ceFixedCommission_->Value();
    plan.additionalCommission = ceFixedAdditionalCommission_->Value();
    // An index of -1 (no item chosen) is read as Cents as well.
    plan.additionalType = cbFixedAdditionalCommissionType_->currentIndex() == 1
                              ? AdditionalCommissionType::Percent
                              : AdditionalCommissionType::Cents;
    return plan;
}

void CommissionPlanBox::CommissionEditorChange()
{
    // The plan is rebuilt from every editor on each change, so one edit saves all the amounts and
    // the selected plan together.
    if (CommissionEditorChanged(workspace_, Plan()))
        emit PlanSaved();
}

void CommissionPlanBox::cbFixedAdditionalCommissionTypeChange(int)
{
    // The additional commission's format follows the new unit before the plan is saved with it.
    ShowFormats();
    CommissionEditorChange();
}

void CommissionPlanBox::icbCommissionsCurrencyChange(int aIndex)
{
    ShowFormats();
    // Only the currency is written here; the plan's amounts are not saved again.
    if (!workspace_.LoadingSettings)
        SaveCommissionCurrency(workspace_.Portfolio(), aIndex);
}

void CommissionPlanBox::ShowFormats()
{
    // The three amounts in money (both minimums and the fixed commission) take the format of the
    // chosen currency.
    const std::string money = CurrencyAmountFormat(icbCommissionsCurrency_->currentIndex());
    for (CurrencyEdit *amount : {cePriceMinimumCommission_, cePercentMinimumCommission_, ceFixedCommission_})
        amount->SetDisplayFormat(money);
    ceFixedAdditionalCommission_->SetDisplayFormat(
        std::string(AdditionalCommissionFormat(Plan().additionalType)));
}

} // namespace perennia
