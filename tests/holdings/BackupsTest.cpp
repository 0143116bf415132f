/*
 * Tests portfolio backups: reading a backup's day from its file name, start-up backups by
 * interval, Backup Now, refreshing the list, the size title, deleting and restoring pairs, and
 * copying the data folder at shut-down. The fixture makes separate data and program folders under
 * a temporary folder and a Workspace over them. Its helpers write a portfolio's holdings and
 * purchase-history files through datasets, and write hand-made backup pairs into
 * data/<name>/Portfolios as Portfolio_<day>.bin and purchasehistory_<day>.xml. Most tests compare
 * the bytes of files read back after each call.
 */
#include <AtomicFile.h>
#include <Backups.h>
#include <Calendar.h>
#include <DataFiles.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <Schema.h>
#include <Settings.h>
#include <TestSupport.h>
#include <Workspace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace perennia {
namespace {

namespace fs = std::filesystem;
using test::Add;
using test::D;

// Parent folders are created first because backup files go into a Portfolios folder that may not
// exist yet. Binary mode keeps every byte, including the raw payload in the shut-down test,
// unchanged.
void WriteBytes(const fs::path &aFile, const std::string &aBytes)
{
    fs::create_directories(aFile.parent_path());
    std::ofstream(aFile, std::ios::binary) << aBytes;
}

// Sorted so the expected lists do not depend on the order the directory is iterated in.
std::vector<std::string> FilesIn(const fs::path &aFolder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(aFolder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class BackupsTest : public ::testing::Test
{
protected:
    // The workspace is built in the body, after both folders exist, which is why it is held
    // through a unique_ptr.
    BackupsTest()
        : data_(temp_.Path() / "data")
        , program_(temp_.Path() / "program")
    {
        fs::create_directories(data_);
        fs::create_directories(program_);
        workspace_ = std::make_unique<Workspace>(data_, program_);
    }

    fs::path Folder(const std::string &aName) const { return data_ / aName; }
    fs::path Backups(const std::string &aName) const { return data_ / aName / "Portfolios"; }

    // A portfolio whose two files hold one holding and one purchase of aTicker.
    void WritePortfolio(const std::string &aName, const std::string &aTicker, int aInterval = 10)
    {
        fs::create_directories(Folder(aName));
        auto holdings = MakeDataset("cds");
        auto history = MakeDataset("cdsPurchaseHistory");
        Add(*holdings, {{"ticker", aTicker}, {"company_name", aTicker + " Inc."}, {"stocks", 10.0}});
        Add(*history, {{"symbol", aTicker}, {"shares", 10.0}, {"portfolio", aName}});
        SaveDataSet(*holdings, Folder(aName) / "Portfolio.bin");
        SaveDataSet(*history, Folder(aName) / "purchasehistory.xml");
        // The interval is stored in the portfolio's own settings; the NoAutomatic case shows 0
        // turns start-up backups off.
        PortfolioSettings(Folder(aName)).SetAutoBackupPortfolio(aInterval);
    }

    // Opens the portfolio and then loads both files into the workspace's datasets, so the datasets
    // reflect whatever is on disk at that moment.
    void Open(const std::string &aName)
    {
        test::OpenNewPortfolio(*workspace_, aName);
        LoadPersistentDataset(workspace_->FileOf(workspace_->cds), workspace_->cds, FileTest::Exists);
        LoadPersistentDataset(workspace_->FileOf(workspace_->cdsPurchaseHistory),
                              workspace_->cdsPurchaseHistory, FileTest::ValidBinFile);
    }

    // A hand-made backup pair of aDay with these contents.
    void WriteBackup(const std::string &aName, const std::string &aDay, const std::string &aHoldings = "h",
                     const std::string &aHistory = "t")
    {
        WriteBytes(Backups(aName) / ("Portfolio_" + aDay + ".bin"), aHoldings);
        WriteBytes(Backups(aName) / ("purchasehistory_" + aDay + ".xml"), aHistory);
    }

    // Empty string when the holdings dataset has no rows.
    std::string HeldTicker()
    {
        workspace_->cds.First();
        return workspace_->cds.Eof() ? "" : workspace_->cds.AsString("ticker");
    }

    test::TempFolder temp_;
    fs::path data_;
    fs::path program_;
    std::unique_ptr<Workspace> workspace_;
    test::ScriptedInteraction interaction_;
};

// "a_b_20240615.bin" yields "b_202406" after its first underscore, which is no date. 2023 has no
// 29 February, and "2024061." is seven digits and a dot.
TEST(BackupNames, DayOfAFileNameIsTheEightCharactersAfterTheFirstUnderscore)
{
    struct Case
    {
        const char *name;
        std::optional<Date> day;
    } cases[] = {
        {"Portfolio_20240615.bin", D(2024, 6, 15)}, {"purchasehistory_20240229.xml", D(2024, 2, 29)},
        {"a_b_20240615.bin", std::nullopt}, // the first "_" counts
        {"Portfolio_20230229.bin", std::nullopt},   {"Portfolio_2024061.bin", std::nullopt},
        {"Portfolio_notadate.bin", std::nullopt},   {"Portfolio.bin", std::nullopt},
        {"Portfolio_-2024061.bin", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BackupDayOfName(c.name), c.day) << c.name;
    // Files use the compact form and the list shows the dashed one; ParseBackupDay accepts both
    // and rejects month 13 and path text.
    EXPECT_EQ(BackupFileDay(D(2024, 1, 5)), "20240105");
    EXPECT_EQ(BackupEntryText(D(2024, 1, 5)), "2024-01-05");
    EXPECT_EQ(ParseBackupDay("2024-01-05"), D(2024, 1, 5));
    EXPECT_EQ(ParseBackupDay("20240105"), D(2024, 1, 5));
    EXPECT_EQ(ParseBackupDay("2024-13-05"), std::nullopt);
    EXPECT_EQ(ParseBackupDay("../x"), std::nullopt);
}

// Today is 15 June. A backup made on 5 June is ten days old, so the test expects a new one; 6 June
// is nine days old, so it does not. For NotADateRecent the latest real day, 10 June, is five days
// old, so nothing is made there either.
TEST_F(BackupsTest, StartUpBacksUpEachPortfolioWhenItsIntervalHasPassed)
{
    const Date today = D(2024, 6, 15);
    struct Case
    {
        const char *portfolio;
        int interval;
        std::vector<std::string> existing; // days of the backups already there
        bool made;
    } cases[] = {
        {"TenDays", 10, {"20240605"}, true},
        {"NineDays", 10, {"20240606"}, false},
        {"None", 10, {}, true},
        {"NoAutomatic", 0, {}, false},
        // A backup dated after today would keep the days since the latest negative for good.
        {"Future", 10, {"20240605", "20250101"}, true},
        // A name that is no date neither stops the start-up nor counts as the latest.
        {"NotADate", 10, {"20240605", "2024june"}, true},
        {"NotADateRecent", 10, {"20240610", "abcdefgh"}, false},
    };
    for (const Case &c : cases) {
        WritePortfolio(c.portfolio, "KO", c.interval);
        for (const std::string &day : c.existing)
            WriteBackup(c.portfolio, day);
    }
    // Only TenDays is opened, yet every case's folder is checked, so the start-up pass is expected
    // to cover each portfolio under the data folder.
    Open("TenDays");
    const std::vector<MadeBackup> made = BackupPortfolios(*workspace_, false, today);
    for (const Case &c : cases) {
        const bool found = std::any_of(made.begin(), made.end(), [&c](const MadeBackup &aMade) {
            return aMade.portfolio == c.portfolio;
        });
        EXPECT_EQ(found, c.made) << c.portfolio;
        EXPECT_EQ(fs::exists(Backups(c.portfolio) / "Portfolio_20240615.bin"), c.made) << c.portfolio;
        EXPECT_EQ(fs::exists(Backups(c.portfolio) / "purchasehistory_20240615.xml"), c.made) << c.portfolio;
    }
    // The copies are the portfolio's files byte for byte.
    EXPECT_EQ(ReadWholeFile(Backups("TenDays") / "Portfolio_20240615.bin"),
              ReadWholeFile(Folder("TenDays") / "Portfolio.bin"));
    EXPECT_EQ(ReadWholeFile(Backups("TenDays") / "purchasehistory_20240615.xml"),
              ReadWholeFile(Folder("TenDays") / "purchasehistory.xml"));
}

// An empty holdings file yields false, and not even the Portfolios folder is created.
TEST_F(BackupsTest, PortfolioWithoutUsableFileIsNeverBackedUp)
{
    fs::create_directories(Folder("Empty"));
    WriteBytes(Folder("Empty") / "Portfolio.bin", "");
    EXPECT_FALSE(BackupPortfolio(Folder("Empty"), true, 0, D(2024, 6, 15)));
    EXPECT_FALSE(fs::exists(Backups("Empty")));
}

TEST_F(BackupsTest, BackupNowBacksUpTheCurrentPortfolioEvenWithIntervalZero)
{
    WritePortfolio("Main", "KO", 0);
    WritePortfolio("Other", "PEP", 0);
    Open("Main");
    // With interval 0 the start-up pass makes nothing, which sets up the contrast with Backup Now
    // below.
    EXPECT_TRUE(BackupPortfolios(*workspace_, false, D(2024, 6, 15)).empty());

    const BackupList list = BackupNow(*workspace_, interaction_, D(2024, 6, 15));
    EXPECT_EQ(interaction_.messages,
              std::vector<std::string>{"Portfolio backup process finished successfully"});
    EXPECT_EQ(list.days, std::vector<Date>{D(2024, 6, 15)});
    // Backup Now covers only the open portfolio.
    EXPECT_FALSE(fs::exists(Backups("Other")));
}

TEST_F(BackupsTest, SecondBackupOfADayReplacesTheFirst)
{
    WritePortfolio("Main", "KO");
    Open("Main");
    BackupNow(*workspace_, interaction_, D(2024, 6, 15));
    // Rewriting the portfolio between the two backups lets the byte check below prove the second
    // copy replaced the first.
    WritePortfolio("Main", "PEPSICO");
    const BackupList list = BackupNow(*workspace_, interaction_, D(2024, 6, 15));
    EXPECT_EQ(list.days, std::vector<Date>{D(2024, 6, 15)});
    EXPECT_EQ(FilesIn(Backups("Main")),
              (std::vector<std::string>{"Portfolio_20240615.bin", "purchasehistory_20240615.xml"}));
    EXPECT_EQ(ReadWholeFile(Backups("Main") / "Portfolio_20240615.bin"),
              ReadWholeFile(Folder("Main") / "Portfolio.bin"));
}

TEST_F(BackupsTest, RefreshKeepsCompletePairsOnlyAndTitlesTheirSize)
{
    // A complete pair of 1048576 + 524288 = 1572864 bytes, which is the total expected below.
    WriteBackup("Main", "20240601", std::string(1048576, 'h'), std::string(524288, 't'));
    WriteBytes(Backups("Main") / "notes.txt", "by hand");
    WriteBytes(Backups("Main") / "Portfolio_20240602.bin", "half a pair");
    // An empty holdings file does not make a complete pair, so 3 June is dropped along with the
    // half pair of 2 June.
    WriteBackup("Main", "20240603", "", "empty partner");
    // Carries a complete backup's day but is none of its two files.
    WriteBytes(Backups("Main") / "notes_20240601.txt", "by hand");
    fs::create_directories(Backups("Main") / "kept folder");

    const BackupList list = RefreshBackupList(Folder("Main"));
    EXPECT_EQ(list.days, std::vector<Date>{D(2024, 6, 1)});
    EXPECT_EQ(list.totalBytes, 1572864u);
    EXPECT_EQ(BackupBoxTitle(list.totalBytes), "Backup Management (1.5MB)");
    // Refresh is expected to delete stray files, including the notes files, but to leave the
    // subfolder.
    EXPECT_EQ(FilesIn(Backups("Main")), (std::vector<std::string>{"Portfolio_20240601.bin", "kept folder",
                                                                  "purchasehistory_20240601.xml"}));
    // A portfolio with no Portfolios folder gives an empty list, not an error.
    EXPECT_TRUE(RefreshBackupList(Folder("NoBackups")).days.empty());
}

TEST(BackupTitle, MegabytesRoundedToTwoDecimalsWithoutTrailingZeros)
{
    // 73400 / 1048576 is about 0.070, shown as 0.07; 10 * 1048576 + 10486 bytes is about 10.01 MB.
    const std::pair<std::uintmax_t, const char *> cases[] = {
        {0, "Backup Management (0MB)"},
        {73400, "Backup Management (0.07MB)"},
        {1048576, "Backup Management (1MB)"},
        {1572864, "Backup Management (1.5MB)"},
        {10 * 1048576 + 10486, "Backup Management (10.01MB)"},
    };
    for (const auto &[bytes, title] : cases)
        EXPECT_EQ(BackupBoxTitle(bytes), title) << bytes;
}

TEST_F(BackupsTest, DeleteAsksThenRemovesTheSelectedPairs)
{
    WriteBackup("Main", "20240601", "aaaa", "bb");
    WriteBackup("Main", "20240602", "cccccc", "d");
    WritePortfolio("Main", "KO");
    Open("Main");
    BackupList list = RefreshBackupList(Folder("Main"));
    // 4 + 2 bytes for 1 June plus 6 + 1 for 2 June.
    ASSERT_EQ(list.totalBytes, 13u);

    // A "no" answer leaves both the list and the files untouched.
    interaction_.answers = {false};
    EXPECT_FALSE(DeleteSelectedBackups(*workspace_, interaction_, {D(2024, 6, 1)}, list));
    EXPECT_EQ(list.days.size(), 2u);
    EXPECT_TRUE(fs::exists(Backups("Main") / "Portfolio_20240601.bin"));

    interaction_.answers = {true};
    EXPECT_TRUE(DeleteSelectedBackups(*workspace_, interaction_, {D(2024, 6, 1)}, list));
    EXPECT_EQ(interaction_.questions.back(), "Are you sure you want to delete the selected backups?");
    EXPECT_EQ(list.days, std::vector<Date>{D(2024, 6, 2)});
    // Only the 2 June pair is left: 6 + 1 bytes.
    EXPECT_EQ(list.totalBytes, 7u);
    EXPECT_FALSE(fs::exists(Backups("Main") / "Portfolio_20240601.bin"));
    EXPECT_FALSE(fs::exists(Backups("Main") / "purchasehistory_20240601.xml"));

    // A day the list does not show deletes nothing, not even the days named with it.
    EXPECT_THROW(DeleteBackups(Folder("Main"), {D(2024, 6, 2), D(2024, 6, 9)}, list), std::invalid_argument);
    EXPECT_TRUE(fs::exists(Backups("Main") / "Portfolio_20240602.bin"));
}

TEST_F(BackupsTest, RestoreReplacesBothFilesAndReloadsTheDatasets)
{
    WritePortfolio("Main", "OLD");
    Open("Main");
    // Backs up the OLD files on 1 June, then the portfolio is rewritten and reopened as NEW so the
    // restore has something to replace.
    BackupPortfolio(Folder("Main"), true, 0, D(2024, 6, 1));
    WritePortfolio("Main", "NEW");
    Open("Main");
    ASSERT_EQ(HeldTicker(), "NEW");

    interaction_.answers = {true};
    EXPECT_TRUE(RestoreSelectedBackup(*workspace_, interaction_, false, D(2024, 6, 1)));
    EXPECT_EQ(interaction_.questions,
              std::vector<std::string>{"Are you sure you want to restore the selected backup? current "
                                       "information will be lost forever"});
    EXPECT_EQ(interaction_.messages, std::vector<std::string>{"Restore process succeeded"});
    // The progress display is hidden again once the restore ends.
    EXPECT_FALSE(interaction_.progressVisible);
    EXPECT_EQ(HeldTicker(), "OLD");
    workspace_->cdsPurchaseHistory.First();
    EXPECT_EQ(workspace_->cdsPurchaseHistory.AsString("symbol"), "OLD");
    EXPECT_EQ(ReadWholeFile(Folder("Main") / "Portfolio.bin"),
              ReadWholeFile(Backups("Main") / "Portfolio_20240601.bin"));
    EXPECT_EQ(ReadWholeFile(Folder("Main") / "purchasehistory.xml"),
              ReadWholeFile(Backups("Main") / "purchasehistory_20240601.xml"));
}

TEST_F(BackupsTest, RestoreIsRefusedDuringABatchAndInTheAllPortfoliosView)
{
    WritePortfolio("Main", "OLD");
    Open("Main");
    BackupPortfolio(Folder("Main"), true, 0, D(2024, 6, 1));
    WritePortfolio("Main", "NEW");
    const std::string before = ReadWholeFile(Folder("Main") / "Portfolio.bin");

    // The third argument set to true gets the processing refusal, and the aggregate view gets the
    // second one. Neither asks the confirmation question.
    EXPECT_FALSE(RestoreSelectedBackup(*workspace_, interaction_, true, D(2024, 6, 1)));
    workspace_->SetAggregateShown(true);
    EXPECT_FALSE(RestoreSelectedBackup(*workspace_, interaction_, false, D(2024, 6, 1)));
    EXPECT_EQ(interaction_.messages,
              (std::vector<std::string>{"You can't restore a backup in the middle of processing",
                                        "You can't restore a backup while All Portfolios is shown, open the "
                                        "portfolio first"}));
    EXPECT_TRUE(interaction_.questions.empty());
    EXPECT_EQ(ReadWholeFile(Folder("Main") / "Portfolio.bin"), before);
}

TEST_F(BackupsTest, FailedRestoreLeavesTheOldPairWhole)
{
    WritePortfolio("Main", "OLD");
    Open("Main");
    BackupPortfolio(Folder("Main"), true, 0, D(2024, 6, 1));
    WriteBytes(Backups("Main") / "Portfolio_20240602.bin", "not a data packet");
    WriteBytes(Backups("Main") / "purchasehistory_20240602.xml", "not a data packet");
    WritePortfolio("Main", "NEW");
    const std::string holdings = ReadWholeFile(Folder("Main") / "Portfolio.bin");
    const std::string history = ReadWholeFile(Folder("Main") / "purchasehistory.xml");

    // A damaged backup is found before anything is replaced.
    EXPECT_THROW(RestoreBackupFiles(Folder("Main"), D(2024, 6, 2)), DataPacketError);
    EXPECT_THROW(RestoreBackupFiles(Folder("Main"), D(2024, 6, 3)), std::invalid_argument);
    EXPECT_EQ(ReadWholeFile(Folder("Main") / "Portfolio.bin"), holdings);
    EXPECT_EQ(ReadWholeFile(Folder("Main") / "purchasehistory.xml"), history);

    // The second file cannot be replaced: the first is put back.
    fs::remove(Folder("Main") / "purchasehistory.xml");
    fs::create_directories(Folder("Main") / "purchasehistory.xml" / "in the way");
    interaction_.answers = {true};
    EXPECT_ANY_THROW(RestoreSelectedBackup(*workspace_, interaction_, false, D(2024, 6, 1)));
    EXPECT_FALSE(interaction_.progressVisible);
    EXPECT_TRUE(interaction_.messages.empty());
    // The holdings file must have been put back to its bytes from before the restore.
    EXPECT_EQ(ReadWholeFile(Folder("Main") / "Portfolio.bin"), holdings);
}

TEST_F(BackupsTest, DataFolderBackupTargetIsJudgedOnRealPaths)
{
    const fs::path outside = temp_.Path() / "sync";
    fs::create_directories(outside);
    fs::create_directories(program_ / "sub");
    fs::create_directories(data_ / "Main");
    // Links into the program folder and to the data folder test that targets are resolved before
    // they are judged.
    fs::create_directory_symlink(program_ / "sub", temp_.Path() / "link-into-program");
    fs::create_directory_symlink(data_, temp_.Path() / "link-to-data");
    // A data folder called PerenniaData whose parent is picked: the copy would land on the data folder.
    const fs::path namedData = temp_.Path() / "parent" / "PerenniaData";
    fs::create_directories(namedData);

    struct Case
    {
        fs::path target;
        fs::path data;
        bool acceptable;
    } cases[] = {
        {outside, data_, true},
        {outside.string() + "/", data_, true},
        {temp_.Path() / "missing", data_, false},
        {program_, data_, false},
        {program_ / "sub", data_, false},
        {program_ / "sub" / ".." / "..", data_, true},
        {temp_.Path() / "link-into-program", data_, false},
        {data_, data_, false},
        {data_ / "Main", data_, false},
        {temp_.Path() / "link-to-data", data_, false},
        {temp_.Path() / "parent", namedData, false},
        {temp_.Path(), namedData / "..", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DataFolderBackupTargetAcceptable(c.target, c.data, program_), c.acceptable) << c.target;
}

TEST_F(BackupsTest, PickingAFolderInsideTheProgramsFolderTurnsTheOptionOff)
{
    workspace_->OpenGlobalSettings();
    fs::create_directories(program_ / "Dropbox");
    // A refused pick turns the option off but keeps the folder the user typed.
    EXPECT_FALSE(
        CheckDataFolderBackupFolder(*workspace_, interaction_, (program_ / "Dropbox").string(), true));
    EXPECT_EQ(interaction_.messages,
              std::vector<std::string>{
                  "Make sure that the backup folder exists and it's not a subfolder of Perennia"});
    EXPECT_FALSE(workspace_->Settings().DataFolderBackup());
    EXPECT_EQ(workspace_->Settings().DataFolderBackupFolder(), (program_ / "Dropbox").string());

    // With the option off nothing is judged.
    interaction_.messages.clear();
    // With the option off the folder is not judged, no message is shown, and the call returns
    // false.
    EXPECT_FALSE(
        CheckDataFolderBackupFolder(*workspace_, interaction_, (program_ / "Dropbox").string(), false));
    EXPECT_TRUE(interaction_.messages.empty());
    EXPECT_TRUE(CheckDataFolderBackupFolder(*workspace_, interaction_, temp_.Path().string(), true));
    EXPECT_TRUE(workspace_->Settings().DataFolderBackup());
}

TEST_F(BackupsTest, ShutDownCopiesTheDataFolderByteForByte)
{
    workspace_->OpenGlobalSettings();
    WritePortfolio("Main", "KO");
    WriteBytes(data_ / "Main" / "Portfolios" / "Portfolio_20240601.bin", std::string("\0\x01\xff\r\n", 5));
    const fs::path sync = temp_.Path() / "sync";
    // The stale file is longer than the new one, so the byte comparison proves it was overwritten
    // entirely. left.txt shows files that exist only in the target are kept.
    WriteBytes(sync / "PerenniaData" / "Main" / "Portfolio.bin", "older and longer than the new file");
    WriteBytes(sync / "PerenniaData" / "left.txt", "kept");

    // Off: nothing happens.
    EXPECT_FALSE(CopyDataFolderAtShutdown(*workspace_, interaction_));
    workspace_->Settings().SetDataFolderBackup(true);
    workspace_->Settings().SetDataFolderBackupFolder(sync.string());
    ASSERT_TRUE(CopyDataFolderAtShutdown(*workspace_, interaction_));
    for (const char *file : {"Settings.ini", "Main/Portfolio.bin", "Main/purchasehistory.xml",
                             "Main/Settings.ini", "Main/Portfolios/Portfolio_20240601.bin"})
        EXPECT_EQ(ReadWholeFile(sync / "PerenniaData" / file), ReadWholeFile(data_ / file)) << file;
    EXPECT_TRUE(fs::exists(sync / "PerenniaData" / "left.txt"));
    EXPECT_TRUE(interaction_.messages.empty());

    // A target that does not exist is reported once and nothing is copied.
    workspace_->Settings().SetDataFolderBackupFolder((temp_.Path() / "gone").string());
    EXPECT_FALSE(CopyDataFolderAtShutdown(*workspace_, interaction_));
    EXPECT_EQ(interaction_.messages,
              std::vector<std::string>{
                  "Notice that your backup folder is missing or invalid, backup was not processed"});
    // Copying onto the data folder itself is refused with an exception.
    EXPECT_THROW(CopyDataFolderTo(*workspace_, data_), std::invalid_argument);
}

} // namespace
} // namespace perennia
