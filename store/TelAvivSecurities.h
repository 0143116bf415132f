#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace perennia {

class Dataset;

// The file of the data folder that, when present, holds the whole Tel Aviv table in place of the rows
// that ship: the columns of data/tel-aviv-securities.csv, in UTF-8.
inline constexpr std::string_view kTelAvivSecuritiesFile = "TelAvivSecurities.csv";

// Fills cdsIsraelisMapTable from the data folder's TelAvivSecurities.csv when there is one, else with the
// rows that ship. A file with a row that cannot be used (a missing name, a security number that is not
// digits, a symbol without "TLV:", an identity or a security number or a symbol given twice...) is
// refused whole, so that no security gets another's number: the shipped rows are loaded and the message,
// naming the line, comes back.
std::optional<std::string> LoadIsraelisMapTable(Dataset &aIsraelis, const std::filesystem::path &aDataFolder);

} // namespace perennia
