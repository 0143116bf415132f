/*
 * Installs a desktop entry for the running program. FromEnvironment picks the applications and
 * desktop folders from HOME and the XDG variables. DesktopEntryText builds the entry, quoting and
 * escaping the Exec value. PlaceHoldsEntry then writes the entry into each folder that lacks one.
 */
#include "DesktopShortcut.h"

#include <AtomicFile.h>
#include <Text.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// An environment value that names a folder: absolute paths only, as the XDG rules ask.
std::optional<fs::path> AbsoluteVariable(const char *aName)
{
    const char *value = std::getenv(aName);
    // A missing or relative value counts as unset, so callers fall back to their defaults.
    if (value == nullptr || *value != '/')
        return std::nullopt;
    return fs::path(value);
}

// The desktop named in user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop" or an absolute path.
std::optional<fs::path> DesktopOfUserDirs(const fs::path &aConfig, const fs::path &aHome)
{
    std::ifstream file(aConfig / "user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        const std::string_view text = Trim(line);
        constexpr std::string_view key = "XDG_DESKTOP_DIR=\"";
        // Only a line that starts with the quoted key and ends in a quote is read; comments and
        // other keys are skipped.
        if (text.substr(0, key.size()) != key || text.back() != '"')
            continue;
        std::string value(text.substr(key.size(), text.size() - key.size() - 1));
        if (value.rfind("$HOME", 0) == 0)
            return aHome / value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
        if (!value.empty() && value.front() == '/')
            return fs::path(value);
    }
    // The first usable line wins; a file that cannot be opened reads as empty and yields no
    // desktop.
    return std::nullopt;
}

// The string escapes of a desktop entry's values: backslash, line breaks and tabs.
std::string EscapeStringValue(std::string_view aText)
{
    std::string escaped;
    for (const char c : aText) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool PlaceHoldsEntry(const fs::path &aFolder, const std::string &aText)
{
    const fs::path file = aFolder / kDesktopEntryName;
    std::error_code error;
    // An existing entry counts as present whatever it holds and is not rewritten; an error while
    // checking counts as absent.
    if (fs::exists(file, error))
        return true;
    try {
        fs::create_directories(aFolder);
        WriteFileAtomically(file, aText);
        // A desktop launches an entry on it only when its owner may run it.
        fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, error);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

ShortcutPlaces ShortcutPlaces::FromEnvironment()
{
    ShortcutPlaces places;
    const std::optional<fs::path> home = AbsoluteVariable("HOME");
    if (const auto dataHome = AbsoluteVariable("XDG_DATA_HOME"))
        places.applications = *dataHome / "applications";
    else if (home)
        places.applications = *home / ".local" / "share" / "applications";
    if (!home)
        return places;
    std::optional<fs::path> desktop = AbsoluteVariable("XDG_DESKTOP_DIR");
    if (!desktop)
        desktop = DesktopOfUserDirs(AbsoluteVariable("XDG_CONFIG_HOME").value_or(*home / ".config"), *home);
    if (!desktop)
        desktop = *home / "Desktop";
    std::error_code error;
    // A desktop folder that does not exist is not created; the entry then goes only to the
    // applications folder.
    if (fs::is_directory(*desktop, error))
        places.desktop = desktop;
    return places;
}

std::string QuoteExecArgument(std::string_view aText)
{
    std::string quoted = "\"";
    for (const char c : aText) {
        // Quoting comes before the string escapes, so its backslashes get doubled too: a$b becomes
        // "a\$b", then "a\\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (const char c : EscapeStringValue(quoted)) {
        escaped += c;
        if (c == '%')
            escaped += '%';
    }
    return escaped;
}

std::string DesktopEntryText(const fs::path &aProgram)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Perennia\n"
           "Comment=Your portfolio, your income\n"
           "Exec="
           + QuoteExecArgument(aProgram.string())
           + "\nPath=" + EscapeStringValue(aProgram.parent_path().string())
           + "\nIcon=perennia\n"
             "Terminal=false\n"
             "Categories=Office;Finance;\n";
}

bool CreateDesktopShortcut(const ShortcutPlaces &aPlaces, const fs::path &aProgram)
{
    if (aPlaces.applications.empty())
        return false;
    const std::string text = DesktopEntryText(aProgram);
    bool created = PlaceHoldsEntry(aPlaces.applications, text);
    if (aPlaces.desktop)
        created = PlaceHoldsEntry(*aPlaces.desktop, text) && created;
    return created;
}

bool CreateDesktopShortcut()
{
    std::error_code error;
    // Without the /proc link the program path is unknown and nothing is written.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return false;
    return CreateDesktopShortcut(ShortcutPlaces::FromEnvironment(), program);
}

} // namespace perennia
