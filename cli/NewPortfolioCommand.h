#pragma once

#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace perennia::cli {

// A new-portfolio command line that is not understood.
class NewPortfolioUsageError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

struct NewPortfolioCommandRequest
{
    std::filesystem::path dataFolder;
    // "new-portfolio" NAME and its options.
    std::vector<std::string> words;
    // Recorded in the folder's lock for whoever meets it.
    std::string holder = "perennia-cli";
};

// new-portfolio NAME (--plan price CENTS MIN | --plan percent PCT MIN | --plan fixed AMOUNT)
// [--additional AMOUNT cents|percent] [--currency CODE] [--tax PCT] [--email ADDR] [--your-name TEXT]
// [--copy-from P]: the opening wizard's checks in its order, then the portfolio it makes, under the data
// folder's lock. Prints "created,NAME". A refused request throws std::runtime_error with the wizard's
// message and nothing is made; a line that is not understood throws NewPortfolioUsageError.
int NewPortfolioCommand(const NewPortfolioCommandRequest &aRequest, std::ostream &aOut);

} // namespace perennia::cli
