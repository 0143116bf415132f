#pragma once

#include <DividendHistory.h>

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

// A calc command line that cannot be understood.
class CalcUsageError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// `calc NAME ARGS...`, read from the words after "calc":
//   time-to-freedom TARGET [--monthly] [--growth PERCENT]
//   balance [--by-yield|--by-tag]
//   purchase AMOUNT
//   year YEAR
struct CalcRequest
{
    enum class Kind {
        TimeToFreedom,
        Balance,
        Purchase,
        Year,
    };
    Kind kind = Kind::TimeToFreedom;
    double amount = 0; // the target or the purchase amount
    int year = 0;
    bool monthly = false;
    std::optional<double> growth; // without: the ten-year average increase, as the box starts
    bool byYield = false;
    bool byTag = false;
};

// CalcUsageError for a line that names no calculator, misses or mistypes its argument, or adds one it
// does not take.
CalcRequest ParseCalcRequest(const std::vector<std::string> &aWords);

// Runs the calculator over the current portfolio of aWorkspace (opened, its datasets not yet loaded) and
// prints what its box shows. The pickers' currencies and "Hide cents for totals" come from the portfolio's
// settings. A message the box would show instead of a result is thrown as std::runtime_error.
void RunCalc(Workspace &aWorkspace, const Clock &aClock, const AmountConverter &aConvert,
             const CalcRequest &aRequest, std::ostream &aOut);

} // namespace perennia::cli
