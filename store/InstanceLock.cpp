#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace perennia {

InstanceLock::InstanceLock(std::filesystem::path aLockFile)
    : file_(std::move(aLockFile))
{
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    descriptor_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor_ < 0)
        return;
    taken_ = ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
}

InstanceLock::~InstanceLock()
{
    if (descriptor_ < 0)
        return;
    if (taken_)
        ::flock(descriptor_, LOCK_UN);
    ::close(descriptor_);
}

std::filesystem::path DataFolderLockFile(const std::filesystem::path &aDataFolder)
{
    return aDataFolder / "Perennia.lock";
}

} // namespace perennia
