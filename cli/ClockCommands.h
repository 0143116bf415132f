#pragma once

#include <Value.h>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace perennia::cli {

// A command line of the clock commands that cannot be run as written.
class ClockUsageError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

struct ClockCommandRequest
{
    // The command and its arguments: clock, version-check or site.
    std::vector<std::string> words;
    // --today: the day the clock takes for today, the time of day staying the system's.
    std::optional<Date> today;
    // Finds the data folder; asked only by the commands that read its settings.
    std::function<std::filesystem::path()> dataFolder;
};

// `clock [--now YYYY-MM-DDTHH:MM:SSZ]`: the market clock's displays as name,value lines (local, eastern,
// label, countdown). `version-check`: asks the update address of the settings and prints latest,N and
// newer,true|false. `site NAME SYMBOL`: the address the Financial entry NAME opens for SYMBOL.
int RunClockCommand(const ClockCommandRequest &aRequest, std::ostream &aOut, std::ostream &aErr);

} // namespace perennia::cli
