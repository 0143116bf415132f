#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace perennia::cli {

// Runs one perennia-cli command line (without the program name). Output goes to aOut, messages to aErr.
// Returns the exit code: 0 done, 1 the command failed (a clear message on aErr), 2 the command line is
// not understood.
int Run(const std::vector<std::string> &aArguments, std::ostream &aOut, std::ostream &aErr);

} // namespace perennia::cli
