#include "SymbolIndexes.h"

#include "DatasetScopes.h"

#include <Dataset.h>
#include <Text.h>

#include <algorithm>
#include <limits>

namespace perennia {
namespace {

// Every record of the dataset whatever its filter, in the order of its active index, read where they are
// kept: an index built under a filter is the one built without it.
template<typename Visit>
void ForEveryRecord(const Dataset &aDataset, Visit aVisit)
{
    for (size_t i = 0; i < aDataset.TotalRecordCount(); ++i)
        aVisit(aDataset.RecordInOrder(i), i);
}

// The bucket of a symbol, made on first sight; null for an empty field.
template<typename T>
T *BucketOf(NoCaseMap<T> &aMap, const Value &aValue)
{
    const auto *text = std::get_if<TextValue>(&aValue);
    if (text == nullptr)
        return nullptr;
    auto found = aMap.find(std::string_view(*text));
    if (found == aMap.end())
        found = aMap.emplace(*text, T{}).first;
    return &found->second;
}

} // namespace

TransactionIndex::TransactionIndex(Dataset &aTransactions)
    : watch_(aTransactions)
{}

void TransactionIndex::Rebuild()
{
    const Dataset &transactions = watch_.Watched();
    const size_t symbolField = FieldPlace(transactions, "symbol");
    const size_t dateField = FieldPlace(transactions, "buy_date");
    const size_t sharesField = FieldPlace(transactions, "shares");
    bySymbol_.clear();
    ForEveryRecord(transactions, [&](const Dataset::Record &aRow, size_t) {
        std::vector<Entry> *entries = BucketOf(bySymbol_, aRow[symbolField]);
        if (entries == nullptr)
            return;
        const auto *when = std::get_if<DateTime>(&aRow[dateField]);
        entries->push_back({when != nullptr ? when->msecs : 0, NumberOf(aRow[sharesField])});
    });
    // Newest first, ties kept in the order met; an empty date sorts last, as the index puts it.
    for (auto &[symbol, entries] : bySymbol_)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &aLeft, const Entry &aRight) { return aLeft.when > aRight.when; });
    watch_.MarkFresh();
}

double TransactionIndex::SharesHeld(std::string_view aSymbol, DateTime aExDate)
{
    if (watch_.Stale())
        Rebuild();
    return SharesBefore(TransactionsOf(aSymbol), aExDate);
}

const std::vector<TransactionIndex::Entry> *TransactionIndex::TransactionsOf(std::string_view aSymbol)
{
    if (watch_.Stale())
        Rebuild();
    const auto found = bySymbol_.find(aSymbol);
    return found == bySymbol_.end() ? nullptr : &found->second;
}

namespace {

// Where the transactions before the ex-day begin: they are the tail of the newest-first order.
size_t FirstBefore(const std::vector<TransactionIndex::Entry> &aEntries, DateTime aExDate)
{
    const auto first
        = std::partition_point(aEntries.begin(), aEntries.end(), [&](const TransactionIndex::Entry &aEntry) {
              return aEntry.when >= aExDate.msecs;
          });
    return static_cast<size_t>(first - aEntries.begin());
}

double SumFrom(const std::vector<TransactionIndex::Entry> &aEntries, size_t aFirst)
{
    double shares = 0;
    for (size_t i = aFirst; i < aEntries.size(); ++i)
        shares += aEntries[i].shares;
    return shares;
}

} // namespace

double TransactionIndex::SharesBefore(const std::vector<Entry> *aTransactions, DateTime aExDate)
{
    if (aTransactions == nullptr)
        return 0;
    return SumFrom(*aTransactions, FirstBefore(*aTransactions, aExDate));
}

double TransactionIndex::SharesCursor::SharesBefore(DateTime aExDate)
{
    if (transactions_ == nullptr)
        return 0;
    const size_t first = FirstBefore(*transactions_, aExDate);
    if (!known_ || first != first_) {
        shares_ = SumFrom(*transactions_, first);
        first_ = first;
        known_ = true;
    }
    return shares_;
}

DividendIndex::DividendIndex(Dataset &aHistory)
    : watch_(aHistory)
{}

void DividendIndex::Rebuild()
{
    const Dataset &history = watch_.Watched();
    const size_t tickerField = FieldPlace(history, "ticker");
    const size_t exDayField = FieldPlace(history, "ex_day");
    const size_t payDayField = FieldPlace(history, "pay_day");
    const size_t amountField = FieldPlace(history, "amount");
    const size_t specialField = FieldPlace(history, "special");
    const size_t increaseField = FieldPlace(history, "increase");
    // The symbols' lists of the last build lend their memory to this one, so that a rebuild of a large
    // history does not allocate and fault in all of it again.
    std::vector<std::vector<Payment>> spare;
    spare.reserve(byTicker_.size());
    for (auto &[ticker, payments] : byTicker_) {
        payments.clear();
        spare.push_back(std::move(payments));
    }
    byTicker_.clear();
    order_.tickers.clear();
    order_.payments.clear();
    order_.steps.clear();
    // First the symbol of every record and the size of every symbol's list, so that each list is made
    // once at its size: growing them would copy and fault in about twice the memory.
    constexpr uint32_t kNoSymbol = std::numeric_limits<uint32_t>::max();
    const size_t total = history.TotalRecordCount();
    order_.steps.reserve(total);
    std::vector<uint32_t> symbolOf(total, kNoSymbol);
    std::vector<uint32_t> sizes;
    NoCaseMap<uint32_t> symbolPlaces;
    std::vector<std::vector<Payment> *> buckets; // by place; nodes of the map, so they stay where they are
    ForEveryRecord(history, [&](const Dataset::Record &aRow, size_t aPlace) {
        const auto *ticker = std::get_if<TextValue>(&aRow[tickerField]);
        if (ticker == nullptr)
            return;
        auto place = symbolPlaces.find(std::string_view(*ticker));
        if (place == symbolPlaces.end()) {
            std::vector<Payment> reused;
            if (!spare.empty()) {
                reused = std::move(spare.back());
                spare.pop_back();
            }
            const auto bucket = byTicker_.emplace(*ticker, std::move(reused)).first;
            order_.tickers.push_back(&bucket->first);
            order_.payments.push_back(&bucket->second);
            buckets.push_back(&bucket->second);
            sizes.push_back(0);
            place = symbolPlaces.emplace(*ticker, static_cast<uint32_t>(buckets.size() - 1)).first;
        }
        symbolOf[aPlace] = place->second;
        ++sizes[place->second];
    });
    for (size_t i = 0; i < buckets.size(); ++i)
        buckets[i]->reserve(sizes[i]);
    ForEveryRecord(history, [&](const Dataset::Record &aRow, size_t aPlace) {
        const uint32_t symbol = symbolOf[aPlace];
        if (symbol == kNoSymbol)
            return;
        std::vector<Payment> &payments = *buckets[symbol];
        const auto *exDay = std::get_if<Date>(&aRow[exDayField]);
        const auto *payDay = std::get_if<Date>(&aRow[payDayField]);
        const auto *special = std::get_if<bool>(&aRow[specialField]);
        order_.steps.push_back({symbol, static_cast<uint32_t>(payments.size())});
        payments.push_back({.exDay = exDay != nullptr ? *exDay : Date{},
                            .payDay = payDay != nullptr ? *payDay : Date{},
                            .amount = NumberOf(aRow[amountField]),
                            .increase = NumberOf(aRow[increaseField]),
                            .place = static_cast<uint32_t>(aPlace),
                            .special = special != nullptr && *special});
    });
    // Read in the order of the "exday" index, each symbol's payments are in order already; only another
    // active index leaves them to be sorted, and then the history's order is not the one told.
    const auto newerFirst = [](const Payment &aLeft, const Payment &aRight) {
        return aLeft.exDay > aRight.exDay;
    };
    inOrder_ = true;
    for (auto &[ticker, payments] : byTicker_)
        if (!std::is_sorted(payments.begin(), payments.end(), newerFirst)) {
            std::stable_sort(payments.begin(), payments.end(), newerFirst);
            inOrder_ = false;
        }
    if (!inOrder_)
        order_.steps = {};
    watch_.MarkFresh();
}

const DividendIndex::HistoryOrder *DividendIndex::InHistoryOrder()
{
    if (watch_.Stale())
        Rebuild();
    // The order is the whole history's, which a walk of a filtered history does not meet.
    if (watch_.Watched().Filtered())
        return nullptr;
    return inOrder_ ? &order_ : nullptr;
}

DividendIndex::Places DividendIndex::PlacesOf(std::string_view aTicker)
{
    Places found;
    for (const Payment &payment : PaymentsOf(aTicker))
        found.places.push_back(payment.place);
    // Payments sorted by ex-day under another index than the history's are not in its order.
    if (!inOrder_)
        std::sort(found.places.begin(), found.places.end());
    found.generation = watch_.Watched().Generation();
    return found;
}

const std::vector<DividendIndex::Payment> &DividendIndex::PaymentsOf(std::string_view aTicker)
{
    static const std::vector<Payment> none;
    if (watch_.Stale())
        Rebuild();
    const auto found = byTicker_.find(aTicker);
    return found == byTicker_.end() ? none : found->second;
}

} // namespace perennia
