#pragma once

#include "DatasetScopes.h"
#include "SymbolIndexes.h"

#include <DataPacket.h>
#include <Dataset.h>
#include <Value.h>

#include <algorithm>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace perennia {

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
    const TextValue *ticker;
    Date exDay;
    Date payDay;
    double amount = 0;
    bool special = false;
    double increase = 0;
    std::optional<Date> calcDate;
};

// Calls aVisit(const Dataset::Record &) for every record of the dividend history, newest ex-day first with
// ties in the order of the "exday" index, whatever filter the history carries (a filter does not narrow the
// pages: every record takes part). A visitor that returns false ends the walk.
template<typename Visit>
void ForHistoryInExDayOrder(const Dataset &aHistory, Visit aVisit)
{
    if (!aHistory.Filtered()) {
        for (size_t i = 0; i < aHistory.RecordCount(); ++i)
            if (!aVisit(aHistory.RecordAt(i)))
                return;
        return;
    }
    const size_t exDay = FieldPlace(aHistory, "ex_day");
    Packet packet = aHistory.ToPacket();
    std::stable_sort(packet.rows.begin(), packet.rows.end(), [exDay](const auto &aLeft, const auto &aRight) {
        const auto *left = std::get_if<Date>(&aLeft[exDay]);
        const auto *right = std::get_if<Date>(&aRight[exDay]);
        return (left != nullptr ? left->day : 0) > (right != nullptr ? right->day : 0);
    });
    for (const auto &row : packet.rows)
        if (!aVisit(row))
            return;
}

// Calls aVisit(const HistoryEntry &) for the rows of the dividend history, whatever its filter, for which
// aWanted(Date exDay, Date payDay) holds, newest ex-day first with ties in the order of the "exday" index:
// the order a walk of the history filtered to the held symbols meets them, so that sums come out the same
// to the last bit. aWanted sees only the two dates, so that a walk that needs few of the many rows reads
// no more of the others. With an index of the history that knows its order, the dates come from the
// index and only the wanted records are read.
template<typename Wanted, typename Visit>
void ForHistoryRowsWhere(const Dataset &aHistory, DividendIndex *aIndex, Wanted aWanted, Visit aVisit)
{
    const size_t ticker = FieldPlace(aHistory, "ticker");
    const size_t exDay = FieldPlace(aHistory, "ex_day");
    const size_t payDay = FieldPlace(aHistory, "pay_day");
    const size_t amount = FieldPlace(aHistory, "amount");
    const size_t special = FieldPlace(aHistory, "special");
    const size_t increase = FieldPlace(aHistory, "increase");
    const size_t calcDate = FieldPlace(aHistory, "calc_date");
    const auto visitWanted = [&](const Dataset::Record &aRow, Date aExDay, Date aPayDay) {
        const auto *symbol = std::get_if<TextValue>(&aRow[ticker]);
        if (symbol == nullptr)
            return;
        const auto *isSpecial = std::get_if<bool>(&aRow[special]);
        const auto *calc = std::get_if<Date>(&aRow[calcDate]);
        aVisit(HistoryEntry{symbol, aExDay, aPayDay, NumberOf(aRow[amount]),
                            isSpecial != nullptr && *isSpecial, NumberOf(aRow[increase]),
                            calc != nullptr ? std::optional<Date>(*calc) : std::nullopt});
    };
    if (const DividendIndex::HistoryOrder *order = aIndex != nullptr ? aIndex->InHistoryOrder() : nullptr) {
        for (const DividendIndex::HistoryOrder::Step &next : order->steps) {
            const DividendIndex::Payment &payment = order->PaymentOf(next);
            if (aWanted(payment.exDay, payment.payDay))
                visitWanted(aHistory.RecordInOrder(payment.place), payment.exDay, payment.payDay);
        }
        return;
    }
    ForHistoryInExDayOrder(aHistory, [&](const Dataset::Record &aRow) {
        const auto *ex = std::get_if<Date>(&aRow[exDay]);
        const auto *pay = std::get_if<Date>(&aRow[payDay]);
        const Date exDate = ex != nullptr ? *ex : Date{};
        const Date payDate = pay != nullptr ? *pay : Date{};
        if (aWanted(exDate, payDate))
            visitWanted(aRow, exDate, payDate);
        return true;
    });
}

} // namespace perennia
