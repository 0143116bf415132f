/*
 * Writes one change that spans several files through a journal in the data folder, and replays
 * that journal after an interruption. WriteFilesTogether records for each file its path relative
 * to the folder, fingerprints of its current and new content, the size and the new bytes. It then
 * replaces the journal atomically, then each file, then removes the journal. FinishInterruptedSave
 * parses the journal back through Reader and compares each file's present fingerprint with the
 * recorded ones before it writes anything. Disk changes go through the given FileSystemOps or the
 * default set.
 */
#include "SaveJournal.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace perennia {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "PERENNIA SAVE JOURNAL 1\n";
constexpr std::string_view kEnd = "END\n";
// Written in place of the fingerprint of a file that did not exist.
constexpr std::string_view kNoFile = "-";

// Size and FNV-1a hash: enough to tell whether a file still holds a content it held before.
std::string Fingerprint(std::string_view aBytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : aBytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // to_chars writes no leading zeros and no terminator, so the text is cut at the end it
    // reports, and 16 hex digits at most fit. A 5-byte content gives "<hex>:5".
    char text[17];
    std::to_chars_result result = std::to_chars(text, text + sizeof text, hash, 16);
    return std::string(text, result.ptr) + ":" + std::to_string(aBytes.size());
}

std::string CurrentFingerprint(const fs::path &aFile)
{
    try {
        return Fingerprint(ReadWholeFile(aFile));
    } catch (const FileReadError &error) {
        // A missing file fingerprints as kNoFile, so a change may create files; any other read
        // failure propagates.
        if (error.Code() == std::errc::no_such_file_or_directory)
            return std::string(kNoFile);
        throw;
    }
}

// Files of the folder are named relative to it, so that a moved or copied folder still finds them.
std::string StoredPath(const fs::path &aDataFolder, const fs::path &aFile)
{
    const fs::path relative = aFile.lexically_relative(aDataFolder);
    // An empty result means the two paths cannot be related, and a leading ".." means a file
    // outside the folder; both keep the path whole. With folder /data, /data/Screener.bin is
    // stored as "Screener.bin" but /other/x as "/other/x".
    if (relative.empty() || *relative.begin() == "..")
        return aFile.string();
    return relative.string();
}

struct JournalEntry
{
    fs::path path;
    std::string before;
    std::string after;
    // Points into the journal text it was parsed from, so entries must not outlive that string.
    std::string_view bytes;
};

class Reader
{
public:
    explicit Reader(std::string_view aText)
        : rest_(aText)
    {}
    std::optional<std::string_view> Line()
    {
        const size_t end = rest_.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return line;
    }
    std::optional<std::string_view> Bytes(size_t aCount)
    {
        if (aCount > rest_.size())
            return std::nullopt;
        const std::string_view bytes = rest_.substr(0, aCount);
        rest_.remove_prefix(aCount);
        return bytes;
    }
    std::string_view Rest() const { return rest_; }

private:
    std::string_view rest_;
};

// Only a whole unsigned decimal passes: an empty line, a sign, a trailing character ("12x") or
// overflow gives nullopt.
std::optional<size_t> Number(std::optional<std::string_view> aText)
{
    if (!aText || aText->empty())
        return std::nullopt;
    size_t value = 0;
    const auto [end, error] = std::from_chars(aText->data(), aText->data() + aText->size(), value);
    if (error != std::errc() || end != aText->data() + aText->size())
        return std::nullopt;
    return value;
}

// The entries of a journal; nullopt when it is not one whole journal.
std::optional<std::vector<JournalEntry>> ParseJournal(const fs::path &aDataFolder, std::string_view aText)
{
    if (!aText.starts_with(kMagic))
        return std::nullopt;
    Reader reader(aText.substr(kMagic.size()));
    const std::optional<size_t> count = Number(reader.Line());
    if (!count)
        return std::nullopt;
    std::vector<JournalEntry> entries;
    for (size_t i = 0; i < *count; ++i) {
        const auto path = reader.Line();
        const auto before = reader.Line();
        const auto after = reader.Line();
        const std::optional<size_t> size = Number(reader.Line());
        if (!path || path->empty() || !before || !after || !size)
            return std::nullopt;
        const auto bytes = reader.Bytes(*size);
        // The bytes must hash to the recorded after fingerprint, so a journal cut short or altered
        // inside an entry is rejected.
        if (!bytes || Fingerprint(*bytes) != *after)
            return std::nullopt;
        const fs::path stored(*path);
        entries.push_back({stored.is_absolute() ? stored : aDataFolder / stored, std::string(*before),
                           std::string(*after), *bytes});
    }
    // Extra bytes after the last entry, or a missing end marker, mean the journal was not written
    // whole.
    if (reader.Rest() != kEnd)
        return std::nullopt;
    return entries;
}

} // namespace

fs::path SaveJournalFile(const fs::path &aDataFolder)
{
    return aDataFolder / ".Perennia.journal";
}

void WriteFilesTogether(const fs::path &aDataFolder, const std::vector<PendingFile> &aFiles)
{
    WriteFilesTogether(aDataFolder, aFiles, DefaultFileSystemOps());
}

void WriteFilesTogether(const fs::path &aDataFolder, const std::vector<PendingFile> &aFiles,
                        FileSystemOps &aOps)
{
    // One file is replaced directly and an empty list writes nothing; only two or more files use
    // the journal.
    if (aFiles.size() == 1)
        WriteFileAtomically(aFiles.front().path, aFiles.front().bytes, aOps);
    if (aFiles.size() <= 1)
        return;
    std::string journal(kMagic);
    journal += std::to_string(aFiles.size()) + "\n";
    for (const PendingFile &file : aFiles) {
        journal += StoredPath(aDataFolder, file.path) + "\n";
        // Taken before any file is touched, so it records what each file held when the change
        // began.
        journal += CurrentFingerprint(file.path) + "\n";
        journal += Fingerprint(file.bytes) + "\n";
        journal += std::to_string(file.bytes.size()) + "\n";
        journal += file.bytes;
    }
    journal += kEnd;
    const fs::path journalFile = SaveJournalFile(aDataFolder);
    // The journal is complete before the first file is replaced, so a kill in between leaves a
    // journal that can finish the change.
    WriteFileAtomically(journalFile, journal, aOps);
    for (const PendingFile &file : aFiles)
        WriteFileAtomically(file.path, file.bytes, aOps);
    // Every file holds its new content now; a journal that could not be removed is finished at the next
    // opening, which finds nothing left to write.
    aOps.Remove(journalFile);
    aOps.FlushFolder(aDataFolder);
}

JournalOutcome FinishInterruptedSave(const fs::path &aDataFolder)
{
    return FinishInterruptedSave(aDataFolder, DefaultFileSystemOps());
}

JournalOutcome FinishInterruptedSave(const fs::path &aDataFolder, FileSystemOps &aOps)
{
    const fs::path journalFile = SaveJournalFile(aDataFolder);
    std::string text;
    try {
        text = ReadWholeFile(journalFile);
    } catch (const FileReadError &error) {
        if (error.Code() == std::errc::no_such_file_or_directory)
            return JournalOutcome::None;
        throw;
    }
    const std::optional<std::vector<JournalEntry>> entries = ParseJournal(aDataFolder, text);
    // A journal that does not parse counts as overtaken: nothing from it is written, but it is
    // still removed.
    bool overtaken = !entries;
    std::vector<const JournalEntry *> toWrite;
    if (entries) {
        for (const JournalEntry &entry : *entries) {
            const std::string now = CurrentFingerprint(entry.path);
            if (now == entry.after)
                continue;
            // A file holding neither its old nor its new content was changed by another writer, so
            // the whole change is dropped.
            if (now != entry.before) {
                overtaken = true;
                break;
            }
            toWrite.push_back(&entry);
        }
    }
    // Writing starts only after every entry was checked, so one overtaken file stops all of them.
    // If A already holds its new content and B still holds its old, only B is written.
    if (!overtaken)
        for (const JournalEntry *entry : toWrite)
            WriteFileAtomically(entry->path, entry->bytes, aOps);
    // A throw in a read or write above skips this, leaving the journal for the next opening.
    aOps.Remove(journalFile);
    aOps.FlushFolder(aDataFolder);
    return overtaken ? JournalOutcome::Discarded : JournalOutcome::Completed;
}

} // namespace perennia
