/*
 * Saves a file so that the target path holds either its old bytes or the new ones.
 * WriteFileAtomically writes to a uniquely named hidden temporary file beside the target, flushes
 * and closes it, renames it over the target and then flushes the folder; if any step fails it
 * removes the temporary file and throws FileWriteError. Every file-system step goes through a
 * FileSystemOps: PosixFileSystemOps makes the real calls, and a test can supply its own. Temporary
 * names carry the writing process's id, which lets RemoveStaleTemporaryFiles (one target) and
 * RemoveStaleTemporaryFilesIn (a whole folder) delete files left by processes that no longer
 * exist. ReadWholeFile is the read side and throws FileReadError.
 */
#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace perennia {
namespace {

// Used in error messages. A path with no file-name part, such as one ending in a separator, is
// shown whole instead of as an empty name.
std::string DisplayName(const std::filesystem::path &aPath)
{
    const std::filesystem::path name = aPath.filename();
    return name.empty() ? aPath.string() : name.string();
}

// Reads errno, so it must run right after the failing call and before any other call that may
// change errno. FlushFolder captures its result before closing the handle for this reason.
std::error_code LastError()
{
    return {errno, std::generic_category()};
}

class PosixFileSystemOps final : public FileSystemOps
{
public:
    // O_EXCL makes creation fail with EEXIST when the name is taken; WriteFileAtomically reads
    // that as file_exists and tries the next name. O_CLOEXEC keeps the descriptor out of programs
    // this process starts, and the process umask narrows the 0666 mode. A call interrupted by a
    // signal is retried.
    std::error_code CreateNew(const std::filesystem::path &aPath, int &aHandle) override
    {
        do {
            aHandle = ::open(aPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (aHandle < 0 && errno == EINTR);
        return aHandle < 0 ? LastError() : std::error_code();
    }

    // Makes one write call and retries it only when a signal interrupts it. A short count is
    // reported as success, and WriteAll loops over the remainder. On failure aWritten is set to 0.
    std::error_code Write(int aHandle, const char *aData, std::size_t aSize, std::size_t &aWritten) override
    {
        ssize_t count = 0;
        do {
            count = ::write(aHandle, aData, aSize);
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            aWritten = 0;
            return LastError();
        }
        aWritten = static_cast<std::size_t>(count);
        return {};
    }

    std::error_code Flush(int aHandle) override
    {
        return ::fsync(aHandle) == 0 ? std::error_code() : LastError();
    }

    std::error_code Close(int aHandle) override
    {
        // A failed close may still report a delayed write error (network file systems do), so it counts.
        return ::close(aHandle) == 0 ? std::error_code() : LastError();
    }

    std::error_code Rename(const std::filesystem::path &aFrom, const std::filesystem::path &aTo) override
    {
        return ::rename(aFrom.c_str(), aTo.c_str()) == 0 ? std::error_code() : LastError();
    }

    std::error_code Remove(const std::filesystem::path &aPath) override
    {
        return ::unlink(aPath.c_str()) == 0 ? std::error_code() : LastError();
    }

    // An empty folder means the target had no parent part, so the current folder is flushed.
    // Calling fsync on the folder handle is what makes the rename's directory entry durable.
    std::error_code FlushFolder(const std::filesystem::path &aFolder) override
    {
        const std::filesystem::path folder = aFolder.empty() ? std::filesystem::path(".") : aFolder;
        const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (handle < 0)
            return LastError();
        const std::error_code result = ::fsync(handle) == 0 ? std::error_code() : LastError();
        ::close(handle);
        return result;
    }
};

// For "Portfolio.bin" this gives ".Portfolio.bin.tmp". The save naming and both cleanup scans
// depend on this one spelling.
std::string TemporaryPrefixFor(const std::filesystem::path &aPath)
{
    return "." + aPath.filename().string() + ".tmp";
}

// A name no other save uses at the same moment: the process id tells processes apart, the counter tells
// saves within the process apart. The leading dot keeps it out of ordinary listings.
std::filesystem::path TemporaryPathFor(const std::filesystem::path &aPath, unsigned aAttempt)
{
    static std::atomic<unsigned> counter{0};
    const unsigned serial = counter.fetch_add(1);
    std::string name = TemporaryPrefixFor(aPath) + std::to_string(::getpid()) + "-" + std::to_string(serial)
                       + "-" + std::to_string(aAttempt);
    // For example, process 4242 with counter 7 on its first attempt gives
    // ".Portfolio.bin.tmp4242-7-0". The file sits in the target's own folder, so the later rename
    // stays inside one file system.
    return aPath.parent_path() / name;
}

// kill with signal 0 sends nothing and only checks that the process exists. ESRCH means there is
// no such process; any other failure, such as EPERM for another user's process, counts as alive.
// Ids of zero or below never count as gone, so such a file is kept.
bool ProcessIsGone(long aProcessId)
{
    if (aProcessId <= 0 || aProcessId > std::numeric_limits<pid_t>::max())
        return aProcessId > 0; // beyond any process id: no process can have written it
    return ::kill(static_cast<pid_t>(aProcessId), 0) != 0 && errno == ESRCH;
}

// A save killed before its rename leaves its temporary file behind; without this, every crash would leave
// a copy of the file in the data folder for good. Only files of this target are touched, and only those
// whose writing process has ended: a save running in another process, or in this one, keeps its file.
void RemoveStaleTemporaryFiles(const std::filesystem::path &aPath, FileSystemOps &aOps)
{
    // Unlike RemoveStaleTemporaryFilesIn, this matches only the exact prefix of this one target;
    // temporary files of other targets in the folder are not examined.
    const std::string prefix = TemporaryPrefixFor(aPath);
    const std::filesystem::path folder = aPath.parent_path().empty() ? "." : aPath.parent_path();
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return; // best effort: the save itself reports a folder it cannot use
    const long self = static_cast<long>(::getpid());
    for (const std::filesystem::directory_entry &entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        // The digits right after the prefix are the writer's process id and must be followed by
        // '-'; for example, "4242-7-0" yields 4242. Names with no digits there, or with nothing
        // after the digits, are left alone. A failed removal is ignored.
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        long writer = 0;
        const auto [end, parseError] = std::from_chars(rest.data(), rest.data() + rest.size(), writer);
        if (parseError != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != '-'
            || writer == self || !ProcessIsGone(writer))
            continue;
        aOps.Remove(entry.path());
    }
}

bool AllDigits(std::string_view aText)
{
    return !aText.empty() && aText.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process that wrote a temporary file named as TemporaryPathFor names them; nullopt for any other name.
std::optional<long> WriterOfTemporary(std::string_view aName)
{
    // Accepts only names of the form ".<name>.tmp<digits>-<digits>-<digits>". rfind takes the last
    // ".tmp", so a file name that itself contains ".tmp" still parses, and mark < 2 rejects names
    // with nothing between the leading dot and ".tmp". Example: ".Portfolio.bin.tmp4242-7-0" gives
    // 4242, while ".x.tmp12-3" (two fields) and ".x.tmp1a-2-3" give nullopt.
    const size_t mark = aName.rfind(".tmp");
    if (aName.size() < 2 || aName.front() != '.' || mark == std::string_view::npos || mark < 2)
        return std::nullopt;
    const std::string_view rest = aName.substr(mark + 4);
    const size_t first = rest.find('-');
    const size_t second = first == std::string_view::npos ? first : rest.find('-', first + 1);
    if (second == std::string_view::npos || !AllDigits(rest.substr(0, first))
        || !AllDigits(rest.substr(first + 1, second - first - 1)) || !AllDigits(rest.substr(second + 1)))
        return std::nullopt;
    long writer = 0;
    // Conversion can still fail for a digit run too long for a long; that yields nullopt rather
    // than a wrong id.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + first, writer);
    if (error != std::errc() || end != rest.data() + first)
        return std::nullopt;
    return writer;
}

// Loops until every byte is written. A zero count would otherwise loop forever, and a count above
// what was asked would run the view past its end, so both are turned into io_error.
std::error_code WriteAll(FileSystemOps &aOps, int aHandle, std::string_view aBytes)
{
    while (!aBytes.empty()) {
        std::size_t written = 0;
        if (const std::error_code error = aOps.Write(aHandle, aBytes.data(), aBytes.size(), written))
            return error;
        if (written == 0 || written > aBytes.size())
            return std::make_error_code(std::errc::io_error);
        aBytes.remove_prefix(written);
    }
    return {};
}

} // namespace

FileWriteError::FileWriteError(const std::filesystem::path &aPath, std::error_code aCode)
    : std::runtime_error("Cannot save \"" + DisplayName(aPath) + "\": " + aCode.message())
    , path_(aPath)
    , code_(aCode)
{}

FileReadError::FileReadError(const std::filesystem::path &aPath, std::error_code aCode)
    : std::runtime_error("Cannot read \"" + DisplayName(aPath) + "\": " + aCode.message())
    , path_(aPath)
    , code_(aCode)
{}

FileSystemOps &DefaultFileSystemOps()
{
    static PosixFileSystemOps ops;
    return ops;
}

void WriteFileAtomically(const std::filesystem::path &aPath, std::string_view aBytes)
{
    WriteFileAtomically(aPath, aBytes, DefaultFileSystemOps());
}

void WriteFileAtomically(const std::filesystem::path &aPath, std::string_view aBytes, FileSystemOps &aOps)
{
    // Only a name clash is retried, with the attempt number changing the name; any other CreateNew
    // error stops the loop at once. If all 20 attempts clash, the last file_exists error is
    // thrown.
    constexpr unsigned kAttempts = 20;
    RemoveStaleTemporaryFiles(aPath, aOps);
    std::filesystem::path temporary;
    int handle = -1;
    std::error_code error;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = TemporaryPathFor(aPath, attempt);
        error = aOps.CreateNew(temporary, handle);
        if (error != std::errc::file_exists)
            break;
    }
    if (error)
        throw FileWriteError(aPath, error);

    // Close runs even after a failed write or flush, so the handle is never left open. The first
    // error in write, flush, close order is the one reported, and the rename is tried only when
    // all three succeeded.
    error = WriteAll(aOps, handle, aBytes);
    if (!error)
        error = aOps.Flush(handle);
    const std::error_code closeError = aOps.Close(handle);
    if (!error)
        error = closeError;
    if (!error)
        error = aOps.Rename(temporary, aPath);
    // The temporary file is removed on any failure after its creation, including a refused rename,
    // so no partial file is left beside the untouched target. The result of Remove is ignored
    // because the earlier error is the one thrown.
    if (error) {
        aOps.Remove(temporary);
        throw FileWriteError(aPath, error);
    }
    // The content is already in place; a folder that cannot be flushed only weakens durability on a crash.
    aOps.FlushFolder(aPath.parent_path());
}

// A folder-wide sweep: any name of the temporary form counts, whatever target it belongs to, and
// the entry must also be a regular file. An error from is_regular_file reads as not regular. This
// process's own files are skipped before the kill check. Removal uses the operating system's calls
// directly and its failures are ignored, as is a folder that cannot be listed.
void RemoveStaleTemporaryFilesIn(const std::filesystem::path &aFolder)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(aFolder, error);
    if (error)
        return;
    const long self = static_cast<long>(::getpid());
    for (const std::filesystem::directory_entry &entry : entries) {
        const std::optional<long> writer = WriterOfTemporary(entry.path().filename().string());
        std::error_code kind;
        if (!writer || *writer == self || !entry.is_regular_file(kind) || !ProcessIsGone(*writer))
            continue;
        DefaultFileSystemOps().Remove(entry.path());
    }
}

std::string ReadWholeFile(const std::filesystem::path &aPath)
{
    int handle = -1;
    do {
        handle = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0)
        throw FileReadError(aPath, LastError());

    std::string bytes;
    struct stat info
    {};
    // The size from fstat only reserves memory. Reading still continues to end of file, so a file
    // that grows or reports size 0 is still read whole.
    if (::fstat(handle, &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        // A read interrupted by a signal is retried. On a real error, the error is captured before
        // close so that close cannot change errno first.
        const ssize_t count = ::read(handle, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const std::error_code error = LastError();
            ::close(handle);
            throw FileReadError(aPath, error);
        }
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(handle);
    return bytes;
}

} // namespace perennia
