/*
 * Reads daily exchange rates from two key-less services into a DayRates record. Frankfurter
 * answers in JSON with dollar rates already; the central bank's XML files give rates per euro, so
 * they are scanned as text and converted to dollar rates. EcbPathFor picks the smaller 90-day file
 * for recent days.
 */
#include "RateServices.h"

#include "ExchangeRates.h"
#include "Json.h"
#include "WebText.h"

#include <Calendar.h>
#include <Rounding.h>
#include <ValueLimits.h>

#include <map>
#include <optional>

namespace perennia {
namespace {

constexpr int kStatedDigits = 5;
// The 90-day file ends at the last working day; a few days of margin keep a day near its start from
// falling between the two files.
constexpr int kNinetyDayFileReach = 85;

// The value of attribute aName inside one XML tag, single or double quoted; nullopt when absent.
std::optional<std::string_view> Attribute(std::string_view aTag, std::string_view aName)
{
    std::size_t at = 0;
    while ((at = aTag.find(aName, at)) != std::string_view::npos) {
        const std::size_t equals = at + aName.size();
        // The name must start the tag or follow whitespace, so a search for "rate" skips a longer
        // name that merely ends in it.
        const bool wholeName = at == 0 || aTag[at - 1] == ' ' || aTag[at - 1] == '\t' || aTag[at - 1] == '\n';
        if (wholeName && equals + 1 < aTag.size() && aTag[equals] == '='
            && (aTag[equals + 1] == '\'' || aTag[equals + 1] == '"')) {
            const char quote = aTag[equals + 1];
            const std::size_t start = equals + 2;
            const std::size_t end = aTag.find(quote, start);
            if (end == std::string_view::npos)
                return std::nullopt;
            return aTag.substr(start, end - start);
        }
        at = equals;
    }
    return std::nullopt;
}

struct EcbDay
{
    Date day;
    std::map<std::string, double, std::less<>> perEuro;
};

// The day of the file closest to aDay without passing it. The rows of a day are the currency tags after
// its time tag, up to the next time tag.
std::optional<EcbDay> EcbDayFor(std::string_view aFile, Date aDay)
{
    std::optional<EcbDay> best;
    bool inBest = false;
    std::size_t at = 0;
    while ((at = aFile.find("<Cube", at)) != std::string_view::npos) {
        const std::size_t end = aFile.find('>', at);
        if (end == std::string_view::npos)
            break;
        const std::string_view tag = aFile.substr(at, end - at);
        at = end;
        if (const auto time = Attribute(tag, "time")) {
            // Every time tag closes the previous day, so rows belonging to a day that is not the
            // best are never collected.
            inBest = false;
            const auto day = ParseIsoDate(*time);
            // The best day is the latest one not after aDay, whatever order the file lists days
            // in; a repeated day keeps the rows of its first listing.
            if (day && *day <= aDay && (!best || *day > best->day)) {
                best = EcbDay{*day, {}};
                inBest = true;
            }
            continue;
        }
        const auto currency = Attribute(tag, "currency");
        const auto rate = Attribute(tag, "rate");
        if (inBest && currency && rate) {
            if (const auto value = TryParseWebNumber(*rate))
                best->perEuro.insert_or_assign(std::string(*currency), *value);
        }
    }
    return best;
}

} // namespace

bool ReadFrankfurterRates(std::string_view aAnswer, DayRates &aRates)
{
    const auto document = ParseJson(aAnswer);
    const JsonValue *rates = document ? document->Find("rates") : nullptr;
    if (rates == nullptr || !rates->IsObject())
        return false;
    for (std::size_t i = 0; i < kRateReadingOrder.size(); ++i) {
        // Only rates still at 0 are filled; a value that is no number becomes 0 through value_or
        // and PlausibleRateOrNone.
        if (aRates.rates[i] != 0)
            continue;
        if (const JsonValue *rate = rates->Find(kRateReadingOrder[i]))
            aRates.rates[i] = PlausibleRateOrNone(rate->AsNumber().value_or(0.0));
    }
    // Returns true whenever a rates object is present, even if none of its codes were usable.
    return true;
}

bool ReadEcbRates(std::string_view aAnswer, DayRates &aRates)
{
    const auto found = EcbDayFor(aAnswer, aRates.day);
    if (!found)
        return false;
    const auto dollar = found->perEuro.find("USD");
    if (dollar == found->perEuro.end() || !IsPlausibleRate(dollar->second))
        return false;
    for (std::size_t i = 0; i < kRateReadingOrder.size(); ++i) {
        if (aRates.rates[i] != 0)
            continue;
        const std::string_view code = kRateReadingOrder[i];
        // With 1.25 dollars per euro, the euro rate is 1 / 1.25 = 0.8 euros per dollar; a pound at
        // 0.85 per euro gives 0.85 / 1.25 = 0.68 pounds per dollar.
        if (code == "EUR") {
            aRates.rates[i] = PlausibleRateOrNone(RoundToSignificant(1 / dollar->second, kStatedDigits));
        } else if (const auto rate = found->perEuro.find(code); rate != found->perEuro.end()) {
            aRates.rates[i]
                = PlausibleRateOrNone(RoundToSignificant(rate->second / dollar->second, kStatedDigits));
        }
    }
    return true;
}

std::string EcbPathFor(Date aDay, Date aToday)
{
    // A day at most 85 days before aToday is read from the 90-day file; a day 86 days before goes
    // to the whole history.
    if (aDay.day >= aToday.day - kNinetyDayFileReach)
        return "/stats/eurofxref/eurofxref-hist-90d.xml";
    return "/stats/eurofxref/eurofxref-hist.xml";
}

} // namespace perennia
