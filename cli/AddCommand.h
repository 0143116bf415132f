#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace perennia {
class Clock;
}

namespace perennia::cli {

// perennia-cli add: one stock into the screener, with a purchase also into a portfolio.
struct AddRequest
{
    std::filesystem::path dataFolder;
    std::string symbol;
    std::optional<std::string> name; // with sector: the stock is not looked up in the sources
    std::optional<std::string> sector;
    std::optional<std::string> shares; // as typed; shares, price and date make the purchase
    std::optional<std::string> price;
    std::optional<std::string> date;      // yyyy-mm-dd; today when a purchase has none
    std::optional<std::string> portfolio; // the current one when not named
    const Clock *clock = nullptr;         // the system clock when none is given
    // Who holds the data folder's lock while the command runs, for whoever meets it: the command line.
    std::string holder = "perennia-cli";
};

// Adds the stock as the program does: its own financial-info batch, whose merge puts it into the screener
// and, with a purchase, records the transaction with the commission of the portfolio's plan, pays it from
// the dollar cash and makes it a holding. Says what was added on aOut. Throws std::runtime_error with the
// program's message, having written nothing, for bad input or a symbol the sources do not know. A refused
// Tel Aviv table of the data folder is said on aErr.
int AddStock(const AddRequest &aRequest, std::ostream &aOut, std::ostream &aErr);

} // namespace perennia::cli
