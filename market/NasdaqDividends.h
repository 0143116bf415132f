#pragma once

#include "BatchWork.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

// A dividend of Nasdaq's dividends service, amount in the currency its row names.
struct NasdaqDividend
{
    DividendRecord record;
    std::string currency;
};

// The rows of data.dividends.rows in the answer's order (newest first): ex-date and pay date "MM/DD/YYYY",
// the amount as "$0.25". A row whose ex-date or pay date is "N/A" (or no date), or whose amount is no
// number, is skipped. nullopt for an answer without dividend data (a symbol the service does not know, an
// error page), and for one with a date outside 0001-01-01 to 9999-12-31 (or no day at all, 02/31/2024) or
// an amount that is negative or beyond kLargestPrice: the symbol then fails.
std::optional<std::vector<NasdaqDividend>> ReadNasdaqDividends(std::string_view aAnswer);

// The path and query for a symbol in Nasdaq's form; funds are asked for as ETFs.
std::string NasdaqDividendsQuery(std::string_view aNasdaqSymbol, bool aFund);

} // namespace perennia
