/*
 * Tests of the stock commands on a full TfrmMain. The fixture writes the portfolio Income, builds
 * the window over the fake web and scripted interaction, answers the opening wizard, runs the
 * start-up and shows the window. Each test selects rows through the window's grid views and
 * triggers actions found by their object names, then checks the workspace datasets and the views.
 */
#include "OpeningWizardDriver.h"
#include "PortfolioFiles.h"

#include <StockCommands.h>
#include <TfrmMain.h>

#include <Calendar.h>
#include <Dataset.h>
#include <FakeWeb.h>
#include <GridView.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// One holding with the ticker used as its company name. aKind is written to stock_type; the
// fixture passes 3 for the euro cash row.
test::Fields Holding(const char *aTicker, const char *aIndustry = "Staples", int64_t aKind = 0)
{
    return {{"ticker", Value(std::string(aTicker))},
            {"company_name", Value(std::string(aTicker))},
            {"industry", Value(std::string(aIndustry))},
            {"stock_type", Value(aKind)},
            {"stocks", Value(1.0)},
            {"price_bought", Value(10.0)},
            {"last_price", Value(10.0)}};
}

// One transaction of one share at a total of 10, on a fixed day.
test::Fields Trade(const char *aSymbol)
{
    return {{"symbol", Value(std::string(aSymbol))},
            {"shares", Value(1.0)},
            {"total_price", Value(10.0)},
            {"buy_date", Value(MakeDateTime(DateFromCivil(2024, 1, 2)))}};
}

// The main window over a portfolio "Income" with KO, PG and euro cash, and transactions of KO and PG.
class StockCommandsTest : public ::testing::Test
{
protected:
    StockCommandsTest()
    {
        // Three trades, two of KO and one of PG, so deleting KO must leave exactly one.
        test::WritePortfolio(Data(), "Income", {Holding("KO"), Holding("PG"), Holding("EUR", "Cash", 3)},
                             {Trade("KO"), Trade("PG"), Trade("KO")});
        window = std::make_unique<TfrmMain>(Data(), folder.Path(), "Perennia", clock, &interaction, &web);
        // The wizard's answers are set before StartUp runs.
        test::AnswerOpeningWizard(*window);
        EXPECT_EQ(window->StartUp(), StartupSequence::Outcome::ShowWindow);
        window->show();
    }

    fs::path Data() const { return folder.Path() / "PerenniaData"; }
    // Locate makes the holding current, so its ID becomes the only selection in My Assets. A
    // failed ASSERT returns only from this helper, not from the test.
    void Select(const char *aTicker)
    {
        Dataset &holdings = window->Work().cds;
        ASSERT_TRUE(holdings.Locate("ticker", Value(std::string(aTicker))));
        window->MyAssetsView().SetSelection({holdings.AsInteger("ID")});
    }

    test::TempFolder folder;
    test::ScriptedInteraction interaction;
    test::FakeWeb web;
    test::FixedClock clock{MakeDateTime(DateFromCivil(2024, 3, 15), 10)};
    std::unique_ptr<TfrmMain> window;
};

TEST_F(StockCommandsTest, EditStockOnACurrencyOffersTheCashBoxWithThatCurrency)
{
    Select("EUR");
    // The overview page must come back to the front, so the test starts from page 1.
    window->Dashboard().setCurrentIndex(1);
    // Answers yes to the one question about editing cash.
    interaction.answers = {true};
    window->Stocks().EditStockFromHoldings();
    EXPECT_EQ(interaction.questions, std::vector<std::string>{"Do you want to edit your cash?"});
    EXPECT_EQ(window->Dashboard().currentIndex(), 0) << "the overview page holds the cash box";
    auto *currency = window->findChild<QComboBox *>(QStringLiteral("icbCash"));
    ASSERT_NE(currency, nullptr);
    // The cash box shows the euro entry at index 1.
    EXPECT_EQ(currency->currentIndex(), 1) << "EUR";
}

TEST_F(StockCommandsTest, DeleteInTheHoldingsMenuTakesTheSelectedHoldingWithItsTransactions)
{
    // My Assets comes to the front with its first row chosen; the person then chooses KO.
    window->Dashboard().setCurrentIndex(1);
    Select("KO");
    auto *remove = window->findChild<QAction *>(QStringLiteral("actDeleteHoldings"));
    ASSERT_NE(remove, nullptr);
    // Delete is triggered through the holdings menu action, found by its object name.
    remove->trigger();

    Workspace &work = window->Work();
    EXPECT_FALSE(work.cds.Locate("ticker", Value(std::string("KO"))));
    EXPECT_TRUE(work.cds.Locate("ticker", Value(std::string("PG"))));
    EXPECT_FALSE(work.cdsPurchaseHistory.Locate("symbol", Value(std::string("KO"))));
    // Of the three trades, only the PG one remains.
    EXPECT_EQ(work.cdsPurchaseHistory.RecordCount(), 1u);
    EXPECT_TRUE(window->MyAssetsView().Selection().empty()) << "the selection is cleared";
    EXPECT_TRUE(interaction.messages.empty());
}

TEST_F(StockCommandsTest, FilterSelectedSymbolShowsOnlyThatSymbolInTheScreener)
{
    Dataset &screener = window->Work().cdsScreener;
    GridView &view = window->ScreenerView();
    // Rows are appended straight to the screener dataset; the view shows all three before the
    // filter.
    for (const char *ticker : {"KO", "PG", "JNJ"}) {
        screener.Append();
        screener.Set("ticker", Value(std::string(ticker)));
        screener.Post();
    }
    ASSERT_EQ(view.ShownRows(screener).size(), 3u);
    ASSERT_TRUE(screener.Locate("ticker", Value(std::string("PG"))));
    view.SetSelection({screener.AsInteger("ID")});
    // A find text is set first, so the test can see the filter take its place.
    view.SetFindFields({"ticker"});
    view.SetFindText("P");
    auto *filter = window->findChild<QAction *>(QStringLiteral("actFilterSelectedSymbol"));
    ASSERT_NE(filter, nullptr);
    filter->trigger();

    const std::vector<size_t> shown = view.ShownRows(screener);
    ASSERT_EQ(shown.size(), 1u);
    // The ticker of the one shown row is read from its record as a TextValue.
    EXPECT_EQ(
        std::get<TextValue>(screener.RecordAt(shown[0])[static_cast<size_t>(screener.FieldIndex("ticker"))]),
        "PG");
    EXPECT_EQ(view.FilterCaption(), "PG");
    EXPECT_TRUE(view.FindText().empty()) << "the filter takes the place of the find text";
}

} // namespace
} // namespace perennia
