/*
 * Builds the data behind the comparison pages from workspace datasets and turns it into named
 * tables. BuildDividendsHistoryPage groups the dividend history by symbol without regard to case,
 * ranks the groups by whether the My Assets view shows the symbol, and flags cuts between
 * consecutive payments. BuildStocksDiversity and BuildSectorsDiversity sum positive holding values
 * into maps ordered without regard to case, which SlicesOf turns into percent slices.
 * BuildGainLoss sorts holdings by percent change. The *Table functions copy these results into
 * Packets whose fields match each row's value order.
 */
#include "ComparisonPages.h"

#include "DatasetScopes.h"
#include "ValueDisplay.h"

#include <Dataset.h>
#include <FieldDef.h>
#include <GridView.h>
#include <NumberFormat.h>
#include <Rounding.h>
#include <Text.h>
#include <TextCodec.h>
#include <Workspace.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace perennia {
namespace {

constexpr size_t kLegendCharacters = 30;

// Each byte goes through FoldCase, so one symbol written in different cases gives one key of the
// same length.
std::string FoldedKey(std::string_view aText)
{
    std::string key(aText.size(), ' ');
    std::transform(aText.begin(), aText.end(), key.begin(), FoldCase);
    return key;
}

Date DateOr0(const Value &aValue)
{
    const auto *date = std::get_if<Date>(&aValue);
    // Any value other than a Date gives a default Date{}.
    return date != nullptr ? *date : Date{};
}

std::string_view TextOf(const Value &aValue)
{
    const auto *text = std::get_if<TextValue>(&aValue);
    return text != nullptr ? text->View() : std::string_view();
}

std::string LegendOf(const std::string &aName)
{
    // Length is counted in UTF-16 units. A 29-unit name stays whole, while a name of 30 or more
    // units is cut to 30 units plus "...", so a 30-unit name grows to 33.
    if (Utf16Length(aName) < kLegendCharacters)
        return aName;
    return CutToUtf16Units(aName, kLegendCharacters) + "...";
}

// Names are grouped as they are written; the order of the groups ignores letter case, as the chart sorts.
struct NoCaseLess
{
    bool operator()(const std::string &aLeft, const std::string &aRight) const
    {
        const int result = CompareNoCase(aLeft, aRight);
        // Names equal without regard to case are still split by byte order. "APPLE" and "Apple"
        // stay separate keys but sit next to each other, "APPLE" first.
        return result != 0 ? result < 0 : aLeft < aRight;
    }
};

using Sums = std::map<std::string, double, NoCaseLess>;

// The slices of sums by a key, in the order of the keys.
std::vector<PieSlice> SlicesOf(const Sums &aSums)
{
    // The whole is summed first, so each slice's percent is a share of the total: sums of 300 and
    // 100 give 75 and 25. An empty map makes no slice and so never divides by a zero whole.
    double whole = 0;
    for (const auto &[name, value] : aSums)
        whole += value;
    std::vector<PieSlice> slices;
    for (const auto &[name, value] : aSums) {
        PieSlice slice;
        slice.name = name;
        slice.legend = LegendOf(name);
        slice.value = value;
        slice.percent = value / whole * 100;
        slice.caption = FormatFloat("0.00%", slice.percent);
        slices.push_back(std::move(slice));
    }
    return slices;
}

Value DateValue(Date aDate)
{
    // A date whose day is 0 is written as null, so a missing ex-day or pay-day shows as empty in
    // the table.
    return aDate.day != 0 ? Value(aDate) : Value();
}

} // namespace

std::vector<HistoryGridRow> BuildDividendsHistoryPage(Workspace &aWorkspace, GridView &aMyAssets)
{
    // The find text is cleared before ShownRows is read, so the "in selected portfolio" marks
    // follow only the list's filter.
    aMyAssets.SetFindText({});
    Dataset &cds = aWorkspace.cds;
    const size_t holdingTicker = FieldPlace(cds, "ticker");
    std::unordered_set<std::string> shown;
    // Shown symbols are stored folded, which makes the membership test below ignore case.
    for (const size_t row : aMyAssets.ShownRows(cds))
        shown.insert(FoldedKey(TextOf(cds.RecordAt(row)[holdingTicker])));

    const Dataset &history = aWorkspace.cdsDividendHistory;
    const size_t ticker = FieldPlace(history, "ticker");
    const size_t exDay = FieldPlace(history, "ex_day");
    const size_t payDay = FieldPlace(history, "pay_day");
    const size_t amount = FieldPlace(history, "amount");
    const size_t special = FieldPlace(history, "special");
    const size_t increase = FieldPlace(history, "increase");

    // Every record takes part whatever filter the history carries.
    Packet all;
    std::vector<const Dataset::Record *> records;
    // A filtered history is read through ToPacket so that every record takes part. The pointers
    // then point into `all`, which stays alive until the function returns.
    if (history.Filtered()) {
        all = history.ToPacket();
        for (const auto &row : all.rows)
            records.push_back(&row);
    } else {
        records.reserve(history.RecordCount());
        for (size_t i = 0; i < history.RecordCount(); ++i)
            records.push_back(&history.RecordAt(i));
    }

    // One bucket per symbol as the history spells it, found again without regard to letter case.
    std::unordered_map<std::string, size_t> bucketOf;
    std::vector<std::vector<const Dataset::Record *>> buckets;
    // The key is resized and overwritten for each record, so it holds exactly that record's folded
    // symbol.
    std::string key;
    for (const Dataset::Record *record : records) {
        const std::string_view symbol = TextOf((*record)[ticker]);
        key.resize(symbol.size());
        std::transform(symbol.begin(), symbol.end(), key.begin(), FoldCase);
        // The next bucket index is given only the first time a folded symbol appears. Later
        // spellings join that bucket, whose first record supplies the group's displayed symbol.
        const auto [found, added] = bucketOf.try_emplace(key, buckets.size());
        if (added)
            buckets.emplace_back();
        buckets[found->second].push_back(record);
    }

    struct Group
    {
        bool inSelected;
        std::string_view symbol;
        size_t bucket;
    };
    std::vector<Group> groups;
    groups.reserve(buckets.size());
    // Iterating the unordered map gives the groups in no fixed order, so the sort below alone
    // decides it.
    for (const auto &[folded, bucket] : bucketOf)
        groups.push_back({shown.count(folded) > 0, TextOf((*buckets[bucket].front())[ticker]), bucket});
    // Shown symbols come first, then symbols without regard to case. The bucket index, which is
    // the order of first appearance and is unique, breaks ties, so std::sort gets a strict total
    // order.
    std::sort(groups.begin(), groups.end(), [](const Group &aLeft, const Group &aRight) {
        if (aLeft.inSelected != aRight.inSelected)
            return aLeft.inSelected;
        const int order = CompareNoCase(aLeft.symbol, aRight.symbol);
        return order != 0 ? order < 0 : aLeft.bucket < aRight.bucket;
    });

    std::vector<HistoryGridRow> rows;
    rows.reserve(records.size());
    for (const Group &group : groups) {
        std::vector<const Dataset::Record *> &payments = buckets[group.bucket];
        const auto newerFirst = [exDay](const auto *aLeft, const auto *aRight) {
            return DateOr0((*aLeft)[exDay]) > DateOr0((*aRight)[exDay]);
        };
        // The history's own index has them in order already, unless it carried a filter.
        if (!std::is_sorted(payments.begin(), payments.end(), newerFirst))
            std::stable_sort(payments.begin(), payments.end(), newerFirst);
        for (size_t i = 0; i < payments.size(); ++i) {
            const Dataset::Record &record = *payments[i];
            HistoryGridRow row;
            row.ticker = TextOf(record[ticker]);
            row.exDay = DateOr0(record[exDay]);
            row.payDay = DateOr0(record[payDay]);
            row.amount = NumberOf(record[amount]);
            const auto *isSpecial = std::get_if<bool>(&record[special]);
            row.special = isSpecial != nullptr && *isSpecial;
            // A null increase stays empty rather than becoming 0.
            if (!IsNull(record[increase]))
                row.increase = NumberOf(record[increase]);
            row.inSelectedPortfolio = group.inSelected;
            // Only a payment with an older one in the same group can be a cut; the oldest payment
            // keeps cut false. IsDividendCut is given the older payment's amount and whether that
            // payment was special.
            if (i + 1 < payments.size()) {
                const Dataset::Record &older = *payments[i + 1];
                const auto *olderSpecial = std::get_if<bool>(&older[special]);
                row.cut = IsDividendCut(row.amount, NumberOf(older[amount]),
                                        olderSpecial != nullptr && *olderSpecial);
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::vector<PieSlice> BuildStocksDiversity(const Dataset &aHoldings)
{
    const size_t name = FieldPlace(aHoldings, "company_name");
    const size_t value = FieldPlace(aHoldings, "total_current_value");
    Sums sums;
    for (size_t i = 0; i < aHoldings.RecordCount(); ++i) {
        const Dataset::Record &record = aHoldings.RecordAt(i);
        // Holdings worth 0 or less never enter the map, so they make no slice and add nothing to
        // the whole.
        if (const double worth = NumberOf(record[value]); worth > 0)
            sums[std::string(TextOf(record[name]))] += worth;
    }
    return SlicesOf(sums);
}

std::vector<SectorSlice> BuildSectorsDiversity(const Dataset &aHoldings)
{
    const size_t industry = FieldPlace(aHoldings, "industry");
    const size_t ticker = FieldPlace(aHoldings, "ticker");
    const size_t value = FieldPlace(aHoldings, "total_current_value");
    std::map<std::string, Sums, NoCaseLess> sums;
    for (size_t i = 0; i < aHoldings.RecordCount(); ++i) {
        const Dataset::Record &record = aHoldings.RecordAt(i);
        // Two map levels, sector then ticker, both ordered by NoCaseLess.
        if (const double worth = NumberOf(record[value]); worth > 0)
            sums[std::string(TextOf(record[industry]))][std::string(TextOf(record[ticker]))] += worth;
    }
    // Sector totals are rebuilt from the same positive sums, so each sector equals the sum of its
    // drill-down slices. Example: Tech with AAPL 200 and MSFT 100 gives a sector value of 300,
    // with symbol shares of about 66.67 and 33.33.
    Sums sectorSums;
    for (const auto &[sector, symbols] : sums)
        for (const auto &[symbol, sum] : symbols)
            sectorSums[sector] += sum;
    std::vector<SectorSlice> slices;
    for (PieSlice &sector : SlicesOf(sectorSums)) {
        // The lookup always finds the sector, because sector.name is copied from a key of sums
        // itself.
        std::vector<PieSlice> symbols = SlicesOf(sums.at(sector.name));
        slices.push_back({std::move(sector), std::move(symbols)});
    }
    return slices;
}

std::vector<GainLossColumn> BuildGainLoss(const Dataset &aHoldings)
{
    const size_t ticker = FieldPlace(aHoldings, "ticker");
    const size_t change = FieldPlace(aHoldings, "percent_change");
    std::vector<GainLossColumn> columns;
    for (size_t i = 0; i < aHoldings.RecordCount(); ++i) {
        const Dataset::Record &record = aHoldings.RecordAt(i);
        if (IsNull(record[change]))
            continue;
        GainLossColumn column;
        column.ticker = TextOf(record[ticker]);
        column.percent = NumberOf(record[change]);
        column.caption = FormatFloat(",0.00%", column.percent);
        // The sign is taken after rounding to cents, so a change that rounds to zero cents gets
        // sign 0 even when the raw percent is not 0.
        const double cents = RoundToCents(column.percent);
        column.sign = cents > 0 ? 1 : (cents < 0 ? -1 : 0);
        columns.push_back(std::move(column));
    }
    std::stable_sort(columns.begin(), columns.end(),
                     [](const GainLossColumn &aLeft, const GainLossColumn &aRight) {
                         return aLeft.percent < aRight.percent;
                     });
    return columns;
}

PageTable DividendsHistoryTable(const std::vector<HistoryGridRow> &aRows)
{
    Packet packet;
    // This field order must match the order of the values pushed for each row below.
    packet.fields = {StringField("in_selected_portfolio", 3),
                     StringField("ticker", 20),
                     DateField("ex_day"),
                     DateField("pay_day"),
                     FloatField("amount"),
                     BooleanField("special"),
                     FloatField("increase"),
                     BooleanField("cut")};
    // The selected flag is written as the text "Yes" or "No", and a missing increase becomes a
    // null value.
    for (const HistoryGridRow &row : aRows)
        packet.rows.push_back({Value(std::string(row.inSelectedPortfolio ? "Yes" : "No")), Value(row.ticker),
                               DateValue(row.exDay), DateValue(row.payDay), Value(row.amount),
                               Value(row.special), row.increase ? Value(*row.increase) : Value(),
                               Value(row.cut)});
    return {"DividendsHistory", std::move(packet)};
}

namespace {

Packet SlicePacket(bool aWithSector)
{
    Packet packet;
    if (aWithSector)
        packet.fields.push_back(StringField("sector", 0));
    // With aWithSector the "sector" field comes first, which SectorsDiversityTables matches by
    // putting the sector name at the front of each symbol row.
    for (FieldDef field : {StringField("name", 0), StringField("legend", 0), FloatField("value"),
                           FloatField("percent"), StringField("caption", 0)})
        packet.fields.push_back(std::move(field));
    return packet;
}

std::vector<Value> SliceRow(const PieSlice &aSlice)
{
    return {Value(aSlice.name), Value(aSlice.legend), Value(aSlice.value), Value(aSlice.percent),
            Value(aSlice.caption)};
}

} // namespace

PageTable StocksDiversityTable(const std::vector<PieSlice> &aSlices)
{
    Packet packet = SlicePacket(false);
    for (const PieSlice &slice : aSlices)
        packet.rows.push_back(SliceRow(slice));
    return {"StocksDiversity", std::move(packet)};
}

std::vector<PageTable> SectorsDiversityTables(const std::vector<SectorSlice> &aSlices)
{
    Packet sectors = SlicePacket(false);
    Packet symbols = SlicePacket(true);
    for (const SectorSlice &slice : aSlices) {
        sectors.rows.push_back(SliceRow(slice.sector));
        for (const PieSlice &symbol : slice.symbols) {
            std::vector<Value> row = SliceRow(symbol);
            // The sector name goes in front, in the place of the leading field that
            // SlicePacket(true) adds.
            row.insert(row.begin(), Value(slice.sector.name));
            symbols.rows.push_back(std::move(row));
        }
    }
    return {{"SectorsDiversity", std::move(sectors)}, {"SectorSymbols", std::move(symbols)}};
}

PageTable GainLossTable(const std::vector<GainLossColumn> &aColumns)
{
    Packet packet;
    packet.fields
        = {StringField("ticker", 20), FloatField("percent"), StringField("caption", 0), IntegerField("sign")};
    // The sign is widened to int64_t for the integer field.
    for (const GainLossColumn &column : aColumns)
        packet.rows.push_back({Value(column.ticker), Value(column.percent), Value(column.caption),
                               Value(int64_t{column.sign})});
    return {"GainLoss", std::move(packet)};
}

} // namespace perennia
