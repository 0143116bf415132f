// The import of a whole published list, 3,000 stocks, into a screener that already holds 3,000 symbols:
// half of them listed again, half gone from the list (marked removed), and 1,500 new ones. The list is read
// from its CSV export and from the Screener sheet of a workbook, then written into a fresh copy of the
// screener each time.
#include <DataFiles.h>
#include <Dataset.h>
#include <Schema.h>
#include <ScreenerImport.h>
#include <WorkbookReader.h>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// The list and the screener overlap by kHeld / 2 symbols, and Check's expected counts depend on
// that.
constexpr int kListed = 3'000;
constexpr int kHeld = 3'000;

// Puts the process id in the name, so that runs going at the same time write different files.
fs::path BenchFile(std::string_view aSuffix)
{
    return fs::temp_directory_path()
           / ("perennia-screenerbench-" + std::to_string(::getpid()) + std::string(aSuffix));
}

// Listed symbols L1500 ... L4499; the screener holds L0 ... L2999.
std::string Ticker(int aNumber)
{
    return "L" + std::to_string(aNumber);
}

std::string ListCsv()
{
    // Five lines come before the first stock: a title, blank lines, and a heading row. Every line
    // ends in CRLF.
    std::string csv = "Dividend Champions Screener,,\r\n,,\r\n,,\r\nName,Symbol\r\n,,\r\n";
    for (int i = 0; i < kListed; ++i) {
        // Starts the list numbers at 1,500. i = 0 gives L1500 and i = 2,999 gives L4499, so L1500
        // to L2999 are already held, L3000 to L4499 are new, and L0 to L1499 drop out.
        const int n = kHeld / 2 + i;
        // Quotes the company name and the amount because both contain commas; for i = 0 the amount
        // reads "1,100.5".
        csv += "\"Company " + std::to_string(n) + ", Inc.\"," + Ticker(n) + ",Industry "
               + std::to_string(i % 40) + ",\"1," + std::to_string(100 + i % 900) + ".5\","
               + std::to_string(5 + i % 50) + "," + std::to_string(1 + i % 7) + ".25%,3.1%,4.2%,5.3%,6.4%,"
               + std::to_string(20 + i % 70) + "%,18.25,2.5,21.5%,7.5%,n/a,0.8\r\n";
    }
    // A closing "Averages for" row follows the last stock, as in the published export.
    return csv + "Averages for,3000\r\n";
}

void WriteListWorkbook(const fs::path &aFile)
{
    lxw_workbook *workbook = workbook_new(aFile.c_str());
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Screener");
    worksheet_write_string(sheet, 0, 0, "Dividend Champions Screener", nullptr);
    for (int i = 0; i < kListed; ++i) {
        // Starts data at row 5, the same place where the CSV's rows begin.
        const auto row = static_cast<lxw_row_t>(5 + i);
        const int n = kHeld / 2 + i;
        worksheet_write_string(sheet, row, 0, ("Company " + std::to_string(n)).c_str(), nullptr);
        worksheet_write_string(sheet, row, 1, Ticker(n).c_str(), nullptr);
        worksheet_write_string(sheet, row, 2, ("Industry " + std::to_string(i % 40)).c_str(), nullptr);
        worksheet_write_number(sheet, row, 3, 1000.0 + i, nullptr);
        worksheet_write_number(sheet, row, 4, 5 + i % 50, nullptr);
        for (lxw_col_t column = 5; column < 10; ++column)
            worksheet_write_formula_num(sheet, row, column, "=0.0341", nullptr, 0.0341 + column / 1000.0);
        worksheet_write_number(sheet, row, 10, 0.456, nullptr);
        for (lxw_col_t column = 11; column < 17; ++column)
            worksheet_write_number(sheet, row, column, 0.1 * column, nullptr);
    }
    worksheet_write_string(sheet, static_cast<lxw_row_t>(5 + kListed), 0, "Averages for", nullptr);
    workbook_close(workbook);
}

std::unique_ptr<Dataset> HeldScreener()
{
    auto screener = MakeDataset("cdsScreener");
    for (int i = 0; i < kHeld; ++i) {
        screener->Append();
        screener->Set("ticker", Value(Ticker(i)));
        screener->Set("company_name", Value("Held " + std::to_string(i)));
        screener->Set("recorded_years", Value(int64_t{10}));
        screener->Post();
    }
    return screener;
}

// A complete import reads 3,000 rows, adds 1,500 and marks 1,500 removed.
void Check(benchmark::State &aState, const ScreenerImportCounts &aCounts)
{
    if (!aCounts.complete || aCounts.read != kListed || aCounts.added != kListed - kHeld / 2
        || aCounts.removed != kHeld / 2)
        aState.SkipWithError("the import did not do what the list says");
}

void BM_ImportCsvList(benchmark::State &aState)
{
    const fs::path file = BenchFile(".csv");
    std::ofstream(file, std::ios::binary) << ListCsv();
    const auto held = HeldScreener();
    for (auto _ : aState) {
        // Copies the held screener with timing paused, so each iteration starts from the same
        // 3,000 symbols and only reading and applying the list are timed.
        aState.PauseTiming();
        auto screener = MakeDataset("cdsScreener");
        screener->CopyDataFrom(*held);
        aState.ResumeTiming();
        // Reads the file inside the timed part, so parsing counts together with applying the list.
        Check(aState, ApplyScreenerList(ReadScreenerFile(file), *screener));
    }
    fs::remove(file);
}
BENCHMARK(BM_ImportCsvList)->Unit(benchmark::kMillisecond);

void BM_ImportWorkbookList(benchmark::State &aState)
{
    const fs::path file = BenchFile(".xlsx");
    WriteListWorkbook(file);
    const auto held = HeldScreener();
    for (auto _ : aState) {
        aState.PauseTiming();
        auto screener = MakeDataset("cdsScreener");
        screener->CopyDataFrom(*held);
        aState.ResumeTiming();
        Check(aState, ApplyScreenerList(ReadScreenerFile(file), *screener));
    }
    fs::remove(file);
}
BENCHMARK(BM_ImportWorkbookList)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
