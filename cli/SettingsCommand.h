#pragma once

#include <Value.h>

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace perennia::cli {

// perennia-cli settings [--portfolio P]: one CSV line section,key,value for every key the program reads
// from the global settings, defaults applied, and with a portfolio named also that portfolio's keys (the
// section prefixed with the portfolio's name and a colon, e.g. "Main:General"). Reads only: takes no lock
// and writes nothing. An unknown portfolio is an error.
int PrintSettings(const std::filesystem::path &aDataFolder, const std::optional<std::string> &aPortfolio,
                  Date aToday, std::ostream &aOut);

} // namespace perennia::cli
