/*
 * Keeps named screener filters in the global settings and converts their two stored strings. A
 * view's readable description goes through EncodeViewHint and DecodeViewHint, and its filter goes
 * through base64 in EncodeViewCode and DecodeViewCode. ScreenerViews looks names up among those
 * GlobalSettings lists, matching without regard to case and trimming what callers pass, and turns
 * missing or damaged views into ViewError. SelectOrCreate reuses a view whose description equals
 * the filter's caption, else saves one under the next free "Custom N" name.
 */
#include "SavedViews.h"

#include "Base64.h"
#include "FilterExpression.h"
#include "Settings.h"
#include "Text.h"

#include <algorithm>

namespace perennia {

namespace {

constexpr std::size_t kCodeLineLength = 76;

bool StartsAt(std::string_view aText, std::size_t aPos, std::string_view aWhat)
{
    return aText.substr(aPos, aWhat.size()) == aWhat;
}

bool IsControl(char aChar)
{
    const auto code = static_cast<unsigned char>(aChar);
    // Matches bytes below space and DEL; bytes of multi-byte UTF-8 characters are 0x80 or above
    // and pass.
    return code < 0x20 || code == 0x7F;
}

} // namespace

std::string EncodeViewHint(std::string_view aHint)
{
    std::string out;
    out.reserve(aHint.size());
    for (std::size_t i = 0; i < aHint.size(); ++i) {
        const char c = aHint[i];
        switch (c) {
        case '\\':
        case '!':
        // Escaping every "!" and "|" means an unescaped "!!!" or "|||" in the output only ever
        // comes from "=" or CR LF.
        case '|':
            out += '\\';
            out += c;
            break;
        case '=':
            out += "!!!";
            break;
        case '\r':
            if (i + 1 < aHint.size() && aHint[i + 1] == '\n') {
                out += "|||";
                ++i;
            } else {
                out += "\\r";
            }
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string DecodeViewHint(std::string_view aStored)
{
    std::string out;
    out.reserve(aStored.size());
    for (std::size_t i = 0; i < aStored.size();) {
        // The escape is tried before the triple markers, so an escaped character is never read as
        // part of one: "!=" encodes as "\!!!!" and decodes back to "!=". A lone "\" at the very
        // end is kept as it is.
        if (aStored[i] == '\\' && i + 1 < aStored.size()) {
            const char next = aStored[i + 1];
            out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
            i += 2;
        } else if (StartsAt(aStored, i, "!!!")) {
            out += '=';
            i += 3;
        } else if (StartsAt(aStored, i, "|||")) {
            out += "\r\n";
            i += 3;
        } else {
            out += aStored[i++];
        }
    }
    return out;
}

std::string EncodeViewCode(const FilterCriteria &aCriteria)
{
    const std::string base64 = EncodeBase64(aCriteria.Serialize());
    std::string out;
    // An empty serialization gives an empty code; 200 base64 characters give 76, 76 and 48 joined
    // by two separators.
    for (std::size_t start = 0; start < base64.size(); start += kCodeLineLength) {
        if (start != 0)
            out += "|||";
        out += base64.substr(start, kCodeLineLength);
    }
    return out;
}

FilterCriteria DecodeViewCode(std::string_view aStored)
{
    std::string base64;
    base64.reserve(aStored.size());
    for (std::size_t i = 0; i < aStored.size();) {
        if (StartsAt(aStored, i, "|||")) {
            i += 3;
            continue;
        }
        const char c = aStored[i++];
        // Real line breaks are dropped too, and base64 never holds "|", so removing every "|||"
        // cannot lose data.
        if (c != '\r' && c != '\n')
            base64 += c;
    }
    const std::optional<std::string> bytes = DecodeBase64(base64);
    if (!bytes)
        throw FilterError("The stored filter cannot be read.");
    return FilterCriteria::Deserialize(*bytes);
}

ScreenerViews::ScreenerViews(GlobalSettings &aSettings)
    : settings_(aSettings)
{}

std::vector<ViewEntry> ScreenerViews::List() const
{
    std::vector<ViewEntry> views;
    // A name whose view cannot be read still appears in the list, with an empty description.
    for (std::string &name : settings_.SavedViewNames()) {
        const std::optional<SavedView> stored = settings_.ReadSavedView(name);
        views.push_back({std::move(name), stored ? DecodeViewHint(stored->hint) : std::string()});
    }
    return views;
}

std::optional<std::string> ScreenerViews::StoredName(std::string_view aName) const
{
    // Returns the spelling kept in the file, so callers pass that on to the settings rather than
    // what the user typed.
    for (const std::string &name : settings_.SavedViewNames())
        if (EqualsNoCase(name, Trim(aName)))
            return name;
    return std::nullopt;
}

std::optional<std::string> ScreenerViews::Hint(std::string_view aName) const
{
    if (EqualsNoCase(Trim(aName), kDefaultView))
        return std::string();
    const std::optional<SavedView> stored = settings_.ReadSavedView(Trim(aName));
    if (!stored)
        return std::nullopt;
    return DecodeViewHint(stored->hint);
}

std::optional<std::string> ScreenerViews::FindByCaption(std::string_view aCaption) const
{
    // An empty caption always means "Default", before any saved view is looked at; other captions
    // must match a decoded description exactly, letter case included.
    if (aCaption.empty())
        return std::string(kDefaultView);
    for (const ViewEntry &view : List())
        if (view.hint == aCaption)
            return view.name;
    return std::nullopt;
}

std::string ScreenerViews::NextCustomName() const
{
    const ProfileFile &file = settings_.File();
    // Counts up from 1 and takes the first number whose section is absent: with "Custom 1" and
    // "Custom 3" saved, this returns "Custom 2".
    for (int number = 1;; ++number) {
        std::string name = std::string(kCustomViewPrefix) + std::to_string(number);
        if (!file.SectionExists("Filter" + name))
            return name;
    }
}

ScreenerViews::Outcome ScreenerViews::SelectOrCreate(const FilterCriteria &aCriteria)
{
    const std::string caption = aCriteria.Caption();
    // An existing view is chosen without writing anything, so repeating the same filter never adds
    // a second view.
    if (std::optional<std::string> found = FindByCaption(caption))
        return {std::move(*found), false};
    std::string name = NextCustomName();
    settings_.WriteSavedView(name, {EncodeViewHint(caption), EncodeViewCode(aCriteria)});
    return {std::move(name), true};
}

ScreenerViews::Outcome ScreenerViews::SelectOrCreate(const GridView &aView)
{
    // An inactive filter is replaced by default-constructed criteria, so the list is treated as
    // unfiltered.
    return SelectOrCreate(aView.FilterActive() ? aView.Filter() : FilterCriteria{});
}

FilterCriteria ScreenerViews::Criteria(std::string_view aName) const
{
    if (EqualsNoCase(Trim(aName), kDefaultView))
        return {};
    const std::optional<SavedView> stored = settings_.ReadSavedView(Trim(aName));
    if (!stored)
        throw ViewError("There is no view named \"" + std::string(Trim(aName)) + "\".");
    // A damaged code becomes a ViewError that names the view.
    try {
        return DecodeViewCode(stored->code);
    } catch (const FilterError &) {
        throw ViewError("The view \"" + std::string(Trim(aName))
                        + "\" cannot be read: its stored filter is damaged.");
    }
}

std::optional<std::string> ScreenerViews::NameProblem(std::string_view aNewName,
                                                      std::string_view aOldName) const
{
    // The checks run in this order and the first that fails is reported; the length counts UTF-8
    // characters, not bytes.
    const std::string_view name = Trim(aNewName);
    if (name.empty())
        return "A view needs a name.";
    if (Utf8Length(name) > kMaxViewNameLength)
        return "A view name is at most " + std::to_string(kMaxViewNameLength) + " characters long.";
    if (std::any_of(name.begin(), name.end(), [](char aChar) {
            return aChar == '[' || aChar == ']' || aChar == '=' || IsControl(aChar);
        }))
        return "A view name cannot hold \"[\", \"]\", \"=\" or control characters.";
    if (EqualsNoCase(name, kDefaultView))
        return "\"Default\" is the view without a filter; choose another name.";
    const std::optional<std::string> existing = StoredName(name);
    // A clash is allowed only with the view being renamed, so renaming "Growth" to "GROWTH"
    // passes; an empty aOldName reports any clash.
    if (existing && !(!aOldName.empty() && EqualsNoCase(*existing, Trim(aOldName))))
        return "There is already a view named \"" + *existing + "\".";
    return std::nullopt;
}

std::string ScreenerViews::Rename(std::string_view aOldName, std::string_view aNewName)
{
    const std::optional<std::string> old = StoredName(aOldName);
    if (!old)
        throw ViewError("There is no view named \"" + std::string(Trim(aOldName)) + "\".");
    if (const std::optional<std::string> problem = NameProblem(aNewName, *old))
        throw ViewError(*problem);
    const std::string name(Trim(aNewName));
    // Compared exactly, so a change of letter case alone still renames, and an unchanged name
    // writes nothing.
    if (name != *old)
        settings_.RenameSavedView(*old, name);
    return name;
}

void ScreenerViews::Delete(std::string_view aName)
{
    // Checked before the lookup, so "Default" gets its own message instead of the one for a
    // missing view.
    if (EqualsNoCase(Trim(aName), kDefaultView))
        throw ViewError("\"Default\" is the view without a filter and cannot be deleted.");
    const std::optional<std::string> stored = StoredName(aName);
    if (!stored)
        throw ViewError("There is no view named \"" + std::string(Trim(aName)) + "\".");
    settings_.EraseSavedView(*stored);
}

} // namespace perennia
