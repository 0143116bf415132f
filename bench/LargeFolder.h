/*
 * Writes a data folder the benchmarks and the program itself can open: global and portfolio
 * settings with the automatic updates off and, for the large variant, saved holdings, transactions
 * and a dividend history. RowMaker builds each packet row by field name, leaving unnamed fields as
 * empty Values; WriteLargePortfolio and WriteLargeHistory fill their packets through it and save
 * them with SaveDataSet. BenchFolder's constructor wipes the root, writes the settings, then the
 * data files, and its destructor removes the root unless it came from PERENNIA_BENCH_FOLDER.
 * Shared keeps one empty and one large folder for the whole process, and its first call builds
 * both, whichever is asked for.
 */
#pragma once

// A data folder of the large portfolio on disk, as a long-time user's looks: one portfolio "Income" with
// 500 holdings and 20,000 transactions, and 200,000 dividend payments of 2,000 symbols. Nothing is fetched
// from it: the automatic updates are off.
#include <DataFiles.h>
#include <DataFolder.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <Schema.h>
#include <Settings.h>

#include "LargePortfolio.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace perennia::bench {

// Each symbol of the history gets kPayments / 2,000 payments, the hundred quarters
// WriteLargeHistory steps back through.
inline constexpr int kHistorySymbols = 2'000;

// A record of aDataset's fields, every one empty, to be filled by name.
class RowMaker
{
public:
    explicit RowMaker(const Dataset &aDataset)
        : dataset_(aDataset)
    {}
    // A name the dataset lacks gets a negative index, which as size_t is out of range, so at
    // throws std::out_of_range instead of writing past the row.
    std::vector<Value> Row(std::initializer_list<std::pair<std::string_view, Value>> aValues) const
    {
        std::vector<Value> row(dataset_.Fields().size());
        for (const auto &[field, value] : aValues)
            row.at(static_cast<size_t>(dataset_.FieldIndex(field))) = value;
        return row;
    }

private:
    // Held by reference, so the dataset must outlive the maker.
    const Dataset &dataset_;
};

inline void WriteLargePortfolio(const std::filesystem::path &aPortfolio)
{
    // A fixed seed gives the same generator sequence on every run, so the prices and transactions
    // it draws repeat.
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> price(5, 300);
    const Date first = DateFromCivil(2005, 1, 3);
    const Date last = DateFromCivil(2024, 6, 1);

    auto holdings = MakeDataset("cds");
    const RowMaker holding(*holdings);
    Packet packet = holdings->ToPacket();
    // The first holding, ID 1, is the USD cash position: stock_type 3, a single unit bought and
    // priced at 25,000.
    packet.rows.push_back(holding.Row({{"ID", int64_t{1}},
                                       {"ticker", std::string("USD")},
                                       {"company_name", std::string("US Dollar")},
                                       {"industry", std::string("Cash")},
                                       {"stock_type", int64_t{3}},
                                       {"stocks", 1.0},
                                       {"price_bought", 25'000.0},
                                       {"last_price", 25'000.0}}));
    // Holdings 2 to kHoldings take tickers S1 upward; every seventh is Utilities, stocks run from
    // 10 to 99, and next_dividend from 0.25 to 1.225.
    for (int i = 1; i < kHoldings; ++i)
        packet.rows.push_back(
            holding.Row({{"ID", int64_t{i + 1}},
                         {"ticker", ("S" + std::to_string(i))},
                         {"company_name", ("S" + std::to_string(i)) + " Inc."},
                         {"industry", std::string(i % 7 == 0 ? "Utilities" : "Industrials")},
                         {"stock_type", int64_t{0}},
                         {"stocks", 10.0 + i % 90},
                         {"price_bought", price(random)},
                         {"last_price", price(random)},
                         {"next_dividend", 0.25 + (i % 40) / 40.0},
                         {"dividend_frequency", int64_t{4}},
                         {"tax", 25.0},
                         {"Rating_percent", 70.0}}));
    holdings->TakePacketData(std::move(packet));
    SaveDataSet(*holdings, aPortfolio / std::string(FileNames::kPortfolio));

    auto transactions = MakeDataset("cdsPurchaseHistory");
    const RowMaker transaction(*transactions);
    packet = transactions->ToPacket();
    // The symbols start at 1, so no transaction names the cash row; days are uniform between the
    // first and the last date.
    std::uniform_int_distribution<int> symbol(1, kHoldings - 1);
    std::uniform_int_distribution<int> day(first.day, last.day);
    for (int i = 0; i < kTransactions; ++i) {
        // Every ninth transaction (i % 9 == 8) sells 2 shares and the rest buy 5; total_price
        // keeps the sign, so a sale at 100 each totals -200.
        const double shares = i % 9 == 8 ? -2.0 : 5.0;
        const double each = price(random);
        packet.rows.push_back(transaction.Row({{"ID", int64_t{i + 1}},
                                               {"symbol", "S" + std::to_string(symbol(random))},
                                               {"share_price", each},
                                               {"total_price", each * shares},
                                               {"commissions", 4.95},
                                               {"shares", shares},
                                               {"buy_date", MakeDateTime(Date{day(random)}, 10)},
                                               {"portfolio", std::string("Income")}}));
    }
    transactions->TakePacketData(std::move(packet));
    SaveDataSet(*transactions, aPortfolio / std::string(FileNames::kPurchaseHistory));
}

inline void WriteLargeHistory(const std::filesystem::path &aFile)
{
    auto history = MakeDataset("cdsDividendHistory");
    const RowMaker payment(*history);
    Packet packet = history->ToPacket();
    // A hundred payments per symbol, quarterly back from 2024.
    const Date newest = DateFromCivil(2024, 5, 1);
    for (int i = 0; i < kPayments; ++i) {
        const int symbol = i % kHistorySymbols;
        // Symbol is i % 2,000 and quarter is i / 2,000, from 0 to 99.
        const int quarter = i / kHistorySymbols;
        // Each quarter steps back 91 days and each symbol is shifted back by symbol % 60 days; i =
        // 2,061 gives symbol 61, quarter 1 and an ex-day 92 days before newest.
        const Date exDay{newest.day - quarter * 91 - symbol % 60};
        packet.rows.push_back(payment.Row({{"ID", int64_t{i + 1}},
                                           {"ex_day", exDay},
                                           {"pay_day", Date{exDay.day + 21}},
                                           {"amount", 0.25 + (symbol % 97) / 100.0 + (100 - quarter) / 400.0},
                                           {"ticker", "S" + std::to_string(symbol)},
                                           {"special", i % 53 == 0}}));
    }
    history->TakePacketData(std::move(packet));
    SaveDataSet(*history, aFile);
}

// A data folder with one portfolio "Income", made once per run and removed at its end. When
// PERENNIA_BENCH_FOLDER names a folder, the large folder is written there and kept, so that the program
// itself can be timed on it.
class BenchFolder
{
public:
    // kept_ is true only for the large folder with the variable set; otherwise the root is a
    // temporary folder named by process id and variant.
    explicit BenchFolder(bool aLarge)
        : kept_(aLarge && std::getenv("PERENNIA_BENCH_FOLDER") != nullptr)
        , root_(kept_
                    ? std::filesystem::path(std::getenv("PERENNIA_BENCH_FOLDER"))
                    : std::filesystem::temp_directory_path()
                          / ("perennia-bench-" + std::to_string(::getpid()) + (aLarge ? "-large" : "-empty")))
    {
        namespace fs = std::filesystem;
        // Anything already at the root, including a folder kept at the variable's path, is cleared
        // first.
        fs::remove_all(root_);
        const fs::path portfolio = root_ / "Income";
        fs::create_directories(portfolio);
        {
            // These settings objects live only in this block, so they are destroyed before any
            // data file is written.
            GlobalSettings settings(root_, root_);
            settings.SetLastPortfolio("Income");
            settings.SetAutoUpdateExchangeRate(false);
            settings.SetCheckVersion(false);
            PortfolioSettings own(portfolio);
            own.SetAutoUpdatePortfolioPrice(false);
            own.SetAutoUpdateDiv(false);
        }
        if (aLarge) {
            WriteLargePortfolio(portfolio);
            WriteLargeHistory(root_ / std::string(FileNames::kDividendHistory));
        }
    }
    // Not copyable, so no two objects own and remove the same root.
    BenchFolder(const BenchFolder &) = delete;
    BenchFolder &operator=(const BenchFolder &) = delete;
    ~BenchFolder()
    {
        if (!kept_)
            std::filesystem::remove_all(root_);
    }

    const std::filesystem::path &Root() const { return root_; }

    // Function-local statics are built on the first call and destroyed at program exit, which
    // removes their folders.
    static const BenchFolder &Shared(bool aLarge)
    {
        static const BenchFolder empty(false);
        static const BenchFolder large(true);
        return aLarge ? large : empty;
    }

private:
    bool kept_;
    std::filesystem::path root_;
};

} // namespace perennia::bench
