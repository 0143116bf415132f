/*
 * Checks the portfolio import window, which reads "ticker, shares, total cost basis, date" lines
 * from its text box or from a loaded file and writes them to the open portfolio. The fixture opens
 * portfolio "Main" with KO in the screener and builds the window with a predicate that returns
 * batchRunning_. Tests flip that flag between clicks to simulate a batch in progress. Messages and
 * file choices go through the scripted interaction, so tests read what was said from
 * interaction_.messages.
 */
#include <Calendar.h>
#include <Dataset.h>
#include <Schema.h>
#include <TestSupport.h>
#include <TfrmImportPortfolio.h>
#include <Workspace.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace perennia {
namespace {

using test::D;

// The window over portfolio "Main" of a fresh data folder whose screener knows KO.
class TfrmImportPortfolioTest : public ::testing::Test
{
protected:
    TfrmImportPortfolioTest()
        : clock_(MakeDateTime(D(2024, 6, 15), 10))
        , workspace_(temp_.Path(), temp_.Path())
    {
        test::OpenNewPortfolio(workspace_, "Main");
        test::Add(workspace_.cdsScreener, {{"ticker", Value("KO")},
                                           {"company_name", Value("Cola Company")},
                                           {"industry", Value("Beverages")},
                                           {"stock_type", int64_t{REGULAR}},
                                           {"last_price", 60.0}});
        // The lambda is called each time the window asks about a batch, so later changes to
        // batchRunning_ take effect on the next click.
        window_ = TfrmImportPortfolio::CreateImport({workspace_, clock_, {}, {}, {}}, interaction_,
                                                    [this] { return batchRunning_; });
        window_->show();
    }

    void Click(const char *aButton)
    {
        auto *button = window_->findChild<QPushButton *>(QString::fromUtf8(aButton));
        ASSERT_NE(button, nullptr) << aButton;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    test::TempFolder temp_;
    test::FixedClock clock_;
    Workspace workspace_;
    test::ScriptedInteraction interaction_;
    bool batchRunning_ = false;
    std::unique_ptr<TfrmImportPortfolio> window_;
};

TEST_F(TfrmImportPortfolioTest, ShowsItsTextsAndTheThreeDateFormats)
{
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Import Portfolio"));
    QStringList labels;
    for (const QLabel *label : window_->findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(
        QStringLiteral("Load a file with the following format: ticker, shares, total cost basis, date")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Example: MMM,1,166,13/01/2016")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Short/sell: Negative shares")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Date format:")));
    QComboBox *formats = window_->DateFormat();
    ASSERT_EQ(formats->count(), 3);
    // The first format, dd/mm/yyyy, is selected by default.
    EXPECT_EQ(formats->currentText(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(formats->itemText(1), QStringLiteral("mm/dd/yyyy"));
    EXPECT_EQ(formats->itemText(2), QStringLiteral("yyyymmdd"));
}

TEST_F(TfrmImportPortfolioTest, ChecksTheTextOnAFormatChangeAndImportsOnlyAValidOne)
{
    // "13/01/2016" only parses as day/month. Switching to mm/dd/yyyy makes 13 a month, so the text
    // is checked again at once and the ticker is named in the message.
    window_->Text()->setPlainText(QStringLiteral("KO,1,166,13/01/2016"));
    window_->DateFormat()->setCurrentIndex(1);
    EXPECT_EQ(interaction_.messages,
              (std::vector<std::string>{
                  "KO: Make sure that the date format is correct or select a different date format"}));
    // Import checks again and adds a second message. Nothing reaches cds and the window stays
    // open.
    Click("btnImport");
    EXPECT_EQ(interaction_.messages.size(), 2u);
    EXPECT_EQ(workspace_.cds.RecordCount(), 0u);
    EXPECT_TRUE(window_->isVisible()) << "the text stays for correction";

    // Back on dd/mm/yyyy the text is valid, and a valid text gets no message.
    window_->DateFormat()->setCurrentIndex(0);
    EXPECT_EQ(interaction_.messages.size(), 2u) << "a valid text is not answered";
    Click("btnImport");
    EXPECT_EQ(interaction_.messages.back(), "Finished importing your portfolio");
    ASSERT_TRUE(workspace_.cds.Locate("ticker", Value("KO")));
    // One share with a total cost of 166 gives a price bought of 166.
    EXPECT_EQ(workspace_.cds.AsFloat("price_bought"), 166);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->result(), QDialog::Accepted);
}

TEST_F(TfrmImportPortfolioTest, LoadFileReplacesTheTextAndABatchRefusesTheImport)
{
    const std::string file = (temp_.Path() / "lines.csv").string();
    // A buy of 2 and a sale of 1, both in dd/mm/yyyy.
    std::ofstream(file) << "KO,2,100,01/02/2020\nKO,-1,60,01/03/2020\n";
    window_->Text()->setPlainText(QStringLiteral("old text"));
    // The scripted interaction answers the file dialog with this path.
    interaction_.fileChoices = {file};
    Click("btnLoadFile");
    EXPECT_EQ(window_->Text()->toPlainText(), QStringLiteral("KO,2,100,01/02/2020\nKO,-1,60,01/03/2020\n"));

    // While the predicate reports a batch, Import refuses with a message and writes no history.
    batchRunning_ = true;
    Click("btnImport");
    EXPECT_EQ(interaction_.messages.back(), "You can't import a portfolio in the middle of processing");
    EXPECT_EQ(workspace_.cdsPurchaseHistory.RecordCount(), 0u);
    batchRunning_ = false;
    Click("btnImport");
    // Each line becomes a purchase history row, and the holding nets to 2 - 1 = 1 share.
    EXPECT_EQ(workspace_.cdsPurchaseHistory.RecordCount(), 2u);
    ASSERT_TRUE(workspace_.cds.Locate("ticker", Value("KO")));
    EXPECT_EQ(workspace_.cds.AsFloat("stocks"), 1);
}

} // namespace
} // namespace perennia
