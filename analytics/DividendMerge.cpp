#include "DividendMerge.h"

#include "DatasetScopes.h"

#include <Calendar.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <Ports.h>
#include <Rounding.h>
#include <Text.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace perennia {
namespace {

// One row of a symbol as RecordDividend would see it through its filter.
struct Entry
{
    DividendPayment payment;
    const std::string *ticker = nullptr; // new rows: the downloaded dividend's, which outlives the merge
    Value increase;
    Value calcDate;
    int64_t id = -1;      // an existing row's identity; -1 for a new row
    size_t order = 0;     // new rows: the order they are recorded in
    bool changed = false; // an existing row whose increase was set
};

Date DateValue(const Value &aValue)
{
    const auto *date = std::get_if<Date>(&aValue);
    return date != nullptr ? *date : Date{};
}

// What a symbol's rows hold that a downloaded payment may repeat: ex-days, ex-days with amounts, and pay
// days with the special flag, so that each look-up is one search instead of a walk of the symbol's rows.
class KnownPayments
{
public:
    void Add(const DividendPayment &aPayment)
    {
        exDays_.insert(aPayment.exDay.day);
        if (const auto key = AmountKey(aPayment))
            amounts_.insert(*key);
        payDays_.insert(PayDayKey(aPayment));
    }

    // An Israeli payment repeats a row of its ex-day; another one a row of its ex-day and amount, or of its
    // pay day and special flag.
    bool IsDuplicate(bool aIsraeli, const DividendPayment &aPayment) const
    {
        if (aIsraeli)
            return exDays_.contains(aPayment.exDay.day);
        const auto key = AmountKey(aPayment);
        return (key && amounts_.contains(*key)) || payDays_.contains(PayDayKey(aPayment));
    }

private:
    struct Hash
    {
        size_t operator()(const std::pair<int64_t, uint64_t> &aKey) const
        {
            return std::hash<uint64_t>()(static_cast<uint64_t>(aKey.first) * 0x9E3779B97F4A7C15ull
                                         ^ aKey.second);
        }
    };

    // Amounts that compare equal have one key (0 and -0 alike); an amount that is not a number equals none.
    static std::optional<std::pair<int64_t, uint64_t>> AmountKey(const DividendPayment &aPayment)
    {
        if (std::isnan(aPayment.amount))
            return std::nullopt;
        const double amount = aPayment.amount == 0 ? 0.0 : aPayment.amount;
        return std::pair<int64_t, uint64_t>{aPayment.exDay.day, std::bit_cast<uint64_t>(amount)};
    }
    static std::pair<int64_t, uint64_t> PayDayKey(const DividendPayment &aPayment)
    {
        return {aPayment.payDay.day, aPayment.special ? 1u : 0u};
    }

    std::unordered_set<int32_t> exDays_;
    std::unordered_set<std::pair<int64_t, uint64_t>, Hash> amounts_;
    std::unordered_set<std::pair<int64_t, uint64_t>, Hash> payDays_;
};

double ComparedAmount(const Entry &aRow, bool aIsraeli, const AmountConverter &aConvert)
{
    if (!aIsraeli || !aConvert)
        return aRow.payment.amount;
    return aConvert(aRow.payment.amount, MakeDateTime(aRow.payment.payDay), "ILS", false);
}

} // namespace

int RecordDividends(Dataset &aHistory, const std::vector<DownloadedDividend> &aDividends, const Clock &aClock,
                    const AmountConverter &aConvert)
{
    if (aDividends.empty())
        return 0;
    const size_t idField = FieldPlace(aHistory, "ID");
    const size_t exDay = FieldPlace(aHistory, "ex_day");
    const size_t payDay = FieldPlace(aHistory, "pay_day");
    const size_t amount = FieldPlace(aHistory, "amount");
    const size_t ticker = FieldPlace(aHistory, "ticker");
    const size_t special = FieldPlace(aHistory, "special");
    const size_t increase = FieldPlace(aHistory, "increase");
    const size_t calcDate = FieldPlace(aHistory, "calc_date");

    const ControlsScope controls(aHistory);
    const PositionScope position(aHistory);
    const FilterScope noFilter(aHistory, "");

    // Each symbol's rows in the history's order, as a filter on the symbol would show them.
    std::unordered_map<std::string, std::vector<Entry>> bySymbol;
    // Symbols whose rows are newest first, as the history's own order keeps them; their places are found
    // by halving instead of by walking every row.
    std::unordered_map<const std::vector<Entry> *, bool> newestFirst;
    for (const DownloadedDividend &dividend : aDividends)
        bySymbol.try_emplace(ToUpperAscii(dividend.ticker));
    for (size_t i = 0; i < aHistory.RecordCount(); ++i) {
        const Dataset::Record &row = aHistory.RecordAt(i);
        const auto *text = std::get_if<TextValue>(&row[ticker]);
        const auto found = bySymbol.find(ToUpperAscii(text != nullptr ? text->Str() : std::string()));
        if (found == bySymbol.end())
            continue;
        const auto *isSpecial = std::get_if<bool>(&row[special]);
        const auto *id = std::get_if<int64_t>(&row[idField]);
        found->second.push_back({{DateValue(row[exDay]), DateValue(row[payDay]), NumberOf(row[amount]),
                                  isSpecial != nullptr && *isSpecial},
                                 {},
                                 row[increase],
                                 row[calcDate],
                                 id != nullptr ? *id : -1,
                                 0,
                                 false});
    }

    const auto newerFirst = [](const Entry &aLeft, const Entry &aRight) {
        return aLeft.payment.exDay > aRight.payment.exDay;
    };
    for (const auto &[symbol, rows] : bySymbol)
        newestFirst[&rows] = std::is_sorted(rows.begin(), rows.end(), newerFirst);

    const Date yesterday{aClock.Today().day - 1};
    std::unordered_map<const std::vector<Entry> *, KnownPayments> known;
    size_t added = 0;
    for (const DownloadedDividend &dividend : aDividends) {
        std::vector<Entry> &rows = bySymbol[ToUpperAscii(dividend.ticker)];
        const bool israeli = IsIsraeliSymbol(dividend.ticker);
        const DividendPayment &payment = dividend.payment;
        auto [seen, first] = known.try_emplace(&rows);
        if (first)
            for (const Entry &row : rows)
                seen->second.Add(row.payment);
        if (seen->second.IsDuplicate(israeli, payment))
            continue;
        seen->second.Add(payment);
        Entry entry{payment, &dividend.ticker, {}, {}, -1, added++, false};
        if (IsForeignSymbol(dividend.ticker) && payment.payDay > yesterday)
            entry.calcDate = yesterday;
        // Newest ex-day first; a new row goes after the rows of the same ex-day, as it is recorded later.
        const auto isNewer = [&payment](const Entry &aRow) {
            return aRow.payment.exDay > payment.exDay;
        };
        const bool sorted = newestFirst[&rows];
        const auto sameDay = sorted ? std::partition_point(rows.begin(), rows.end(), isNewer) : rows.begin();
        const auto at = sorted ? std::partition_point(
                            sameDay, rows.end(),
                            [&payment](const Entry &aRow) { return aRow.payment.exDay == payment.exDay; })
                               : std::find_if(rows.begin(), rows.end(), [&payment](const Entry &aRow) {
                                     return aRow.payment.exDay < payment.exDay;
                                 });
        const auto from = static_cast<size_t>(sameDay - rows.begin());
        rows.insert(at, std::move(entry));

        if (rows.size() < 2)
            continue;
        size_t found = rows.size();
        for (size_t i = from; i < rows.size(); ++i) {
            if (rows[i].payment.exDay == payment.exDay && rows[i].payment.special == payment.special) {
                found = i;
                break;
            }
        }
        if (found == rows.size())
            continue;
        const size_t newer = found == 0 ? 0 : found - 1;
        const size_t older = newer + 1;
        const double high = RoundTo3(ComparedAmount(rows[older], israeli, aConvert));
        const double low = RoundTo3(ComparedAmount(rows[newer], israeli, aConvert));
        if (high == 0)
            continue;
        const double change = RoundHalfEven((low / high - 1) * 100 * 100);
        if (change != 0) {
            rows[newer].increase = change / 100;
            rows[newer].changed = true;
        }
    }
    if (added == 0) {
        // Only increases of stored rows can have changed, and only through new rows: nothing did.
        return 0;
    }

    // The stored rows stay where they are: only the increases that changed and the new rows go in.
    std::vector<std::pair<int64_t, Value>> increases;
    std::vector<const Entry *> fresh(added, nullptr);
    for (const auto &[symbol, rows] : bySymbol) {
        for (const Entry &row : rows) {
            if (row.id < 0)
                fresh[row.order] = &row;
            else if (row.changed)
                increases.emplace_back(row.id, row.increase);
        }
    }
    // Identities stay within the file's 32-bit range: refuse the merge rather than wrap.
    constexpr int64_t kLargestId = std::numeric_limits<int32_t>::max();
    int64_t nextId = aHistory.NextId();
    if (!fresh.empty() && nextId + static_cast<int64_t>(fresh.size()) - 1 > kLargestId)
        throw DatasetError(aHistory.Name() + ": no identity is left for " + std::to_string(fresh.size())
                           + " new dividends");
    std::vector<Dataset::Record> records;
    records.reserve(fresh.size());
    for (const Entry *row : fresh) {
        Dataset::Record values(aHistory.Fields().size());
        values[idField] = Value(int64_t{nextId++});
        values[exDay] = row->payment.exDay;
        values[payDay] = row->payment.payDay;
        values[amount] = row->payment.amount;
        values[ticker] = *row->ticker;
        values[special] = row->payment.special;
        values[increase] = row->increase;
        values[calcDate] = row->calcDate;
        records.push_back(std::move(values));
    }
    aHistory.MergeRecords("increase", increases, std::move(records), std::min(nextId, kLargestId));
    return static_cast<int>(added);
}

} // namespace perennia
