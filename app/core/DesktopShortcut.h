#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace perennia {

// The file name of the program's desktop entry.
inline constexpr std::string_view kDesktopEntryName = "perennia.desktop";
inline constexpr std::string_view kShortcutCreated = "The shortcut was created";

// Where the desktop entry goes: the applications folder of the user's data home (the desktop's menus
// list it) and, when that folder exists, the desktop folder.
struct ShortcutPlaces
{
    std::filesystem::path applications;
    std::optional<std::filesystem::path> desktop;

    // $XDG_DATA_HOME/applications (an absolute XDG_DATA_HOME only, else ~/.local/share/applications); the
    // desktop is $XDG_DESKTOP_DIR, else the XDG_DESKTOP_DIR line of ~/.config/user-dirs.dirs (or of
    // $XDG_CONFIG_HOME), else ~/Desktop, and only when that folder exists. Empty applications when no home
    // is known.
    static ShortcutPlaces FromEnvironment();
};

// aText as one argument of a desktop entry's Exec key: in double quotes, with `"`, `` ` ``, `$` and `\`
// escaped for the quoting, then every backslash doubled and line breaks and tabs escaped for the string
// value, and every "%" doubled so that no field code is read into it.
std::string QuoteExecArgument(std::string_view aText);

// The desktop entry that starts aProgram (run as the user who clicks it, never elevated) in its folder.
std::string DesktopEntryText(const std::filesystem::path &aProgram);

// Writes the desktop entry into each place where it is missing; an existing file is left as it is. True
// when every place holds an entry afterwards; false when one could not be written. Reports nothing.
bool CreateDesktopShortcut(const ShortcutPlaces &aPlaces, const std::filesystem::path &aProgram);
// The same for the running program in the places of the environment.
bool CreateDesktopShortcut();

} // namespace perennia
