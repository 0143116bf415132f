#pragma once

#include "TfrmPurchaseDetails.h"
#include "TfrmSymbolChange.h"

#include <StockWindow.h>

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

class QChart;
class QChartView;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace perennia {

class Interaction;

// What the stock window needs from the main window.
struct StockWindowServices
{
    StockWindowContext core;
    PurchaseDialogContext purchase; // the transaction dialog's context
    Interaction &interaction;
    HistoryDownload download; // "Retrieve History"
    bool hideCents = false;   // "Hide cents for totals": the projection hints
    // Replaces the transaction dialog (tests); empty: TfrmPurchaseDetails.
    TransactionDialog transactionDialog;
};

// The stock window, "Stock's Properties": one stock's transactions with their footers, its dividend history
// with a line chart, the ten-year projection with its 10/5/3 basis, and its properties (Info, Notes). Every
// rule is StockWindow's; the window shows its values and passes the editors' values back. Closing it by any
// way while it is editable saves it.
class TfrmAddStock : public QDialog
{
    Q_OBJECT

public:
    // CreateID: the window of aSymbol, which the screener must hold.
    static std::unique_ptr<TfrmAddStock> CreateID(const StockWindowServices &aServices,
                                                  const std::string &aSymbol, QWidget *aParent = nullptr);
    ~TfrmAddStock() override;

    StockWindow &Rules() { return *rules_; }
    // Closes the window without saving anything: for a picture of it.
    void CloseWithoutSaving();

    // "Change/split ticker": runs the symbol-change window for this stock (its details fetched at once);
    // without one the button stays disabled.
    using SymbolChangeWindow = std::function<std::optional<SymbolChangeOutcome>(const std::string &aSymbol)>;
    void SetSymbolChange(SymbolChangeWindow aWindow);
    void btnChangeSymbolClick();

public slots:
    void done(int aResult) override;

private:
    TfrmAddStock(const StockWindowServices &aServices, const std::string &aSymbol, QWidget *aParent);

    void BuildLayout();
    QWidget *BuildTransactionsBox();
    QWidget *BuildDividendsBox();
    QWidget *BuildProjectionBox();
    QWidget *BuildPropertiesTabs();

    void btnAddTransactionClick();
    void btnDeleteTransactionClick();
    void grdTransactionsDblClick(int aRow);
    void btnRetrieveHistoryClick();
    void cbBasisChange(int aIndex);
    void btnSaveClick();

    std::optional<TransactionValues> RunTransactionDialog(const PurchaseDetailsInput &aInput);
    void ReadEditors();
    void ShowTransactions();
    void ShowDividends();
    void ShowProjection();
    void ShowInfo();
    void ApplyEnabled();
    void Report(const std::exception &aError);

    StockWindowServices services_;
    std::unique_ptr<StockWindow> rules_;
    SymbolChangeWindow symbolChange_;

    QLabel *lblTicker_ = nullptr;
    QLabel *lblCompany_ = nullptr;
    QTableWidget *grdTransactions_ = nullptr;
    QLabel *lblSharesFooter_ = nullptr;
    QLabel *lblTotalFooter_ = nullptr;
    QLabel *lblCommissionsFooter_ = nullptr;
    QLabel *lblPortfolioLine_ = nullptr;
    QPushButton *btnAddTransaction_ = nullptr;
    QPushButton *btnDeleteTransaction_ = nullptr;
    QTableWidget *grdDividends_ = nullptr;
    QChartView *chDividends_ = nullptr;
    QPushButton *btnRetrieveHistory_ = nullptr;
    QChartView *chProjection_ = nullptr;
    QLabel *lblProjection_ = nullptr;
    QComboBox *cbYearsGrowth_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    QComboBox *cbFrequency_ = nullptr;
    QDoubleSpinBox *seRating_ = nullptr;
    QComboBox *cbTag_ = nullptr;
    QComboBox *cbSector_ = nullptr;
    QDoubleSpinBox *seTax_ = nullptr;
    QLabel *lblIncome_ = nullptr;
    QLabel *lblTotalReturn_ = nullptr;
    QPlainTextEdit *memNotes_ = nullptr;
    QPushButton *btnSave_ = nullptr;
    QPushButton *btnChangeSymbol_ = nullptr;
};

} // namespace perennia
