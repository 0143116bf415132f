/*
 * Sets up and inspects data folders for the command-line tests. FilesOf reads every regular file
 * below a folder in binary and keys its bytes by full path, so a test can compare a folder before
 * and after a command. WriteAddFolder fills a data folder with global settings, a commission plan
 * for portfolio Main and two dataset files.
 */
#include "CliFolders.h"

#include "CliRun.h"

#include <Commissions.h>
#include <DataFiles.h>
#include <Dataset.h>
#include <Schema.h>
#include <Settings.h>
#include <Sources.h>
#include <TestSupport.h>

#include <fstream>
#include <sstream>

namespace perennia::cli::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> FilesOf(const fs::path &aFolder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(aFolder)) {
        // Directories and other non-regular entries are skipped, and so is the lock file wherever
        // it sits in the tree.
        if (!entry.is_regular_file() || entry.path().filename() == "Perennia.lock")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().string()] = bytes.str();
    }
    return files;
}

void WriteAddFolder(const fs::path &aData, const std::string &aServer)
{
    fs::create_directories(aData / "Main");
    GlobalSettings settings(aData, aData);
    settings.SetLastPortfolio("Main");
    for (size_t i = 0; i < kSourceCount; ++i)
        settings.SetSourceAddress(InfoOf(static_cast<Source>(i)).settingKey, aServer);
    settings.SetRateService("Fixer");
    settings.SetPriceService("GoogleFinance");
    settings.SetDividendService("Classic");
    PortfolioSettings portfolio(aData / "Main");
    CommissionPlan plan;
    plan.fixedSelected = true;
    plan.fixedCommission = 7;
    SaveCommissionSettings(portfolio, plan);

    auto cds = MakeDataset("cds");
    AppendRecord(*cds, DollarCash(5000));
    AppendRecord(*cds, {{"ticker", Value("PG")}, {"stocks", Value(3.0)}});
    SaveDataSet(*cds, aData / "Main" / "Portfolio.bin");
    auto screener = MakeDataset("cdsScreener");
    AppendRecord(*screener, {{"ticker", Value("PG")}});
    SaveDataSet(*screener, aData / "Screener.bin");
}

} // namespace perennia::cli::test
