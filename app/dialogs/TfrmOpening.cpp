/*
 * Runs the three-page new-portfolio wizard: a page for the name and desktop shortcut, a page for
 * the commission plan, and a page for tax, contact details and how the portfolio starts. Back and
 * Continue move through a stacked widget whose index plus one is the page number. Continue on the
 * last page calls Finish, which gathers every box into a NewPortfolioRequest and lets
 * CheckNewPortfolio refuse it by naming a page. If there is no refusal, Finish creates the
 * portfolio with CreateNewPortfolio. done guards every way of closing: while no portfolio exists,
 * leaving without finishing needs a yes, which is recorded in toClose_.
 */
#include "TfrmOpening.h"

#include "CurrencyEdit.h"
#include "CurrencyPicker.h"
#include "QtText.h"
#include "WaitCursor.h"

#include <DesktopShortcut.h>
#include <Ports.h>
#include <Settings.h>
#include <Workspace.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace perennia {
namespace {

// The values are the ids of the plan radio buttons in plans_, so checkedId and idClicked report a
// Plan.
enum Plan : int { PricePlan = 0, PercentPlan = 1, FixedPlan = 2 };

// Each amount box starts with the format given. CurrencyChosen and AdditionalTypeChosen reformat
// some of them later.
CurrencyEdit *AmountBox(const char *aName, const std::string &aFormat, QWidget *aParent)
{
    auto *box = new CurrencyEdit(aParent);
    box->setObjectName(QString::fromLatin1(aName));
    box->SetDisplayFormat(aFormat);
    box->setMinimumWidth(90);
    return box;
}

QLabel *Caption(const char *aText, QWidget *aParent)
{
    return new QLabel(QString::fromUtf8(aText), aParent);
}

QLabel *PageTitle(const char *aText, QWidget *aParent)
{
    auto *title = new QLabel(QString::fromUtf8(aText), aParent);
    QFont font = title->font();
    font.setBold(true);
    // Page titles are bold at 1.2 times the label's font size.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title->setFont(font);
    return title;
}

} // namespace

std::unique_ptr<TfrmOpening> TfrmOpening::CreateOpening(OpeningServices aServices, QWidget *aParent)
{
    // The constructor is private, so the pointer is made with new here.
    return std::unique_ptr<TfrmOpening>(new TfrmOpening(std::move(aServices), aParent));
}

TfrmOpening::TfrmOpening(OpeningServices aServices, QWidget *aParent)
    : QDialog(aParent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , services_(std::move(aServices))
{
    setObjectName(QStringLiteral("TfrmOpening"));
    setWindowTitle(QStringLiteral("Perennia"));
    setModal(true);

    auto *header = new QLabel(QStringLiteral("Perennia"), this);
    header->setObjectName(QStringLiteral("lblHeader"));
    QFont large = header->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 2.2);
    header->setFont(large);
    auto *motto = new QLabel(QStringLiteral("Your portfolio, your income"), this);
    motto->setObjectName(QStringLiteral("lblMotto"));
    lblPage_ = new QLabel(this);
    lblPage_->setObjectName(QStringLiteral("lblPage"));
    lblPage_->setAlignment(Qt::AlignRight | Qt::AlignTop);

    pages_ = new QStackedWidget(this);
    // The pages are built first because they create the boxes that the settings and defaults below
    // fill in. The order of insertion fixes page numbers 1 to 3.
    pages_->addWidget(BuildNamePage());
    pages_->addWidget(BuildCommissionsPage());
    pages_->addWidget(BuildPropertiesPage());

    btnBack_ = new QPushButton(QStringLiteral("Back"), this);
    btnBack_->setObjectName(QStringLiteral("btnBack"));
    btnBack_->setAutoDefault(false);
    btnContinue_ = new QPushButton(QStringLiteral("Continue"), this);
    btnContinue_->setObjectName(QStringLiteral("btnContinue"));
    btnContinue_->setDefault(true);
    connect(btnBack_, &QPushButton::clicked, this, &TfrmOpening::btnBackClick);
    connect(btnContinue_, &QPushButton::clicked, this, &TfrmOpening::btnContinueClick);

    auto *top = new QGridLayout;
    top->addWidget(header, 0, 0);
    top->addWidget(lblPage_, 0, 1);
    top->addWidget(motto, 1, 0, 1, 2);
    top->setColumnStretch(0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnBack_);
    buttons->addWidget(btnContinue_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);

    // The boxes start from what the program knows of the person.
    const GlobalSettings &settings = services_.workspace.Settings();
    // The stored email and name are cut to kLongestWizardText characters, the same limit the boxes
    // use.
    edtEmail_->setText(ToQString(settings.Email()).left(static_cast<int>(kLongestWizardText)));
    edtYourName_->setText(ToQString(settings.YourName()).left(static_cast<int>(kLongestWizardText)));
    cbAdditionalType_->setCurrentIndex(static_cast<int>(AdditionalCommissionType::Cents));
    cbCurrency_->setCurrentIndex(0);
    // The formats are applied directly, so the amount boxes get them even when the index set above
    // was already current and no change signal fired.
    CurrencyChosen(0);
    AdditionalTypeChosen(0);
    // ShowPage also sets the page label, disables Back and focuses the name box.
    ShowPage(1);
}

QWidget *TfrmOpening::BuildNamePage()
{
    auto *page = new QWidget(this);
    edtPortfolioName_ = new QLineEdit(QStringLiteral("Portfolio"), page);
    edtPortfolioName_->setObjectName(QStringLiteral("edtPortfolioName"));
    edtPortfolioName_->setMaxLength(static_cast<int>(LongestPortfolioName()));
    btnShortcut_ = new QPushButton(QStringLiteral("Click here to create a shortcut on your desktop"), page);
    btnShortcut_->setObjectName(QStringLiteral("btnShortcut"));
    btnShortcut_->setAutoDefault(false);
    lblShortcut_ = new QLabel(page);
    lblShortcut_->setObjectName(QStringLiteral("lblShortcut"));
    connect(btnShortcut_, &QPushButton::clicked, this, &TfrmOpening::btnShortcutClick);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(Caption("Portfolio name", page));
    layout->addWidget(edtPortfolioName_);
    layout->addSpacing(16);
    auto *shortcut = new QHBoxLayout;
    shortcut->addWidget(btnShortcut_);
    shortcut->addWidget(lblShortcut_, 1);
    layout->addLayout(shortcut);
    layout->addStretch(1);
    return page;
}

QWidget *TfrmOpening::BuildCommissionsPage()
{
    auto *page = new QWidget(this);
    plans_ = new QButtonGroup(page);
    plans_->setExclusive(true);
    const auto planChoice = [&](const char *aName, int aPlan) {
        auto *choice = new QRadioButton(QStringLiteral("I pay"), page);
        choice->setObjectName(QString::fromLatin1(aName));
        plans_->addButton(choice, aPlan);
        return choice;
    };
    edtPricePerStock_ = AmountBox("edtPricePerStock", std::string(kPricePerStockFormat), page);
    edtPriceMinimum_ = AmountBox("edtPriceMinimum", "$,0.00", page);
    edtPercent_ = AmountBox("edtPercent", std::string(kPercentPerTransactionFormat), page);
    edtPercentMinimum_ = AmountBox("edtPercentMinimum", "$,0.00", page);
    edtFixed_ = AmountBox("edtFixed", "$,0.00", page);
    // The additional amount starts in cents format; AdditionalTypeChosen switches it when the type
    // changes.
    edtAdditional_ = AmountBox("edtAdditional", ",0c", page);
    cbAdditionalType_ = new QComboBox(page);
    cbAdditionalType_->setObjectName(QStringLiteral("cbAdditionalType"));
    cbAdditionalType_->addItems({QStringLiteral("cents"), QStringLiteral("percent")});
    cbCurrency_ = MakeCurrencyPicker(QStringLiteral("cbCommissionsCurrency"), page);

    auto *grid = new QGridLayout;
    int row = 0;
    // Each row pairs a plan button with its amounts. The row++ on the last cell of a row moves on
    // to the next plan.
    grid->addWidget(planChoice("rbPricePlan", PricePlan), row, 0);
    grid->addWidget(edtPricePerStock_, row, 1);
    grid->addWidget(Caption("per stock and a minimum of", page), row, 2);
    grid->addWidget(edtPriceMinimum_, row++, 3);
    grid->addWidget(planChoice("rbPercentPlan", PercentPlan), row, 0);
    grid->addWidget(edtPercent_, row, 1);
    grid->addWidget(Caption("of the transaction and a minimum of", page), row, 2);
    grid->addWidget(edtPercentMinimum_, row++, 3);
    grid->addWidget(planChoice("rbFixedPlan", FixedPlan), row, 0);
    grid->addWidget(edtFixed_, row, 1);
    grid->addWidget(Caption("as fixed commissions", page), row++, 2, 1, 2);
    grid->setColumnStretch(4, 1);

    auto *additional = new QHBoxLayout;
    additional->addWidget(Caption("I pay additional fixed commission of", page));
    additional->addWidget(edtAdditional_);
    additional->addWidget(cbAdditionalType_);
    additional->addStretch(1);
    auto *currency = new QHBoxLayout;
    currency->addWidget(Caption("Commissions currency:", page));
    currency->addWidget(cbCurrency_);
    currency->addStretch(1);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(PageTitle("Commissions plan", page));
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(additional);
    layout->addLayout(currency);
    layout->addStretch(1);

    // idClicked fires only for clicks, not for programmatic checks such as the one in
    // AnswerUnattended, so the focus jump follows only the user's choice.
    connect(plans_, &QButtonGroup::idClicked, this, &TfrmOpening::PlanChosen);
    connect(cbCurrency_, &QComboBox::currentIndexChanged, this, &TfrmOpening::CurrencyChosen);
    connect(cbAdditionalType_, &QComboBox::currentIndexChanged, this, &TfrmOpening::AdditionalTypeChosen);
    return page;
}

QWidget *TfrmOpening::BuildPropertiesPage()
{
    auto *page = new QWidget(this);
    seTax_ = new QDoubleSpinBox(page);
    seTax_->setObjectName(QStringLiteral("seTax"));
    // Tax is a percentage from 0 to 100 with two decimals, starting at 0.
    seTax_->setRange(0, 100);
    seTax_->setDecimals(2);
    seTax_->setSuffix(QStringLiteral("%"));
    seTax_->setValue(0);
    edtEmail_ = new QLineEdit(page);
    edtEmail_->setObjectName(QStringLiteral("edtEmail"));
    edtEmail_->setMaxLength(static_cast<int>(kLongestWizardText));
    edtEmail_->setToolTip(QStringLiteral("Optional. Will be used when sending a feedback"));
    edtYourName_ = new QLineEdit(page);
    edtYourName_->setObjectName(QStringLiteral("edtYourName"));
    edtYourName_->setMaxLength(static_cast<int>(kLongestWizardText));

    rbBlank_ = new QRadioButton(QStringLiteral("Blank"), page);
    rbBlank_->setObjectName(QStringLiteral("rbBlank"));
    rbBlank_->setChecked(true);
    rbCopyFrom_ = new QRadioButton(QStringLiteral("Copy from"), page);
    rbCopyFrom_->setObjectName(QStringLiteral("rbCopyFrom"));
    cbCopyFrom_ = new QComboBox(page);
    cbCopyFrom_->setObjectName(QStringLiteral("cbCopyFrom"));
    // The copy sources are the existing portfolios. With none, both the Copy from choice and its
    // list are hidden, which leaves Blank and Import.
    for (const std::string &name : services_.portfolios)
        cbCopyFrom_->addItem(ToQString(name));
    cbCopyFrom_->setCurrentIndex(0);
    // The copy list stays disabled until Copy from is checked.
    cbCopyFrom_->setEnabled(false);
    rbImport_ = new QRadioButton(QStringLiteral("Import portfolio"), page);
    rbImport_->setObjectName(QStringLiteral("rbImport"));
    const bool portfoliosExist = !services_.portfolios.empty();
    rbCopyFrom_->setVisible(portfoliosExist);
    cbCopyFrom_->setVisible(portfoliosExist);
    // toggled fires when a button turns off as well as on. StartChosen only reads rbCopyFrom_, so
    // either call leaves the list enabled only while Copy from is checked.
    for (QRadioButton *choice : {rbBlank_, rbCopyFrom_, rbImport_})
        connect(choice, &QRadioButton::toggled, this, &TfrmOpening::StartChosen);

    btnImportList_ = new QPushButton(QStringLiteral("Import Corvin list"), page);
    btnImportList_->setObjectName(QStringLiteral("btnImportList"));
    btnImportList_->setAutoDefault(false);
    connect(btnImportList_, &QPushButton::clicked, this, &TfrmOpening::btnImportListClick);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Default Tax:"), seTax_);
    form->addRow(QStringLiteral("Email:"), edtEmail_);
    auto *emailNote = new QLabel(QStringLiteral("Optional. Will be used when sending a feedback"), page);
    emailNote->setEnabled(false);
    form->addRow(QString(), emailNote);
    form->addRow(QStringLiteral("Your name:"), edtYourName_);
    auto *copyFrom = new QHBoxLayout;
    copyFrom->addWidget(rbCopyFrom_);
    copyFrom->addWidget(cbCopyFrom_, 1);
    auto *start = new QGroupBox(QStringLiteral("Start with"), page);
    auto *startLayout = new QVBoxLayout(start);
    startLayout->addWidget(rbBlank_);
    startLayout->addLayout(copyFrom);
    startLayout->addWidget(rbImport_);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(PageTitle("Properties", page));
    layout->addLayout(form);
    layout->addWidget(start);
    auto *list = new QHBoxLayout;
    list->addWidget(btnImportList_);
    list->addStretch(1);
    layout->addLayout(list);
    layout->addStretch(1);
    return page;
}

int TfrmOpening::Page() const
{
    // Page numbers start at 1: stack index 0 is page 1.
    return pages_->currentIndex() + 1;
}

void TfrmOpening::ShowPage(int aPage)
{
    pages_->setCurrentIndex(aPage - 1);
    lblPage_->setText(QStringLiteral("%1/3").arg(aPage));
    // Back is enabled on pages 2 and 3 only.
    btnBack_->setEnabled(aPage > 1);
    FocusPage(aPage);
}

void TfrmOpening::FocusPage(int aPage)
{
    // Page 2 gets no focus move here; PlanChosen focuses its amounts once a plan is clicked.
    if (aPage == 1)
        edtPortfolioName_->setFocus();
    else if (aPage == 3)
        seTax_->setFocus();
}

void TfrmOpening::btnBackClick()
{
    if (Page() > 1)
        ShowPage(Page() - 1);
}

void TfrmOpening::btnContinueClick()
{
    // On page 3, Continue finishes the wizard instead of moving on.
    if (Page() < 3) {
        ShowPage(Page() + 1);
        return;
    }
    Finish();
}

void TfrmOpening::PlanChosen(int aPlan)
{
    // Choosing a plan puts the cursor into its first amount.
    CurrencyEdit *first = aPlan == PricePlan     ? edtPricePerStock_
                          : aPlan == PercentPlan ? edtPercent_
                                                 : edtFixed_;
    first->setFocus();
    first->selectAll();
}

void TfrmOpening::CurrencyChosen(int aCurrency)
{
    const std::string format = CurrencyAmountFormat(aCurrency);
    // Only the money amounts follow the currency. The per-stock price, the percent and the
    // additional amount keep their own formats.
    for (CurrencyEdit *amount : {edtPriceMinimum_, edtPercentMinimum_, edtFixed_})
        amount->SetDisplayFormat(format);
}

void TfrmOpening::AdditionalTypeChosen(int aType)
{
    // The additional amount shows as a percent only for the Percent type; any other index shows
    // cents.
    edtAdditional_->SetDisplayFormat(aType == static_cast<int>(AdditionalCommissionType::Percent) ? ",0.00%"
                                                                                                  : ",0c");
}

void TfrmOpening::StartChosen()
{
    cbCopyFrom_->setEnabled(rbCopyFrom_->isChecked());
}

NewPortfolioRequest TfrmOpening::Request() const
{
    NewPortfolioRequest request;
    request.name = ToStdString(edtPortfolioName_->text());
    CommissionPlan &plan = request.plan;
    // checkedId is -1 when no plan is checked, so all three selected flags come out false.
    plan.priceSelected = plans_->checkedId() == PricePlan;
    plan.percentSelected = plans_->checkedId() == PercentPlan;
    plan.fixedSelected = plans_->checkedId() == FixedPlan;
    plan.pricePerStock = edtPricePerStock_->Value();
    plan.priceMinimum = edtPriceMinimum_->Value();
    plan.percentPerTransaction = edtPercent_->Value();
    plan.percentMinimum = edtPercentMinimum_->Value();
    plan.fixedCommission = edtFixed_->Value();
    plan.additionalCommission = edtAdditional_->Value();
    plan.additionalType = static_cast<AdditionalCommissionType>(cbAdditionalType_->currentIndex());
    request.commissionsCurrency = cbCurrency_->currentIndex();
    request.taxDeduction = seTax_->value();
    request.email = ToStdString(edtEmail_->text());
    request.yourName = ToStdString(edtYourName_->text());
    // Blank sets no start here, so request.start keeps the value NewPortfolioRequest gives it.
    // Copy from takes the portfolio name shown in the list.
    if (rbCopyFrom_->isChecked()) {
        request.start = PortfolioStart::CopyFrom;
        request.copyFrom = ToStdString(cbCopyFrom_->currentText());
    } else if (rbImport_->isChecked()) {
        request.start = PortfolioStart::Import;
    }
    return request;
}

void TfrmOpening::Finish()
{
    // The name box is trimmed in place first, so both the request and the screen show the trimmed
    // name.
    edtPortfolioName_->setText(edtPortfolioName_->text().trimmed());
    const NewPortfolioRequest request = Request();
    // A refusal names the page holding the bad value. That page is shown, the message is given,
    // and the focus is set again after the message.
    if (const auto refusal = CheckNewPortfolio(services_.workspace, services_.portfolios, request)) {
        ShowPage(refusal->page);
        services_.interaction.ShowMessage(refusal->message);
        FocusPage(refusal->page);
        return;
    }
    try {
        // The wait cursor lasts only while CreateNewPortfolio runs. A failure shows the error and
        // keeps the wizard open with allGood_ still false.
        const WaitCursor busy;
        created_ = CreateNewPortfolio(services_.workspace, services_.portfolios, request);
    } catch (const std::exception &error) {
        services_.interaction.ShowMessage(error.what());
        return;
    }
    // request_ and allGood_ are set before accept because accept goes through done, which asks its
    // question only while allGood_ is false.
    request_ = request;
    allGood_ = true;
    accept();
}

void TfrmOpening::AnswerUnattended()
{
    // With no plan chosen, the fixed plan is checked so the request has one. Finish may still
    // refuse and show its message.
    if (plans_->checkedButton() == nullptr)
        plans_->button(FixedPlan)->setChecked(true);
    Finish();
}

void TfrmOpening::btnShortcutClick()
{
    // The label changes only when a shortcut callback exists and reports success.
    if (services_.createShortcut && services_.createShortcut())
        lblShortcut_->setText(ToQString(kShortcutCreated));
}

void TfrmOpening::btnImportListClick()
{
    // Without an import callback, the button does nothing.
    if (!services_.importList)
        return;
    // The import reports its own refusals and what it changed; only a whole list is called a success.
    if (services_.importList() == ListImportOutcome::Complete)
        services_.interaction.ShowMessage(kListImported);
}

void TfrmOpening::done(int aResult)
{
    // The question is asked only when the wizard has not finished and there is no portfolio in
    // either the services' list or the workspace folder.
    if (!allGood_ && services_.portfolios.empty() && services_.workspace.Folder().Portfolios().empty()) {
        // A no keeps the wizard open. A yes sets toClose_ for the caller and lets the close go
        // ahead.
        if (!services_.interaction.AskYesNo(kWizardClosingQuestion))
            return;
        toClose_ = true;
    }
    QDialog::done(aResult);
}

} // namespace perennia
