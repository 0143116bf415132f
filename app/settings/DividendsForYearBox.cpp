/*
 * Works out the net dividends of one year of the portfolio for the "Dividends for year X" box. The
 * year list comes from DividendYears over the calculator context's sources. An observer on the
 * purchase history queues a single recheck that rebuilds the list only when the set of years
 * differs. "Check" runs DividendsForYear for the chosen year and currency while the interaction
 * shows busy. The currency picker's choice is saved to the portfolio's settings unless settings
 * are being loaded, and the result's format follows that currency and "Hide cents for totals".
 */
#include "DividendsForYearBox.h"

#include "CalculatorContext.h"
#include "CurrencyEdit.h"
#include "CurrencyPicker.h"

#include <NumberFormat.h>
#include <PlanningCalculators.h>
#include <Ports.h>
#include <Workspace.h>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace perennia {

DividendsForYearBox::DividendsForYearBox(CalculatorContext &aContext, QWidget *aParent)
    : QGroupBox(QStringLiteral("Dividends for year X"), aParent)
    , context_(aContext)
    , purchases_(aContext.workspace.cdsPurchaseHistory)
{
    setObjectName(QStringLiteral("gbDividendsForYear"));
    cbDivsForYear_ = new QComboBox(this);
    cbDivsForYear_->setObjectName(QStringLiteral("cbDivsForYear"));
    icbDiv4Year_ = MakeCurrencyPicker(QStringLiteral("icbDiv4Year"), this);
    ceDivsForYear_ = new CurrencyEdit(this);
    ceDivsForYear_->setObjectName(QStringLiteral("ceDivsForYear"));
    ceDivsForYear_->setReadOnly(true);
    btnCheck_ = new QPushButton(QStringLiteral("Check"), this);
    btnCheck_->setObjectName(QStringLiteral("btnCheckDivs"));
    auto *note = new QLabel(QStringLiteral("Based on your portfolio in the selected year"), this);
    note->setObjectName(QStringLiteral("lblDivsForYearNote"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select year:"), this), 0, 0);
    layout->addWidget(cbDivsForYear_, 0, 1);
    layout->addWidget(icbDiv4Year_, 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("Dividends:"), this), 1, 0);
    layout->addWidget(ceDivsForYear_, 1, 1);
    layout->addWidget(btnCheck_, 1, 2);
    layout->addWidget(note, 2, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    connect(icbDiv4Year_, &QComboBox::currentIndexChanged, this, &DividendsForYearBox::icbDiv4YearChange);
    connect(btnCheck_, &QPushButton::clicked, this, &DividendsForYearBox::btnCheckDivsClick);
    // The observer's id is kept so that the destructor can remove it; without that, a later change
    // to the history would call into a destroyed box.
    observer_ = purchases_.AddObserver([this] { PurchaseHistoryChanged(); });
    ApplyMoneyFormat();
}

int DividendsForYearBox::Currency() const
{
    // An empty picker gives -1, which is taken as currency 0.
    return std::max(0, icbDiv4Year_->currentIndex());
}

void DividendsForYearBox::UpdateDiv4Year()
{
    // The years are kept so that a click can map the combo's index back to a year, and so that a
    // recheck can compare the list.
    years_ = DividendYears(context_.Sources());
    const QSignalBlocker quiet(cbDivsForYear_);
    cbDivsForYear_->clear();
    for (const int year : years_)
        cbDivsForYear_->addItem(QString::number(year));
    // With no years the combo stays at -1 and btnCheckDivsClick does nothing. Any earlier result
    // is cleared, since it belongs to the old list.
    cbDivsForYear_->setCurrentIndex(0);
    ceDivsForYear_->SetValue(0);
}

DividendsForYearBox::~DividendsForYearBox()
{
    purchases_.RemoveObserver(observer_);
}

void DividendsForYearBox::PurchaseHistoryChanged()
{
    // A batch of changes (a whole portfolio loaded) is looked at once, when it is over.
    if (recheckQueued_)
        return;
    recheckQueued_ = true;
    // A zero timeout runs after the events already queued, so a whole batch of history changes
    // leads to one check. The box is the timer's context, so the call is dropped if the box is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        recheckQueued_ = false;
        // The list is rebuilt only when the years differ, so a change that leaves them the same
        // keeps the chosen year and the shown result.
        if (DividendYears(context_.Sources()) != years_)
            UpdateDiv4Year();
    });
}

void DividendsForYearBox::LoadSettings()
{
    if (!context_.workspace.HasPortfolio())
        return;
    const int currency = context_.workspace.Portfolio().D4YCurrency();
    {
        const QSignalBlocker quiet(icbDiv4Year_);
        // A stored index outside the picker, such as -1 or one past the last currency, falls back
        // to 0. Blocking the signals keeps icbDiv4YearChange from clearing the result and writing
        // the currency back.
        icbDiv4Year_->setCurrentIndex(currency >= 0 && currency < icbDiv4Year_->count() ? currency : 0);
    }
    ApplyMoneyFormat();
}

void DividendsForYearBox::ApplyMoneyFormat()
{
    // For example, with hiding cents on, the format is "$,0", with the dollar sign replaced for
    // the picker's currency.
    ceDivsForYear_->SetDisplayFormat(ReplaceDollarSign(context_.HideCents() ? "$,0" : "$,0.00", Currency()));
}

void DividendsForYearBox::icbDiv4YearChange()
{
    // A result in the previous currency would be wrong once the format changes, so it is cleared
    // until the next "Check".
    ceDivsForYear_->SetValue(0);
    ApplyMoneyFormat();
    Workspace &workspace = context_.workspace;
    if (!workspace.LoadingSettings && workspace.HasPortfolio())
        workspace.Portfolio().SetD4YCurrency(Currency());
}

void DividendsForYearBox::btnCheckDivsClick()
{
    const int index = cbDivsForYear_->currentIndex();
    // Guards against an empty list (index -1) and a combo that is out of step with years_.
    if (index < 0 || index >= static_cast<int>(years_.size()))
        return;
    Interaction &interaction = context_.interaction;
    interaction.SetBusy(true);
    double dividends = 0;
    // The busy state is ended on both paths: after a failure the exception goes on to the caller,
    // and on success the value is shown after the busy state ends.
    try {
        dividends = DividendsForYear(context_.Sources(), years_[static_cast<size_t>(index)], Currency());
    } catch (...) {
        interaction.SetBusy(false);
        throw;
    }
    interaction.SetBusy(false);
    ceDivsForYear_->SetValue(dividends);
}

} // namespace perennia
