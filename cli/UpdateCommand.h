#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace perennia {
class Clock;
}

namespace perennia::cli {

// perennia-cli update: one batch of the program's engine over a portfolio or the screener.
struct UpdateRequest
{
    std::filesystem::path dataFolder;
    std::string what; // prices, dividends, both, history or info
    bool screener = false;
    std::optional<std::string> portfolio; // the current one when not named
    const Clock *clock = nullptr;         // the system clock when none is given
    // Who holds the data folder's lock while the command runs, for whoever meets it: the command line.
    std::string holder = "perennia-cli";
};

// Runs the batch and merges and saves its results as the program does at the end of a batch. Progress
// goes to aErr: a line for every ten symbols done and a summary (symbols updated, failed ones by name,
// dividends added). Returns 0 when the batch ran, whatever single symbols did; throws std::runtime_error
// when it cannot start (unknown kind, no portfolio, the program has the data folder open).
int Update(const UpdateRequest &aRequest, std::ostream &aErr);

} // namespace perennia::cli
