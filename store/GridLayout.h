#pragma once

#include "GridView.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class ProfileFile;
class Workspace;

struct ColumnLayout
{
    std::string field;
    int width = 0; // pixels; 0: the list's own default
    bool visible = true;
    int sortIndex = -1; // place in the sort order, -1 when the column does not sort
    bool descending = false;
    friend bool operator==(const ColumnLayout &, const ColumnLayout &) = default;
};

// What a person can change of a list and keeps between runs: the column order, widths, visibility and
// sorting, and the band widths.
struct GridLayout
{
    std::string name;                  // "screener2", "portfolio", "matrix3"
    std::vector<ColumnLayout> columns; // display order
    std::vector<int> bandWidths;       // band order

    // The sort order the columns carry, by sortIndex.
    std::vector<SortColumn> SortOrder() const;
    // Gives the columns aOrder's sort indexes and directions; columns not in it stop sorting.
    void SetSortOrder(const std::vector<SortColumn> &aOrder);

    friend bool operator==(const GridLayout &, const GridLayout &) = default;
};

// "structures.ini" holds one section per list, named after the list:
//
//   [screener2]
//   ColumnCount=29
//   Column0=stocks,64,1,-1,0        field,width,visible (1/0),sortIndex (-1: none),direction (0 up, 1 down)
//   Column1=last_price,80,1,0,1
//   ...
//   BandCount=2
//   Band0=257
//   Band1=900
//
// Columns are listed in display order. Lines that cannot be read are passed over.
void WriteGridLayout(ProfileFile &aFile, const GridLayout &aLayout);
// nullopt when the file has no section of that name or it lists no column.
std::optional<GridLayout> ReadGridLayout(const ProfileFile &aFile, std::string_view aName);

// The layout a list opens with: the stored columns in their stored order with their stored width,
// visibility and sorting, for every stored column the defaults know; a default column the store lacks
// takes its default place and settings; stored columns the defaults do not know are dropped, and so is a
// stored width of 0 or less (the default one counts). Band widths are taken when the store holds one
// for every default band.
GridLayout RestoreGridLayout(const GridLayout &aDefaults, const std::optional<GridLayout> &aStored);

// Writes the three layouts to a new aFile (whatever it held before is gone): the screener's first under
// "screener2", then the My Assets list's under "portfolio" and the payment matrix's under "matrix3".
void WriteGridLayouts(const std::filesystem::path &aFile, const GridLayout &aScreener,
                      const GridLayout &aPortfolio, const GridLayout &aMatrix);

// SaveGrid: after a column is moved or resized, a band resized or the sorting changed in one of the three
// lists, the layouts go to "structures.ini" in the data folder; nothing is written while the settings are
// being loaded. Returns whether it wrote.
bool SaveGrid(const Workspace &aWorkspace, const GridLayout &aScreener, const GridLayout &aPortfolio,
              const GridLayout &aMatrix);

// The stored layout of one list from "structures.ini" in the data folder, for RestoreGridLayout; nullopt
// when the file or the list's section is missing.
std::optional<GridLayout> LoadGridLayout(const Workspace &aWorkspace, std::string_view aName);

} // namespace perennia
