#pragma once

#include <filesystem>

namespace perennia {

// The system-wide single-instance lock: an exclusive lock on a file that the system releases when the
// process ends, however it ends, so no stale lock survives a crash.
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

} // namespace perennia
