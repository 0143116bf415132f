#pragma once

#include "AtomicFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace perennia {

// One file of a change that spans several files, with the whole content it is to hold.
struct PendingFile
{
    std::filesystem::path path;
    std::string bytes;
};

// The journal of a data folder: the one change of several files that is being written, or that a killed
// process left half written.
std::filesystem::path SaveJournalFile(const std::filesystem::path &aDataFolder);

// Writes the files of one change so that a kill at any point cannot leave some of them changed and the
// others not for good: the new contents go first into the folder's journal (itself replaced atomically),
// then each file is replaced atomically, then the journal goes. A kill before the journal is in place
// leaves every file as it was; a kill after it leaves the journal, from which FinishInterruptedSave
// completes the change. A single file needs no journal. Throws FileWriteError; a file that could not be
// written leaves the journal behind, so the next opening of the folder completes the change.
void WriteFilesTogether(const std::filesystem::path &aDataFolder, const std::vector<PendingFile> &aFiles);
void WriteFilesTogether(const std::filesystem::path &aDataFolder, const std::vector<PendingFile> &aFiles,
                        FileSystemOps &aOps);

// What FinishInterruptedSave found.
enum class JournalOutcome {
    None,      // no journal: nothing was interrupted
    Completed, // the interrupted change is now complete
    Discarded, // the journal was damaged, or a file it names was changed since by someone else: the
               // journal is dropped and every file left as it is
};

// Completes the change a killed process left in the folder's journal, then removes the journal. Only
// called while holding the folder's lock. A file is written only when it still holds what it held
// before the change (or already the new content): when one holds anything else, the change was
// overtaken and nothing is written. Throws FileWriteError or FileReadError, leaving the journal.
JournalOutcome FinishInterruptedSave(const std::filesystem::path &aDataFolder);
JournalOutcome FinishInterruptedSave(const std::filesystem::path &aDataFolder, FileSystemOps &aOps);

} // namespace perennia
