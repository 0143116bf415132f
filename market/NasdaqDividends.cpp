/*
 * Parses the JSON answer of Nasdaq's dividends service into dividends with ex-date, pay date,
 * amount and currency, and builds that service's query path. Each row passes both dates through
 * UsDay and the amount through Amount. A damaged value fails the whole answer, while a merely
 * missing one skips the row.
 */
#include "NasdaqDividends.h"

#include "Json.h"
#include "WebText.h"

#include <Calendar.h>
#include <ValueLimits.h>

#include <charconv>

namespace perennia {
namespace {

std::optional<int> Number(std::string_view aText)
{
    int value = 0;
    // from_chars must consume the whole field, so "1a" or " 5" give nullopt.
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), value);
    if (error != std::errc() || end != aText.data() + aText.size())
        return std::nullopt;
    return value;
}

// "MM/DD/YYYY"; nullopt for "N/A" or anything else that is no date. A month and day of that form that name
// no day between 0001-01-01 and 9999-12-31 (year 0000, February 31st) set aDamaged.
std::optional<Date> UsDay(const JsonValue *aValue, bool &aDamaged)
{
    const auto text = aValue ? aValue->AsString() : std::nullopt;
    if (!text || text->size() != 10 || (*text)[2] != '/' || (*text)[5] != '/')
        return std::nullopt;
    const std::string_view view = *text;
    const auto month = Number(view.substr(0, 2));
    const auto day = Number(view.substr(3, 2));
    const auto year = Number(view.substr(6, 4));
    // A field out of range, such as month 13, counts as no date and only skips the row; a date
    // valid in form but absent from the calendar, such as 02/31, sets aDamaged below.
    if (!month || !day || !year || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    if (!IsValidCivil(*year, *month, *day)) {
        aDamaged = true;
        return std::nullopt;
    }
    return DateFromCivil(*year, *month, *day);
}

// "$0.25", "$1,234.5"; nullopt otherwise.
std::optional<double> Amount(const JsonValue *aValue)
{
    const auto text = aValue ? aValue->AsString() : std::nullopt;
    if (!text)
        return std::nullopt;
    std::string_view view = *text;
    if (view.starts_with('$'))
        view.remove_prefix(1);
    // One leading dollar sign and every comma are removed, so "$1,234.5" is read as 1234.5.
    return TryParseWebNumber(RemoveAll(view, ','));
}

} // namespace

std::optional<std::vector<NasdaqDividend>> ReadNasdaqDividends(std::string_view aAnswer)
{
    const auto document = ParseJson(aAnswer);
    const JsonValue *rows = document ? document->At({"data", "dividends", "rows"}) : nullptr;
    if (rows == nullptr || !rows->IsArray())
        return std::nullopt;
    std::vector<NasdaqDividend> dividends;
    for (const JsonValue &row : rows->Items()) {
        // One flag serves both dates, so a damaged ex-date or pay date fails the answer alike.
        bool damaged = false;
        const auto exDay = UsDay(row.Find("exOrEffDate"), damaged);
        const auto payDay = UsDay(row.Find("paymentDate"), damaged);
        const auto amount = Amount(row.Find("amount"));
        // One row no file could keep makes the whole answer suspect: the symbol fails.
        if (damaged || (amount && (*amount < 0 || *amount > kLargestPrice)))
            return std::nullopt;
        // This test comes after the damage check, so a row with a damaged date fails the answer
        // even when its amount is missing.
        if (!exDay || !payDay || !amount)
            continue;
        NasdaqDividend dividend;
        dividend.record.exDay = *exDay;
        dividend.record.payDay = *payDay;
        dividend.record.amount = *amount;
        const JsonValue *currency = row.Find("currency");
        // A currency field that is absent or not a string falls back to USD.
        dividend.currency = currency ? currency->AsString().value_or("USD") : "USD";
        dividends.push_back(std::move(dividend));
    }
    return dividends;
}

std::string NasdaqDividendsQuery(std::string_view aNasdaqSymbol, bool aFund)
{
    return "/api/quote/" + SymbolInAddress(aNasdaqSymbol)
           + "/dividends?assetclass=" + (aFund ? "etf" : "stocks");
}

} // namespace perennia
