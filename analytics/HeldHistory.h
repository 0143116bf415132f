#pragma once

#include <Value.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace perennia {

class Dataset;

// A holding of cds as the monthly pages need it.
struct HeldHolding
{
    std::string ticker; // as cds spells it
    std::string companyName;
    double stocks = 0;
    double tax = 0; // percent
    int64_t frequency = 0;
};

// Every holding of cds (its filter does not narrow it) by symbol, symbols compared without regard to
// letter case as the filter language compares them. The first holding of a symbol wins.
class HeldHoldings
{
public:
    explicit HeldHoldings(const Dataset &aHoldings);

    // Null when cds does not hold the symbol. aKey is a buffer the look-up folds the symbol into, so that
    // a walk of many rows allocates nothing.
    const HeldHolding *Find(const std::string &aTicker, std::string &aKey) const;
    bool Empty() const { return bySymbol_.empty(); }

private:
    std::unordered_map<std::string, HeldHolding> bySymbol_;
};

// One dividend history row as the pages read it; an empty date reads as day 0.
struct HistoryEntry
{
    const std::string *ticker;
    Date exDay;
    Date payDay;
    double amount = 0;
    bool special = false;
    double increase = 0;
    std::optional<Date> calcDate;
};

// Calls aVisit(const HistoryEntry &) for every row of the dividend history whatever its filter, newest
// ex-day first with ties in the order of the "exday" index: the order a walk of the history filtered to
// the held symbols meets them, so that sums come out the same to the last bit.
void ForEveryHistoryRow(const Dataset &aHistory, const std::function<void(const HistoryEntry &)> &aVisit);

} // namespace perennia
