#pragma once

#include "GridView.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class GlobalSettings;

// A view name that cannot be used, a view that is not there or one whose stored filter cannot be read. The
// message is meant for the person using the program as it stands.
class ViewError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The built-in view without a filter; it has no section and cannot be renamed or deleted.
inline constexpr std::string_view kDefaultView = "Default";
// Names of the views a filter change creates: this and a number.
inline constexpr std::string_view kCustomViewPrefix = "Custom ";
// The longest view name the "Screeners" window takes, in characters.
inline constexpr std::size_t kMaxViewNameLength = 30;

// The readable description of a view as the settings file keeps it: every "=" as "!!!" and a line break
// (CR LF) as "|||". So that a description that itself holds "!!!" or "|||" comes back as it was, "\", "!"
// and "|" are written with a "\" before them, and a lone CR or LF as "\r" or "\n".
std::string EncodeViewHint(std::string_view aHint);
std::string DecodeViewHint(std::string_view aStored);

// A filter as the settings file keeps it: its stored bytes in base64, in lines of 76 characters that are
// joined by "|||" instead of CR LF.
std::string EncodeViewCode(const FilterCriteria &aCriteria);
// Throws FilterError when the text is no filter this form holds.
FilterCriteria DecodeViewCode(std::string_view aStored);

// One saved view as the lists show it: its name and its readable description.
struct ViewEntry
{
    std::string name;
    std::string hint;
    friend bool operator==(const ViewEntry &, const ViewEntry &) = default;
};

// The saved screener views, kept in the global settings as sections "Filter" + name. Names are compared
// without regard to letter case, as the settings file compares its sections.
class ScreenerViews
{
public:
    explicit ScreenerViews(GlobalSettings &aSettings);

    // The saved views in the order of their sections in the file.
    std::vector<ViewEntry> List() const;
    // The readable description of a view; "" for "Default"; nullopt when there is no such view.
    std::optional<std::string> Hint(std::string_view aName) const;
    // The first view whose description equals aCaption: "Default" for an empty caption, else a saved view
    // in file order; nullopt when none has it.
    std::optional<std::string> FindByCaption(std::string_view aCaption) const;
    // "Custom " + the smallest positive number no view uses yet.
    std::string NextCustomName() const;

    struct Outcome
    {
        std::string name;
        bool created = false;
        friend bool operator==(const Outcome &, const Outcome &) = default;
    };
    // What a change of the screener's filter does: the view with the same description is chosen, or a new
    // one ("Custom N") is saved with it. An empty filter chooses "Default".
    Outcome SelectOrCreate(const FilterCriteria &aCriteria);
    // The same for a list's filter as the list shows it (an inactive filter counts as none).
    Outcome SelectOrCreate(const GridView &aView);

    // The filter of a view; empty for "Default". Throws ViewError for a view that is not there or whose
    // stored filter cannot be read.
    FilterCriteria Criteria(std::string_view aName) const;

    // Why aNewName cannot be the new name of the view aOldName (empty for a new view); nullopt when it can.
    // Names are taken trimmed.
    std::optional<std::string> NameProblem(std::string_view aNewName, std::string_view aOldName = {}) const;
    // Renames a view in its place in the file and returns the new name as kept (trimmed). A change of
    // letter case alone is a rename too. Throws ViewError with NameProblem's text, or when there is no
    // such view; nothing changes then.
    std::string Rename(std::string_view aOldName, std::string_view aNewName);
    // Throws ViewError for "Default" and for a view that is not there.
    void Delete(std::string_view aName);

private:
    std::optional<std::string> StoredName(std::string_view aName) const;

    GlobalSettings &settings_;
};

} // namespace perennia
