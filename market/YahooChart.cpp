#include "YahooChart.h"

#include "Json.h"
#include "WebText.h"

#include <Calendar.h>

#include <algorithm>
#include <cmath>

namespace perennia {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// chart.result[0], the one symbol asked for; nullptr for an error answer (result null) or no chart.
const JsonValue *ChartResult(const JsonValue &aDocument)
{
    const JsonValue *result = aDocument.At({"chart", "result"});
    if (result == nullptr || !result->IsArray() || result->Items().empty())
        return nullptr;
    const JsonValue &first = result->Items().front();
    return first.IsObject() ? &first : nullptr;
}

Date DayOfTimestamp(double aSeconds, double aOffsetSeconds)
{
    const auto local = static_cast<int64_t>(std::floor(aSeconds + aOffsetSeconds));
    // Floor division: timestamps before 1970 count back from its first day.
    const int64_t days
        = local >= 0 ? local / kSecondsPerDay : -((-local + kSecondsPerDay - 1) / kSecondsPerDay);
    return Date{static_cast<int32_t>(days + DateFromCivil(1970, 1, 1).day)};
}

} // namespace

std::optional<ChartQuote> ReadChartQuote(std::string_view aAnswer)
{
    const auto document = ParseJson(aAnswer);
    const JsonValue *result = document ? ChartResult(*document) : nullptr;
    const JsonValue *meta = result ? result->Find("meta") : nullptr;
    if (meta == nullptr)
        return std::nullopt;
    const JsonValue *price = meta->Find("regularMarketPrice");
    const auto number = price ? price->AsNumber() : std::nullopt;
    if (!number || *number <= 0)
        return std::nullopt;
    const JsonValue *currency = meta->Find("currency");
    return ChartQuote{*number, currency ? currency->AsString().value_or("") : ""};
}

std::optional<ChartDividends> ReadChartDividends(std::string_view aAnswer)
{
    const auto document = ParseJson(aAnswer);
    const JsonValue *result = document ? ChartResult(*document) : nullptr;
    const JsonValue *meta = result ? result->Find("meta") : nullptr;
    if (meta == nullptr)
        return std::nullopt;
    const JsonValue *dividends = result->At({"events", "dividends"});
    // Without a single bar and without dividends the service has no data for the symbol (delisted, say);
    // with bars and no dividends the symbol pays none.
    if (dividends == nullptr && result->Find("timestamp") == nullptr)
        return std::nullopt;
    ChartDividends found;
    if (const JsonValue *currency = meta->Find("currency"))
        found.currency = currency->AsString().value_or("");
    const JsonValue *offset = meta->Find("gmtoffset");
    const double offsetSeconds = offset ? offset->AsNumber().value_or(0) : 0;
    if (dividends != nullptr) {
        for (const auto &[key, dividend] : dividends->Members()) {
            const JsonValue *amount = dividend.Find("amount");
            const JsonValue *date = dividend.Find("date");
            if (amount == nullptr || date == nullptr || !amount->AsNumber() || !date->AsNumber())
                continue;
            found.dividends.push_back(
                {DayOfTimestamp(*date->AsNumber(), offsetSeconds), *amount->AsNumber()});
        }
    }
    std::stable_sort(
        found.dividends.begin(), found.dividends.end(),
        [](const ChartDividend &aLeft, const ChartDividend &aRight) { return aLeft.exDay > aRight.exDay; });
    return found;
}

std::string ChartPriceQuery(std::string_view aChartSymbol)
{
    return "/v8/finance/chart/" + SymbolInAddress(aChartSymbol) + "?range=1d&interval=1d";
}

std::string ChartDividendsQuery(std::string_view aChartSymbol)
{
    return "/v8/finance/chart/" + SymbolInAddress(aChartSymbol) + "?range=max&interval=1mo&events=div";
}

} // namespace perennia
