// Load, save and a filtered walk of a dividend history the size of a long-time user's:
// 200,000 payments of 2,000 symbols.
#include <DataFiles.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <Schema.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

namespace perennia {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 200'000;
constexpr int kSymbols = 2'000;

// Ten payments a day over 20,000 days; every symbol appears every 2,000 rows, so each has 100
// payments.
std::unique_ptr<Dataset> MakeHistory()
{
    auto history = MakeDataset("cdsDividendHistory");
    Packet packet = history->ToPacket();
    for (int i = 0; i < kRows; ++i) {
        packet.rows.push_back({Value(int64_t{i + 1}), Date{730000 + i / 10}, Date{730020 + i / 10},
                               0.25 + (i % 97) / 100.0, "S" + std::to_string(i % kSymbols), i % 50 == 0,
                               (i % 13) - 6.0, Value()});
    }
    history->TakePacketData(std::move(packet));
    return history;
}

fs::path BenchFile()
{
    // The process id keeps concurrent runs from writing the same file.
    return fs::temp_directory_path() / ("perennia-bench-" + std::to_string(::getpid()) + ".bin");
}

void BM_SaveDividendHistory(benchmark::State &aState)
{
    const auto history = MakeHistory();
    const fs::path file = BenchFile();
    for (auto _ : aState)
        SaveDataSet(*history, file);
    aState.counters["bytes"] = static_cast<double>(fs::file_size(file));
    fs::remove(file);
}
BENCHMARK(BM_SaveDividendHistory)->Unit(benchmark::kMillisecond);

void BM_LoadDividendHistory(benchmark::State &aState)
{
    const fs::path file = BenchFile();
    SaveDataSet(*MakeHistory(), file);
    // One target dataset is loaded into on every iteration.
    auto loaded = MakeDataset("cdsDividendHistory");
    for (auto _ : aState) {
        // Reading the record count keeps the load from being optimised away.
        LoadDataSetFile(file, *loaded);
        benchmark::DoNotOptimize(loaded->RecordCount());
    }
    fs::remove(file);
}
BENCHMARK(BM_LoadDividendHistory)->Unit(benchmark::kMillisecond);

void BM_FilteredWalk(benchmark::State &aState)
{
    const auto history = MakeHistory();
    double total = 0;
    for (auto _ : aState) {
        // Setting and clearing the filter sit inside the loop, so their cost is timed; S1234 is
        // held by rows with i % 2,000 == 1,234, so 100 rows pass.
        history->SetFilter("ticker='S1234'");
        for (history->First(); !history->Eof(); history->Next())
            total += history->AsFloat("amount");
        // Cleared so the next iteration's filter starts from the full history.
        history->ClearFilter();
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_FilteredWalk)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
