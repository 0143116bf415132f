// The command-line dump and load of a dividend history the size of a long-time user's: 200,000 payments
// of 2,000 symbols, through the whole command (file, packet and CSV).
#include <Commands.h>
#include <DataFiles.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <Schema.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// i / 10 gives ten payments a day over 20,000 days, and i % kSymbols cycles the tickers, so each
// symbol gets 100 payments.
constexpr int kRows = 200'000;
constexpr int kSymbols = 2'000;

fs::path BenchFile(std::string_view aSuffix)
{
    // The process id keeps concurrent runs from sharing a file; aSuffix keeps the load benchmark's
    // three files apart.
    return fs::temp_directory_path()
           / ("perennia-clibench-" + std::to_string(::getpid()) + std::string(aSuffix));
}

void WriteHistory(const fs::path &aFile)
{
    auto history = MakeDataset("cdsDividendHistory");
    Packet packet = history->ToPacket();
    for (int i = 0; i < kRows; ++i) {
        // Values follow the packet's field order; the amount cycles through 97 steps, e.g. i = 100
        // gives 0.25 + 3 / 100 = 0.28, and every fiftieth row is flagged.
        packet.rows.push_back({Value(int64_t{i + 1}), Date{730000 + i / 10}, Date{730020 + i / 10},
                               0.25 + (i % 97) / 100.0, "S" + std::to_string(i % kSymbols), i % 50 == 0,
                               (i % 13) - 6.0, Value()});
    }
    // The rows become the dataset's before SaveDataSet writes them.
    history->TakePacketData(std::move(packet));
    SaveDataSet(*history, aFile);
}

void BM_DumpCommand(benchmark::State &aState)
{
    const fs::path file = BenchFile(".bin");
    WriteHistory(file);
    size_t bytes = 0;
    for (auto _ : aState) {
        std::ostringstream out;
        std::ostringstream err;
        // A non-zero return marks a failure, and the error text becomes the skip reason.
        if (cli::Run({"dump", file.string()}, out, err) != 0)
            aState.SkipWithError(err.str().c_str());
        // Only the last iteration's output size is kept for the counter.
        bytes = out.str().size();
    }
    aState.counters["csv_bytes"] = static_cast<double>(bytes);
    fs::remove(file);
}
BENCHMARK(BM_DumpCommand)->Unit(benchmark::kMillisecond);

void BM_LoadCommand(benchmark::State &aState)
{
    const fs::path file = BenchFile(".bin");
    const fs::path csv = BenchFile(".csv");
    const fs::path out = BenchFile("-out.bin");
    WriteHistory(file);
    {
        std::ostringstream text;
        std::ostringstream err;
        // The CSV is produced once, before timing, by the dump command itself, so load reads
        // exactly the text dump writes; this run's exit code is not checked.
        cli::Run({"dump", file.string()}, text, err);
        std::ofstream(csv, std::ios::binary) << text.str();
    }
    for (auto _ : aState) {
        std::ostringstream text;
        std::ostringstream err;
        // Every iteration writes to the same output path.
        if (cli::Run({"load", "cdsDividendHistory", csv.string(), out.string()}, text, err) != 0)
            aState.SkipWithError(err.str().c_str());
    }
    fs::remove(file);
    fs::remove(csv);
    fs::remove(out);
}
BENCHMARK(BM_LoadCommand)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
