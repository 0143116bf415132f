#pragma once

#include <NewPortfolio.h>
#include <ScreenerListCommands.h>

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace perennia {

class CurrencyEdit;
class Interaction;
class Workspace;

// What the opening wizard works with besides the workspace: the portfolios the program lists, and the
// commands of its buttons.
struct OpeningServices
{
    Workspace &workspace;
    Interaction &interaction;
    std::vector<std::string> portfolios;
    // CreateDesktopShortcut.
    std::function<bool()> createShortcut;
    // "Import Corvin list": the screener list import, with how it ended.
    std::function<ListImportOutcome()> importList;
};

// The opening wizard: three pages that ask for a new portfolio's name, its commission plan and its
// properties, then make it (CreateNewPortfolio) and close. Shown modally at the first run and by "Add
// New...". The checks and what is written are the core's; the window only collects and shows.
class TfrmOpening : public QDialog
{
    Q_OBJECT

public:
    static std::unique_ptr<TfrmOpening> CreateOpening(OpeningServices aServices, QWidget *aParent = nullptr);

    // allGood: the portfolio was made. toClose: the person chose to end the application instead.
    bool AllGood() const { return allGood_; }
    bool ToClose() const { return toClose_; }
    // The portfolio made and how it starts; nullopt until allGood.
    const std::optional<std::string> &Created() const { return created_; }
    PortfolioStart Start() const { return request_.start; }

    int Page() const;
    void ShowPage(int aPage);
    // "Continue": the next page, and on the last one the checks and the new portfolio.
    void btnContinueClick();
    void btnBackClick();
    void btnShortcutClick();
    void btnImportListClick();

    // Nobody sits in front of the program (the screenshot run): the portfolio is made as the boxes offer
    // it, on the fixed plan when none is chosen.
    void AnswerUnattended();

    // The request the boxes hold now.
    NewPortfolioRequest Request() const;

    void done(int aResult) override;

private:
    TfrmOpening(OpeningServices aServices, QWidget *aParent);
    QWidget *BuildNamePage();
    QWidget *BuildCommissionsPage();
    QWidget *BuildPropertiesPage();
    void PlanChosen(int aPlan);
    void CurrencyChosen(int aCurrency);
    void AdditionalTypeChosen(int aType);
    void StartChosen();
    void Finish();
    void FocusPage(int aPage);

    OpeningServices services_;
    bool allGood_ = false;
    bool toClose_ = false;
    std::optional<std::string> created_;
    NewPortfolioRequest request_;

    QLabel *lblPage_;
    QStackedWidget *pages_;
    QPushButton *btnBack_;
    QPushButton *btnContinue_;
    // Page 1.
    QLineEdit *edtPortfolioName_;
    QPushButton *btnShortcut_;
    QLabel *lblShortcut_;
    // Page 2.
    QButtonGroup *plans_;
    CurrencyEdit *edtPricePerStock_;
    CurrencyEdit *edtPriceMinimum_;
    CurrencyEdit *edtPercent_;
    CurrencyEdit *edtPercentMinimum_;
    CurrencyEdit *edtFixed_;
    CurrencyEdit *edtAdditional_;
    QComboBox *cbAdditionalType_;
    QComboBox *cbCurrency_;
    // Page 3.
    QDoubleSpinBox *seTax_;
    QLineEdit *edtEmail_;
    QLineEdit *edtYourName_;
    QRadioButton *rbBlank_;
    QRadioButton *rbCopyFrom_;
    QRadioButton *rbImport_;
    QComboBox *cbCopyFrom_;
    QPushButton *btnImportList_;
};

} // namespace perennia
