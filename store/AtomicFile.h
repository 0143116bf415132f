#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace perennia {

// Raised when a file cannot be saved. The message names the file and the reason, e.g.
// Cannot save "Portfolio.bin": No space left on device
class FileWriteError : public std::runtime_error
{
public:
    FileWriteError(const std::filesystem::path &aPath, std::error_code aCode);

    const std::filesystem::path &Path() const { return path_; }
    std::error_code Code() const { return code_; }

private:
    std::filesystem::path path_;
    std::error_code code_;
};

// Raised when a file cannot be read: Cannot read "Settings.ini": Permission denied
class FileReadError : public std::runtime_error
{
public:
    FileReadError(const std::filesystem::path &aPath, std::error_code aCode);

    const std::filesystem::path &Path() const { return path_; }
    std::error_code Code() const { return code_; }

private:
    std::filesystem::path path_;
    std::error_code code_;
};

// The file-system calls of an atomic save. The default implementation calls the operating system; a test
// passes its own to make a call fail (a full disk, a rename that is refused) at a chosen point.
// Every call reports failure through its error code and never throws.
class FileSystemOps
{
public:
    virtual ~FileSystemOps() = default;

    // Creates a new file for writing; fails if a file of that name already exists.
    virtual std::error_code CreateNew(const std::filesystem::path &aPath, int &aHandle) = 0;
    // Writes up to aSize bytes; aWritten tells how many went out, which may be fewer.
    virtual std::error_code Write(int aHandle, const char *aData, std::size_t aSize, std::size_t &aWritten)
        = 0;
    // Forces the written bytes onto the storage device.
    virtual std::error_code Flush(int aHandle) = 0;
    virtual std::error_code Close(int aHandle) = 0;
    // Replaces aTo by aFrom in one step.
    virtual std::error_code Rename(const std::filesystem::path &aFrom, const std::filesystem::path &aTo) = 0;
    virtual std::error_code Remove(const std::filesystem::path &aPath) = 0;
    // Makes a rename inside the folder durable. Best effort: some file systems cannot do it.
    virtual std::error_code FlushFolder(const std::filesystem::path &aFolder) = 0;
};

// The operating system's calls. Stateless, so one shared instance serves every caller.
FileSystemOps &DefaultFileSystemOps();

// Replaces the file with aBytes so that, whatever happens, the path holds either the old content or the
// new one, never a part of either: the bytes go to a temporary file in the same folder, are flushed to the
// device and the temporary file is then renamed over the target. On failure the temporary file is removed,
// the old file is left as it was and FileWriteError is thrown. Before writing, the temporary files of the
// same target left by saves whose process has ended (a killed program) are removed.
void WriteFileAtomically(const std::filesystem::path &aPath, std::string_view aBytes);
void WriteFileAtomically(const std::filesystem::path &aPath, std::string_view aBytes, FileSystemOps &aOps);

// Removes the temporary files that saves of any file of aFolder left behind when their process ended (a
// killed program or command): only names of the form the saves give (".<file>.tmp<process>-<n>-<n>") and
// only when that process is gone; the saves of running processes, this one among them, keep theirs.
void RemoveStaleTemporaryFilesIn(const std::filesystem::path &aFolder);

// The whole content of a file. Throws FileReadError (its Code() tells a missing file from others).
std::string ReadWholeFile(const std::filesystem::path &aPath);

} // namespace perennia
