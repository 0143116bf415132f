/*
 * Keeps a settings file in memory as its lines, each tagged as a section header, a key or other
 * text, with two indexes from lower-case names to the line of their first occurrence. Reload fills
 * the lines from disk through Parse, and reads look a key up in the index through FindValue. Every
 * change edits a copy of the lines, and Commit saves that copy atomically before it replaces the
 * held lines and rebuilds both indexes. A failed save therefore leaves memory as the disk is.
 * Names and values are checked before any copy is edited.
 */
#include "ProfileFile.h"

#include "AtomicFile.h"
#include "Calendar.h"
#include "NumberFormat.h"
#include "Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace perennia {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Settings days outside the years 1 to 9999 cannot be a real date; such a value reads as the default.
constexpr double kFirstSettingsDay = 1.0 - kDelphiEpochDay;
// The upper bound is exclusive: ParseSettingsDays rejects any day at or beyond it.
constexpr double kLastSettingsDay = 2958466.0;

// Neither a checked name nor a parsed line can contain a line feed, so different section and key
// pairs never give the same index key; (" Main ", "Width") gives "main\nwidth".
std::string IndexKey(std::string_view aSection, std::string_view aKey)
{
    std::string key = ToLowerAscii(Trim(aSection));
    key += '\n';
    key += ToLowerAscii(Trim(aKey));
    return key;
}

bool IsQuote(char aChar)
{
    return aChar == '"' || aChar == '\'';
}

bool HasEnclosingQuotes(std::string_view aValue)
{
    // At least two characters are needed, so a lone quote is not a pair and stays as it is.
    return aValue.size() >= 2 && IsQuote(aValue.front()) && aValue.front() == aValue.back();
}

// The first aCount characters of UTF-8 text, never cutting a character in two.
std::string_view FirstCharacters(std::string_view aText, std::size_t aCount)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < aText.size(); ++i) {
        // A byte of the form 10xxxxxx continues a character, and any other byte starts one. The
        // cut falls just before the start of character aCount+1; with aCount 2, "aéb" (bytes a,
        // C3, A9, b) gives "aé".
        const bool startsCharacter = (static_cast<unsigned char>(aText[i]) & 0xC0) != 0x80;
        if (startsCharacter && characters++ == aCount)
            return aText.substr(0, i);
    }
    return aText;
}

void CheckSection(std::string_view aSection)
{
    const std::string_view name = Trim(aSection);
    // A "]" would end the header early on reading, and a CR or LF would split the line in two.
    if (name.empty() || name.find_first_of("]\r\n") != std::string_view::npos)
        throw std::invalid_argument("\"" + std::string(aSection)
                                    + "\" cannot be the name of a settings section");
}

void CheckKey(std::string_view aKey)
{
    const std::string_view name = Trim(aKey);
    // A leading "[" could read back as a header, a leading ";" as a comment, and an "=" would move
    // the end of the key name.
    if (name.empty() || name.front() == '[' || name.front() == ';'
        || name.find_first_of("=\r\n") != std::string_view::npos)
        throw std::invalid_argument("\"" + std::string(aKey) + "\" cannot be the name of a setting");
}

void CheckValue(std::string_view aKey, std::string_view aValue)
{
    if (aValue.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("The setting \"" + std::string(aKey) + "\" cannot hold a line break");
}

// Text as it must be stored so that the reading rules give it back unchanged: a value that itself begins
// and ends with the same quote would lose that pair, so it gets one more pair to lose.
std::string EncodeValue(std::string_view aValue)
{
    // For example, 'x' (with its single quotes) is stored as "'x'" wrapped in double quotes, and
    // reading strips only the outer pair.
    if (HasEnclosingQuotes(aValue))
        return "\"" + std::string(aValue) + "\"";
    return std::string(aValue);
}

std::optional<int> ParseInteger(std::string_view aText)
{
    aText = Trim(aText);
    int number = 0;
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), number);
    // from_chars takes a leading "-" but not "+", and a number beyond int gives
    // result_out_of_range. Text left over after the digits, as in "12a", also gives nullopt.
    if (aText.empty() || error != std::errc() || end != aText.data() + aText.size())
        return std::nullopt;
    return number;
}

std::optional<double> ParseFloat(std::string_view aText)
{
    aText = Trim(aText);
    double number = 0;
    // from_chars reads "." whatever the locale and accepts "1E-5", and also "inf" and "nan", which
    // the finite check rejects.
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), number);
    if (aText.empty() || error != std::errc() || end != aText.data() + aText.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// General format with 15 significant digits, its exponent written without "+" and leading zeros (1E-5).
std::string FormatFloat(double aValue)
{
    // The throw comes before anything is edited, so nothing is saved.
    if (!std::isfinite(aValue))
        throw std::invalid_argument("A setting cannot hold a number that is not finite");
    return FloatToStr(aValue);
}

std::optional<double> ParseSettingsDays(std::optional<std::string_view> aText)
{
    if (!aText)
        return std::nullopt;
    const std::optional<double> days = ParseFloat(*aText);
    // Absent text, text that is not a number and days outside the range all lead the callers to
    // their default.
    if (!days || *days < kFirstSettingsDay || *days >= kLastSettingsDay)
        return std::nullopt;
    return days;
}

} // namespace

ProfileFile::ProfileFile(std::filesystem::path aPath, FileSystemOps *aOps)
    : path_(std::move(aPath))
    , ops_(aOps)
{
    // Throws FileReadError when the file exists but cannot be read; a missing file gives empty
    // content.
    Reload();
}

ProfileFile::ProfileFile(std::filesystem::path aPath, FileSystemOps *aOps, EmptyTag)
    : path_(std::move(aPath))
    , ops_(aOps)
{}

ProfileFile ProfileFile::Recreate(std::filesystem::path aPath, FileSystemOps *aOps)
{
    // The tag skips reading a file that is about to be overwritten; the empty content has no byte
    // order mark, so the saved file has zero bytes.
    ProfileFile file(std::move(aPath), aOps, EmptyTag{});
    file.Commit(Content{});
    return file;
}

void ProfileFile::Reload()
{
    Content content;
    try {
        content = Parse(ReadWholeFile(path_));
    } catch (const FileReadError &error) {
        // Only a missing file counts as empty. Any other error propagates before content_ is
        // assigned, so what was held stays.
        if (error.Code() != std::errc::no_such_file_or_directory)
            throw;
    }
    content_ = std::move(content);
    BuildIndex();
}

ProfileFile::Content ProfileFile::Parse(std::string_view aBytes)
{
    Content content;
    if (aBytes.starts_with(kByteOrderMark)) {
        content.byteOrderMark = true;
        aBytes.remove_prefix(kByteOrderMark.size());
    }
    while (!aBytes.empty()) {
        // Lines end with CR LF, LF or a lone CR, whichever editor wrote the file.
        const std::size_t end = aBytes.find_first_of("\r\n");
        const std::string_view text = aBytes.substr(0, end);
        std::size_t next = end == std::string_view::npos ? aBytes.size() : end + 1;
        // A CR followed by LF is one line end. Because the loop stops when no bytes remain, a
        // final line end adds no empty line: "a\r\n\r\nb" gives "a", "" and "b".
        if (end != std::string_view::npos && aBytes[end] == '\r' && next < aBytes.size()
            && aBytes[next] == '\n')
            ++next;
        aBytes.remove_prefix(next);

        Line line;
        line.text = std::string(text);
        const std::string_view trimmed = Trim(text);
        const std::size_t equals = text.find('=');
        // The name lies between "[" and the first "]", and text after the "]" is ignored: "[ Main
        // ] x" gives "Main". A "[" line without "]" falls through to the key test.
        if (trimmed.starts_with('[') && trimmed.find(']') != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = std::string(Trim(trimmed.substr(1, trimmed.find(']') - 1)));
        } else if (!trimmed.starts_with(';') && equals != std::string_view::npos
                   && !Trim(text.substr(0, equals)).empty()) {
            line.kind = LineKind::Key;
            line.name = std::string(Trim(text.substr(0, equals)));
            // The value starts after the first "=" and is not trimmed, so it may itself hold "="
            // and keeps its spaces.
            line.valueStart = equals + 1;
        }
        content.lines.push_back(std::move(line));
    }
    return content;
}

std::string ProfileFile::Serialize(const Content &aContent)
{
    std::string bytes;
    if (aContent.byteOrderMark)
        bytes += kByteOrderMark;
    for (const Line &line : aContent.lines) {
        bytes += line.text;
        // Every line, the last one too, gets CR LF, so a file with LF line ends is rewritten with
        // CRLF and always ends with a line end.
        bytes += "\r\n";
    }
    return bytes;
}

void ProfileFile::BuildIndex()
{
    keyIndex_.clear();
    sectionIndex_.clear();
    std::string section;
    bool inSection = false;
    for (std::size_t i = 0; i < content_.lines.size(); ++i) {
        const Line &line = content_.lines[i];
        if (line.kind == LineKind::Section) {
            section = ToLowerAscii(line.name);
            inSection = true;
            // emplace leaves an existing entry alone, so the first occurrence wins. Keys in a
            // later block of the same section are indexed too, unless the first block has them.
            // Keys before any header are never indexed.
            sectionIndex_.emplace(section, i);
        } else if (line.kind == LineKind::Key && inSection) {
            keyIndex_.emplace(IndexKey(section, line.name), i);
        }
    }
}

void ProfileFile::Commit(Content aContent)
{
    // content_ changes only after the write succeeds. If the write throws, the object still
    // matches the disk.
    WriteFileAtomically(path_, Serialize(aContent), ops_ != nullptr ? *ops_ : DefaultFileSystemOps());
    content_ = std::move(aContent);
    BuildIndex();
}

std::optional<std::string_view> ProfileFile::FindValue(std::string_view aSection, std::string_view aKey) const
{
    const auto found = keyIndex_.find(IndexKey(aSection, aKey));
    if (found == keyIndex_.end())
        return std::nullopt;
    const Line &line = content_.lines[found->second];
    // The returned view points into content_ and is valid only until the next change or Reload;
    // every public reader copies or parses it at once.
    std::string_view value = std::string_view(line.text).substr(line.valueStart);
    if (HasEnclosingQuotes(value))
        value = value.substr(1, value.size() - 2);
    return FirstCharacters(value, kMaxValueLength);
}

void ProfileFile::SetValue(Content &aContent, std::string_view aSection, std::string_view aKey,
                           std::string_view aValue)
{
    const std::string_view section = Trim(aSection);
    const std::string_view key = Trim(aKey);
    std::vector<Line> &lines = aContent.lines;

    // The first occurrence of the key in any block of the section, and the end of the section's first
    // block (after its last non-blank line) where a new key goes.
    bool inSection = false;
    bool sectionSeen = false;
    bool firstBlockOpen = false;
    std::size_t insertAt = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Line &line = lines[i];
        if (line.kind == LineKind::Section) {
            inSection = EqualsNoCase(line.name, section);
            firstBlockOpen = inSection && !sectionSeen;
            if (firstBlockOpen)
                insertAt = i + 1;
            sectionSeen = sectionSeen || inSection;
        } else if (inSection && line.kind == LineKind::Key && EqualsNoCase(line.name, key)) {
            // The file's own spelling of the key is kept.
            line.text = line.name + "=" + EncodeValue(aValue);
            line.valueStart = line.name.size() + 1;
            return;
        } else if (firstBlockOpen && !Trim(line.text).empty()) {
            insertAt = i + 1;
        }
    }

    Line keyLine;
    keyLine.kind = LineKind::Key;
    keyLine.name = std::string(key);
    keyLine.text = keyLine.name + "=" + EncodeValue(aValue);
    keyLine.valueStart = keyLine.name.size() + 1;
    // A section that does not exist is appended at the end of the file, with its new key just
    // below the header.
    if (!sectionSeen) {
        Line header;
        header.kind = LineKind::Section;
        header.name = std::string(section);
        header.text = "[" + header.name + "]";
        lines.push_back(std::move(header));
        insertAt = lines.size();
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(keyLine));
}

std::string ProfileFile::ReadString(std::string_view aSection, std::string_view aKey,
                                    std::string_view aDefault) const
{
    const std::optional<std::string_view> value = FindValue(aSection, aKey);
    return std::string(value ? *value : aDefault);
}

void ProfileFile::WriteString(std::string_view aSection, std::string_view aKey, std::string_view aValue)
{
    // A single pair goes through the same check-then-edit path as a batch.
    WriteStrings(aSection, {{std::string(aKey), std::string(aValue)}});
}

void ProfileFile::WriteStrings(std::string_view aSection,
                               const std::vector<std::pair<std::string, std::string>> &aValues)
{
    // Every pair is checked before the copy is edited, so one bad pair saves nothing. A key given
    // twice ends with the later value, because the second SetValue finds and rewrites the first
    // one's line.
    CheckSection(aSection);
    for (const auto &[key, value] : aValues) {
        CheckKey(key);
        CheckValue(key, value);
    }
    Content content = content_;
    for (const auto &[key, value] : aValues)
        SetValue(content, aSection, key, value);
    Commit(std::move(content));
}

int ProfileFile::ReadInteger(std::string_view aSection, std::string_view aKey, int aDefault) const
{
    return TryReadInteger(aSection, aKey).value_or(aDefault);
}

std::optional<int> ProfileFile::TryReadInteger(std::string_view aSection, std::string_view aKey) const
{
    const std::optional<std::string_view> value = FindValue(aSection, aKey);
    return value ? ParseInteger(*value) : std::nullopt;
}

void ProfileFile::WriteInteger(std::string_view aSection, std::string_view aKey, int aValue)
{
    WriteString(aSection, aKey, std::to_string(aValue));
}

bool ProfileFile::ReadBool(std::string_view aSection, std::string_view aKey, bool aDefault) const
{
    // Text that is not an integer, such as "yes", gives the default, not false.
    return ReadInteger(aSection, aKey, aDefault ? 1 : 0) != 0;
}

void ProfileFile::WriteBool(std::string_view aSection, std::string_view aKey, bool aValue)
{
    WriteString(aSection, aKey, aValue ? "1" : "0");
}

double ProfileFile::ReadFloat(std::string_view aSection, std::string_view aKey, double aDefault) const
{
    return TryReadFloat(aSection, aKey).value_or(aDefault);
}

std::optional<double> ProfileFile::TryReadFloat(std::string_view aSection, std::string_view aKey) const
{
    const std::optional<std::string_view> value = FindValue(aSection, aKey);
    return value ? ParseFloat(*value) : std::nullopt;
}

void ProfileFile::WriteFloat(std::string_view aSection, std::string_view aKey, double aValue)
{
    WriteString(aSection, aKey, FormatFloat(aValue));
}

Date ProfileFile::ReadDate(std::string_view aSection, std::string_view aKey, Date aDefault) const
{
    const std::optional<double> days = ParseSettingsDays(FindValue(aSection, aKey));
    return days ? DateFromSettingsDays(*days) : aDefault;
}

void ProfileFile::WriteDate(std::string_view aSection, std::string_view aKey, Date aValue)
{
    // Days go through WriteFloat, so they are saved with at most 15 significant digits.
    WriteFloat(aSection, aKey, ToSettingsDays(aValue));
}

DateTime ProfileFile::ReadDateTime(std::string_view aSection, std::string_view aKey, DateTime aDefault) const
{
    const std::optional<double> days = ParseSettingsDays(FindValue(aSection, aKey));
    return days ? DateTimeFromSettingsDays(*days) : aDefault;
}

void ProfileFile::WriteDateTime(std::string_view aSection, std::string_view aKey, DateTime aValue)
{
    WriteFloat(aSection, aKey, ToSettingsDays(aValue));
}

std::vector<std::string> ProfileFile::ReadSections() const
{
    std::vector<std::string> sections;
    for (std::size_t i = 0; i < content_.lines.size(); ++i) {
        const Line &line = content_.lines[i];
        // Only the line the index holds for a name is listed, so repeated headers are skipped.
        // at() cannot throw, because every header line is indexed.
        if (line.kind == LineKind::Section && sectionIndex_.at(ToLowerAscii(line.name)) == i)
            sections.push_back(line.name);
    }
    return sections;
}

std::vector<std::string> ProfileFile::ReadSection(std::string_view aSection) const
{
    std::vector<std::string> keys;
    const std::string section = ToLowerAscii(Trim(aSection));
    bool inSection = false;
    for (std::size_t i = 0; i < content_.lines.size(); ++i) {
        const Line &line = content_.lines[i];
        if (line.kind == LineKind::Section)
            inSection = EqualsNoCase(line.name, section);
        else if (inSection && line.kind == LineKind::Key && keyIndex_.at(IndexKey(section, line.name)) == i)
            keys.push_back(line.name);
    }
    return keys;
}

bool ProfileFile::SectionExists(std::string_view aSection) const
{
    return sectionIndex_.contains(ToLowerAscii(Trim(aSection)));
}

bool ProfileFile::ValueExists(std::string_view aSection, std::string_view aKey) const
{
    return keyIndex_.contains(IndexKey(aSection, aKey));
}

void ProfileFile::DeleteKey(std::string_view aSection, std::string_view aKey)
{
    // Returns without saving when there is nothing to remove.
    if (!ValueExists(aSection, aKey))
        return;
    const std::string_view section = Trim(aSection);
    const std::string_view key = Trim(aKey);
    Content content;
    content.byteOrderMark = content_.byteOrderMark;
    bool inSection = false;
    for (const Line &line : content_.lines) {
        if (line.kind == LineKind::Section)
            inSection = EqualsNoCase(line.name, section);
        else if (inSection && line.kind == LineKind::Key && EqualsNoCase(line.name, key))
            continue;
        content.lines.push_back(line);
    }
    Commit(std::move(content));
}

void ProfileFile::EraseSection(std::string_view aSection)
{
    if (!SectionExists(aSection))
        return;
    const std::string_view section = Trim(aSection);
    Content content;
    content.byteOrderMark = content_.byteOrderMark;
    bool inSection = false;
    for (const Line &line : content_.lines) {
        // inSection is updated before the push, so the header goes too. Every block with the name
        // is dropped, its blank and comment lines included, up to the next header of another name.
        if (line.kind == LineKind::Section)
            inSection = EqualsNoCase(line.name, section);
        if (!inSection)
            content.lines.push_back(line);
    }
    Commit(std::move(content));
}

void ProfileFile::RenameSection(std::string_view aOldName, std::string_view aNewName)
{
    CheckSection(aNewName);
    if (!SectionExists(aOldName))
        throw std::out_of_range("There is no settings section \"" + std::string(aOldName) + "\"");
    // A change of letter case alone is allowed. Any other existing name would merge two sections.
    if (!EqualsNoCase(Trim(aOldName), Trim(aNewName)) && SectionExists(aNewName))
        throw std::invalid_argument("There is already a settings section \"" + std::string(Trim(aNewName))
                                    + "\"");
    Content content = content_;
    for (Line &line : content.lines) {
        if (line.kind == LineKind::Section && EqualsNoCase(line.name, Trim(aOldName))) {
            line.name = std::string(Trim(aNewName));
            // Every header of the old name is renamed, and its text is rebuilt, so anything after
            // "]" on that line is lost. The key lines are left as they are.
            line.text = "[" + line.name + "]";
        }
    }
    Commit(std::move(content));
}

} // namespace perennia
