/*
 * Shows one purchase or sale as a sentence of fields and keeps every number in details_, a
 * PurchaseDetails that applies the rules. Each user edit goes to details_ first. ShowValues then
 * writes what details_ now holds back into the other fields, so the boxes never compute anything
 * themselves. OK asks details_.Accept(): a returned message keeps the dialog open, otherwise it
 * closes and the caller reads Values() or Details().
 */
#include "TfrmPurchaseDetails.h"

#include "CurrencyEdit.h"
#include "QtDates.h"
#include "QtText.h"

#include <Calendar.h>
#include <Commissions.h>
#include <Currencies.h>
#include <NumberFormat.h>
#include <Ports.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace perennia {
namespace {

// The label is parented to aParent, so Qt deletes it with the dialog, and its text is read as
// UTF-8.
QLabel *Words(const char *aText, QWidget *aParent)
{
    return new QLabel(QString::fromUtf8(aText), aParent);
}

} // namespace

// The constructor is private, so this is the only way to build the dialog; it bundles the
// arguments into the PurchaseDetailsInput that details_ starts from.
std::unique_ptr<TfrmPurchaseDetails>
TfrmPurchaseDetails::CreateTransaction(const PurchaseDialogContext &aContext, const std::string &aSymbol,
                                       double aShares, double aSharePrice, DateTime aTransactionDate,
                                       double aTotalShares, double aCommissions, QWidget *aParent)
{
    const PurchaseDetailsInput input{aSymbol,          aShares,      aSharePrice,
                                     aTransactionDate, aTotalShares, aCommissions};
    return std::unique_ptr<TfrmPurchaseDetails>(new TfrmPurchaseDetails(aContext, input, aParent));
}

TfrmPurchaseDetails::TfrmPurchaseDetails(const PurchaseDialogContext &aContext,
                                         const PurchaseDetailsInput &aInput, QWidget *aParent)
    : QDialog(aParent)
    , interaction_(aContext.interaction)
    , commissionCurrency_(aContext.commissionCurrency)
    , details_(aInput, aContext.services, aContext.clock)
{
    setObjectName(QStringLiteral("TfrmPurchaseDetails"));
    setWindowTitle(QStringLiteral("Purchase Details"));
    setModal(true);
    // BuildLayout creates every widget, and the lines below dereference them, so it must run
    // first.
    BuildLayout();
    dtTransaction_->setDisplayFormat(DateDisplayFormat(aContext.dateFormat));
    dtTransaction_->setDate(ToQDate(details_.TransactionDate()));
    cbPlan_->setCurrentIndex(details_.PlanIndex());
    cbCurrency_->setCurrentIndex(details_.CurrencyIndex());
    ShowValues();

    // The connections come after the initial values because setDate above emits dateChanged, and
    // connecting earlier would feed that start date into DateEdited. textEdited fires only on
    // typing, not on setText, so ShowValues never re-enters these handlers.
    connect(edtShares_, &QLineEdit::textEdited, this, &TfrmPurchaseDetails::SharesTextEdited);
    connect(edtPrice_, &QLineEdit::textEdited, this, &TfrmPurchaseDetails::PriceTextEdited);
    connect(edtTotal_, &QLineEdit::textEdited, this, &TfrmPurchaseDetails::TotalTextEdited);
    connect(edtCommission_, &QLineEdit::textEdited, this, &TfrmPurchaseDetails::CommissionTextEdited);
    connect(dtTransaction_, &QDateEdit::dateChanged, this,
            [this](const QDate &aDate) { details_.DateEdited(FromQDate(aDate)); });
    // activated fires only on a user's choice, and its index goes straight to details_, so the
    // item order here must match the plan and currency indexes that details_ reports and accepts.
    connect(cbPlan_, &QComboBox::activated, this, &TfrmPurchaseDetails::cbPlanChange);
    connect(cbCurrency_, &QComboBox::activated, this, &TfrmPurchaseDetails::cbCurrencyChange);
    connect(btnOK_, &QPushButton::clicked, this, &TfrmPurchaseDetails::btnOKClick);
    connect(btnSoldAll_, &QPushButton::clicked, this, &TfrmPurchaseDetails::btnSoldAllClick);
}

TfrmPurchaseDetails::~TfrmPurchaseDetails() = default;

void TfrmPurchaseDetails::BuildLayout()
{
    edtShares_ = new QLineEdit(this);
    edtShares_->setObjectName(QStringLiteral("edtShares"));
    dtTransaction_ = new QDateEdit(this);
    dtTransaction_->setObjectName(QStringLiteral("dtTransaction"));
    dtTransaction_->setCalendarPopup(true);
    edtTotal_ = new QLineEdit(this);
    edtTotal_->setObjectName(QStringLiteral("edtTotal"));
    edtPrice_ = new QLineEdit(this);
    edtPrice_->setObjectName(QStringLiteral("edtPrice"));
    for (QLineEdit *amount : {edtShares_, edtTotal_, edtPrice_}) {
        amount->setAlignment(Qt::AlignRight);
        amount->setMinimumWidth(90);
    }

    // A theme without a "view-refresh" icon gives a null icon, so the style's reload icon is used
    // instead.
    QIcon retrieveIcon = QIcon::fromTheme(QStringLiteral("view-refresh"));
    if (retrieveIcon.isNull())
        retrieveIcon = style()->standardIcon(QStyle::SP_BrowserReload);
    // The action button sits inside the total field, at its trailing end.
    auto *retrieve = edtTotal_->addAction(retrieveIcon, QLineEdit::TrailingPosition);
    retrieve->setObjectName(QStringLiteral("actRetrieveCurrentPrice"));
    retrieve->setToolTip(QStringLiteral("Retrieve current price"));
    connect(retrieve, &QAction::triggered, this, &TfrmPurchaseDetails::RetrieveCurrentPriceClick);

    auto *sentence = new QHBoxLayout;
    sentence->addWidget(Words("I bought", this));
    sentence->addWidget(edtShares_);
    sentence->addWidget(Words("shares on", this));
    sentence->addWidget(dtTransaction_);
    sentence->addWidget(Words("for the total price of", this));
    sentence->addWidget(edtTotal_);
    sentence->addWidget(Words("that is", this));
    sentence->addWidget(edtPrice_);
    sentence->addWidget(Words("per share", this));

    auto *note = Words(
        "* Fill this form if you bought this symbol. Enter negative shares in case of short/sell", this);
    note->setObjectName(QStringLiteral("lblNote"));
    QPalette red = note->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    note->setPalette(red);

    cbPlan_ = new QComboBox(this);
    cbPlan_->setObjectName(QStringLiteral("cbPlan"));
    cbPlan_->addItems({QStringLiteral("Price"), QStringLiteral("Percent"), QStringLiteral("Fixed")});
    cbPlan_->setToolTip(QStringLiteral("Commission plan"));
    edtCommission_ = new QLineEdit(this);
    edtCommission_->setObjectName(QStringLiteral("edtCommission"));
    edtCommission_->setAlignment(Qt::AlignRight);
    edtCommission_->setToolTip(QStringLiteral("Commission"));
    cbCurrency_ = new QComboBox(this);
    cbCurrency_->setObjectName(QStringLiteral("cbCurrency"));
    // The rows follow kCurrencies, so a row number is the currency index passed to CurrencyChosen
    // and read back from CurrencyIndex.
    for (const Currency &currency : kCurrencies)
        cbCurrency_->addItem(ToQString(currency.name));
    cbCurrency_->setToolTip(QStringLiteral("Transaction currency"));
    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnSoldAll_ = new QPushButton(QStringLiteral("Sold all"), this);
    btnSoldAll_->setObjectName(QStringLiteral("btnSoldAll"));
    btnSoldAll_->setToolTip(QStringLiteral("Sold all"));

    auto *choices = new QHBoxLayout;
    choices->addWidget(cbPlan_);
    choices->addWidget(edtCommission_);
    choices->addWidget(cbCurrency_);
    choices->addStretch();
    choices->addWidget(btnOK_);
    choices->addWidget(btnSoldAll_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(sentence);
    layout->addWidget(note);
    layout->addLayout(choices);
}

void TfrmPurchaseDetails::HideSoldAll()
{
    btnSoldAll_->hide();
}

void TfrmPurchaseDetails::DisableSoldAll()
{
    btnSoldAll_->setEnabled(false);
}

void TfrmPurchaseDetails::ShowValues(const QLineEdit *aTyping)
{
    // Shares, total and price use the transaction currency's format; the commission uses
    // commissionCurrency_ instead.
    const NumberFormat money(CurrencyAmountFormat(details_.CurrencyIndex()));
    // The field being typed in is left alone while its text still parses to the value the rules
    // hold, so setText does not replace the user's half-typed text or move the cursor. Every other
    // field is overwritten, and so is that one once the rules change its value.
    const auto show = [aTyping](QLineEdit *aField, double aValue, const QString &aText) {
        if (aField == aTyping && NumberInText(aField->text()) == aValue)
            return;
        aField->setText(aText);
    };
    show(edtShares_, details_.Shares(), ToQString(FloatToStr(details_.Shares())));
    show(edtTotal_, details_.Total(), ToQString(money.Format(details_.Total())));
    show(edtPrice_, details_.Price(), ToQString(money.Format(details_.Price())));
    show(edtCommission_, details_.Commission(),
         ToQString(FormatFloat(CurrencyAmountFormat(commissionCurrency_), details_.Commission())));
}

// nullopt means the rules had nothing to report.
void TfrmPurchaseDetails::ShowMessage(const std::optional<std::string> &aMessage)
{
    if (aMessage)
        interaction_.ShowMessage(*aMessage);
}

void TfrmPurchaseDetails::SharesTextEdited(const QString &aText)
{
    details_.SharesEdited(NumberInText(aText));
    ShowValues(edtShares_);
}

void TfrmPurchaseDetails::PriceTextEdited(const QString &aText)
{
    details_.PriceEdited(NumberInText(aText));
    ShowValues(edtPrice_);
}

void TfrmPurchaseDetails::TotalTextEdited(const QString &aText)
{
    // When TotalEdited returns true, the typed text is shown again with a leading minus, so "250"
    // becomes "-250" with the cursor at its end. ShowValues then keeps that text if it parses to
    // the total the rules hold.
    if (details_.TotalEdited(NumberInText(aText))) {
        edtTotal_->setText(QStringLiteral("-") + aText.trimmed());
        edtTotal_->setCursorPosition(static_cast<int>(edtTotal_->text().size()));
    }
    ShowValues(edtTotal_);
}

void TfrmPurchaseDetails::CommissionTextEdited(const QString &aText)
{
    // There is no ShowValues call here, so the other fields are not rewritten while the commission
    // is typed.
    details_.CommissionEdited(NumberInText(aText));
}

void TfrmPurchaseDetails::cbPlanChange(int aIndex)
{
    details_.PlanChosen(aIndex);
    ShowValues();
}

void TfrmPurchaseDetails::cbCurrencyChange(int aIndex)
{
    details_.CurrencyChosen(aIndex);
    ShowValues();
}

void TfrmPurchaseDetails::RetrieveCurrentPriceClick()
{
    // Any message returned is shown, and the fields are refreshed either way with whatever
    // details_ now holds.
    ShowMessage(details_.RetrieveCurrentPrice());
    ShowValues();
}

void TfrmPurchaseDetails::btnSoldAllClick()
{
    // details_ decides what selling everything sets; any message it returns is shown before the
    // refresh.
    ShowMessage(details_.SoldAll());
    ShowValues();
}

void TfrmPurchaseDetails::btnOKClick()
{
    // A message from Accept means the entry breaks a rule: it is shown and the dialog stays open.
    // Otherwise the fields are refreshed with the accepted values before accept() closes the
    // dialog.
    if (const auto message = details_.Accept()) {
        interaction_.ShowMessage(*message);
        return;
    }
    ShowValues();
    accept();
}

TransactionValues TfrmPurchaseDetails::Values() const
{
    // The date is turned back from the rules' form into a DateTime; the order follows
    // TransactionValues' fields.
    return {details_.Symbol(),
            details_.Shares(),
            details_.Total(),
            details_.Price(),
            MakeDateTime(details_.TransactionDate()),
            details_.Commission()};
}

} // namespace perennia
