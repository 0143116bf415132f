/*
 * Checks that CreateDesktopShortcut writes an entry in the applications folder, and in the desktop
 * folder when one is given. Each entry's Exec key, read back the way a desktop reads it, must give
 * the exact program path, even when the path holds spaces, quotes, "$", backquotes, backslashes or
 * "%". An existing entry must be kept, and a place that cannot be written must make the call fail.
 */
#include <DesktopShortcut.h>

#include <AtomicFile.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// How a desktop reads an Exec key holding one quoted argument: the string escapes first, then the quoting,
// then the doubled percent signs.
std::string ReadExecArgument(const std::string &aValue)
{
    // First pass: string-level escapes, where \n, \t, \r and \s become control characters or a
    // space and any other escaped character stands for itself. A backslash at the very end is kept
    // as it is.
    std::string unescaped;
    for (std::size_t i = 0; i < aValue.size(); ++i) {
        if (aValue[i] == '\\' && i + 1 < aValue.size()) {
            const char next = aValue[++i];
            unescaped += next == 'n'   ? '\n'
                         : next == 't' ? '\t'
                         : next == 'r' ? '\r'
                         : next == 's' ? ' '
                                       : next;
        } else {
            unescaped += aValue[i];
        }
    }
    // The whole value must be a single double-quoted argument.
    EXPECT_GE(unescaped.size(), 2u);
    EXPECT_EQ(unescaped.front(), '"');
    EXPECT_EQ(unescaped.back(), '"');
    std::string argument;
    // Second pass, inside the quotes: a backslash may only escape '"', '`', '$' or '\\', "%" must
    // come doubled, and a bare '"', '`' or '$' fails the check.
    for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (c == '\\') {
            const char next = unescaped[++i];
            EXPECT_TRUE(next == '"' || next == '`' || next == '$' || next == '\\') << next;
            argument += next;
        } else if (c == '%') {
            EXPECT_EQ(unescaped[++i], '%');
            argument += '%';
        } else {
            EXPECT_TRUE(c != '"' && c != '`' && c != '$') << "unescaped " << c;
            argument += c;
        }
    }
    return argument;
}

std::string KeyOf(const std::string &aEntry, const std::string &aKey)
{
    std::istringstream lines(aEntry);
    // Takes the first line that starts with aKey followed by "=", and returns everything after the
    // "=".
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(aKey + "=", 0) == 0)
            return line.substr(aKey.size() + 1);
    ADD_FAILURE() << "no " << aKey;
    return {};
}

TEST(DesktopShortcutTest, TheEntryStartsTheProgramWhateverItsPathHolds)
{
    test::TempFolder folder;
    // The desktop place is optional; the applications folder is not.
    const ShortcutPlaces places{folder.Path() / "data" / "applications", folder.Path() / "Desktop"};
    fs::create_directories(*places.desktop);
    const std::string paths[] = {"/opt/My $Apps/Perennia", "/home/a b/100% \"sure\"/`x`\\y/Perennia"};
    for (const std::string &program : paths) {
        // Both entries are removed before each path, because an existing entry is left alone and
        // the second path would otherwise never be written.
        fs::remove_all(places.applications);
        fs::remove(*places.desktop / kDesktopEntryName);
        ASSERT_TRUE(CreateDesktopShortcut(places, program)) << program;
        for (const fs::path &place : {places.applications, *places.desktop}) {
            const std::string entry = ReadWholeFile(place / kDesktopEntryName);
            EXPECT_EQ(ReadExecArgument(KeyOf(entry, "Exec")), program) << place;
            EXPECT_EQ(KeyOf(entry, "Name"), "Perennia");
            EXPECT_EQ(KeyOf(entry, "Type"), "Application");
            // The entry must contain neither "pkexec" nor "sudo".
            EXPECT_EQ(entry.find("pkexec"), std::string::npos);
            EXPECT_EQ(entry.find("sudo"), std::string::npos);
        }
    }
    // The result, "/opt/My \\$Apps/Perennia" in quotes, loses one backslash in the string pass and
    // the other in the quote pass, leaving the bare "$".
    EXPECT_EQ(QuoteExecArgument("/opt/My $Apps/Perennia"), "\"/opt/My \\\\$Apps/Perennia\"");
    // Percent is doubled inside the argument.
    EXPECT_EQ(QuoteExecArgument("/a/50%"), "\"/a/50%%\"");
}

TEST(DesktopShortcutTest, AnExistingEntryIsLeftAloneAndAPlaceThatCannotBeWrittenFails)
{
    test::TempFolder folder;
    const fs::path applications = folder.Path() / "applications";
    fs::create_directories(applications);
    // The existing entry "mine" stays unchanged, and the call still returns true.
    WriteFileAtomically(applications / kDesktopEntryName, "mine");
    // Without a desktop folder only the menu entry is made.
    EXPECT_TRUE(CreateDesktopShortcut({applications, std::nullopt}, "/usr/bin/Perennia"));
    EXPECT_EQ(ReadWholeFile(applications / kDesktopEntryName), "mine");

    const fs::path blocked = folder.Path() / "file";
    WriteFileAtomically(blocked, "not a folder");
    // The call fails if the applications folder's parent is a regular file, if the desktop place
    // is a file, or if the applications path is empty.
    EXPECT_FALSE(CreateDesktopShortcut({blocked / "applications", std::nullopt}, "/usr/bin/Perennia"));
    EXPECT_FALSE(CreateDesktopShortcut({applications, blocked}, "/usr/bin/Perennia"));
    EXPECT_FALSE(CreateDesktopShortcut({{}, std::nullopt}, "/usr/bin/Perennia"));
}

} // namespace
} // namespace perennia
