#include <AtomicFile.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <InstanceLock.h>
#include <SaveJournal.h>
#include <Schema.h>
#include <Workspace.h>

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// Ends the "process" at the chosen rename, as a kill would: nothing after it runs, no clean-up either.
struct Killed : std::runtime_error
{
    Killed()
        : std::runtime_error("killed")
    {}
};

class KillingOps final : public FileSystemOps
{
public:
    explicit KillingOps(int aKillAt)
        : killAt_(aKillAt)
    {}
    std::error_code CreateNew(const fs::path &aPath, int &aHandle) override
    {
        return real_.CreateNew(aPath, aHandle);
    }
    std::error_code Write(int aHandle, const char *aData, std::size_t aSize, std::size_t &aWritten) override
    {
        return real_.Write(aHandle, aData, aSize, aWritten);
    }
    std::error_code Flush(int aHandle) override { return real_.Flush(aHandle); }
    std::error_code Close(int aHandle) override { return real_.Close(aHandle); }
    std::error_code Rename(const fs::path &aFrom, const fs::path &aTo) override
    {
        if (++renames_ == killAt_)
            throw Killed();
        return real_.Rename(aFrom, aTo);
    }
    std::error_code Remove(const fs::path &aPath) override
    {
        // The journal's removal is the last step: a kill just before it is a point of its own.
        if (++renames_ == killAt_)
            throw Killed();
        return real_.Remove(aPath);
    }
    std::error_code FlushFolder(const fs::path &aFolder) override { return real_.FlushFolder(aFolder); }

private:
    FileSystemOps &real_ = DefaultFileSystemOps();
    int killAt_;
    int renames_ = 0;
};

class SaveJournalTest : public ::testing::Test
{
protected:
    fs::path Root() const { return folder_.Path(); }
    static void WriteText(const fs::path &aFile, const std::string &aText)
    {
        std::ofstream(aFile, std::ios::binary) << aText;
    }
    static std::optional<std::string> Text(const fs::path &aFile)
    {
        if (!fs::exists(aFile))
            return std::nullopt;
        std::ifstream in(aFile, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Two files of one change: one in the folder, one in a portfolio's folder that did not exist before.
    void OldState()
    {
        fs::create_directories(Root() / "Main");
        WriteText(Root() / "Main" / "Portfolio.bin", "old holdings");
        fs::remove(Root() / "Main" / "purchasehistory.xml");
        fs::remove(SaveJournalFile(Root()));
    }
    std::vector<PendingFile> Change() const
    {
        return {{Root() / "Main" / "purchasehistory.xml", std::string("new\0purchase\n", 13)},
                {Root() / "Main" / "Portfolio.bin", "new holdings\nwith a line"}};
    }
    bool IsOld() const
    {
        return Text(Root() / "Main" / "Portfolio.bin") == "old holdings"
               && !Text(Root() / "Main" / "purchasehistory.xml");
    }
    bool IsNew() const
    {
        return Text(Root() / "Main" / "Portfolio.bin") == "new holdings\nwith a line"
               && Text(Root() / "Main" / "purchasehistory.xml") == std::string("new\0purchase\n", 13);
    }

    test::TempFolder folder_;
};

// A kill at any step leaves the old files, or the journal from which taking the folder completes the change.
TEST_F(SaveJournalTest, AKillAtAnyStepIsCompletedOrLeavesTheOldFiles)
{
    int kills = 0;
    for (int killAt = 1;; ++killAt) {
        OldState();
        KillingOps ops(killAt);
        try {
            WriteFilesTogether(Root(), Change(), ops);
        } catch (const Killed &) {
            ++kills;
            EXPECT_TRUE(IsOld() || fs::exists(SaveJournalFile(Root()))) << "killed at step " << killAt;
            const JournalOutcome outcome = FinishInterruptedSave(Root());
            EXPECT_EQ(outcome, killAt == 1 ? JournalOutcome::None : JournalOutcome::Completed) << killAt;
            EXPECT_TRUE(killAt == 1 ? IsOld() : IsNew()) << "killed at step " << killAt;
            EXPECT_FALSE(fs::exists(SaveJournalFile(Root())));
            continue;
        }
        EXPECT_TRUE(IsNew());
        EXPECT_FALSE(fs::exists(SaveJournalFile(Root())));
        break;
    }
    EXPECT_EQ(kills, 4) << "the journal, two files, the journal's removal";
}

// A journal whose files were changed since by someone who did not complete it is dropped: writing it would
// undo their change.
TEST_F(SaveJournalTest, AJournalOvertakenOrDamagedIsDroppedAndTheFilesLeftAlone)
{
    for (const bool damaged : {false, true}) {
        OldState();
        KillingOps ops(3); // after the journal and the first file
        EXPECT_THROW(WriteFilesTogether(Root(), Change(), ops), Killed);
        if (damaged) {
            const std::string journal = *Text(SaveJournalFile(Root()));
            WriteText(SaveJournalFile(Root()), journal.substr(0, journal.size() - 6));
        } else {
            WriteText(Root() / "Main" / "Portfolio.bin", "changed by the program");
        }
        const std::optional<std::string> history = Text(Root() / "Main" / "purchasehistory.xml");
        const std::optional<std::string> holdings = Text(Root() / "Main" / "Portfolio.bin");

        EXPECT_EQ(FinishInterruptedSave(Root()), JournalOutcome::Discarded) << damaged;
        EXPECT_EQ(Text(Root() / "Main" / "purchasehistory.xml"), history);
        EXPECT_EQ(Text(Root() / "Main" / "Portfolio.bin"), holdings);
        EXPECT_FALSE(fs::exists(SaveJournalFile(Root())));
    }
    EXPECT_EQ(FinishInterruptedSave(Root()), JournalOutcome::None);
}

// The saves made while a change is open are kept back and written together at its end; a change that ends
// without being committed writes nothing, and one opened inside another is part of it.
TEST_F(SaveJournalTest, SavesOfAChangeAreWrittenTogetherOrNotAtAll)
{
    Workspace workspace(Root(), Root());
    test::OpenNewPortfolio(workspace, "Main");
    const fs::path holdingsFile = workspace.FileOf(workspace.cds);
    const fs::path historyFile = workspace.FileOf(workspace.cdsPurchaseHistory);
    test::Add(workspace.cds, {{"ticker", Value("KO")}, {"stocks", Value(10.0)}});
    test::Add(workspace.cdsPurchaseHistory, {{"symbol", Value("KO")}, {"shares", Value(10.0)}});

    try {
        SaveTogether change(workspace);
        workspace.Save(workspace.cds);
        workspace.Save(workspace.cdsPurchaseHistory);
        throw std::runtime_error("the change fails half-way");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(fs::exists(holdingsFile));
    EXPECT_FALSE(fs::exists(historyFile));

    {
        SaveTogether change(workspace);
        workspace.Save(workspace.cds);
        {
            SaveTogether inner(workspace);
            workspace.Save(workspace.cdsPurchaseHistory);
            inner.Commit();
        }
        EXPECT_FALSE(fs::exists(historyFile)) << "the inner change belongs to the outer one";
        test::Add(workspace.cds, {{"ticker", Value("PG")}, {"stocks", Value(2.0)}});
        workspace.Save(workspace.cds); // the last save of a file counts
        change.Commit();
    }
    auto holdings = MakeDataset("cds");
    LoadDataSetFile(holdingsFile, *holdings);
    EXPECT_EQ(holdings->RecordCount(), 2u);
    auto history = MakeDataset("cdsPurchaseHistory");
    LoadDataSetFile(historyFile, *history);
    EXPECT_EQ(history->RecordCount(), 1u);
    EXPECT_FALSE(fs::exists(SaveJournalFile(Root())));

    workspace.Save(workspace.cds); // outside a change: at once
    EXPECT_TRUE(fs::exists(holdingsFile));
}

// Taking a data folder clears what killed writers left: temporary files of ended processes, in the folder and
// its portfolios' folders, and a change left in the journal. A folder another holds is not touched.
TEST_F(SaveJournalTest, TakingTheFolderClearsWhatKilledWritersLeft)
{
    OldState();
    KillingOps ops(2); // after the journal
    EXPECT_THROW(WriteFilesTogether(Root(), Change(), ops), Killed);
    const fs::path stale = Root() / "Main" / ".Portfolio.bin.tmp4194305-0-0";
    const fs::path running = Root() / "Main" / (".Portfolio.bin.tmp" + std::to_string(::getpid()) + "-9-0");
    WriteText(stale, "half");
    WriteText(running, "being written");
    {
        const InstanceLock program(DataFolderLockFile(Root()));
        const DataFolderLock refused(Root(), "perennia-cli page overview");
        EXPECT_FALSE(refused.Taken());
        EXPECT_EQ(refused.Holder(), "Perennia (process id " + std::to_string(::getpid()) + ")");
        EXPECT_TRUE(fs::exists(stale));
        EXPECT_TRUE(IsOld());
    }
    const DataFolderLock taken(Root(), "perennia-cli update prices");
    ASSERT_TRUE(taken.Taken());
    EXPECT_EQ(taken.Recovery(), JournalOutcome::Completed);
    EXPECT_FALSE(taken.RecoveryError());
    EXPECT_TRUE(IsNew());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_EQ(InstanceLock(DataFolderLockFile(Root())).Holder(),
              "perennia-cli update prices (process id " + std::to_string(::getpid()) + ")");
}

TEST(InstanceLockHolderTest, ALockFileThatNamesNoOneGivesNoHolder)
{
    test::TempFolder folder;
    const fs::path file = folder.Path() / "Perennia.lock";
    for (const std::string content : {"", "4711\n", "x Perennia\n", "4711 Perennia", "4711 \n"}) {
        // Held by a holder that records something else, or nothing.
        const int holder = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::write(holder, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        const InstanceLock second(file);
        EXPECT_FALSE(second.Taken());
        EXPECT_EQ(second.Holder(), std::nullopt) << content;
        ::close(holder);
    }
}

} // namespace
} // namespace perennia
