#include "HeldHistory.h"

#include "DatasetScopes.h"

#include <DataPacket.h>
#include <Dataset.h>
#include <Text.h>

#include <algorithm>
#include <functional>

namespace perennia {
namespace {

void Fold(const std::string &aText, std::string &aKey)
{
    aKey.resize(aText.size());
    std::transform(aText.begin(), aText.end(), aKey.begin(), FoldCase);
}

} // namespace

HeldHoldings::HeldHoldings(const Dataset &aHoldings)
{
    const size_t ticker = FieldPlace(aHoldings, "ticker");
    const size_t company = FieldPlace(aHoldings, "company_name");
    const size_t stocks = FieldPlace(aHoldings, "stocks");
    const size_t tax = FieldPlace(aHoldings, "tax");
    const size_t frequency = FieldPlace(aHoldings, "dividend_frequency");
    const auto take = [&](const Dataset::Record &aRow) {
        const auto *symbol = std::get_if<std::string>(&aRow[ticker]);
        if (symbol == nullptr)
            return;
        HeldHolding holding;
        holding.ticker = *symbol;
        if (const auto *name = std::get_if<std::string>(&aRow[company]))
            holding.companyName = *name;
        holding.stocks = NumberOf(aRow[stocks]);
        holding.tax = NumberOf(aRow[tax]);
        if (const auto *code = std::get_if<int64_t>(&aRow[frequency]))
            holding.frequency = *code;
        std::string key;
        Fold(*symbol, key);
        bySymbol_.emplace(std::move(key), std::move(holding));
    };
    if (!aHoldings.Filtered()) {
        for (size_t i = 0; i < aHoldings.RecordCount(); ++i)
            take(aHoldings.RecordAt(i));
        return;
    }
    for (const auto &row : aHoldings.ToPacket().rows)
        take(row);
}

const HeldHolding *HeldHoldings::Find(const std::string &aTicker, std::string &aKey) const
{
    Fold(aTicker, aKey);
    const auto found = bySymbol_.find(aKey);
    return found == bySymbol_.end() ? nullptr : &found->second;
}

void ForEveryHistoryRow(const Dataset &aHistory, const std::function<void(const HistoryEntry &)> &aVisit)
{
    const size_t ticker = FieldPlace(aHistory, "ticker");
    const size_t exDay = FieldPlace(aHistory, "ex_day");
    const size_t payDay = FieldPlace(aHistory, "pay_day");
    const size_t amount = FieldPlace(aHistory, "amount");
    const size_t special = FieldPlace(aHistory, "special");
    const size_t increase = FieldPlace(aHistory, "increase");
    const size_t calcDate = FieldPlace(aHistory, "calc_date");
    const auto visit = [&](const Dataset::Record &aRow) {
        const auto *symbol = std::get_if<std::string>(&aRow[ticker]);
        if (symbol == nullptr)
            return;
        const auto *ex = std::get_if<Date>(&aRow[exDay]);
        const auto *pay = std::get_if<Date>(&aRow[payDay]);
        const auto *isSpecial = std::get_if<bool>(&aRow[special]);
        const auto *calc = std::get_if<Date>(&aRow[calcDate]);
        aVisit(HistoryEntry{symbol, ex != nullptr ? *ex : Date{}, pay != nullptr ? *pay : Date{},
                            NumberOf(aRow[amount]), isSpecial != nullptr && *isSpecial,
                            NumberOf(aRow[increase]),
                            calc != nullptr ? std::optional<Date>(*calc) : std::nullopt});
    };
    if (!aHistory.Filtered()) {
        for (size_t i = 0; i < aHistory.RecordCount(); ++i)
            visit(aHistory.RecordAt(i));
        return;
    }
    // A filter the history carries does not narrow the pages: every record takes part, in index order.
    Packet packet = aHistory.ToPacket();
    std::stable_sort(packet.rows.begin(), packet.rows.end(), [exDay](const auto &aLeft, const auto &aRight) {
        const auto *left = std::get_if<Date>(&aLeft[exDay]);
        const auto *right = std::get_if<Date>(&aRight[exDay]);
        return (left != nullptr ? left->day : 0) > (right != nullptr ? right->day : 0);
    });
    for (const auto &row : packet.rows)
        visit(row);
}

} // namespace perennia
