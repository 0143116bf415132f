/*
 * Writes datasets straight to disk in the files the application loads: each helper makes an empty
 * dataset from its schema name, adds the given rows and saves it under the name FileNames gives.
 */
#include "PortfolioFiles.h"

#include <DataFiles.h>
#include <DataFolder.h>
#include <Schema.h>

namespace perennia::test {

void WritePortfolio(const std::filesystem::path &aDataFolder, const std::string &aName,
                    const std::vector<Fields> &aHoldings, const std::vector<Fields> &aTransactions)
{
    const std::filesystem::path portfolio = aDataFolder / aName;
    // create_directories also makes the data folder and does nothing when the folder already
    // exists, so a test can rewrite a portfolio it wrote before.
    std::filesystem::create_directories(portfolio);
    auto holdings = MakeDataset("cds");
    for (const Fields &holding : aHoldings)
        Add(*holdings, holding);
    SaveDataSet(*holdings, portfolio / std::string(FileNames::kPortfolio));
    auto transactions = MakeDataset("cdsPurchaseHistory");
    for (const Fields &transaction : aTransactions)
        Add(*transactions, transaction);
    SaveDataSet(*transactions, portfolio / std::string(FileNames::kPurchaseHistory));
}

void WriteDividendHistory(const std::filesystem::path &aDataFolder, const std::vector<Fields> &aPayments)
{
    std::filesystem::create_directories(aDataFolder);
    auto history = MakeDataset("cdsDividendHistory");
    for (const Fields &payment : aPayments)
        Add(*history, payment);
    SaveDataSet(*history, aDataFolder / std::string(FileNames::kDividendHistory));
}

} // namespace perennia::test
