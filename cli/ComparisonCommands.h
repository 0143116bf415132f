#pragma once

#include <iosfwd>
#include <string_view>

namespace perennia {
class GridView;
class Workspace;
} // namespace perennia

namespace perennia::cli {

// Whether NAME is one of the pages PrintComparisonPage builds.
bool IsComparisonPage(std::string_view aName);

// `page dividends-history|stocks-diversity|sectors-diversity|gain-loss`: builds the page from the
// workspace (cds with its computed fields, cdsDividendHistory) and prints each table it fills as a block,
// a line "# <table>" followed by CSV in the dump form.
void PrintComparisonPage(std::string_view aName, Workspace &aWorkspace, GridView &aMyAssets,
                         std::ostream &aOut);

} // namespace perennia::cli
