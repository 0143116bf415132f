#pragma once

#include <string_view>

namespace perennia {

// The CSV text of the built-in tables, compiled in from data/.
extern const std::string_view kBuiltinExchangeRatesCsv;
extern const std::string_view kTelAvivSecuritiesCsv;

} // namespace perennia
