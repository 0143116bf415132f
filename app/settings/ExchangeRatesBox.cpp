/*
 * Runs the exchange-rate part of the General tab: a grid of rate labels, the switch for updating
 * the rates at start-up, and "Update Now". The labels are created once from the default texts of
 * RateLabels and looked up by name afterwards, so ShowLabels changes only labels that already
 * exist. "Update Now" works only after SetRates has handed over a rate object, and an error from
 * the update comes back through the UpdateFailed signal.
 */
#include "ExchangeRatesBox.h"

#include <SettingsSwitches.h>

#include "QtText.h"

#include <ExchangeRateCommands.h>
#include <Settings.h>
#include <Workspace.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <optional>

namespace perennia {

ExchangeRatesBox::ExchangeRatesBox(Workspace &aWorkspace, Interaction &aInteraction, QWidget *aParent)
    : QGroupBox(QStringLiteral("Exchange Rates"), aParent)
    , workspace_(aWorkspace)
    , interaction_(aInteraction)
{
    setObjectName(QStringLiteral("gbExchangeRates"));
    auto *layout = new QVBoxLayout(this);

    auto *rates = new QGridLayout;
    rates->setHorizontalSpacing(24);
    // Asking with no rate object gives the label names and their starting texts, which fixes the
    // set of labels once.
    const std::vector<RateLabel> initial = RateLabels(nullptr);
    for (int i = 0; i < static_cast<int>(initial.size()); ++i) {
        const RateLabel &label = initial[static_cast<size_t>(i)];
        auto *text = new QLabel(ToQString(label.text), this);
        text->setObjectName(ToQString(label.name));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The labels fill four rows per column: with seven labels, the first four go in column 0
        // and the other three in rows 0 to 2 of column 1.
        rates->addWidget(text, i % 4, i / 4);
        // Labels are keyed by name; if a name came twice, the later label would take the key.
        labels_[label.name] = text;
    }
    rates->setColumnStretch(2, 1);
    layout->addLayout(rates);

    auto *commands = new QHBoxLayout;
    cbAutoUpdateExchangeRate_
        = new QCheckBox(QStringLiteral("Update exchange rate when opening application"), this);
    cbAutoUpdateExchangeRate_->setObjectName(QStringLiteral("cbAutoUpdateExchangeRate"));
    // Checked before the connection is made, so this default writes nothing until LoadSettings or
    // a click changes it.
    cbAutoUpdateExchangeRate_->setChecked(true);
    btnUpdateExchangeRates_ = new QPushButton(QStringLiteral("Update Now"), this);
    btnUpdateExchangeRates_->setObjectName(QStringLiteral("btnUpdateExchangeRates"));
    btnUpdateExchangeRates_->setToolTip(QStringLiteral("Update yesterday's exchange rates"));
    btnUpdateExchangeRates_->setEnabled(false);
    commands->addWidget(cbAutoUpdateExchangeRate_);
    commands->addStretch(1);
    commands->addWidget(btnUpdateExchangeRates_);
    layout->addLayout(commands);

    connect(cbAutoUpdateExchangeRate_, &QCheckBox::toggled, this,
            &ExchangeRatesBox::cbAutoUpdateExchangeRateClick);
    connect(btnUpdateExchangeRates_, &QPushButton::clicked, this,
            &ExchangeRatesBox::btnUpdateExchangeRatesClick);
}

void ExchangeRatesBox::SetRates(ExchangeRates *aRates)
{
    rates_ = aRates;
    // A null rate object disables the button again.
    btnUpdateExchangeRates_->setEnabled(rates_ != nullptr);
}

void ExchangeRatesBox::LoadSettings()
{
    cbAutoUpdateExchangeRate_->setChecked(workspace_.Settings().AutoUpdateExchangeRate());
}

void ExchangeRatesBox::ShowLabels(const std::vector<RateLabel> &aLabels)
{
    for (const RateLabel &label : aLabels) {
        const auto found = labels_.find(label.name);
        // Names with no label of their own are skipped.
        if (found != labels_.end())
            found->second->setText(ToQString(label.text));
    }
}

void ExchangeRatesBox::cbAutoUpdateExchangeRateClick(bool aChecked)
{
    WriteSettingsSwitch(workspace_, SettingsSwitch::AutoUpdateExchangeRate, aChecked);
}

void ExchangeRatesBox::btnUpdateExchangeRatesClick()
{
    if (rates_ == nullptr)
        return;
    QWidget *mainWindow = window();
    // The whole window takes no input while the update runs.
    mainWindow->setEnabled(false);
    std::optional<std::string> failure;
    try {
        UpdateExchangeRatesNow(*rates_, interaction_);
    } catch (const std::exception &error) {
        failure = error.what();
    }
    // The window takes input again before the error is reported, so the report can ask for an address.
    mainWindow->setEnabled(true);
    if (failure)
        emit UpdateFailed(ToQString(*failure));
}

} // namespace perennia
