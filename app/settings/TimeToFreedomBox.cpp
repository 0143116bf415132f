/*
 * Builds the "Time to freedom" box, where a target amount, a currency, a growth rate with its
 * period, and a worth or income mode are set, and a read-only field shows the result. Choosing a
 * period recomputes the growth through CalculateDivIncrease and writes it with signals blocked.
 * Typing a growth moves the period chooser to its custom item. The picker's index is what
 * Currency() returns, and it is stored in the portfolio except while the workspace loads its
 * settings. ShowCurrentValue fills the current-value label, which btnTTFRunClick later parses back
 * into the run's input.
 */
#include "TimeToFreedomBox.h"

#include "CalculatorContext.h"
#include "CurrencyEdit.h"
#include "CurrencyPicker.h"
#include "QtText.h"

#include <DividendHistory.h>
#include <NumberFormat.h>
#include <PlanningCalculators.h>
#include <Ports.h>
#include <Workspace.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace perennia {

TimeToFreedomBox::TimeToFreedomBox(CalculatorContext &aContext, QWidget *aParent)
    : QGroupBox(QStringLiteral("Time to freedom"), aParent)
    , context_(aContext)
{
    setObjectName(QStringLiteral("gbTimeToFreedom"));
    ceTTFAmount_ = new CurrencyEdit(this);
    ceTTFAmount_->setObjectName(QStringLiteral("ceTTFAmount"));
    ceTTFAmount_->setToolTip(QStringLiteral("The worth or the monthly income you aim at"));
    icbTTF_ = MakeCurrencyPicker(QStringLiteral("icbTTF"), this);
    seDivIncrease_ = new QDoubleSpinBox(this);
    seDivIncrease_->setObjectName(QStringLiteral("seDivIncrease"));
    seDivIncrease_->setDecimals(2);
    // Negative rates are allowed, down to -100%.
    seDivIncrease_->setRange(-100, 1000);
    seDivIncrease_->setSuffix(QStringLiteral("%"));
    seDivIncrease_->setAlignment(Qt::AlignRight);
    seDivIncrease_->setToolTip(QStringLiteral("Average yearly dividend increase"));
    cbYearsGrowth_ = new QComboBox(this);
    cbYearsGrowth_->setObjectName(QStringLiteral("cbYearsGrowth"));
    // The chooser's item order is the index space that GrowthPeriodYears and kCustomGrowthItem
    // use.
    for (const std::string_view item : kGrowthPeriodItems)
        cbYearsGrowth_->addItem(ToQString(item));
    rbWorth_ = new QRadioButton(QStringLiteral("Worth"), this);
    rbWorth_->setObjectName(QStringLiteral("rbTTFWorth"));
    // Worth is the starting mode, and LoadSettings and a refused ShowCurrentValue both return to
    // it.
    rbWorth_->setChecked(true);
    rbIncome_ = new QRadioButton(QStringLiteral("Income (m)"), this);
    rbIncome_->setObjectName(QStringLiteral("rbTTFIncome"));
    lblCurrent_ = new QLabel(QStringLiteral("Current Worth: $0.00"), this);
    lblCurrent_->setObjectName(QStringLiteral("lblTTFCurrent"));
    teTTFMonths_ = new QLineEdit(this);
    teTTFMonths_->setObjectName(QStringLiteral("teTTFMonths"));
    teTTFMonths_->setReadOnly(true);
    btnRun_ = new QPushButton(QStringLiteral("Run"), this);
    btnRun_->setObjectName(QStringLiteral("btnTTFRun"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Amount:"), this), 0, 0);
    layout->addWidget(ceTTFAmount_, 0, 1);
    layout->addWidget(icbTTF_, 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("Growth:"), this), 1, 0);
    layout->addWidget(seDivIncrease_, 1, 1);
    layout->addWidget(cbYearsGrowth_, 1, 2);
    auto *modes = new QHBoxLayout;
    modes->addWidget(rbWorth_);
    modes->addWidget(rbIncome_);
    modes->addStretch(1);
    layout->addLayout(modes, 2, 0, 1, 3);
    layout->addWidget(lblCurrent_, 3, 0, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Time Left:"), this), 4, 0);
    layout->addWidget(teTTFMonths_, 4, 1);
    layout->addWidget(btnRun_, 4, 2);
    layout->setColumnStretch(1, 1);

    // activated fires only on a person's choice, not on setCurrentIndex, so seDivIncreaseChange
    // moving the chooser to "Custom" does not recompute the growth.
    connect(cbYearsGrowth_, &QComboBox::activated, this, &TimeToFreedomBox::cbYearsGrowthChange);
    connect(seDivIncrease_, &QDoubleSpinBox::valueChanged, this, &TimeToFreedomBox::seDivIncreaseChange);
    // currentIndexChanged also fires when code changes the index, which is why LoadSettings blocks
    // it.
    connect(icbTTF_, &QComboBox::currentIndexChanged, this, &TimeToFreedomBox::icbTTFChange);
    // toggled fires for the button that is unchecked as well, so each lambda acts only on the
    // checked one and one switch refreshes once.
    connect(rbWorth_, &QRadioButton::toggled, this, [this](bool aChecked) {
        if (aChecked)
            ShowCurrentValue();
    });
    connect(rbIncome_, &QRadioButton::toggled, this, [this](bool aChecked) {
        if (aChecked)
            ShowCurrentValue();
    });
    connect(btnRun_, &QPushButton::clicked, this, &TimeToFreedomBox::btnTTFRunClick);
}

void TimeToFreedomBox::cbYearsGrowthChange(int aIndex)
{
    // The index is set here too, so a call from code shows the item just as a person's choice
    // would.
    cbYearsGrowth_->setCurrentIndex(aIndex);
    Workspace &workspace = context_.workspace;
    const DivIncreaseSources sources{workspace.cdsDividendHistory,
                                     workspace.cdsScreener,
                                     workspace.cds,
                                     context_.myAssets,
                                     context_.clock,
                                     seDivIncrease_->value(),
                                     &context_.interaction,
                                     context_.dividends};
    const double growth = CalculateDivIncrease(sources, GrowthPeriodYears(aIndex), {});
    // Without the blocker, valueChanged would reach seDivIncreaseChange and turn the chooser to
    // "Custom" right after a period was chosen.
    const QSignalBlocker quiet(seDivIncrease_);
    seDivIncrease_->setValue(growth);
}

double TimeToFreedomBox::Growth() const
{
    return seDivIncrease_->value();
}

void TimeToFreedomBox::seDivIncreaseChange()
{
    cbYearsGrowth_->setCurrentIndex(kCustomGrowthItem);
}

int TimeToFreedomBox::Currency() const
{
    // currentIndex is -1 when no item is chosen; that case is clamped to 0 so callers always get a
    // currency index.
    return std::max(0, icbTTF_->currentIndex());
}

void TimeToFreedomBox::LoadSettings()
{
    // With no portfolio, the widgets keep what they show.
    if (!context_.workspace.HasPortfolio())
        return;
    const int currency = context_.workspace.Portfolio().TTFCurrency();
    {
        // Blocked so that icbTTFChange does not write the loaded currency back or refresh the
        // value before the mode is reset.
        const QSignalBlocker quiet(icbTTF_);
        // A stored index outside the picker falls back to the first currency, e.g. 9 with eight
        // items gives 0.
        icbTTF_->setCurrentIndex(currency >= 0 && currency < icbTTF_->count() ? currency : 0);
        // Another portfolio starts from its worth.
        const QSignalBlocker quietMode(rbWorth_);
        rbWorth_->setChecked(true);
    }
    ShowCurrentValue();
}

void TimeToFreedomBox::icbTTFChange()
{
    ShowCurrentValue();
    Workspace &workspace = context_.workspace;
    // While the workspace is loading its settings, the change is shown but not written to the
    // portfolio.
    if (!workspace.LoadingSettings && workspace.HasPortfolio())
        workspace.Portfolio().SetTTFCurrency(Currency());
}

void TimeToFreedomBox::ShowCurrentValue()
{
    const FreedomMode mode = rbIncome_->isChecked() ? FreedomMode::Income : FreedomMode::Worth;
    // The next 365 days' figure is only asked for in income mode and when the context supplies it;
    // otherwise 0 is passed.
    const double next365 = mode == FreedomMode::Income && context_.next365 ? context_.next365() : 0;
    const bool hideCents = context_.HideCents();
    const FreedomCurrent current
        = TimeToFreedomCurrent(context_.Sources(), mode, next365, Currency(), hideCents);
    // A message means there is no current value to show. The message is shown and the mode returns
    // to Worth, silently, so the toggled lambda does not call back in. The label and the format
    // keep their previous values.
    if (!current.message.empty()) {
        context_.interaction.ShowMessage(current.message);
        const QSignalBlocker quiet(rbWorth_);
        rbWorth_->setChecked(true);
        return;
    }
    lblCurrent_->setText(ToQString(current.label));
    // Cents are dropped from the target's pattern when totals hide them, and the pattern's dollar
    // sign is swapped for the chosen currency.
    ceTTFAmount_->SetDisplayFormat(ReplaceDollarSign(hideCents ? "$,0" : "$,0.00", Currency()));
}

void TimeToFreedomBox::btnTTFRunClick()
{
    // The current value is read back from the label's text, so it is whatever the last
    // ShowCurrentValue printed.
    const TimeToFreedomInput input{rbIncome_->isChecked() ? FreedomMode::Income : FreedomMode::Worth,
                                   CurrentLabelValue(ToStdString(lblCurrent_->text())), ceTTFAmount_->Value(),
                                   Growth(), Currency()};
    QWidget *main = window();
    // The whole window is disabled during the run and re-enabled on both the normal path and the
    // exception path before the exception is rethrown.
    main->setEnabled(false);
    CalculatorResult outcome;
    try {
        outcome = RunTimeToFreedom(context_.Sources(), input, &context_.interaction);
    } catch (...) {
        main->setEnabled(true);
        throw;
    }
    main->setEnabled(true);
    // Without a result, the months field keeps its previous text.
    if (outcome.result)
        teTTFMonths_->setText(ToQString(*outcome.result));
    if (!outcome.message.empty())
        context_.interaction.ShowMessage(outcome.message);
}

} // namespace perennia
