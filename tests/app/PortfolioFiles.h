#pragma once

#include <TestSupport.h>

#include <filesystem>
#include <string>
#include <vector>

namespace perennia::test {

// A portfolio folder in aDataFolder with the given holdings ("Portfolio.bin") and transactions
// ("purchasehistory.xml").
void WritePortfolio(const std::filesystem::path &aDataFolder, const std::string &aName,
                    const std::vector<Fields> &aHoldings, const std::vector<Fields> &aTransactions);
// The data folder's dividend history ("dividendshistory.bin").
void WriteDividendHistory(const std::filesystem::path &aDataFolder, const std::vector<Fields> &aPayments);

} // namespace perennia::test
