#pragma once

#include "Commands.h"

#include <Dataset.h>
#include <Schema.h>

#include <map>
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

// Appends one record holding aFields to aDataset and posts it.
inline void AppendRecord(Dataset &aDataset, const std::map<std::string, Value> &aFields)
{
    aDataset.Append();
    for (const auto &[field, value] : aFields)
        aDataset.Set(field, value);
    aDataset.Post();
}

// The holding row of aAmount US dollars of cash, as the program keeps it.
inline std::map<std::string, Value> DollarCash(double aAmount)
{
    return {{"ticker", std::string("USD")},
            {"company_name", std::string("US Dollar")},
            {"industry", std::string("Cash")},
            {"stock_type", int64_t{CASH}},
            {"stocks", 1.0},
            {"price_bought", aAmount},
            {"last_price", aAmount}};
}

} // namespace perennia::cli::test
