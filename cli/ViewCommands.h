#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace perennia::cli {

// A views or colour command line that is not understood.
class ViewUsageError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

struct ViewRequest
{
    std::filesystem::path dataFolder;
    // The command's words: "views" [show NAME | filter EXPR | rename OLD NEW | delete NAME], or "colour"
    // [--clear].
    std::vector<std::string> words;
    std::optional<std::string> portfolio;
    // Recorded in the folder's lock for whoever meets it.
    std::string holder = "perennia-cli";
};

// views: "name,hint" per saved screener view in file order. views show NAME: the tickers the view lists, in
// screener order ("Default" lists them all). views filter EXPR: the screener filter EXPR (dataset filter
// language) applied as the screener's filter change does; prints "selected,NAME" or "created,Custom N".
// views rename OLD NEW, views delete NAME: as the "Screeners" window does them.
// colour [--clear]: SetupColoring with the rules of cdsConditionalFormatting on the portfolio (--portfolio,
// else the current one) and the screener; prints "# cds" and "# cdsScreener", each "ticker,coloring".
// The commands that write hold the data folder's lock and are refused while the program has it; a bad name,
// a filter that cannot be read or a rule that cannot be applied throws with a clear message, and nothing
// has changed. A command line that is not understood throws ViewUsageError.
int RunViewCommand(const ViewRequest &aRequest, std::ostream &aOut);

} // namespace perennia::cli
