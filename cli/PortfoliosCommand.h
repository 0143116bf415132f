#pragma once

#include <filesystem>
#include <iosfwd>

namespace perennia::cli {

// perennia-cli portfolios: one CSV line per portfolio of the data folder, in the order the program lists
// them, with its name, the number of assets and the market value in US dollars that its My Assets list
// totals, and whether it is the portfolio the program opens. Nothing is written.
int ListPortfolios(const std::filesystem::path &aDataFolder, std::ostream &aOut);

} // namespace perennia::cli
