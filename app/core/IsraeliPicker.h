#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace perennia {

class Dataset;

// The "TLV:" symbol (google_code) of the Tel Aviv security whose full name is aFullName in
// cdsIsraelisMapTable; none when the table has no such name or the record holds no symbol.
std::optional<std::string> IsraeliSymbolOfName(Dataset &aIsraelis, std::string_view aFullName);

} // namespace perennia
