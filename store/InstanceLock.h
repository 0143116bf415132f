#pragma once

#include "SaveJournal.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace perennia {

// Who holds a lock when no other holder is named: the program.
inline constexpr std::string_view kProgramLockHolder = "Perennia";

// An exclusive lock on a file that the system releases when the process ends, however it ends, so no
// stale lock survives a crash: the program's single-instance lock, and the lock on a data folder that the
// program holds while it has the folder open and the command-line tool takes before it changes the files.
// Whoever takes it records in the file who it is, so that whoever meets it can say who has it.
class InstanceLock
{
public:
    // Tries to take the lock on aLockFile (created when missing, with its folder); once taken, the file
    // records aHolder (a program name or a command line) and this process's id.
    explicit InstanceLock(std::filesystem::path aLockFile, std::string_view aHolder = kProgramLockHolder);
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    virtual ~InstanceLock();

    // False when another holder has it, or the file could not be opened at all.
    bool Taken() const { return taken_; }

    // Who holds the lock as the holder recorded it: "Perennia (process id 4711)", "perennia-cli update
    // prices (process id 4712)"; nullopt when the file names no one (a holder that recorded nothing).
    std::optional<std::string> Holder() const;

private:
    std::filesystem::path file_;
    int descriptor_ = -1;
    bool taken_ = false;
};

// The lock file of a data folder, inside it.
std::filesystem::path DataFolderLockFile(const std::filesystem::path &aDataFolder);

// The lock of a data folder as whatever changes the folder takes it. Once it is taken, what killed writers
// left behind is cleared up before anything is read: the temporary files of saves whose process has ended
// are removed (in the folder and in each portfolio's folder) and a change of several files that was
// interrupted is completed from the folder's journal.
class DataFolderLock : public InstanceLock
{
public:
    explicit DataFolderLock(const std::filesystem::path &aDataFolder,
                            std::string_view aHolder = kProgramLockHolder);

    // What became of an interrupted change; None when there was none or the lock was not taken.
    JournalOutcome Recovery() const { return recovery_; }
    // Why an interrupted change could not be completed (its journal then stays for the next time).
    const std::optional<std::string> &RecoveryError() const { return recoveryError_; }

private:
    JournalOutcome recovery_ = JournalOutcome::None;
    std::optional<std::string> recoveryError_;
};

} // namespace perennia
