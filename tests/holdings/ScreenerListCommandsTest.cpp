/*
 * Exercises the screener-list import commands, which take the list either from a file the user
 * picks or, once a source address is set, from a workbook downloaded through a fake web after a
 * question about the list's date. The fixture hands a workspace, a scripted interaction, a fixed
 * clock and a processing flag to each command as ScreenerListServices. Each test scripts the
 * answers and file choices first. It then checks the outcome, the messages and questions shown,
 * the requests made and the files left on disk.
 */
#include <AtomicFile.h>
#include <FakeWeb.h>
#include <ScreenerImport.h>
#include <ScreenerListCommands.h>
#include <Settings.h>
#include <TestSupport.h>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <fstream>

namespace perennia {
namespace {

namespace fs = std::filesystem;

class ScreenerListCommands : public ::testing::Test
{
protected:
    // XOM in the screener is the stock an imported list lacks, so the first test reports it as one
    // stock marked as removed from the list.
    ScreenerListCommands()
    {
        fs::create_directories(workspace_.Folder().Root());
        workspace_.OpenGlobalSettings();
        test::Add(workspace_.cdsScreener, {{"ticker", std::string("XOM")}});
    }

    ScreenerListServices Services()
    {
        // The lambda reads processing_ only when the command asks, so a test can raise the flag
        // after the fixture is built.
        return {workspace_, interaction_, clock_, [this] {
                    return processing_;
                }};
    }

    // The screener workbook as the site would serve it: a Screener sheet holding a complete list of aTicker.
    std::string ListWorkbook(const char *aTicker) const
    {
        const fs::path file = temp_.Path() / "served.xlsm";
        lxw_workbook *workbook = workbook_new(file.c_str());
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Screener");
        worksheet_write_string(sheet, 0, 0, "Dividend Champions Screener", nullptr);
        // The stock sits in the sixth row, like the stock row of the CSV in the first test. The
        // 0.025 in the sixth column comes back as a dividend_yield of 2.5, so the fraction is
        // stored as a percent.
        worksheet_write_string(sheet, 5, 0, "A Company", nullptr);
        worksheet_write_string(sheet, 5, 1, aTicker, nullptr);
        worksheet_write_number(sheet, 5, 5, 0.025, nullptr);
        worksheet_write_string(sheet, 6, 0, "Averages for", nullptr);
        workbook_close(workbook);
        return ReadWholeFile(file);
    }

    // Without an address, the Corvin import asks for a file instead of downloading, as the first
    // test shows.
    void SetAddress() { workspace_.Settings().SetSourceAddress(kCorvinListSource, "http://fake/"); }
    // This is where a download is kept while it is read; every test expects it gone once the
    // command ends, whether the import ran or was refused.
    fs::path WorkFile() const { return workspace_.Folder().File(kDownloadedScreener); }

    test::TempFolder temp_;
    Workspace workspace_{temp_.Path() / "data", temp_.Path()};
    test::ScriptedInteraction interaction_;
    test::FixedClock clock_{MakeDateTime(test::D(2025, 9, 15))};
    test::FakeWeb web_;
    bool processing_ = false;
};

TEST_F(ScreenerListCommands, WithoutAnAddressTheListIsTakenFromAFileAndNothingIsAsked)
{
    const fs::path list = temp_.Path() / "list.csv";
    std::ofstream(list) << "Dividend Champions\n\n\n\n\nCoca-Cola,KO,Beverages,1,2,3%\nAverages for\n";
    interaction_.fileChoices = {list.string()};
    EXPECT_EQ(ImportCorvinList(Services(), web_), ListImportOutcome::Complete);
    EXPECT_EQ(web_.Total(), 0);
    // KO is the one stock read and added. XOM, which the fixture put in the screener, is absent
    // from the file and so is marked as removed. The import date is the fixed clock's day.
    EXPECT_EQ(
        interaction_.messages,
        (std::vector<std::string>{std::string(kNoListAddress),
                                  "The list was imported: 1 stocks read, 1 added, 0 updated, 1 marked as "
                                  "removed from the list"}));
    EXPECT_EQ(workspace_.Settings().LastCorvinImportDate(), test::D(2025, 9, 15));

    interaction_.messages.clear();
    // A cancelled file choice ends the command as NotRun after the same missing-address message.
    interaction_.fileChoices = {std::nullopt};
    EXPECT_EQ(ImportCorvinList(Services(), web_), ListImportOutcome::NotRun);
    EXPECT_EQ(interaction_.messages, (std::vector<std::string>{std::string(kNoListAddress)}));
}

TEST_F(ScreenerListCommands, ARefusedFileIsSaidWithTheIncompleteListMessage)
{
    const fs::path other = temp_.Path() / "other.csv";
    std::ofstream(other) << "Name,Symbol\nCoca-Cola,KO\n";
    interaction_.fileChoices = {other.string()};
    // A file without the screener layout gets both the not-CSV and the incomplete-list messages,
    // and no screener file is written.
    EXPECT_EQ(ImportScreenerListFile(Services()), ListImportOutcome::Incomplete);
    EXPECT_EQ(interaction_.messages, (std::vector<std::string>{std::string(kNotCsvScreenerFile),
                                                               std::string(kIncompleteScreenerList)}));
    EXPECT_FALSE(fs::exists(workspace_.FileOf(workspace_.cdsScreener))) << "nothing was saved";

    interaction_.messages.clear();
    // While another process runs, the command stops before asking for a file and shows only the
    // wait message.
    processing_ = true;
    EXPECT_EQ(ImportScreenerListFile(Services()), ListImportOutcome::NotRun);
    EXPECT_EQ(interaction_.messages, (std::vector<std::string>{"Wait for the current process to end"}));
}

TEST_F(ScreenerListCommands, DownloadsTheWorkbookAfterTheDateQuestionAndRemovesTheWorkFile)
{
    SetAddress();
    web_.Answer("http://fake/Tools/Tools.asp", "<p>List Updated 08/31/2025 </p>");
    web_.Answer("http://fake/Tools/dividend-champions-screener.xlsm", ListWorkbook("BRK-B"));

    // The date is read from the tools page before the question is asked. Answering no stops after
    // that one request, so the workbook is never fetched.
    interaction_.answers = {false};
    EXPECT_EQ(ImportCorvinList(Services(), web_), ListImportOutcome::NotRun);
    EXPECT_EQ(interaction_.questions, (std::vector<std::string>{"The file is from 08/31/2025, continue?"}));
    EXPECT_EQ(web_.Requests(), (std::vector<std::string>{"http://fake/Tools/Tools.asp"}));

    interaction_.answers = {true};
    EXPECT_EQ(ImportCorvinList(Services(), web_), ListImportOutcome::Complete);
    EXPECT_FALSE(fs::exists(WorkFile()));
    // The downloaded ticker BRK-B is stored with a dot in place of the dash.
    ASSERT_TRUE(workspace_.cdsScreener.Locate("ticker", Value(std::string("BRK.B"))));
    EXPECT_DOUBLE_EQ(workspace_.cdsScreener.AsFloat("dividend_yield"), 2.5);
    EXPECT_EQ(workspace_.Settings().LastCorvinImportDate(), test::D(2025, 9, 15));
}

TEST_F(ScreenerListCommands, AnAnswerThatIsNoWorkbookIsNeitherKeptNorRead)
{
    SetAddress();
    web_.Answer("http://fake/Tools/Tools.asp", "Updated today<");
    // Three bodies that are no usable workbook: an HTML page, a two-byte body, and one that begins
    // like a zip archive but is one byte longer than kLargestListWorkbook. Each ends as NotRun
    // with no message and no work file left.
    for (const std::string &body :
         {std::string("<html>Moved</html>"), std::string("PK"),
          std::string(kLargestListWorkbook + 1, 'P').replace(0, 4, "PK\x03\x04", 4)}) {
        web_.Answer("http://fake/Tools/dividend-champions-screener.xlsm", body);
        // A yes to any date question, so that each body is actually fetched.
        interaction_.answers = {true};
        interaction_.messages.clear();
        EXPECT_EQ(ImportCorvinList(Services(), web_), ListImportOutcome::NotRun);
        EXPECT_TRUE(interaction_.messages.empty()) << interaction_.messages.front();
        EXPECT_FALSE(fs::exists(WorkFile()));
    }
    EXPECT_EQ(ListDateOfPage("no date here"), "");
    // The date page failing ends the command before any question.
    const test::FakeWeb silent;
    interaction_.questions.clear();
    EXPECT_EQ(ImportCorvinList(Services(), silent), ListImportOutcome::NotRun);
    EXPECT_TRUE(interaction_.questions.empty());
}

} // namespace
} // namespace perennia
