#include "YahooChart.h"

#include "Json.h"
#include "WebText.h"

#include <Calendar.h>
#include <ValueLimits.h>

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

// nullopt for a moment outside the days the files hold (or no number at all): such an answer is damaged.
std::optional<Date> DayOfTimestamp(double aSeconds, double aOffsetSeconds)
{
    // Floor division: timestamps before 1970 count back from its first day.
    const double days
        = std::floor(std::floor(aSeconds + aOffsetSeconds) / kSecondsPerDay) + DateFromCivil(1970, 1, 1).day;
    if (!(days >= kFirstFileDay.day && days <= kLastFileDay.day))
        return std::nullopt;
    return Date{static_cast<int32_t>(days)};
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
    if (!number || !std::isfinite(*number) || *number <= 0)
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
            // One dividend no file can hold makes the whole answer suspect: the symbol fails, and nothing of
            // it is stored.
            const std::optional<Date> exDay = DayOfTimestamp(*date->AsNumber(), offsetSeconds);
            const double perShare = *amount->AsNumber();
            if (!exDay || !std::isfinite(perShare) || perShare < 0 || perShare > kLargestPrice)
                return std::nullopt;
            found.dividends.push_back({*exDay, perShare});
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
