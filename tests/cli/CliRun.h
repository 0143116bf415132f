#pragma once

#include "Commands.h"

#include <sstream>
#include <string>
#include <vector>

namespace perennia::cli::test {

// What one perennia-cli command line printed and returned.
struct Outcome
{
    int code;
    std::string out;
    std::string err;
};

inline Outcome RunCli(const std::vector<std::string> &aArguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = Run(aArguments, out, err);
    return {code, out.str(), err.str()};
}

} // namespace perennia::cli::test
