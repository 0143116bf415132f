/*
 * Runs the command-line tool end to end against a temporary data folder and checks its output,
 * error text and exit code. The fixture fills the folder with a portfolio and a screener list, and
 * RunCli is called with --data pointing at that folder. The views tests check four things: a
 * filter makes a named view once and selects it afterwards, views can be listed, shown, renamed
 * and deleted, and bad input leaves every file untouched, as does a lock on the folder. Snapshot
 * compares the files byte for byte to prove this. The colour test loads rules through the load
 * command and checks the colours saved to both lists.
 */
#include "CliRun.h"

#include <AtomicFile.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <InstanceLock.h>
#include <ListColumns.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::RunCli;

// Reads the caption of the screener list's dividend_yield column, because the views listing shows
// a filter's hint with column captions in place of field names. The column is dereferenced
// unchecked, so it must exist in ScreenerList.
std::string YieldCaption()
{
    const ListDescription list = ScreenerList();
    return list.columns[*list.FindColumn("dividend_yield")].caption;
}

// Portfolio "Main" holds KO and T; the screener lists KO, MO, O and XOM, added out of order: the screener
// shows them by symbol.
class ViewCommandsTest : public ::testing::Test
{
protected:
    // Saves both lists and names Main as the last portfolio, so commands given no --portfolio work
    // on it. Both lists share KO at 3.0, and only O (5.5) and MO (8.0) of the screener exceed 5.
    ViewCommandsTest()
    {
        fs::create_directories(Data() / "Main");
        auto holdings = MakeDataset("cds");
        for (const auto &[ticker, yield] : {std::pair{"KO", 3.0}, std::pair{"T", 6.5}})
            perennia::test::Add(*holdings, {{"ticker", ticker}, {"dividend_yield", yield}, {"stocks", 5.0}});
        SaveDataSet(*holdings, Data() / "Main" / "Portfolio.bin");
        auto screener = MakeDataset("cdsScreener");
        for (const auto &[ticker, yield] :
             {std::pair{"XOM", 3.4}, std::pair{"KO", 3.0}, std::pair{"O", 5.5}, std::pair{"MO", 8.0}})
            perennia::test::Add(*screener, {{"ticker", ticker}, {"dividend_yield", yield}});
        SaveDataSet(*screener, Data() / "Screener.bin");
        GlobalSettings(Data(), Data()).SetLastPortfolio("Main");
    }

    // The data folder is a subfolder of the temporary one, so rules.csv written beside it stays
    // out of Snapshot.
    fs::path Data() const { return temp_.Path() / "data"; }

    // Prepends --data to a copy of the words, so every command run through here sees the fixture's
    // folder.
    Outcome Cli(std::vector<std::string> aWords)
    {
        aWords.insert(aWords.begin(), {"--data", Data().string()});
        return RunCli(aWords);
    }

    // Loads a CSV of rules into conditionalformatting2.xml inside the data folder through the load
    // command, which gets its target path directly. The file is written in binary so line ends
    // reach the loader unchanged. A failed load ends only this helper, not the test.
    void WriteRules(const std::string &aCsv)
    {
        const fs::path csv = temp_.Path() / "rules.csv";
        std::ofstream(csv, std::ios::binary) << aCsv;
        const Outcome loaded = RunCli({"load", "cdsConditionalFormatting", csv.string(),
                                       (Data() / "conditionalformatting2.xml").string()});
        ASSERT_EQ(loaded.code, 0) << loaded.err;
    }

    // Maps each regular file's path to its bytes and leaves out the folder's lock file. Two
    // snapshots are therefore equal only when no data file was added, removed or changed.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const auto &entry : fs::recursive_directory_iterator(Data()))
            if (entry.is_regular_file() && entry.path() != DataFolderLockFile(Data()))
                files[entry.path().string()] = ReadWholeFile(entry.path());
        return files;
    }

    perennia::test::TempFolder temp_;
};

TEST_F(ViewCommandsTest, FiltersMakeViewsOnceAndTheViewsListTheirTickers)
{
    EXPECT_EQ(Cli({"views"}).out, "");
    // A new view takes the first free name Custom n, and the output is the action and the view's
    // name as one CSV line.
    EXPECT_EQ(Cli({"views", "filter", "dividend_yield > 5"}).out, "created,Custom 1\n");
    EXPECT_EQ(Cli({"views", "filter", "ticker in ('KO', 'XOM')"}).out, "created,Custom 2\n");
    // The same filter, however it is spelt, selects its view.
    EXPECT_EQ(Cli({"views", "filter", "DIVIDEND_YIELD>5"}).out, "selected,Custom 1\n");
    // An empty filter selects Default, which the bare views listing does not show.
    EXPECT_EQ(Cli({"views", "filter", ""}).out, "selected,Default\n");

    const std::string hint = YieldCaption() + " > 5";
    // Each listed view is its name and its filter's hint. The hint shows ticker by its caption,
    // Symbol, and is quoted when it holds a comma.
    EXPECT_EQ(Cli({"views"}).out, "Custom 1," + hint + "\nCustom 2,\"Symbol in (KO, XOM)\"\n");
    // View names match regardless of case. Only O (5.5) and MO (8.0) pass yield > 5, and they
    // print by symbol.
    EXPECT_EQ(Cli({"views", "show", "custom 1"}).out, "MO\nO\n");
    EXPECT_EQ(Cli({"views", "show", "Custom 2"}).out, "KO\nXOM\n");
    EXPECT_EQ(Cli({"views", "show", "Default"}).out, "KO\nMO\nO\nXOM\n");

    // Renaming to a name that differs only in case is allowed.
    EXPECT_EQ(Cli({"views", "rename", "Custom 1", "CUSTOM 1"}).code, 0);
    EXPECT_EQ(Cli({"views", "rename", "Custom 2", "High"}).code, 0);
    EXPECT_EQ(Cli({"views"}).out, "CUSTOM 1," + hint + "\nHigh,\"Symbol in (KO, XOM)\"\n");
    EXPECT_EQ(Cli({"views", "delete", "custom 1"}).code, 0);
    // Deleting Custom 1 frees the name for reuse, and the new view is listed after High rather
    // than in name order.
    EXPECT_EQ(Cli({"views", "filter", "ticker = 'KO'"}).out, "created,Custom 1\n");
    EXPECT_EQ(Cli({"views"}).out, "High,\"Symbol in (KO, XOM)\"\nCustom 1,Symbol = KO\n");
}

TEST_F(ViewCommandsTest, BadInputAndTheProgramsLockChangeNothing)
{
    // Makes Custom 1 first, so the refused rename and delete have a view to act on.
    ASSERT_EQ(Cli({"views", "filter", "ticker = 'KO'"}).code, 0);
    const auto before = Snapshot();
    const struct
    {
        std::vector<std::string> words;
        int code;
        std::string err;
    } cases[] = {
        {{"views", "rename", "Custom 1", "default"},
         1,
         "perennia-cli: \"Default\" is the view without a filter; choose another name.\n"},
        {{"views", "rename", "Nothing", "Other"}, 1, "perennia-cli: There is no view named \"Nothing\".\n"},
        {{"views", "delete", "Default"},
         1,
         "perennia-cli: \"Default\" is the view without a filter and cannot be deleted.\n"},
        {{"views", "show", "Nothing"}, 1, "perennia-cli: There is no view named \"Nothing\".\n"},
        {{"views", "filter", "no_field = 1"}, 1, ""},
        {{"views", "filter", "ticker ="}, 1, ""},
        {{"colour", "--bright"}, 2, ""},
        {{"views", "rename", "Custom 1"}, 2, ""},
    };
    // Refusals exit with 1 and usage errors with 2. An empty err in the table leaves that message
    // unchecked, and nothing ever reaches standard output.
    for (const auto &c : cases) {
        const Outcome outcome = Cli(c.words);
        EXPECT_EQ(outcome.code, c.code) << c.words[1];
        if (!c.err.empty()) {
            EXPECT_EQ(outcome.err, c.err);
        }
        EXPECT_EQ(outcome.out, "");
    }
    {
        // The test process itself takes the program's lock, so the refusal names this process's
        // id.
        const InstanceLock program(DataFolderLockFile(Data()));
        ASSERT_TRUE(program.Taken());
        for (const std::vector<std::string> &words :
             {std::vector<std::string>{"views", "filter", "ticker = 'MO'"},
              {"views", "delete", "Custom 1"},
              {"colour"}}) {
            const Outcome outcome = Cli(words);
            EXPECT_EQ(outcome.code, 1) << words[0];
            EXPECT_EQ(outcome.err, "perennia-cli: Perennia (process id " + std::to_string(::getpid())
                                       + ") has the data folder \"" + Data().string()
                                       + "\" open: close it first\n");
        }
        // Reading needs no lock.
        EXPECT_EQ(Cli({"views", "show", "Custom 1"}).out, "KO\n");
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ViewCommandsTest, ColourAppliesTheRulesAndSavesBothLists)
{
    // P rows colour the portfolio's holdings and W rows the screener's, as the output headings
    // show.
    WriteRules("target,color,FilterText,FilterCaption\n"
               "P,255,dividend_yield > 1,all holdings\n"
               "P,65280,ticker = 'T',T\n"
               "W,16711680,dividend_yield >= 5.5,high\n"
               "W,0,ticker = 'KO',no colour\n"
               "W,255,,no condition\n");
    const Outcome outcome = Cli({"colour"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    // T matches both P rules and keeps the later rule's colour. In the screener, KO and XOM keep
    // -1, because the colour-0 rule and the rule without a condition colour nothing, while O at
    // 5.5 meets >= 5.5.
    const std::string coloured = "# cds\nticker,coloring\nKO,255\nT,65280\n"
                                 "# cdsScreener\nticker,coloring\nKO,-1\nMO,16711680\nO,16711680\nXOM,-1\n";
    EXPECT_EQ(outcome.out, coloured);
    // Saved: the same again from the files.
    EXPECT_NE(Cli({"dump", (Data() / "Screener.bin").string()}).out.find(",16711680,"), std::string::npos);

    // --clear resets every row of both lists to -1, and the portfolio name is matched regardless
    // of case.
    const Outcome cleared = Cli({"colour", "--clear", "--portfolio", "main"});
    EXPECT_EQ(cleared.out, "# cds\nticker,coloring\nKO,-1\nT,-1\n"
                           "# cdsScreener\nticker,coloring\nKO,-1\nMO,-1\nO,-1\nXOM,-1\n");

    // A rule that cannot be applied ends the command before anything is written.
    WriteRules("target,color,FilterText,FilterCaption\nW,255,ticker = 'KO',ko\nW,255,nothing > 1,broken\n");
    const auto before = Snapshot();
    // The first rule is valid, yet the second rule's unknown field refuses the whole command and
    // no file changes.
    const Outcome refused = Cli({"colour"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err.rfind("perennia-cli: The rule 2 (broken) cannot be applied: ", 0), 0u)
        << refused.err;
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
} // namespace perennia::cli
