#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace perennia {
class Clock;
}

namespace perennia::cli {

// A command line of split, symbol-change or drip that is wrong as a line.
class SymbolUsageError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

struct SymbolRequest
{
    std::filesystem::path dataFolder;
    std::vector<std::string> words; // the command and its arguments
    std::optional<std::string> portfolio;
    std::optional<std::string> name; // symbol-change: the new symbol's name and sector, not looked up
    std::optional<std::string> sector;
    std::optional<std::string> price; // drip buy: the price, not looked up
    std::optional<std::string> commission;
    const Clock *clock = nullptr; // the system clock when none is given
    std::string holder = "perennia-cli";
};

// split SYMBOL FROM TO and symbol-change OLD NEW: the rewrite of the symbol-change window across the
// screener and every portfolio, one "FILE,records changed" line per file written. drip list | buy | finish:
// the DRIP window's list in the dump form, one reinvestment as the transaction dialog's OK records it, and
// "Finished DRIPing". Commands that write hold the data folder's lock and write nothing on bad input.
int RunSymbolCommand(const SymbolRequest &aRequest, std::ostream &aOut);

} // namespace perennia::cli
