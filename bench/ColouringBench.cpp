// SetupColoring with 20 rules (ten on the holdings, ten on the screener, conditions of one to three
// comparisons, one of them a list of 40 symbols) over the large portfolio's 500 holdings and 3,000
// screener rows, the two files saved as the program saves them. "Save & Apply" and every portfolio switch
// run it, so it must feel instant.
#include <ConditionalFormatting.h>
#include <Dataset.h>
#include <GridView.h>
#include <Workspace.h>

#include "LargePortfolio.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace perennia {
namespace {

using namespace bench;

constexpr int kScreenerRows = 3000;

// Every rule compares dividend_yield with 1 + aIndex % 7; even indexes add a Like on company_name
// containing the index, and every fifth index adds an Or group holding one InList of 40 symbols.
// For aIndex 10: yield above 4, name like %10%, and Symbol(10), Symbol(17) up to Symbol(283).
FilterCriteria Rule(int aIndex)
{
    FilterCriteria criteria;
    criteria.conditions.push_back(
        {"dividend_yield", FilterOperator::Greater, Value(1.0 + aIndex % 7), {}, {}, "Yield"});
    if (aIndex % 2 == 0)
        criteria.conditions.push_back(
            {"company_name", FilterOperator::Like, Value("%" + std::to_string(aIndex) + "%"), {}, {}, {}});
    if (aIndex % 5 == 0) {
        FilterCondition symbols{"ticker", FilterOperator::InList, {}, {}, {}, {}};
        for (int i = 0; i < 40; ++i)
            symbols.values.push_back(Value(Symbol(i * 7 + aIndex)));
        FilterCriteria any;
        any.join = FilterJoin::Or;
        any.conditions.push_back(std::move(symbols));
        criteria.groups.push_back(std::move(any));
    }
    return criteria;
}

// A temporary folder named by a random number, removed with all its contents when the object dies;
// removal errors go into an ignored code so the destructor does not throw.
class Folder
{
public:
    Folder()
        : path_(std::filesystem::temp_directory_path()
                / ("perennia-colouring-bench-" + std::to_string(std::random_device{}())))
    {
        // The Portfolio subfolder is the one OpenPortfolio opens below.
        std::filesystem::create_directories(path_ / "Portfolio");
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path &Path() const { return path_; }

private:
    std::filesystem::path path_;
};

void BM_SetupColoring(benchmark::State &aState)
{
    Folder folder;
    // The same folder serves as both workspace roots.
    Workspace workspace(folder.Path(), folder.Path());
    workspace.OpenGlobalSettings();
    workspace.OpenPortfolio("Portfolio");
    for (int i = 0; i < kHoldings; ++i) {
        workspace.cds.Append();
        workspace.cds.Set("ticker", Symbol(i));
        workspace.cds.Set("company_name", "Company " + std::to_string(i));
        workspace.cds.Set("dividend_yield", Value(0.5 + i % 9));
        workspace.cds.Set("stocks", Value(10.0));
        workspace.cds.Post();
    }
    for (int i = 0; i < kScreenerRows; ++i) {
        workspace.cdsScreener.Append();
        workspace.cdsScreener.Set("ticker", "W" + std::to_string(i));
        workspace.cdsScreener.Set("company_name", "Company " + std::to_string(i));
        workspace.cdsScreener.Set("dividend_yield", Value(0.5 + i % 9));
        workspace.cdsScreener.Post();
    }
    // Rows are filled and posted before timing, so each iteration colours the same data.
    Dataset &rules = workspace.cdsConditionalFormatting;
    for (int i = 0; i < 20; ++i) {
        rules.Append();
        // The first ten rules target P and the last ten W.
        rules.Set("target", std::string(i < 10 ? "P" : "W"));
        // Each rule gets its own colour, 0x102030 plus its index.
        rules.Set("color", Value(int64_t{0x102030 + i}));
        // The criteria are stored into the rule row while it is being appended, before Post
        // commits it.
        StoreRuleCondition(rules, Rule(i));
        rules.Post();
    }
    for (auto _ : aState) {
        // The call is made with false every time; keeping the screener result live stops the call
        // from being dropped.
        const ColouringOutcome outcome = SetupColoring(workspace, false);
        benchmark::DoNotOptimize(outcome.colouredScreener);
    }
}
BENCHMARK(BM_SetupColoring)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace perennia
