#pragma once

// What the benchmarks of the pages and windows measure against: the large portfolio the program must
// handle without a wait, and a clock fixed at noon of one day.
#include <Calendar.h>
#include <Ports.h>

#include <string>

namespace perennia::bench {

inline constexpr int kHoldings = 500;
inline constexpr int kTransactions = 20'000;
inline constexpr int kPayments = 200'000;

class BenchClock final : public Clock
{
public:
    explicit BenchClock(Date aToday)
        : today_(aToday)
    {}
    DateTime NowLocal() const override { return MakeDateTime(today_, 12); }
    DateTime NowUtc() const override { return NowLocal(); }

private:
    Date today_;
};

// The holding a generated row belongs to: the rows go round the holdings in turn.
inline std::string Symbol(int aIndex)
{
    return "S" + std::to_string(aIndex % kHoldings);
}

} // namespace perennia::bench
