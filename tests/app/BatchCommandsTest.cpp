#include "PortfolioFiles.h"

#include <SettingsPage.h>
#include <TfrmMain.h>

#include <BatchCommands.h>
#include <BatchEngine.h>
#include <Calendar.h>
#include <FakeWeb.h>
#include <Settings.h>
#include <Sources.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

test::Fields Holding(const std::string &aTicker)
{
    return {{"ticker", Value(aTicker)},
            {"industry", Value(std::string("Consumer Defensive"))},
            {"stock_type", Value(int64_t{0})},
            {"stocks", Value(10.0)},
            {"last_price", Value(12.0)}};
}

// The main window over a portfolio of KO and PG whose prices the fake web knows.
class BatchCommandsTest : public ::testing::Test
{
protected:
    fs::path Data() const { return folder.Path() / "PerenniaData"; }

    void Open()
    {
        GlobalSettings settings(Data(), folder.Path());
        for (size_t i = 0; i < kSourceCount; ++i)
            settings.SetSourceAddress(InfoOf(static_cast<Source>(i)).settingKey, test::FakeWeb::kBase);
        // The pages served below are those of the classic services.
        settings.SetRateService("Fixer");
        settings.SetPriceService("GoogleFinance");
        settings.SetDividendService("Classic");
        window = std::make_unique<TfrmMain>(Data(), folder.Path(), "Perennia", clock, &interaction, &web);
        ASSERT_EQ(window->StartUp(), StartupSequence::Outcome::ShowWindow);
    }
    void Price(const std::string &aTicker, const std::string &aPrice, int aDelay = 0)
    {
        web.Answer(std::string(test::FakeWeb::kBase) + "/finance?q=NYSE:" + aTicker,
                   "<meta itemprop=\"price\" content=\"" + aPrice + "\" /> Currency in USD",
                   std::chrono::milliseconds(aDelay));
    }
    double LastPrice(const std::string &aTicker)
    {
        Dataset &holdings = window->Work().cds;
        EXPECT_TRUE(holdings.Locate("ticker", Value(aTicker))) << aTicker;
        return holdings.AsFloat("last_price");
    }
    QToolButton *Processing() const
    {
        return window->findChild<QToolButton *>(QStringLiteral("dxNavBar1Processing"));
    }
    void WaitForTheBatch()
    {
        QElapsedTimer timer;
        timer.start();
        while (window->Batch().Processing() && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(window->Batch().Processing());
    }

    test::TempFolder folder;
    test::FixedClock clock{MakeDateTime(test::D(2024, 5, 6), 9, 30)};
    test::ScriptedInteraction interaction;
    test::FakeWeb web;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(BatchCommandsTest, TheStartUpUpdatesThePricesOfEveryPortfolio)
{
    test::WritePortfolio(Data(), "Income", {Holding("KO"), Holding("PG")}, {});
    Price("KO", "61.25");
    Price("PG", "140.50");
    Open();

    EXPECT_EQ(LastPrice("KO"), 61.25);
    EXPECT_EQ(LastPrice("PG"), 140.5);
    EXPECT_TRUE(Processing()->isHidden());
    auto *label = window->findChild<QLabel *>(QStringLiteral("lblLastPriceUpdate"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Last updated at 06/05/2024 09:30:00"));
}

TEST_F(BatchCommandsTest, UpdateNowShowsProcessingUntilTheMergeAndRefusesASecondBatch)
{
    test::WritePortfolio(Data(), "Income", {Holding("KO"), Holding("PG")}, {});
    PortfolioSettings(Data() / "Income").SetAutoUpdatePortfolioPrice(false);
    PortfolioSettings(Data() / "Income").SetAutoUpdateDiv(false);
    Open();
    auto *label = window->findChild<QLabel *>(QStringLiteral("lblLastPriceUpdate"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Last updated at N/A"));
    Price("KO", "61.25", 300);
    Price("PG", "140.50", 300);

    window->StartBatchCommand(static_cast<int>(BatchCommand::UpdatePricesNow));
    EXPECT_FALSE(Processing()->isHidden());
    EXPECT_TRUE(Processing()->text().startsWith(QStringLiteral("Processing")));
    window->StartBatchCommand(static_cast<int>(BatchCommand::ScreenerPriceDividends));
    EXPECT_THAT(interaction.messages, ElementsAre("Wait for the current process to end"));
    WaitForTheBatch();

    EXPECT_TRUE(Processing()->isHidden());
    EXPECT_EQ(LastPrice("KO"), 61.25);
    EXPECT_EQ(LastPrice("PG"), 140.5);
    EXPECT_EQ(label->text(), QStringLiteral("Last updated at 06/05/2024 09:30:00"));
}

TEST(BatchCommandPlans, NameTheListAndModeOfEachCommand)
{
    struct Case
    {
        BatchCommand command;
        bool screener;
        BatchMode mode;
        bool clearFind;
    };
    const Case cases[] = {
        {BatchCommand::UpdatePricesNow, false, BatchMode::Prices, true},
        {BatchCommand::UpdateDividends, false, BatchMode::Dividends, true},
        {BatchCommand::RetrieveHistory, false, BatchMode::History, true},
        {BatchCommand::DownloadPortfolioHistory, false, BatchMode::History, true},
        {BatchCommand::UpdatePriceDividends, false, BatchMode::PricesAndDividends, false},
        {BatchCommand::ScreenerPriceDividends, true, BatchMode::PricesAndDividends, false},
        {BatchCommand::ScreenerFinancialInfo, true, BatchMode::FinancialInfo, false},
    };
    for (const Case &c : cases) {
        const BatchCommandPlan plan = PlanOf(c.command);
        EXPECT_EQ(plan.screener, c.screener) << static_cast<int>(c.command);
        EXPECT_EQ(plan.mode, c.mode) << static_cast<int>(c.command);
        EXPECT_EQ(plan.clearFindText, c.clearFind) << static_cast<int>(c.command);
        EXPECT_EQ(plan.withPortfolioSymbols, c.command == BatchCommand::ScreenerFinancialInfo);
    }
}

} // namespace
} // namespace perennia
