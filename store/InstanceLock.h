#pragma once

#include <filesystem>

namespace perennia {

// An exclusive lock on a file that the system releases when the process ends, however it ends, so no
// stale lock survives a crash: the program's single-instance lock, and the lock on a data folder that the
// program holds while it has the folder open and the command-line tool takes before it changes the files.
class InstanceLock
{
public:
    // Tries to take the lock on aLockFile (created when missing, with its folder).
    explicit InstanceLock(std::filesystem::path aLockFile);
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    ~InstanceLock();

    // False when another holder has it, or the file could not be opened at all.
    bool Taken() const { return taken_; }

private:
    std::filesystem::path file_;
    int descriptor_ = -1;
    bool taken_ = false;
};

// The lock file of a data folder, inside it.
std::filesystem::path DataFolderLockFile(const std::filesystem::path &aDataFolder);

} // namespace perennia
