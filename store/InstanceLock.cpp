/*
 * Takes an exclusive lock on a file without waiting and writes into it a one-line record of this
 * process's id and the holder's name; the destructor releases the lock and closes the file. Holder
 * reads that record back through the file's path, so it also works for an instance that did not
 * get the lock. DataFolderLock builds on this: once its lock is taken, it removes stale temporary
 * files from the folder and from each direct subfolder, then completes an interrupted save from
 * the journal, keeping any failure as text.
 */
#include "InstanceLock.h"

#include "AtomicFile.h"

#include <charconv>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace perennia {
namespace {

// The record is one line: the process id, a space, the holder.
std::string HolderRecord(std::string_view aHolder)
{
    std::string record = std::to_string(::getpid()) + " ";
    for (const char c : aHolder)
        record += c == '\n' || c == '\r' ? ' ' : c;
    return record + "\n";
}

} // namespace

InstanceLock::InstanceLock(std::filesystem::path aLockFile, std::string_view aHolder)
    : file_(std::move(aLockFile))
{
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    // O_CLOEXEC keeps a program started through exec from inheriting the descriptor, and with it
    // the lock, after this process ends.
    descriptor_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor_ < 0)
        return;
    // LOCK_NB makes the call fail at once when another process holds the lock, instead of waiting
    // for it.
    taken_ = ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
    if (!taken_)
        return;
    // Best effort: a lock whose record cannot be written still keeps others out.
    const std::string record = HolderRecord(aHolder);
    // Truncating first keeps a longer record from an earlier holder from leaving a tail behind the
    // new one.
    if (::ftruncate(descriptor_, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(descriptor_, record.data(), record.size(), 0);
    }
}

InstanceLock::~InstanceLock()
{
    if (descriptor_ < 0)
        return;
    if (taken_)
        ::flock(descriptor_, LOCK_UN);
    ::close(descriptor_);
}

std::optional<std::string> InstanceLock::Holder() const
{
    std::string text;
    try {
        text = ReadWholeFile(file_);
    } catch (const FileReadError &) {
        return std::nullopt;
    }
    const size_t end = text.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    const std::string_view line = std::string_view(text).substr(0, end);
    long processId = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), processId);
    // The record must hold a positive id, a space and some holder text: "4711 Perennia\n" gives
    // "Perennia (process id 4711)".
    if (error != std::errc() || processId <= 0 || rest == line.data() + line.size() || *rest != ' '
        || rest + 1 == line.data() + line.size())
        return std::nullopt;
    return std::string(rest + 1, line.data() + line.size()) + " (process id " + std::to_string(processId)
           + ")";
}

std::filesystem::path DataFolderLockFile(const std::filesystem::path &aDataFolder)
{
    return aDataFolder / "Perennia.lock";
}

DataFolderLock::DataFolderLock(const std::filesystem::path &aDataFolder, std::string_view aHolder)
    : InstanceLock(DataFolderLockFile(aDataFolder), aHolder)
{
    if (!Taken())
        return;
    RemoveStaleTemporaryFilesIn(aDataFolder);
    std::error_code error;
    // An error while listing the folder ends the scan quietly; the lock stays taken.
    for (std::filesystem::directory_iterator it(aDataFolder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code kind;
        if (it->is_directory(kind))
            RemoveStaleTemporaryFilesIn(it->path());
    }
    // A failed recovery is kept as text rather than thrown, so the constructor still returns
    // holding the lock.
    try {
        recovery_ = FinishInterruptedSave(aDataFolder);
    } catch (const std::exception &failure) {
        recoveryError_ = failure.what();
    }
}

} // namespace perennia
