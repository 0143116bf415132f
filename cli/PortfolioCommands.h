#pragma once

#include <DividendHistory.h>

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace perennia {
class Clock;
class Workspace;
} // namespace perennia

namespace perennia::cli {

// The request of import-portfolio, export-portfolio and export.
struct PortfolioRequest
{
    std::filesystem::path dataFolder;
    std::vector<std::string> words; // the command and its arguments and options
    std::optional<std::string> portfolio;
    const Clock *clock = nullptr;
    std::string holder = "perennia-cli";
};

class PortfolioUsageError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// import-portfolio FILE --date-format F [--check] [--yes]: the text is validated first (an invalid text:
// the window's message on aErr, exit 1, nothing opened). With --check that is all. Otherwise, under the
// data folder's lock, a portfolio that holds anything is replaced only with --yes and after a forced
// backup; prints "imported,N" and a "skipped,TICKER,reason" line per line left out.
int ImportPortfolioCommand(const PortfolioRequest &aRequest, std::ostream &aOut, std::ostream &aErr);

// export-portfolio OUT|-: the CSV export's lines, into OUT (written whole) or to aOut.
int ExportPortfolioCommand(const PortfolioRequest &aRequest, std::ostream &aOut);

// export holdings|matrix|screener OUT.xlsx [--currency CODE]: the grid as a workbook. aConvert puts dollars
// into another currency (the holdings' money columns; the matrix is built in the currency).
int ExportGridCommand(const PortfolioRequest &aRequest, Workspace &aWorkspace,
                      const AmountConverter &aConvert);

} // namespace perennia::cli
