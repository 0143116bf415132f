#pragma once

#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace perennia {
class Clock;
}

namespace perennia::cli {

// A screener command line that is not understood.
class ScreenerUsageError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

struct ScreenerRequest
{
    std::filesystem::path dataFolder;
    // The command's words: "screener" "import" FILE, or "screener" "filter" FILE|- [--csv] [--copy
    // csv|lines].
    std::vector<std::string> words;
    const Clock *clock = nullptr;
    // Where "-" reads the list from.
    std::istream *input = nullptr;
    // Recorded in the folder's lock for whoever meets it.
    std::string holder = "perennia-cli";
};

// screener import FILE: the list import as the program runs it, with the data folder's lock held; prints
// read,N added,N updated,N removed,N complete,true|false on aOut and the program's messages on aErr. A file
// that is no screener list throws with the program's message before anything is written.
// screener filter FILE|- [--csv] [--copy csv|lines]: the screener rows a symbols filter of that list shows,
// one ticker a line in the screener's order; with --copy exactly the text the copy command puts on the
// clipboard. It writes nothing and needs no lock.
int RunScreenerCommand(const ScreenerRequest &aRequest, std::ostream &aOut, std::ostream &aErr);

} // namespace perennia::cli
