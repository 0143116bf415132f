#pragma once

#include <PurchaseDetails.h>
#include <Transactions.h>

#include <QDialog>

#include <memory>
#include <string>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace perennia {

class Clock;
class Interaction;

// What the transaction dialog needs from the main window.
struct PurchaseDialogContext
{
    Interaction &interaction; // the dialog's messages
    const Clock &clock;
    PurchaseDetailsServices services; // plan, conversion, current price
    int commissionCurrency = 0;       // Commissions/CommissionsCurrency: the commission amount's format
    int dateFormat = 0;               // DateFormat of the settings page
};

// The transaction dialog, "Purchase Details": one sentence — I bought (shares) shares on (date) for the
// total price of (total) that is (price) per share — with the commission plan and amount, the transaction
// currency, "OK" and "Sold all". Its rules are PurchaseDetails'; the dialog shows their values after every
// edit. After OK the caller reads Details(): shares, total and price per share in dollars, date, commission.
class TfrmPurchaseDetails : public QDialog
{
    Q_OBJECT

public:
    // aShares and aSharePrice 0 for a new transaction; aTransactionDate 0 for today; aTotalShares the
    // shares held before it; aCommissions -1 to follow the plan, else the commission to keep.
    static std::unique_ptr<TfrmPurchaseDetails>
    CreateTransaction(const PurchaseDialogContext &aContext, const std::string &aSymbol, double aShares,
                      double aSharePrice, DateTime aTransactionDate, double aTotalShares, double aCommissions,
                      QWidget *aParent = nullptr);
    ~TfrmPurchaseDetails() override;

    const PurchaseDetails &Details() const { return details_; }
    // What OK recorded, as the transaction rules take it.
    TransactionValues Values() const;
    // Callers that add a new holding offer no "Sold all".
    void HideSoldAll();
    // A reinvestment buys: selling everything has no place in it.
    void DisableSoldAll();

private:
    TfrmPurchaseDetails(const PurchaseDialogContext &aContext, const PurchaseDetailsInput &aInput,
                        QWidget *aParent);

    void BuildLayout();
    void SharesTextEdited(const QString &aText);
    void PriceTextEdited(const QString &aText);
    void TotalTextEdited(const QString &aText);
    void CommissionTextEdited(const QString &aText);
    void cbPlanChange(int aIndex);
    void cbCurrencyChange(int aIndex);
    void RetrieveCurrentPriceClick();
    void btnSoldAllClick();
    void btnOKClick();
    // Shows the values of the rules in every field, except the one being typed in while it still says
    // what the rules hold.
    void ShowValues(const QLineEdit *aTyping = nullptr);
    void ShowMessage(const std::optional<std::string> &aMessage);

    Interaction &interaction_;
    int commissionCurrency_;
    PurchaseDetails details_;

    QLineEdit *edtShares_ = nullptr;
    QDateEdit *dtTransaction_ = nullptr;
    QLineEdit *edtTotal_ = nullptr;
    QLineEdit *edtPrice_ = nullptr;
    QComboBox *cbPlan_ = nullptr;
    QLineEdit *edtCommission_ = nullptr;
    QComboBox *cbCurrency_ = nullptr;
    QPushButton *btnOK_ = nullptr;
    QPushButton *btnSoldAll_ = nullptr;
};

} // namespace perennia
