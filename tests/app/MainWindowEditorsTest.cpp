/*
 * Drives the main window's editors with simulated clicks and keystrokes, then checks the stored
 * portfolio settings and the figures the window shows. Each test writes a portfolio into a
 * temporary data folder and opens the window with a fixed clock, scripted interaction and fake
 * web. It then works the child widgets it finds by object name. Settings are read back through new
 * PortfolioSettings or GlobalSettings objects, so a check sees what the editors saved rather than
 * what they display. Several tests set Work().LoadingSettings around a burst of edits to show that
 * nothing is written while that flag is true.
 */
#include "OpeningWizardDriver.h"
#include "PortfolioFiles.h"

#include <CashBoxPanel.h>
#include <CurrencyEdit.h>
#include <DataGrid.h>
#include <DatasetTableModel.h>
#include <GridViewProxyModel.h>
#include <TfrmMain.h>

#include <Calendar.h>
#include <DataFiles.h>
#include <FakeWeb.h>
#include <ListColumns.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// A single stock holding: 10 shares bought at 50, now at 55, paying 0.5 four times a year with a
// 25 % tax. Later tests copy it and change one field.
const test::Fields kHolding = {{"ticker", Value(std::string("KO"))},
                               {"industry", Value(std::string("Consumer Defensive"))},
                               {"stock_type", Value(int64_t{0})},
                               {"stocks", Value(10.0)},
                               {"price_bought", Value(50.0)},
                               {"last_price", Value(55.0)},
                               {"next_dividend", Value(0.5)},
                               {"dividend_frequency", Value(int64_t{4})},
                               {"tax", Value(25.0)}};

// A euro cash holding of one unit at 100. The cash box test clears it and then sets a new balance
// for it.
const test::Fields kEuroCash = {{"ticker", Value(std::string("EUR"))},
                                {"company_name", Value(std::string("Euro"))},
                                {"industry", Value(std::string("Cash"))},
                                {"stock_type", Value(int64_t{3})},
                                {"stocks", Value(1.0)},
                                {"price_bought", Value(100.0)},
                                {"last_price", Value(100.0)}};

// The editors of the main window as a person uses them: typing replaces what an editor holds, and a
// picker moves one item down with the arrow key.
class MainWindowEditorsTest : public ::testing::Test
{
protected:
    // Both the window and the checks use this folder inside the temporary folder for every
    // portfolio and settings file.
    fs::path Data() const { return folder.Path() / "PerenniaData"; }

    // Builds the window over the fixture's folder, clock, interaction and web, answers the opening
    // wizard and starts it up. It then shows the window and makes it active so that key events
    // reach its editors. The ASSERT ends only this helper, not the calling test.
    void Open()
    {
        window = std::make_unique<TfrmMain>(Data(), folder.Path(), "Perennia", clock, &interaction, &web);
        test::AnswerOpeningWizard(*window);
        ASSERT_EQ(window->StartUp(), StartupSequence::Outcome::ShowWindow);
        window->show();
        QApplication::setActiveWindow(window.get());
    }

    // Looks up a child widget by object name. A missing one is reported with its name as a
    // non-fatal failure, and null is returned.
    template<typename Widget>
    Widget *Find(const char *aName) const
    {
        auto *widget = window->findChild<Widget *>(QString::fromLatin1(aName));
        EXPECT_NE(widget, nullptr) << aName;
        return widget;
    }

    // keyClicks only inserts at the cursor, so the whole text is selected first. For spin boxes
    // the tests pass the box's inner QLineEdit.
    static void Type(QLineEdit *aEditor, const char *aText)
    {
        aEditor->selectAll();
        QTest::keyClicks(aEditor, QString::fromLatin1(aText));
    }

    // One Down key moves a combo box to the following index, for example from 0 to 1. That is why
    // the checks expect stored indices one higher.
    static void ChooseNext(QComboBox *aPicker) { QTest::keyClick(aPicker, Qt::Key_Down); }

    // Each call builds a new PortfolioSettings on the portfolio's folder, apart from the objects
    // the window holds.
    PortfolioSettings StoredSettings(const std::string &aPortfolio) const
    {
        return PortfolioSettings(Data() / aPortfolio);
    }

    test::TempFolder folder;
    test::ScriptedInteraction interaction;
    test::FakeWeb web;
    // Fixed to hour 10 of one day, so every run computes the same figures.
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15), 10)};
    // Created by Open and null until then.
    std::unique_ptr<TfrmMain> window;
};

TEST_F(MainWindowEditorsTest, TheCommissionEditorsSaveThePlanAndTheHoldingsFollowIt)
{
    test::WritePortfolio(Data(), "Income", {kHolding}, {});
    Open();
    Dataset &holdings = window->Work().cds;
    // The 20 matches 10 shares paid 0.5 four times a year. The yield divides it by what a sale
    // would bring and scales the result to percent.
    ASSERT_TRUE(holdings.Locate("ticker", Value(std::string("KO"))));
    // No plan yet: selling costs nothing, so the 550 less the tax on the gain of 50 is 537.50.
    EXPECT_DOUBLE_EQ(holdings.AsFloat("alternative_yield"), 20.0 / 537.5 * 100);

    // Switches to the percent plan and fills its editors. Each change is expected to be saved at
    // once, with no save step.
    Find<QRadioButton>("rbPercentCommission")->click();
    Type(Find<CurrencyEdit>("cePercentPerTransactionCommission"), "0.5");
    Type(Find<CurrencyEdit>("cePercentMinimumCommission"), "7");
    Type(Find<CurrencyEdit>("ceFixedAdditionalCommission"), "3");
    // Index 1 of the type picker makes the additional 3 a percentage, shown as "3.00%" below.
    // Index 1 of the currency picker gives the minimum its euro sign.
    ChooseNext(Find<QComboBox>("cbFixedAdditionalCommissionType"));
    ChooseNext(Find<QComboBox>("icbCommissionsCurrency"));

    // Only the percent plan is on after the radio click, and each typed number is stored as typed.
    const PortfolioSettings stored = StoredSettings("Income");
    EXPECT_FALSE(stored.CommissionsPrice());
    EXPECT_TRUE(stored.CommissionsPercent());
    EXPECT_FALSE(stored.CommissionsFixed());
    EXPECT_DOUBLE_EQ(stored.PercentPerTransactionCommission(), 0.5);
    EXPECT_DOUBLE_EQ(stored.PercentMinimumCommission(), 7);
    EXPECT_DOUBLE_EQ(stored.FixedAdditionalCommission(), 3);
    EXPECT_EQ(stored.FixedAdditionalCommissionType(), 1);
    EXPECT_EQ(stored.CommissionsCurrency(), 1);
    EXPECT_EQ(Find<CurrencyEdit>("cePercentMinimumCommission")->text(), QStringLiteral("€7.00"));
    EXPECT_EQ(Find<CurrencyEdit>("ceFixedAdditionalCommission")->text(), QStringLiteral("3.00%"));

    // Selling now costs the minimum 7 and 3 % of 550: 526.50 is left, 519.88 after the tax on the gain.
    ASSERT_TRUE(holdings.Locate("ticker", Value(std::string("KO"))));
    // The minimum of 7 applies because 0.5 % of 550 is only 2.75. Then 7 plus 16.5 is 23.5 taken
    // off 550, and the tax is 25 % of the 26.5 gain over the 500 paid.
    EXPECT_DOUBLE_EQ(holdings.AsFloat("alternative_yield"), 20.0 / (526.5 - 26.5 * 0.25) * 100);

    // While a portfolio's settings are loaded into the editors nothing is saved.
    window->Work().LoadingSettings = true;
    // These edits would switch the plan to fixed with a commission of 9. The checks after the flag
    // is cleared show the stored plan is still percent, with no fixed commission.
    Find<QRadioButton>("rbFixedCommission")->click();
    Type(Find<CurrencyEdit>("ceFixedCommission"), "9");
    window->Work().LoadingSettings = false;
    EXPECT_TRUE(StoredSettings("Income").CommissionsPercent());
    EXPECT_DOUBLE_EQ(StoredSettings("Income").FixedCommission(), 0);
}

TEST_F(MainWindowEditorsTest, MyAssetsShowsTheCommissionsInTheSignOfTheirCurrency)
{
    test::Fields holding = kHolding;
    // 14.9 in commissions, which the first row's cell and the footer total both show with two
    // decimals.
    holding["commissions"] = Value(14.9);
    test::WritePortfolio(Data(), "Income", {holding}, {});
    Open();
    const DataGrid &grid = window->MyAssetsGrid();
    // Reads the displayed text of the first row's commissions cell through the proxy, as the user
    // sees it.
    const auto cell = [&grid] {
        return grid.Proxy().index(0, grid.Model().ColumnOfField("commissions")).data().toString();
    };
    EXPECT_EQ(cell(), QStringLiteral("$14.90"));
    EXPECT_EQ(grid.FooterTexts()[kCommissionsTotal], "$14.90");
    // Only the sign follows the currency picker. The amount stays 14.90, so no conversion is
    // applied.
    ChooseNext(Find<QComboBox>("icbCommissionsCurrency"));
    EXPECT_EQ(cell(), QStringLiteral("€14.90"));
    EXPECT_EQ(grid.FooterTexts()[kCommissionsTotal], "€14.90");
}

TEST_F(MainWindowEditorsTest, TheLegendChoicesAreLoadedAtStartAndStoredWhenChanged)
{
    test::WritePortfolio(Data(), "Income", {kHolding}, {});
    // Ex Day is a global setting, while gross and the two currency indices belong to the
    // portfolio, so they are written through different objects.
    GlobalSettings(Data(), folder.Path()).SetExDay(true);
    {
        // Scoped so this settings object is gone before the window opens and reads the portfolio.
        PortfolioSettings stored = StoredSettings("Income");
        stored.SetGross(true);
        stored.SetPortfolioCurrency(3);
        stored.SetMyAssetsCurrency(2);
    }
    Open();
    // The legend is the monthly page's; it takes the stored choices as the page is shown.
    window->Dashboard().setCurrentIndex(5);
    // The legend's editors are looked up within the monthly page itself. The My Assets picker is
    // found from the whole window.
    QWidget *monthly = window->Dashboard().widget(5);
    auto *exDay = monthly->findChild<QCheckBox *>(QStringLiteral("cbExDay"));
    auto *gross = monthly->findChild<QCheckBox *>(QStringLiteral("cbGross"));
    auto *portfolioCurrency = monthly->findChild<QComboBox *>(QStringLiteral("icbCurrencyPortfolio"));
    ASSERT_NE(exDay, nullptr);
    ASSERT_NE(gross, nullptr);
    ASSERT_NE(portfolioCurrency, nullptr);
    auto *myAssetsCurrency = Find<QComboBox>("icbMyAssetsCurrency");
    EXPECT_TRUE(exDay->isChecked());
    EXPECT_TRUE(gross->isChecked());
    EXPECT_EQ(gross->toolTip(), QStringLiteral("Without taxes"));
    EXPECT_EQ(portfolioCurrency->currentIndex(), 3);
    EXPECT_EQ(myAssetsCurrency->currentIndex(), 2);
    // Loading them wrote nothing back.
    EXPECT_EQ(StoredSettings("Income").PortfolioCurrency(), 3);
    EXPECT_EQ(StoredSettings("Income").MyAssetsCurrency(), 2);

    // Each change is expected to be stored at once. Both check boxes go from true to false, and
    // the pickers move up one index, 3 to 4 and 2 to 3.
    exDay->click();
    gross->click();
    ChooseNext(portfolioCurrency);
    window->Dashboard().setCurrentIndex(1); // the My Assets picker shows on its page only
    ChooseNext(myAssetsCurrency);
    EXPECT_FALSE(GlobalSettings(Data(), folder.Path()).ExDay());
    EXPECT_FALSE(StoredSettings("Income").Gross());
    EXPECT_EQ(StoredSettings("Income").PortfolioCurrency(), 4);
    EXPECT_EQ(StoredSettings("Income").MyAssetsCurrency(), 3);

    // While a portfolio's settings are put into the editors, the editors store nothing.
    window->Work().LoadingSettings = true;
    // The same kind of edits while loading. The stored values must stay as the first round left
    // them.
    exDay->click();
    gross->click();
    ChooseNext(portfolioCurrency);
    ChooseNext(myAssetsCurrency);
    window->Work().LoadingSettings = false;
    EXPECT_FALSE(GlobalSettings(Data(), folder.Path()).ExDay());
    EXPECT_FALSE(StoredSettings("Income").Gross());
    EXPECT_EQ(StoredSettings("Income").PortfolioCurrency(), 4);
    EXPECT_EQ(StoredSettings("Income").MyAssetsCurrency(), 3);
}

TEST_F(MainWindowEditorsTest, TheCashUpdateMarksWhatIsMissingAndAsksBeforeClearing)
{
    test::WritePortfolio(Data(), "Income", {kEuroCash}, {});
    Open();
    // gbCash holds the cash editors; Marked reports which of them it has flagged as missing.
    auto *box = Find<CashBoxPanel>("gbCash");
    auto *currency = Find<QComboBox>("icbCash");
    auto *purpose = Find<QComboBox>("cbCashPurpose");
    auto *amount = Find<CurrencyEdit>("ceCash");
    auto *update = Find<QPushButton>("btnAddCash");
    // Tells whether the pixel one step in from the left edge, halfway down the editor's parent, is
    // pure red. The tests take this as the sign of a flagged editor.
    const auto redEdge = [](const QWidget *aEditor) {
        const QImage frame = aEditor->parentWidget()->grab().toImage();
        return frame.pixelColor(1, frame.height() / 2) == QColor(255, 0, 0);
    };
    // The picker starts at its first currency, with the matching purpose and no red frame.
    EXPECT_EQ(currency->currentIndex(), 0);
    EXPECT_EQ(purpose->currentText(), QStringLiteral("US Dollar"));
    EXPECT_FALSE(redEdge(purpose));

    // With the purpose emptied the update is refused, and the purpose is flagged, framed red and
    // given the focus.
    purpose->setEditText(QString());
    update->click();
    EXPECT_TRUE(box->Marked(CashEditor::Purpose));
    EXPECT_TRUE(redEdge(purpose));
    EXPECT_TRUE(purpose->hasFocus());

    // Choosing a currency chooses the purpose of its name and is remembered.
    ChooseNext(currency);
    EXPECT_EQ(purpose->currentText(), QStringLiteral("Euro"));
    EXPECT_EQ(StoredSettings("Income").CashCurrency(), 1);

    Dataset &holdings = window->Work().cds;
    // No amount has been typed, so the update asks before clearing the euro balance. The scripted
    // "no" keeps the holding and moves the flag from the purpose to the amount.
    interaction.answers = {false};
    update->click();
    EXPECT_THAT(interaction.questions, ElementsAre("Are you sure you want to clear this currency?"));
    EXPECT_FALSE(box->Marked(CashEditor::Purpose));
    EXPECT_TRUE(box->Marked(CashEditor::Amount));
    EXPECT_TRUE(redEdge(amount));
    EXPECT_FALSE(redEdge(purpose));
    EXPECT_TRUE(holdings.Locate("ticker", Value(std::string("EUR"))));

    // A scripted "yes" clears the balance: the EUR holding goes and a transaction with a total
    // price of 0 is recorded for it.
    interaction.answers = {true};
    update->click();
    EXPECT_FALSE(box->Marked(CashEditor::Amount));
    EXPECT_FALSE(holdings.Locate("ticker", Value(std::string("EUR"))));
    Dataset &transactions = window->Work().cdsPurchaseHistory;
    ASSERT_TRUE(transactions.Locate("symbol", Value(std::string("EUR"))));
    EXPECT_DOUBLE_EQ(transactions.AsFloat("total_price"), 0);

    // A new balance: its amount, in euros, is converted at yesterday's rate (the test's web knows none).
    Type(amount, "250");
    // The typed 250 becomes the price bought of a new EUR holding named Euro, with one success
    // message. The amount editor is then reset to 0.
    update->click();
    ASSERT_TRUE(
        holdings.Locate({"ticker", "company_name"}, {Value(std::string("EUR")), Value(std::string("Euro"))}));
    EXPECT_DOUBLE_EQ(holdings.AsFloat("price_bought"), 250);
    EXPECT_THAT(interaction.messages, ElementsAre("Euro updated successfully"));
    EXPECT_EQ(amount->Value(), 0);
}

TEST_F(MainWindowEditorsTest, TheGrowthPeriodFillsTheGrowthAndTypingMakesItCustom)
{
    test::WritePortfolio(Data(), "Income", {kHolding}, {});
    // Last year's payments 1.10, the year before's 1.00, none before.
    test::WriteDividendHistory(Data(), {{{"ticker", Value(std::string("KO"))},
                                         {"ex_day", Value(DateFromCivil(2023, 5, 20))},
                                         {"pay_day", Value(DateFromCivil(2023, 6, 1))},
                                         {"amount", Value(1.1)}},
                                        {{"ticker", Value(std::string("KO"))},
                                         {"ex_day", Value(DateFromCivil(2022, 5, 20))},
                                         {"pay_day", Value(DateFromCivil(2022, 6, 1))},
                                         {"amount", Value(1.0)}}});
    Open();
    auto *period = Find<QComboBox>("cbYearsGrowth");
    // seDivIncrease holds the yearly growth percentage that the period picker fills in.
    auto *growth = Find<QDoubleSpinBox>("seDivIncrease");
    // At start the ten years are measured: one rise of 10 % over nine steps.
    EXPECT_EQ(period->currentText(), QStringLiteral("10 Years"));
    // The payments rise from 1.00 to 1.10, which is 10 %. Divided over nine steps that is
    // 1.111..., shown to two decimals.
    EXPECT_DOUBLE_EQ(growth->value(), 1.11);

    ChooseNext(period);
    EXPECT_EQ(period->currentText(), QStringLiteral("3 Years"));
    // Three years span two steps, so the same 10 % gives 5 per step.
    EXPECT_DOUBLE_EQ(growth->value(), 5);

    // Typing into the spin box's own line edit sets the growth directly and turns the picker to
    // Custom.
    Type(growth->findChild<QLineEdit *>(), "7");
    EXPECT_DOUBLE_EQ(growth->value(), 7);
    EXPECT_EQ(period->currentText(), QStringLiteral("Custom"));
}

TEST_F(MainWindowEditorsTest, HideCentsForTotalsIsSavedAndReformatsTheMoneyAtOnce)
{
    test::Fields holding = kHolding;
    // 55.37 makes the market value 553.70, so hiding cents shows a visible rounding to 554.
    holding["last_price"] = Value(55.37);
    test::WritePortfolio(Data(), "Income", {holding}, {});
    Open();
    auto *hideCents = Find<QCheckBox>("cbHideCents");
    ASSERT_NE(hideCents, nullptr);
    EXPECT_FALSE(hideCents->isChecked());
    const DataGrid &grid = window->MyAssetsGrid();
    // Reads the first row's market value cell as displayed.
    const auto value = [&grid] {
        return grid.Proxy().index(0, grid.Model().ColumnOfField("total_current_value")).data().toString();
    };
    auto *worth = Find<QLabel>("lblTTFCurrent");
    EXPECT_EQ(value(), QStringLiteral("$553.70"));
    EXPECT_EQ(grid.FooterTexts()[kMarketValueTotal], "$553.70");
    EXPECT_EQ(worth->text(), QStringLiteral("Current Worth: $553.70"));

    // A column keeps the width the user gave it while the formats change.
    QHeaderView *header = window->MyAssetsGrid().Table()->horizontalHeader();
    const int valueColumn = grid.Model().ColumnOfField("total_current_value");
    // A width set by hand, which the format change must keep.
    header->resizeSection(valueColumn, 222);

    // Checking the box stores the choice and reformats the cell, the footer total and the worth
    // label at once, each rounding 553.70 to 554.
    hideCents->click();
    EXPECT_TRUE(StoredSettings("Income").HideTotalsCents());
    EXPECT_EQ(value(), QStringLiteral("$554"));
    EXPECT_EQ(grid.FooterTexts()[kMarketValueTotal], "$554");
    EXPECT_EQ(worth->text(), QStringLiteral("Current Worth: $554"));
    EXPECT_EQ(header->sectionSize(valueColumn), 222);

    // A total never loses its sign to a narrow column: the column widens to show it whole.
    const int costColumn = grid.Model().ColumnOfField("total_invested");
    // A column made too narrow for its total. Unchecking the box brings the cents back and must
    // widen the column.
    header->resizeSection(costColumn, 20);
    hideCents->click();
    EXPECT_FALSE(StoredSettings("Income").HideTotalsCents());
    EXPECT_EQ(value(), QStringLiteral("$553.70"));
    const QString cost = QString::fromStdString(grid.FooterTexts()[kCostTotal]);
    EXPECT_TRUE(cost.startsWith(QStringLiteral("$"))) << cost.toStdString();
    const QWidget *footer = grid.findChild<QWidget *>(QStringLiteral("Footer"));
    ASSERT_NE(footer, nullptr);
    // The column must end up wider than the total measured in the footer's own font.
    EXPECT_GT(header->sectionSize(costColumn), footer->fontMetrics().horizontalAdvance(cost));

    // The box shows the stored choice when the window opens again.
    StoredSettings("Income").SetHideTotalsCents(true);
    // The stored choice is set directly beforehand, so the reopened window can take true only from
    // what is stored. The old window is destroyed before a new one opens on the same data folder.
    window.reset();
    Open();
    EXPECT_TRUE(Find<QCheckBox>("cbHideCents")->isChecked());
    EXPECT_EQ(window->MyAssetsGrid()
                  .Proxy()
                  .index(0, window->MyAssetsGrid().Model().ColumnOfField("total_current_value"))
                  .data()
                  .toString(),
              QStringLiteral("$554"));
}

TEST_F(MainWindowEditorsTest, MyAssetsComesToTheFrontWithItsFirstRowChosen)
{
    // Two rows, so a chosen second row can be told apart from the first.
    test::WritePortfolio(Data(), "Income", {kHolding, kEuroCash}, {});
    Open();
    QTableView *table = window->MyAssetsGrid().Table();
    window->Dashboard().setCurrentIndex(1);
    table->selectRow(1);
    table->setCurrentIndex(table->model()->index(1, 2));
    // Leaving the My Assets page and coming back resets the choice. One row is selected, the
    // first, and the current index and the focus are on the table.
    window->Dashboard().setCurrentIndex(0);
    window->Dashboard().setCurrentIndex(1);
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front().row(), 0);
    EXPECT_EQ(table->currentIndex().row(), 0);
    EXPECT_TRUE(table->hasFocus());
}

TEST_F(MainWindowEditorsTest, TheTaxEditorSavesTheDefaultTaxAndTheQuickCalculatorCounts)
{
    test::WritePortfolio(Data(), "Income", {}, {});
    Open();
    auto *tax = Find<QDoubleSpinBox>("seTax");
    // A new portfolio's tax editor starts at 25 %.
    EXPECT_EQ(tax->text(), QStringLiteral("25.00%"));
    Type(tax->findChild<QLineEdit *>(), "15");
    EXPECT_DOUBLE_EQ(StoredSettings("Income").TaxDeduction(), 15);

    auto *result = Find<QLineEdit>("edtStocksToBuy");
    // With only the money filled in there is no price yet, so the result stays empty.
    Type(Find<CurrencyEdit>("ceMoneyToInvest"), "1000");
    EXPECT_TRUE(result->text().isEmpty());
    Type(Find<CurrencyEdit>("ceStockPrice"), "30");
    // 1000 / 30 is 33.3, so 33 whole shares costing 990.
    EXPECT_EQ(result->text(), QStringLiteral("33 (990$)"));
    // A price of 0 leaves the result as it is.
    Type(Find<CurrencyEdit>("ceStockPrice"), "0");
    EXPECT_EQ(result->text(), QStringLiteral("33 (990$)"));
}

} // namespace
} // namespace perennia
