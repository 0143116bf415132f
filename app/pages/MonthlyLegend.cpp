/*
 * Builds the legend row and passes each user edit to a settings writer before emitting Changed.
 * The currency picker and "Gross" are written only when a portfolio is open, while "Ex Day" goes
 * to ExDayClicked without that check. The three kind boxes, made only when aWithKinds is set,
 * store nothing and just emit Changed. LoadSettings puts the stored values back into the editors,
 * and the getters read the editors as they stand, so the page always builds from what is on
 * screen.
 */
#include "MonthlyLegend.h"

#include "CurrencyPicker.h"

#include <Currencies.h>
#include <DashboardChoices.h>
#include <Settings.h>
#include <Workspace.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

namespace perennia {

MonthlyLegend::MonthlyLegend(Workspace &aWorkspace, bool aWithKinds, QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , icbCurrencyPortfolio_(MakeCurrencyPicker(QStringLiteral("icbCurrencyPortfolio"), this))
    , cbExDay_(new QCheckBox(QStringLiteral("Ex Day"), this))
    , cbGross_(new QCheckBox(QStringLiteral("Gross"), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cbExDay_->setObjectName(QStringLiteral("cbExDay"));
    cbGross_->setObjectName(QStringLiteral("cbGross"));
    cbGross_->setToolTip(QStringLiteral("Without taxes"));
    layout->addWidget(icbCurrencyPortfolio_);
    layout->addWidget(cbExDay_);
    layout->addWidget(cbGross_);
    // While a portfolio's settings are put into the editors, the choices are not stored.
    connect(icbCurrencyPortfolio_, &QComboBox::currentIndexChanged, this, [this](int aIndex) {
        if (workspace_.HasPortfolio())
            PortfolioCurrencyChanged(workspace_, aIndex);
        emit Changed();
    });
    // clicked comes only from the user, not from setChecked, so loading the settings never stores
    // them again.
    connect(cbExDay_, &QCheckBox::clicked, this, [this](bool aChecked) {
        ExDayClicked(workspace_, aChecked);
        emit Changed();
    });
    connect(cbGross_, &QCheckBox::clicked, this, [this](bool aChecked) {
        if (workspace_.HasPortfolio())
            GrossClicked(workspace_, aChecked);
        emit Changed();
    });
    if (aWithKinds) {
        // The box is taken by reference so the lambda fills in the member itself.
        const auto addKind = [&](QCheckBox *&aBox, const char *aName, const char *aCaption) {
            aBox = new QCheckBox(QString::fromUtf8(aCaption), this);
            aBox->setObjectName(QString::fromLatin1(aName));
            // All three start checked, so every kind of cell shows until the user hides one.
            aBox->setChecked(true);
            layout->addWidget(aBox);
            connect(aBox, &QCheckBox::clicked, this, &MonthlyLegend::Changed);
        };
        addKind(cbReceived_, "cbReceived", "Received");
        addKind(cbToReceive_, "cbToReceive", "To receive");
        addKind(cbProjected_, "cbProjected", "Projected");
    }
    layout->addStretch(1);
}

void MonthlyLegend::LoadSettings()
{
    const QSignalBlocker blockPicker(icbCurrencyPortfolio_);
    // "Ex Day" is read from the program's settings even without a portfolio. "Gross" and the
    // currency need one, so an early return leaves them as they were.
    cbExDay_->setChecked(workspace_.Settings().ExDay());
    if (!workspace_.HasPortfolio())
        return;
    cbGross_->setChecked(workspace_.Portfolio().Gross());
    const int currency = workspace_.Portfolio().PortfolioCurrency();
    icbCurrencyPortfolio_->setCurrentIndex(
        currency >= 0 && currency < icbCurrencyPortfolio_->count() ? currency : 0);
}

std::string MonthlyLegend::Currency() const
{
    const int index = icbCurrencyPortfolio_->currentIndex();
    // The picker's row is matched to kCurrencies by position, so the picker has to list currencies
    // in that order. Index -1 (no row chosen) or one past the end falls back to entry 0.
    return std::string(
        kCurrencies[index >= 0 && static_cast<size_t>(index) < kCurrencies.size() ? static_cast<size_t>(index)
                                                                                  : 0]
            .code);
}

bool MonthlyLegend::ExDay() const
{
    return cbExDay_->isChecked();
}

bool MonthlyLegend::Gross() const
{
    return cbGross_->isChecked();
}

MatrixVisibility MonthlyLegend::Visibility() const
{
    // Without the kind boxes (aWithKinds false), the default MatrixVisibility is returned.
    if (cbReceived_ == nullptr)
        return {};
    return {cbReceived_->isChecked(), cbToReceive_->isChecked(), cbProjected_->isChecked()};
}

} // namespace perennia
