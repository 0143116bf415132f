#pragma once

#include <SymbolChange.h>

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace perennia {

class Clock;
class Interaction;
class Workspace;

// What the symbol-change window needs from the main window.
struct SymbolChangeServices
{
    Workspace &workspace;
    Interaction &interaction;
    const Clock &clock;
    IdentifySymbolFn identify; // GetNameAndIndustryAndType
    PriceOfSymbol price;       // GetPrice
    std::function<bool()> batchRunning;
};

// How the window ended with OK: the symbol the holding now has, with its name and sector.
struct SymbolChangeOutcome
{
    std::string newSymbol;
    CompanyIdentity identity;
    bool split = false;
};

// The symbol-change window, "Symbol Change/Split": the symbol to change and the new one, each with its
// details, "Split" with its ratio, and "Continue >". Every rule is SymbolChangeForm's and
// ContinueSymbolChange's; the window shows the form's state after each event. Esc closes it.
class TfrmSymbolChange : public QDialog
{
    Q_OBJECT

public:
    // aFromSymbol is put in as the symbol to change (empty: nothing); with aFetchAtOnce its details are
    // fetched when the window opens.
    static std::unique_ptr<TfrmSymbolChange> CreateSymbolChange(const SymbolChangeServices &aServices,
                                                                const std::string &aFromSymbol,
                                                                bool aFetchAtOnce,
                                                                QWidget *aParent = nullptr);
    ~TfrmSymbolChange() override;

    SymbolChangeForm &Form() { return form_; }
    // Set once "Continue >" rewrote the files.
    const std::optional<SymbolChangeOutcome> &Outcome() const { return outcome_; }

    // The events of the fields, as the widgets send them.
    void cbFromSymbolExit();
    void teToSymbolExit();
    void cbSplitClick(bool aChecked);
    void btnContinueClick();

private:
    TfrmSymbolChange(const SymbolChangeServices &aServices, QWidget *aParent);
    void ShowForm();

    SymbolChangeServices services_;
    SymbolChangeForm form_;
    std::optional<SymbolChangeOutcome> outcome_;
    QComboBox *cbFromSymbol_ = nullptr;
    QLineEdit *teToSymbol_ = nullptr;
    QLabel *lblFromDetails_ = nullptr;
    QLabel *lblToDetails_ = nullptr;
    QCheckBox *cbSplit_ = nullptr;
    QDoubleSpinBox *seRatioFrom_ = nullptr;
    QDoubleSpinBox *seRatioTo_ = nullptr;
    QPushButton *btnContinue_ = nullptr;
};

} // namespace perennia
