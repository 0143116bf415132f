#pragma once

#include <Dataset.h>
#include <Value.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace perennia {

// Hashing and comparing symbols without regard to letter case, as the filter language compares them, so
// that a map keyed by symbol is searched with any spelling of it and without folding a copy first.
struct NoCaseHash
{
    using is_transparent = void;
    // Not noexcept on purpose: the standard library then keeps each key's hash beside it, and a look-up
    // compares those instead of hashing every key it passes again.
    size_t operator()(std::string_view aText) const
    {
        uint64_t hash = 14695981039346656037ull; // FNV-1a over the folded letters
        for (const char c : aText) {
            const char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            hash = (hash ^ static_cast<unsigned char>(folded)) * 1099511628211ull;
        }
        return static_cast<size_t>(hash);
    }
};

struct NoCaseEqual
{
    using is_transparent = void;
    bool operator()(std::string_view aLeft, std::string_view aRight) const noexcept
    {
        if (aLeft.size() != aRight.size())
            return false;
        for (size_t i = 0; i < aLeft.size(); ++i) {
            const char l
                = aLeft[i] >= 'A' && aLeft[i] <= 'Z' ? static_cast<char>(aLeft[i] - 'A' + 'a') : aLeft[i];
            const char r
                = aRight[i] >= 'A' && aRight[i] <= 'Z' ? static_cast<char>(aRight[i] - 'A' + 'a') : aRight[i];
            if (l != r)
                return false;
        }
        return true;
    }
};

// A map by symbol; the first spelling met is the one kept as the key.
template<typename T>
using NoCaseMap = std::unordered_map<std::string, T, NoCaseHash, NoCaseEqual>;

// Tells whether a dataset may have changed since an index was built from it, by the dataset's change
// count, which also counts changes made while its display is switched off.
class ChangeWatch
{
public:
    explicit ChangeWatch(Dataset &aDataset)
        : dataset_(aDataset)
    {}

    Dataset &Watched() const { return dataset_; }
    bool Stale() const { return stale_ || dataset_.Generation() != generation_; }
    void MarkFresh()
    {
        stale_ = false;
        generation_ = dataset_.Generation();
    }

private:
    Dataset &dataset_;
    bool stale_ = true;
    uint64_t generation_ = 0;
};

// The purchase history indexed by symbol, so that the shares held on a date are found without filtering
// the history. The sums are taken in the order of the history's "buydate" index, exactly as a filtered walk
// of the history adds them, so the results are the same to the last bit.
class TransactionIndex
{
public:
    explicit TransactionIndex(Dataset &aTransactions);

    // The sum of `shares` of the symbol's transactions whose `buy_date` is strictly earlier than aExDate
    // (a purchase on the ex-day itself does not count). Symbols compare without regard to letter case; an
    // empty date reads as day 0. The history's filter and cursor are not touched.
    double SharesHeld(std::string_view aSymbol, DateTime aExDate);

    struct Entry
    {
        int64_t when; // buy_date in milliseconds; 0 when empty
        double shares;
    };
    // One symbol's transactions, newest first, to ask SharesBefore about many dates after one look-up;
    // null for a symbol without any. The pointer holds until the purchase history changes.
    const std::vector<Entry> *TransactionsOf(std::string_view aSymbol);
    // What SharesHeld gives for the symbol of aTransactions (null: none), summed the same way.
    static double SharesBefore(const std::vector<Entry> *aTransactions, DateTime aExDate);

    // SharesBefore for one symbol asked about many dates: the sum is kept and only taken again when a
    // date falls between other transactions than the one asked before, so a walk of a symbol's many
    // payments adds its transactions up once per gap between them. The sums are the same to the last bit.
    class SharesCursor
    {
    public:
        SharesCursor() = default;
        explicit SharesCursor(const std::vector<Entry> *aTransactions)
            : transactions_(aTransactions)
        {}
        double SharesBefore(DateTime aExDate);

    private:
        const std::vector<Entry> *transactions_ = nullptr;
        size_t first_ = 0;
        double shares_ = 0;
        bool known_ = false;
    };

private:
    void Rebuild();

    ChangeWatch watch_;
    NoCaseMap<std::vector<Entry>> bySymbol_;
};

// The dividend history indexed by symbol, each symbol's payments in the order of the history's "exday"
// index (newest ex-day first, ties in the order they were recorded).
class DividendIndex
{
public:
    struct Payment
    {
        Date exDay;
        Date payDay;
        double amount = 0;
        double increase = 0;
        uint32_t place = 0; // the record's place in the history's whole order (Dataset::RecordInOrder)
        bool special = false;
    };

    explicit DividendIndex(Dataset &aHistory);

    // The symbol's payments; empty for a symbol without any. Symbols compare without regard to letter
    // case. The reference holds until the next call.
    const std::vector<Payment> &PaymentsOf(std::string_view aTicker);

    // Where the symbol's payments are in the history's whole order, first to last, and the change count
    // those places hold for: what Dataset::SetFilter needs to narrow the history to the symbol without
    // evaluating a filter over every record.
    struct Places
    {
        std::vector<uint32_t> places;
        uint64_t generation = 0;
    };
    Places PlacesOf(std::string_view aTicker);

    // The whole history in the order its records are read (newest ex-day first), told by the index
    // instead of the records: each step names a symbol, by its place in `tickers` and `payments`, and
    // the payment's place among that symbol's payments. A walk of these meets the payments in the order
    // a walk of the records does, so sums come out the same to the last bit.
    struct HistoryOrder
    {
        std::vector<const std::string *> tickers; // each symbol as first spelt
        std::vector<const std::vector<Payment> *> payments;
        struct Step
        {
            uint32_t symbol;
            uint32_t payment;
        };
        std::vector<Step> steps;

        // The payment a step names.
        const Payment &PaymentOf(const Step &aStep) const { return (*payments[aStep.symbol])[aStep.payment]; }
    };
    // Null when the history is filtered or its records are not read newest ex-day first: the records
    // must then be walked. The pointer holds until the next call.
    const HistoryOrder *InHistoryOrder();

private:
    void Rebuild();

    ChangeWatch watch_;
    NoCaseMap<std::vector<Payment>> byTicker_;
    HistoryOrder order_;
    bool inOrder_ = false;
};

// The index a caller keeps across builds, or, when it keeps none, one made for this use alone.
class KeptDividendIndex
{
public:
    KeptDividendIndex(DividendIndex *aKept, Dataset &aHistory)
        : index_(aKept != nullptr ? aKept : &own_.emplace(aHistory))
    {}
    KeptDividendIndex(const KeptDividendIndex &) = delete;
    KeptDividendIndex &operator=(const KeptDividendIndex &) = delete;

    DividendIndex &operator*() const { return *index_; }
    DividendIndex *get() const { return index_; }

private:
    std::optional<DividendIndex> own_;
    DividendIndex *index_;
};

} // namespace perennia
