/*
 * Tests the backup, backups (list, delete, restore) and copy-data-folder commands on a
 * two-portfolio data folder, each run with an explicit today. Backups are file pairs named after
 * the day, kept in a "Portfolios" folder inside each portfolio. Snapshot records every file and
 * folder, so a refused command can be shown to leave the whole tree unchanged. Exit code 0 means
 * done, 1 means refused with a message, and 2 means a malformed command line. A lock held by a
 * running program also refuses a command.
 */
#include "CliRun.h"

#include <AtomicFile.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <InstanceLock.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace perennia::cli {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::RunCli;

// Splits on newlines; a final newline adds no empty line, because getline stops at the end of the
// stream.
std::vector<std::string> Lines(const std::string &aText)
{
    std::vector<std::string> lines;
    std::istringstream stream(aText);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Two portfolios with their files: "Main" (the current one, backed up every 10 days) and "Other" (never
// backed up automatically).
class BackupCommandsTest : public ::testing::Test
{
protected:
    BackupCommandsTest()
    {
        // "Main" gets an interval of 10 days and "Other" 0; the current portfolio is Main, which
        // backup uses when no portfolio is named.
        WritePortfolio("Main", "KO", 10);
        WritePortfolio("Other", "PEP", 0);
        GlobalSettings(Data(), Data()).SetLastPortfolio("Main");
    }

    fs::path Data() const { return temp_.Path() / "data"; }
    fs::path Backups(const std::string &aName) const { return Data() / aName / "Portfolios"; }

    void WritePortfolio(const std::string &aName, const std::string &aTicker, int aInterval)
    {
        fs::create_directories(Data() / aName);
        auto holdings = MakeDataset("cds");
        auto history = MakeDataset("cdsPurchaseHistory");
        // Each portfolio holds its own ticker, so a restored or copied file can be told apart by
        // content.
        perennia::test::Add(*holdings,
                            {{"ticker", aTicker}, {"company_name", aTicker + " Inc."}, {"stocks", 5.0}});
        perennia::test::Add(*history, {{"symbol", aTicker}, {"shares", 5.0}, {"portfolio", aName}});
        SaveDataSet(*holdings, Data() / aName / "Portfolio.bin");
        SaveDataSet(*history, Data() / aName / "purchasehistory.xml");
        PortfolioSettings(Data() / aName).SetAutoBackupPortfolio(aInterval);
    }

    // The day is a parameter, because whether a scheduled backup is due depends on it.
    Outcome Cli(const std::string &aToday, std::vector<std::string> aWords)
    {
        aWords.insert(aWords.begin(), {"--data", Data().string(), "--today", aToday});
        return RunCli(aWords);
    }

    // Every file of the data folder with its content, the lock file left out.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const auto &entry : fs::recursive_directory_iterator(Data())) {
            // Folders are recorded too, with a trailing slash and empty content, so a folder
            // created by a refused command also shows as a change.
            if (entry.is_regular_file() && entry.path() != DataFolderLockFile(Data()))
                files[fs::relative(entry.path(), Data()).string()] = ReadWholeFile(entry.path());
            else if (entry.is_directory())
                files[fs::relative(entry.path(), Data()).string() + "/"] = "";
        }
        return files;
    }

    perennia::test::TempFolder temp_;
};

TEST_F(BackupCommandsTest, BacksUpOnTheStartUpScheduleOrWhenForced)
{
    // On the first day only Main is due; Other, with interval 0, needs --force. Output lines read
    // "name,yyyymmdd".
    Outcome outcome = Cli("2024-06-15", {"backup"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Main,20240615\n");
    outcome = Cli("2024-06-15", {"backup", "--force", "--portfolio", "Other"});
    EXPECT_EQ(outcome.out, "Other,20240615\n");
    // Nine days later nothing is due, ten days later Main is.
    EXPECT_EQ(Cli("2024-06-24", {"backup"}).out, "");
    EXPECT_EQ(Cli("2024-06-25", {"backup"}).out, "Main,20240625\n");
    // Forced without a name: the current portfolio.
    EXPECT_EQ(Cli("2024-06-25", {"backup", "--force"}).out, "Main,20240625\n");
    EXPECT_EQ(ReadWholeFile(Backups("Main") / "Portfolio_20240625.bin"),
              ReadWholeFile(Data() / "Main" / "Portfolio.bin"));

    // A stray file in the backup folder; listing removes it, as checked below.
    std::ofstream(Backups("Main") / "by hand.txt") << "stray";
    outcome = Cli("2024-06-25", {"backups"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    // Two backup days, each a copy of both portfolio files; under 5000 bytes the title rounds to
    // 0MB.
    const std::uintmax_t bytes = 2
                                 * (fs::file_size(Data() / "Main" / "Portfolio.bin")
                                    + fs::file_size(Data() / "Main" / "purchasehistory.xml"));
    ASSERT_LT(bytes, 5000u); // two small pairs: a title of 0MB
    // The days come in the order the folder lists the files.
    std::vector<std::string> lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Backup Management (0MB)");
    // Only the day lines are sorted; the title stays first.
    std::sort(lines.begin() + 1, lines.end());
    EXPECT_EQ(lines[1], "2024-06-15");
    EXPECT_EQ(lines[2], "2024-06-25");
    EXPECT_FALSE(fs::exists(Backups("Main") / "by hand.txt"));
    EXPECT_EQ(Cli("2024-06-25", {"backups", "--portfolio", "Other"}).out,
              "Backup Management (0MB)\n2024-06-15\n");
}

TEST_F(BackupCommandsTest, DeletesAndRestoresBackups)
{
    Cli("2024-06-01", {"backup", "--force"});
    const std::string oldHoldings = ReadWholeFile(Data() / "Main" / "Portfolio.bin");
    // Backups from 2 and 3 June hold the rewritten portfolio, so restoring 1 June must bring back
    // the older holdings.
    WritePortfolio("Main", "NEWER", 10);
    Cli("2024-06-02", {"backup", "--force"});
    Cli("2024-06-03", {"backup", "--force"});

    // Several days can be deleted in one command; the listing printed afterwards shows only what
    // remains.
    Outcome outcome = Cli("2024-06-03", {"backups", "delete", "2024-06-02", "2024-06-03"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Backup Management (0MB)\n2024-06-01\n");
    EXPECT_FALSE(fs::exists(Backups("Main") / "Portfolio_20240602.bin"));
    // Deleting a day removes both of its files: the holdings of one deleted day and the history of
    // the other are both gone.
    EXPECT_FALSE(fs::exists(Backups("Main") / "purchasehistory_20240603.xml"));

    outcome = Cli("2024-06-03", {"backups", "restore", "2024-06-01"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Restore process succeeded\n");
    EXPECT_EQ(ReadWholeFile(Data() / "Main" / "Portfolio.bin"), oldHoldings);
    EXPECT_EQ(ReadWholeFile(Data() / "Main" / "purchasehistory.xml"),
              ReadWholeFile(Backups("Main") / "purchasehistory_20240601.xml"));
}

TEST_F(BackupCommandsTest, BadInputChangesNothing)
{
    // This backup makes 2024-06-01 a real day, so "no backup" errors name only the missing
    // 2024-06-09.
    Cli("2024-06-01", {"backup", "--force"});
    // A stray that a listing would delete: a refused command must leave it too.
    std::ofstream(Backups("Main") / "stray.txt") << "stray";
    fs::create_directories(Data() / "Other");
    // A regular file stands where Other's backup folder belongs, so a forced backup of Other must
    // be refused.
    std::ofstream(Backups("Other")) << "a file where the backup folder belongs";
    // This folder must stay empty, which shows no case, such as "../../x", wrote outside the data
    // folder.
    fs::create_directories(temp_.Path() / "elsewhere");

    struct Case
    {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"backups", "delete", "2024-6-01"}, "\"2024-6-01\" is not a day of the form yyyy-mm-dd"},
        {{"backups", "delete", "2024-06-01", "2024-06-09"}, "There is no backup of 2024-06-09"},
        {{"backups", "restore", "2024-06-09"}, "There is no backup of 2024-06-09"},
        {{"backups", "restore", "../../x"}, "\"../../x\" is not a day of the form yyyy-mm-dd"},
        {{"backups", "--portfolio", "../data/Main"}, "There is no portfolio named \"../data/Main\""},
        {{"backup", "--force", "--portfolio", "Other"},
         "The backup folder \"" + Backups("Other").string() + "\" is not a folder"},
        {{"copy-data-folder", (Data() / "Main").string()},
         "Notice that your backup folder is missing or invalid, backup was not processed"},
        {{"copy-data-folder", (temp_.Path() / "missing").string()},
         "Notice that your backup folder is missing or invalid, backup was not processed"},
    };
    for (const Case &c : cases) {
        // A fresh snapshot per case, so each case alone must leave the tree as it found it.
        const auto before = Snapshot();
        const Outcome outcome = Cli("2024-06-05", c.words);
        EXPECT_EQ(outcome.code, 1) << c.words[1];
        EXPECT_EQ(outcome.err, "perennia-cli: " + c.message + "\n") << c.words[1];
        EXPECT_EQ(Snapshot(), before) << c.words[1];
    }
    EXPECT_TRUE(fs::is_empty(temp_.Path() / "elsewhere"));
}

TEST_F(BackupCommandsTest, CopiesTheDataFolder)
{
    Cli("2024-06-01", {"backup", "--force"});
    const fs::path sync = temp_.Path() / "sync";
    fs::create_directories(sync);
    const auto before = Snapshot();
    const Outcome outcome = Cli("2024-06-01", {"copy-data-folder", sync.string()});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    // Folder entries end with '/' and have no content to compare.
    for (const auto &[name, content] : before) {
        if (name.back() != '/') {
            // The copy lands in a "PerenniaData" folder inside the target.
            EXPECT_EQ(ReadWholeFile(sync / "PerenniaData" / name), content) << name;
        }
    }
    // The lock file is not part of the copy.
    EXPECT_FALSE(fs::exists(sync / "PerenniaData" / DataFolderLockFile(Data()).filename()));
}

TEST_F(BackupCommandsTest, RefusedWhileTheProgramHasTheDataFolderOpenOrTheLineIsWrong)
{
    {
        // The lock is held by this test process, so the refusal names this process id; it is
        // released at the end of the block.
        const InstanceLock program(DataFolderLockFile(Data()));
        ASSERT_TRUE(program.Taken());
        const Outcome outcome = Cli("2024-06-01", {"backup", "--force"});
        EXPECT_EQ(outcome.code, 1);
        EXPECT_EQ(outcome.err, "perennia-cli: Perennia (process id " + std::to_string(::getpid())
                                   + ") has the data folder \"" + Data().string()
                                   + "\" open: close it first\n");
        // The refused backup does not even create the backup folder.
        EXPECT_FALSE(fs::exists(Backups("Main")));
    }
    // Each line is malformed, for example a backup of a named portfolio without --force or a
    // subcommand missing its days. Each must exit 2 before anything is created.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"backup", "--portfolio", "Main"},
                                                  {"backup", "now"},
                                                  {"backups", "purge"},
                                                  {"backups", "restore"},
                                                  {"backups", "delete"},
                                                  {"copy-data-folder"}}) {
        const Outcome outcome = Cli("2024-06-01", words);
        EXPECT_EQ(outcome.code, 2) << words.back();
        EXPECT_FALSE(fs::exists(Backups("Main"))) << words.back();
    }
}

} // namespace
} // namespace perennia::cli
