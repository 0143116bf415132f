#pragma once

#include <StockWindow.h>

#include <QDialog>

#include <functional>
#include <memory>
#include <string_view>

class QDoubleSpinBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace perennia {

class Clock;
class Dataset;
class HoldingCalculator;
class Interaction;
class Workspace;

// What the DRIP window needs from the main window.
struct DripServices
{
    Workspace &workspace;
    Interaction &interaction;
    const Clock &clock;
    HoldingCalculator &calculator;
    std::function<double(std::string_view aSymbol)> price; // GetPrice
    // The transaction dialog with "Sold all" disabled.
    TransactionDialog transactionDialog;
};

// The DRIP window, "DRIP": the dividends of the current portfolio's holdings paid in the last year, grouped
// "Since last DRIP" before "Already DRIPed", newest first; a double click reinvests one through the
// transaction dialog, "DRIP commissions:" is stored as it changes and "Finished DRIPing" makes today the last
// DRIP day. The list is BuildDripList's. Esc closes it.
class TfrmDRIP : public QDialog
{
    Q_OBJECT

public:
    static std::unique_ptr<TfrmDRIP> CreateDRIP(const DripServices &aServices, QWidget *aParent = nullptr);
    ~TfrmDRIP() override;

    QTreeWidget *Grid() const { return grid_; }
    const Dataset &List() const { return *drip_; }
    // A double click on the row of the list at aRecord (its place in List()).
    void ReinvestRow(size_t aRecord);
    void seCommissionsChange(double aValue);
    void btnFinishedClick();

private:
    explicit TfrmDRIP(const DripServices &aServices, QWidget *aParent);
    void ShowList();

    DripServices services_;
    std::unique_ptr<Dataset> drip_;
    QTreeWidget *grid_ = nullptr;
    QDoubleSpinBox *seCommissions_ = nullptr;
    QPushButton *btnFinished_ = nullptr;
};

} // namespace perennia
