// The command-line pages on the large portfolio's data folder, each through the whole command as a person
// runs it (reading the files, the rates and the history, building the page and printing it), and the
// loading of the 200,000-payment history alone with the memory its records keep.
#include <Commands.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <HeapSetup.h>
#include <Schema.h>

#include "ChildProcess.h"
#include "LargeFolder.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <sstream>
#include <string>
#include <vector>

namespace perennia {
namespace {

using bench::BenchFolder;

void RunCommand(benchmark::State &aState, const std::vector<std::string> &aWords)
{
    const BenchFolder &folder = BenchFolder::Shared(true);
    std::vector<std::string> line{"--data", folder.Root().string(), "--today", "2024-06-15"};
    line.insert(line.end(), aWords.begin(), aWords.end());
    size_t printed = 0;
    for (auto _ : aState) {
        std::ostringstream out;
        std::ostringstream err;
        if (cli::Run(line, out, err) != 0) {
            aState.SkipWithError(err.str().c_str());
            break;
        }
        printed = out.str().size();
    }
    aState.counters["printed_bytes"] = static_cast<double>(printed);
}

void PageCommand(benchmark::State &aState, const char *aPage)
{
    RunCommand(aState, {"page", aPage});
}
BENCHMARK_CAPTURE(PageCommand, overview, "overview")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageCommand, roi, "roi")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageCommand, matrix, "matrix")->Unit(benchmark::kMillisecond);

void ActivityOfOneMonth(benchmark::State &aState)
{
    RunCommand(aState, {"activity", "2024-05-01", "2024-05-31"});
}
BENCHMARK(ActivityOfOneMonth)->Unit(benchmark::kMillisecond);

// The same commands as a separate process, the way a person or a script runs them: process start, the
// libraries, a fresh heap and the exit count too. The figure is the wall time; "max_rss_mb" is the
// largest resident size of the command's process.
void WholeProcess(benchmark::State &aState, std::vector<std::string> aWords)
{
    const BenchFolder &folder = BenchFolder::Shared(true);
    std::vector<std::string> line{PERENNIA_CLI_PATH, "--data", folder.Root().string(), "--today",
                                  "2024-06-15"};
    line.insert(line.end(), aWords.begin(), aWords.end());
    double rss = 0;
    for (auto _ : aState) {
        const std::optional<bench::ChildExit> ended = bench::RunToEnd(line);
        if (!ended || ended->code != 0) {
            aState.SkipWithError("perennia-cli failed");
            break;
        }
        rss = ended->maxRssMb;
    }
    aState.counters["max_rss_mb"] = rss;
}
BENCHMARK_CAPTURE(WholeProcess, overview, std::vector<std::string>{"page", "overview"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(WholeProcess, roi, std::vector<std::string>{"page", "roi"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(WholeProcess, matrix, std::vector<std::string>{"page", "matrix"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(WholeProcess, activity, std::vector<std::string>{"activity", "2024-05-01", "2024-05-31"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading dividendshistory.bin into its dataset; "kept_mb" is what the loaded records hold on the heap.
void LoadLargeHistory(benchmark::State &aState)
{
    // With the heap set up as both programs set theirs up first thing.
    PrepareHeapForLargeData();
    const BenchFolder &folder = BenchFolder::Shared(true);
    const auto file = folder.Root() / std::string(FileNames::kDividendHistory);
    double kept = 0;
    size_t records = 0;
    for (auto _ : aState) {
        const size_t before = mallinfo2().uordblks;
        auto history = MakeDataset("cdsDividendHistory");
        LoadDataSetFile(file, *history);
        kept = static_cast<double>(mallinfo2().uordblks - before) / 1e6;
        records = history->TotalRecordCount();
    }
    aState.counters["kept_mb"] = kept;
    aState.counters["records"] = static_cast<double>(records);
}
BENCHMARK(LoadLargeHistory)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
