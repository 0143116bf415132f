/*
 * Tests WriteFileAtomically and ReadWholeFile in a fresh scratch folder per test. A save goes
 * through a FileSystemOps object. FaultyOps forwards to the default operations but can fail one
 * chosen step, fake taken temporary names or cut writes short, and it records the temporary files
 * it made. Each failure case can then check that the old target keeps its bytes and that no
 * temporary file remains. Other tests cover removing files left by killed saves, empty content, a
 * missing folder and the errors a read reports.
 */
#include "AtomicFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace perennia {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A random number in the name keeps repeated runs from sharing a folder; a collision is
        // not checked for.
        folder_ = fs::temp_directory_path() / ("perennia-atomic-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }

    void TearDown() override
    {
        // The error_code overload keeps TearDown from throwing if removal fails.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    static void WriteRaw(const fs::path &aPath, std::string_view aBytes)
    {
        std::ofstream out(aPath, std::ios::binary);
        out.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
    }

    static std::string ReadRaw(const fs::path &aPath)
    {
        std::ifstream in(aPath, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Sorted so comparisons do not depend on the order the directory lists entries.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry &entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

// Passes every call to the real file system, except the one chosen to fail. Writes can be cut into small
// pieces, and a write can fail after a number of bytes have reached the file, as on a disk that fills up.
class FaultyOps : public FileSystemOps
{
public:
    enum class Fault { None, CreateNew, Write, Flush, Close, Rename };

    Fault fault = Fault::None;
    std::error_code error;
    // Used only with Fault::Write: the total number of bytes that may reach the file before writes
    // start returning error.
    std::size_t bytesBeforeFailure = 0;
    // Cap on the bytes passed to each real write, used to force short writes.
    std::size_t largestWrite = std::numeric_limits<std::size_t>::max();
    // The next this many CreateNew calls report file_exists without touching the disk, as if the
    // temporary name were taken.
    int existingNamesToReport = 0;

    // Temporary files actually created, so a test can check afterwards that they were removed.
    std::vector<fs::path> created;
    std::size_t bytesWritten = 0;
    int renames = 0;

    std::error_code CreateNew(const fs::path &aPath, int &aHandle) override
    {
        if (existingNamesToReport > 0) {
            --existingNamesToReport;
            return std::make_error_code(std::errc::file_exists);
        }
        if (fault == Fault::CreateNew)
            return error;
        created.push_back(aPath);
        return real_.CreateNew(aPath, aHandle);
    }

    std::error_code Write(int aHandle, const char *aData, std::size_t aSize, std::size_t &aWritten) override
    {
        // Example: with bytesBeforeFailure 100, a 4096-byte write is shortened to 100 bytes. The
        // caller's next write finds 100 >= 100 and gets the error with nothing written.
        std::size_t allowed = std::min(aSize, largestWrite);
        if (fault == Fault::Write) {
            if (bytesWritten >= bytesBeforeFailure) {
                aWritten = 0;
                return error;
            }
            allowed = std::min(allowed, bytesBeforeFailure - bytesWritten);
        }
        const std::error_code result = real_.Write(aHandle, aData, allowed, aWritten);
        bytesWritten += aWritten;
        return result;
    }

    std::error_code Flush(int aHandle) override
    {
        return fault == Fault::Flush ? error : real_.Flush(aHandle);
    }

    std::error_code Close(int aHandle) override
    {
        // The real close runs first so the handle is released even when a late close error is
        // faked.
        const std::error_code result = real_.Close(aHandle);
        return fault == Fault::Close ? error : result;
    }

    std::error_code Rename(const fs::path &aFrom, const fs::path &aTo) override
    {
        // Counted before the fault is applied, so a refused rename still shows as one attempt.
        ++renames;
        return fault == Fault::Rename ? error : real_.Rename(aFrom, aTo);
    }

    std::error_code Remove(const fs::path &aPath) override { return real_.Remove(aPath); }

    std::error_code FlushFolder(const fs::path &aFolder) override { return real_.FlushFolder(aFolder); }

private:
    // The default operations; every call that is not faulted is passed to them.
    FileSystemOps &real_ = DefaultFileSystemOps();
};

TEST_F(AtomicFileTest, WritesNewFileAndReplacesOldOneLeavingNoTemporaryFile)
{
    const fs::path target = folder_ / "Portfolio.bin";
    // Fifteen bytes given with an explicit length so the embedded NUL is kept, along with CR, LF
    // and 0xFF.
    const std::string first("binary\0data\r\n\xFF", 15);
    WriteFileAtomically(target, first);
    EXPECT_EQ(ReadRaw(target), first);

    const std::string second = "shorter";
    // A shorter second save must leave no tail of the first: the target is replaced, not
    // overwritten in place.
    WriteFileAtomically(target, second);
    EXPECT_EQ(ReadRaw(target), second);
    EXPECT_EQ(ReadWholeFile(target), second);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Portfolio.bin"});
}

// A save killed before its rename leaves ".NAME.tmpPID-..." behind. The next save of that target removes
// those of processes that have ended, and nothing else.
TEST_F(AtomicFileTest, ASaveRemovesTheTemporaryFilesOfKilledSavesOfItsTarget)
{
    const fs::path target = folder_ / "Portfolio.bin";
    WriteRaw(target, "old");
    const std::string self = std::to_string(::getpid());
    // Holds the largest int as its pid, so its save counts as ended and its file must go.
    const std::string deadWriter = ".Portfolio.bin.tmp2147483647-0-0"; // no process has that id
    const std::vector<std::string> kept = {
        ".Portfolio.bin.tmp" + self + "-99-0", // a save of this process, still running
        ".Portfolio.bin.tmp1-0-0",             // a process that is alive
        ".Screener.bin.tmp2147483647-0-0",     // another target
        ".Portfolio.bin.tmpnotanumber-0-0",    // not a name our saves use
        ".Portfolio.bin.tmp2147483647",        // nor is this
        "Portfolio.bin.tmp2147483647-0-0",     // nor this (no leading dot)
    };
    WriteRaw(folder_ / deadWriter, std::string(4096, 'x'));
    // Another ended writer with other counters and content; it must be removed as well.
    WriteRaw(folder_ / ".Portfolio.bin.tmp2147483646-3-1", "half");
    for (const std::string &name : kept)
        WriteRaw(folder_ / name, "other");

    WriteFileAtomically(target, "new");

    EXPECT_EQ(ReadRaw(target), "new");
    std::vector<std::string> expected = kept;
    expected.push_back("Portfolio.bin");
    std::sort(expected.begin(), expected.end());
    // Only the kept names and the target remain, so both dead writers' files were removed and
    // nothing else was.
    EXPECT_EQ(FolderEntries(), expected);
}

TEST_F(AtomicFileTest, WritesAnEmptyFile)
{
    const fs::path target = folder_ / "structures.ini";
    WriteRaw(target, "old");
    WriteFileAtomically(target, "");
    EXPECT_TRUE(fs::exists(target));
    // Empty content still produces the target, at size zero.
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(AtomicFileTest, ShortWritesAreContinuedUntilEverythingIsWritten)
{
    FaultyOps ops;
    // Every write moves at most 3 bytes, so the 1000 bytes take 334 calls. The save must keep
    // looping on the count actually written.
    ops.largestWrite = 3;
    const fs::path target = folder_ / "Screener.bin";
    const std::string content(1000, 'x');
    WriteFileAtomically(target, content, ops);
    EXPECT_EQ(ReadRaw(target), content);
    EXPECT_EQ(ops.bytesWritten, content.size());
}

TEST_F(AtomicFileTest, TriesAnotherTemporaryNameWhenOneIsTaken)
{
    FaultyOps ops;
    // The first two temporary names look taken and the third is created. After the save only the
    // target is left.
    ops.existingNamesToReport = 2;
    const fs::path target = folder_ / "Settings.ini";
    WriteFileAtomically(target, "new", ops);
    EXPECT_EQ(ReadRaw(target), "new");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Settings.ini"});
}

struct FailureCase
{
    const char *name;
    FaultyOps::Fault fault;
    std::errc error;
    const char *message;
};

TEST_F(AtomicFileTest, FailureLeavesOldFileUntouchedAndNoTemporaryFile)
{
    // Each fault with its errc and the message expected. The message gives the target's file name
    // and the system's text for the error.
    const FailureCase cases[] = {
        {"disk full part-way through", FaultyOps::Fault::Write, std::errc::no_space_on_device,
         "Cannot save \"Portfolio.bin\": No space left on device"},
        {"flush fails", FaultyOps::Fault::Flush, std::errc::io_error,
         "Cannot save \"Portfolio.bin\": Input/output error"},
        {"close reports a late error", FaultyOps::Fault::Close, std::errc::io_error,
         "Cannot save \"Portfolio.bin\": Input/output error"},
        {"rename refused", FaultyOps::Fault::Rename, std::errc::permission_denied,
         "Cannot save \"Portfolio.bin\": Permission denied"},
        {"temporary file cannot be created", FaultyOps::Fault::CreateNew, std::errc::read_only_file_system,
         "Cannot save \"Portfolio.bin\": Read-only file system"},
    };
    const fs::path target = folder_ / "Portfolio.bin";
    const std::string oldContent("old\0content that must survive\r\n", 32);
    const std::string newContent(4096, 'n');

    for (const FailureCase &c : cases) {
        // Each fault is tried with and without an earlier target, so a failed save is seen neither
        // to change an old file nor to create a new one.
        for (const bool oldFileExists : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (oldFileExists ? ", old file present" : ", no old file"));
            fs::remove(target);
            if (oldFileExists)
                WriteRaw(target, oldContent);
            FaultyOps ops;
            ops.fault = c.fault;
            ops.error = std::make_error_code(c.error);
            // Read only by the Write fault: 100 of the 4096 bytes reach the temporary file before
            // no_space_on_device is returned.
            ops.bytesBeforeFailure = 100;

            try {
                WriteFileAtomically(target, newContent, ops);
                ADD_FAILURE() << "the save did not fail";
            } catch (const FileWriteError &error) {
                EXPECT_STREQ(error.what(), c.message);
                // The exception carries the injected error code and the full target path, while
                // the message shows only the file name.
                EXPECT_EQ(error.Code(), std::make_error_code(c.error));
                EXPECT_EQ(error.Path(), target);
            }

            if (c.fault == FaultyOps::Fault::Write) {
                EXPECT_EQ(ops.bytesWritten, 100u);
            }
            // When creation fails nothing was made. Otherwise exactly one temporary file was made,
            // and it must be gone.
            if (c.fault != FaultyOps::Fault::CreateNew) {
                ASSERT_EQ(ops.created.size(), 1u);
                EXPECT_FALSE(fs::exists(ops.created.front()));
            }
            // Rename is reached only when creating, writing, flushing and closing all succeeded,
            // so only the Rename fault shows one attempt.
            EXPECT_EQ(ops.renames, c.fault == FaultyOps::Fault::Rename ? 1 : 0);
            if (oldFileExists) {
                EXPECT_EQ(ReadRaw(target), oldContent);
                EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Portfolio.bin"});
            } else {
                EXPECT_TRUE(FolderEntries().empty());
            }
        }
    }
}

TEST_F(AtomicFileTest, SaveIntoMissingFolderFailsWithClearMessage)
{
    try {
        // The parent folder does not exist, so the save fails when the temporary file is created.
        // The message gives only the file name and the system's reason.
        WriteFileAtomically(folder_ / "no such folder" / "Settings.ini", "x");
        FAIL() << "the save did not fail";
    } catch (const FileWriteError &error) {
        EXPECT_STREQ(error.what(), "Cannot save \"Settings.ini\": No such file or directory");
    }
}

TEST_F(AtomicFileTest, ReadWholeFileReportsWhyItCannotRead)
{
    struct ReadCase
    {
        fs::path path;
        std::errc error;
        const char *message;
    };
    // A directory given as the file to read, which must fail with is_a_directory.
    fs::create_directory(folder_ / "a folder");
    const ReadCase cases[] = {
        {folder_ / "missing.ini", std::errc::no_such_file_or_directory,
         "Cannot read \"missing.ini\": No such file or directory"},
        {folder_ / "a folder", std::errc::is_a_directory, "Cannot read \"a folder\": Is a directory"},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.path.string());
        try {
            ReadWholeFile(c.path);
            ADD_FAILURE() << "the read did not fail";
        } catch (const FileReadError &error) {
            EXPECT_STREQ(error.what(), c.message);
            EXPECT_EQ(error.Code(), std::make_error_code(c.error));
        }
    }
}

TEST_F(AtomicFileTest, ReadWholeFileReadsFilesLargerThanOneBuffer)
{
    std::string content;
    // 200000 bytes cycling through the values 0 to 250, so the whole content must come back across
    // many buffer refills.
    for (int i = 0; i < 200000; ++i)
        content += static_cast<char>(i % 251);
    WriteRaw(folder_ / "big.bin", content);
    EXPECT_EQ(ReadWholeFile(folder_ / "big.bin"), content);
}

} // namespace
} // namespace perennia
