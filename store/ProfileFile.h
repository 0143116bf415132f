#pragma once

#include "Value.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace perennia {

class FileSystemOps;

// A settings file of "[Section]" lines and "key=value" lines, bound to one path.
//
// The file is parsed once and kept in memory, so reads are cheap; Reload() reads it again. Every change is
// written through at once: the whole file is saved atomically before the call returns, and when the save
// fails (FileWriteError) the object still holds what the disk holds. A missing file reads as empty and is
// created by the first change.
//
// Reading rules, shared with the other program that uses these files:
// - section and key names are compared without regard to ASCII letter case; whitespace around a key name
//   does not count;
// - a value runs to the end of its line; when it both begins and ends with the same quote character
//   (single or double) one such pair is removed; what remains is cut to its first 2,047 characters;
// - when a section or a key occurs twice, the first occurrence counts;
// - lines without "=", keys before the first section and blank lines are kept but never read.
// The file is written with CRLF line ends; other lines, the order of sections and keys and a UTF-8 byte
// order mark are kept as they were.
class ProfileFile
{
public:
    static constexpr std::size_t kMaxValueLength = 2047;

    // aOps, when given, replaces the operating system's file calls for saving (tests); not owned, it must
    // outlive this object.
    explicit ProfileFile(std::filesystem::path aPath, FileSystemOps *aOps = nullptr);

    // Starts the file afresh: it is saved empty at once and the returned object is bound to it.
    static ProfileFile Recreate(std::filesystem::path aPath, FileSystemOps *aOps = nullptr);

    const std::filesystem::path &Path() const { return path_; }

    // Reads the file again, dropping what was held. Throws FileReadError when it exists but cannot be read.
    void Reload();

    std::string ReadString(std::string_view aSection, std::string_view aKey, std::string_view aDefault) const;
    // Throws std::invalid_argument for a section, key or value that a line cannot hold (a line break, a
    // key with "=" or starting with "[", an empty key, a section with "]").
    void WriteString(std::string_view aSection, std::string_view aKey, std::string_view aValue);
    // Several keys of one section in one save; for callers that store many values together.
    void WriteStrings(std::string_view aSection,
                      const std::vector<std::pair<std::string, std::string>> &aValues);

    // Decimal digits with an optional minus sign; anything else, or a number beyond int, gives aDefault.
    int ReadInteger(std::string_view aSection, std::string_view aKey, int aDefault) const;
    // nullopt when the key is absent or its text is not an integer.
    std::optional<int> TryReadInteger(std::string_view aSection, std::string_view aKey) const;
    void WriteInteger(std::string_view aSection, std::string_view aKey, int aValue);

    // Any non-zero integer is true; written as "1" or "0".
    bool ReadBool(std::string_view aSection, std::string_view aKey, bool aDefault) const;
    void WriteBool(std::string_view aSection, std::string_view aKey, bool aValue);

    // General format with up to 15 significant digits and "." as decimal separator: 45123.5, 0.1, 1E-5.
    // A number that is not finite cannot be written (std::invalid_argument) and never reads back.
    double ReadFloat(std::string_view aSection, std::string_view aKey, double aDefault) const;
    std::optional<double> TryReadFloat(std::string_view aSection, std::string_view aKey) const;
    void WriteFloat(std::string_view aSection, std::string_view aKey, double aValue);

    // Stored as float days since 1899-12-30, the time of day as fraction.
    Date ReadDate(std::string_view aSection, std::string_view aKey, Date aDefault) const;
    void WriteDate(std::string_view aSection, std::string_view aKey, Date aValue);
    DateTime ReadDateTime(std::string_view aSection, std::string_view aKey, DateTime aDefault) const;
    void WriteDateTime(std::string_view aSection, std::string_view aKey, DateTime aValue);

    // Section names in file order, each once, spelled as they first appear.
    std::vector<std::string> ReadSections() const;
    // The section's key names in file order, each once.
    std::vector<std::string> ReadSection(std::string_view aSection) const;
    bool SectionExists(std::string_view aSection) const;
    bool ValueExists(std::string_view aSection, std::string_view aKey) const;

    // Both remove every occurrence; nothing is saved when there was nothing to remove.
    void DeleteKey(std::string_view aSection, std::string_view aKey);
    void EraseSection(std::string_view aSection);
    // Gives a section another name in its place, keeping its keys and the order of the file; the new
    // name may differ from the old one in letter case only. Throws std::invalid_argument when aNewName
    // cannot be a section name or names another section that exists, and std::out_of_range when there is
    // no section aOldName.
    void RenameSection(std::string_view aOldName, std::string_view aNewName);

private:
    enum class LineKind { Other, Section, Key };

    struct Line
    {
        LineKind kind = LineKind::Other;
        std::string text;           // the line as it stands in the file, without its line end
        std::string name;           // section name or trimmed key name
        std::size_t valueStart = 0; // for a key: where its value begins in text
    };

    struct Content
    {
        bool byteOrderMark = false;
        std::vector<Line> lines;
    };

    struct EmptyTag
    {};
    ProfileFile(std::filesystem::path aPath, FileSystemOps *aOps, EmptyTag);

    static Content Parse(std::string_view aBytes);
    static std::string Serialize(const Content &aContent);
    static void SetValue(Content &aContent, std::string_view aSection, std::string_view aKey,
                         std::string_view aValue);

    // The value as the reading rules give it; nullopt when the key is absent.
    std::optional<std::string_view> FindValue(std::string_view aSection, std::string_view aKey) const;
    void Commit(Content aContent);
    void BuildIndex();

    std::filesystem::path path_;
    FileSystemOps *ops_ = nullptr; // not owned
    Content content_;
    // Lower-case "section\nkey" to the line of its first occurrence, and lower-case section names.
    std::unordered_map<std::string, std::size_t> keyIndex_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;
};

} // namespace perennia
