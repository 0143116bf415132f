/*
 * Saves and restores grid column layouts in a settings file. Each layout is a section holding
 * ColumnCount and ColumnN entries of the form "field,width,visible,sortIndex,descending", plus
 * BandCount and BandN widths. ReadGridLayout parses a section leniently: malformed or duplicate
 * columns are skipped. RestoreGridLayout then merges the result into the default layout, so only
 * known fields survive and newly added ones take their default places. SortOrder and SetSortOrder
 * convert between per-column sort indices and an ordered list, and SaveGrid rewrites all three
 * named grids unless the workspace is loading settings.
 */
#include "GridLayout.h"

#include "DataFolder.h"
#include "ProfileFile.h"
#include "Text.h"
#include "Workspace.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace perennia {

namespace {

// More entries than any list has columns: a damaged count cannot make us read for long.
constexpr int kMaxEntries = 1000;

// Accepts only text that is wholly an int once trimmed: " 12 " gives 12, while "12px", "" and
// values outside int range (from_chars reports an error) give nullopt.
std::optional<int> ParseInt(std::string_view aText)
{
    aText = Trim(aText);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(aText.data(), aText.data() + aText.size(), value);
    if (aText.empty() || ec != std::errc() || ptr != aText.data() + aText.size())
        return std::nullopt;
    return value;
}

// Keeps empty pieces, so "a,,b" gives three parts, and text without a comma, even empty text,
// gives one part.
std::vector<std::string_view> SplitCommas(std::string_view aText)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = aText.find(',', start);
        parts.push_back(
            aText.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return parts;
        start = comma + 1;
    }
}

// Needs exactly five parts. For example, "Name,120,1,-1,0" gives field Name, width 120, visible,
// unsorted and ascending; a sixth comma makes the whole entry invalid.
std::optional<ColumnLayout> ParseColumn(std::string_view aText)
{
    const std::vector<std::string_view> parts = SplitCommas(aText);
    if (parts.size() != 5)
        return std::nullopt;
    ColumnLayout column;
    column.field = std::string(Trim(parts[0]));
    const std::optional<int> width = ParseInt(parts[1]);
    const std::optional<int> visible = ParseInt(parts[2]);
    const std::optional<int> sortIndex = ParseInt(parts[3]);
    const std::optional<int> direction = ParseInt(parts[4]);
    if (column.field.empty() || !width || !visible || !sortIndex || !direction)
        return std::nullopt;
    column.width = *width;
    column.visible = *visible != 0;
    // Every negative index is stored as -1, the one value that means unsorted elsewhere in this
    // file.
    column.sortIndex = *sortIndex < 0 ? -1 : *sortIndex;
    column.descending = *direction != 0;
    return column;
}

std::string ColumnText(const ColumnLayout &aColumn)
{
    return aColumn.field + "," + std::to_string(aColumn.width) + "," + (aColumn.visible ? "1" : "0") + ","
           + std::to_string(aColumn.sortIndex < 0 ? -1 : aColumn.sortIndex) + ","
           + (aColumn.descending ? "1" : "0");
}

std::filesystem::path LayoutFile(const Workspace &aWorkspace)
{
    return aWorkspace.Folder().File(FileNames::kGridLayouts);
}

} // namespace

// Only columns with a sort index of 0 or more take part, in index order. The stable sort keeps
// columns with equal indices in grid order, so a duplicate index still yields both columns.
std::vector<SortColumn> GridLayout::SortOrder() const
{
    std::vector<const ColumnLayout *> sorting;
    for (const ColumnLayout &column : columns)
        if (column.sortIndex >= 0)
            sorting.push_back(&column);
    std::stable_sort(sorting.begin(), sorting.end(),
                     [](const ColumnLayout *aLeft, const ColumnLayout *aRight) {
                         return aLeft->sortIndex < aRight->sortIndex;
                     });
    std::vector<SortColumn> order;
    for (const ColumnLayout *column : sorting)
        order.push_back({column->field, column->descending});
    return order;
}

// Clears every column's sort, then numbers matched columns 0, 1, 2… in list order. Fields absent
// from the grid use no number, so no gaps appear.
void GridLayout::SetSortOrder(const std::vector<SortColumn> &aOrder)
{
    for (ColumnLayout &column : columns) {
        column.sortIndex = -1;
        column.descending = false;
    }
    int next = 0;
    for (const SortColumn &sort : aOrder) {
        const auto found = std::find_if(columns.begin(), columns.end(), [&sort](const ColumnLayout &aColumn) {
            // The sortIndex test stops a column already placed from being claimed again by a
            // repeated field.
            return aColumn.sortIndex < 0 && EqualsNoCase(aColumn.field, sort.field);
        });
        if (found == columns.end())
            continue;
        found->sortIndex = next++;
        found->descending = sort.descending;
    }
}

// Builds all entries first, then writes the section in one call, columns before bands.
void WriteGridLayout(ProfileFile &aFile, const GridLayout &aLayout)
{
    std::vector<std::pair<std::string, std::string>> values;
    values.emplace_back("ColumnCount", std::to_string(aLayout.columns.size()));
    for (std::size_t i = 0; i < aLayout.columns.size(); ++i)
        values.emplace_back("Column" + std::to_string(i), ColumnText(aLayout.columns[i]));
    values.emplace_back("BandCount", std::to_string(aLayout.bandWidths.size()));
    for (std::size_t i = 0; i < aLayout.bandWidths.size(); ++i)
        values.emplace_back("Band" + std::to_string(i), std::to_string(aLayout.bandWidths[i]));
    // Keys of an older, longer layout must not linger behind the new count.
    aFile.EraseSection(aLayout.name);
    aFile.WriteStrings(aLayout.name, values);
}

// Returns nullopt when ColumnCount is missing or not positive, or when no column parses. Both
// counts are capped at kMaxEntries. For duplicate field names (ignoring case), the first entry
// wins.
std::optional<GridLayout> ReadGridLayout(const ProfileFile &aFile, std::string_view aName)
{
    const std::optional<int> count = aFile.TryReadInteger(aName, "ColumnCount");
    if (!count || *count <= 0)
        return std::nullopt;
    GridLayout layout;
    layout.name = std::string(aName);
    for (int i = 0; i < std::min(*count, kMaxEntries); ++i) {
        const std::optional<ColumnLayout> column
            = ParseColumn(aFile.ReadString(aName, "Column" + std::to_string(i), ""));
        if (!column)
            continue;
        const bool seen = std::any_of(
            layout.columns.begin(), layout.columns.end(),
            [&column](const ColumnLayout &aOther) { return EqualsNoCase(aOther.field, column->field); });
        if (!seen)
            layout.columns.push_back(*column);
    }
    if (layout.columns.empty())
        return std::nullopt;
    const int bands = std::min(aFile.ReadInteger(aName, "BandCount", 0), kMaxEntries);
    for (int i = 0; i < bands; ++i) {
        // A missing or bad band width becomes 0 rather than being skipped, so later bands keep
        // their positions.
        const std::optional<int> width = ParseInt(aFile.ReadString(aName, "Band" + std::to_string(i), ""));
        layout.bandWidths.push_back(width.value_or(0));
    }
    return layout;
}

// Takes order, visibility and sort from the stored layout but the field set from the defaults. For
// example, defaults A,B,C and stored C,A,X give C,A; B is then inserted at min(1,2)=1, giving
// C,B,A, and X is dropped. A stored width is used only if positive.
GridLayout RestoreGridLayout(const GridLayout &aDefaults, const std::optional<GridLayout> &aStored)
{
    if (!aStored)
        return aDefaults;
    GridLayout layout;
    layout.name = aDefaults.name;
    std::vector<bool> placed(aDefaults.columns.size(), false);
    for (const ColumnLayout &stored : aStored->columns) {
        for (std::size_t i = 0; i < aDefaults.columns.size(); ++i) {
            if (placed[i] || !EqualsNoCase(aDefaults.columns[i].field, stored.field))
                continue;
            ColumnLayout column = aDefaults.columns[i];
            if (stored.width > 0)
                column.width = stored.width;
            column.visible = stored.visible;
            column.sortIndex = stored.sortIndex;
            column.descending = stored.descending;
            layout.columns.push_back(std::move(column));
            placed[i] = true;
            break;
        }
    }
    // A column the stored layout does not know (one added since) goes to its default place.
    for (std::size_t i = 0; i < aDefaults.columns.size(); ++i) {
        if (placed[i])
            continue;
        // Clamping to the current size keeps the insert in range when earlier defaults were placed
        // further back.
        const std::size_t at = std::min(i, layout.columns.size());
        layout.columns.insert(layout.columns.begin() + static_cast<std::ptrdiff_t>(at), aDefaults.columns[i]);
    }
    // Renumber the sort so that it has no gaps or duplicates after columns were dropped or added.
    layout.SetSortOrder(layout.SortOrder());

    layout.bandWidths = aDefaults.bandWidths;
    // Stored band widths apply only when both layouts have the same band count, and then only the
    // positive ones; otherwise the defaults stand.
    if (aStored->bandWidths.size() == aDefaults.bandWidths.size())
        for (std::size_t i = 0; i < layout.bandWidths.size(); ++i)
            if (aStored->bandWidths[i] > 0)
                layout.bandWidths[i] = aStored->bandWidths[i];
    return layout;
}

// Starts from a fresh file and writes each grid under its fixed section name, using a renamed copy
// so the caller's layout name is ignored.
void WriteGridLayouts(const std::filesystem::path &aFile, const GridLayout &aScreener,
                      const GridLayout &aPortfolio, const GridLayout &aMatrix)
{
    ProfileFile file = ProfileFile::Recreate(aFile);
    const std::pair<std::string_view, const GridLayout *> grids[]
        = {{kScreenerGrid, &aScreener}, {kPortfolioGrid, &aPortfolio}, {kMatrixGrid, &aMatrix}};
    for (const auto &[name, layout] : grids) {
        GridLayout named = *layout;
        named.name = std::string(name);
        WriteGridLayout(file, named);
    }
}

bool SaveGrid(const Workspace &aWorkspace, const GridLayout &aScreener, const GridLayout &aPortfolio,
              const GridLayout &aMatrix)
{
    // While settings are loading, nothing is written and false is returned.
    if (aWorkspace.LoadingSettings)
        return false;
    WriteGridLayouts(LayoutFile(aWorkspace), aScreener, aPortfolio, aMatrix);
    return true;
}

std::optional<GridLayout> LoadGridLayout(const Workspace &aWorkspace, std::string_view aName)
{
    const ProfileFile file(LayoutFile(aWorkspace));
    return ReadGridLayout(file, aName);
}

} // namespace perennia
