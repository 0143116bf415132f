/*
 * Turns the rows of an activity report dataset into display cards and footer sums. ActivityCards
 * orders row places by the day in each row's ActivityDate, newest first, then builds one card per
 * row from its symbol, activity, amount and date. SumActivityReport adds tax and commissions over
 * every record. ActivityRowOpensStock decides from a symbol alone whether a row leads to a stock
 * window. Each function looks up its field places once, before it reads any record.
 */
#include "ActivityCards.h"

#include "AssetTotals.h"

#include <Calendar.h>
#include <Currencies.h>
#include <Dataset.h>

#include <algorithm>
#include <numeric>
#include <optional>

namespace perennia {

std::vector<ActivityCard> ActivityCards(const Dataset &aReport, const MoneyDisplay &aDisplay, int aDateFormat)
{
    const auto place = [&aReport](const char *aField) {
        return static_cast<size_t>(aReport.FieldIndex(aField));
    };
    const size_t symbol = place("Symbol");
    const size_t activity = place("Activity");
    const size_t when = place("ActivityDate");
    const size_t amount = place("Amount");
    // Only a DateTime value gives a day. A null or any other kind gives nullopt: the sort then
    // treats the row as a default Date{}, and its card keeps an empty date.
    const auto dayOf = [&](size_t aRow) -> std::optional<Date> {
        if (const auto *moment = std::get_if<DateTime>(&aReport.RecordAt(aRow)[when]))
            return DateOf(*moment);
        return std::nullopt;
    };
    std::vector<size_t> order(aReport.RecordCount());
    std::iota(order.begin(), order.end(), size_t{0});
    // Comparing with > puts later days first, and stable_sort keeps rows of one day in report
    // order.
    std::stable_sort(order.begin(), order.end(), [&](size_t aLeft, size_t aRight) {
        return dayOf(aLeft).value_or(Date{}) > dayOf(aRight).value_or(Date{});
    });

    std::vector<ActivityCard> cards;
    cards.reserve(order.size());
    for (const size_t row : order) {
        const Dataset::Record &record = aReport.RecordAt(row);
        const auto text = [&record](size_t aField) {
            const auto *value = std::get_if<TextValue>(&record[aField]);
            return value != nullptr ? value->Str() : std::string();
        };
        ActivityCard card;
        card.symbol = text(symbol);
        card.activity = text(activity);
        card.amount = FormatActivityAmount(FormatMoney(NumberOf(record[amount]), false), aDisplay);
        if (const std::optional<Date> day = dayOf(row))
            card.date = FormatShortDate(*day, aDateFormat);
        // Example: "eurusd" ends in a currency code, so opensStock is false. An empty symbol never
        // opens a stock window.
        card.opensStock = !card.symbol.empty() && !IsCashBySymbol(card.symbol);
        cards.push_back(std::move(card));
    }
    return cards;
}

ActivityReportSums SumActivityReport(const Dataset &aReport)
{
    // The places are cast straight to size_t, so the report must carry both fields.
    const size_t tax = static_cast<size_t>(aReport.FieldIndex("tax"));
    const size_t commissions = static_cast<size_t>(aReport.FieldIndex("commissions"));
    ActivityReportSums sums;
    for (size_t row = 0; row < aReport.RecordCount(); ++row) {
        const Dataset::Record &record = aReport.RecordAt(row);
        // Null values are skipped, and any other value goes through NumberOf.
        if (!IsNull(record[tax]))
            sums.tax += NumberOf(record[tax]);
        if (!IsNull(record[commissions]))
            sums.commissions += NumberOf(record[commissions]);
    }
    return sums;
}

bool ActivityRowOpensStock(std::string_view aSymbol)
{
    // A non-empty symbol opens a stock window only when CurrencyIndex gives it a negative place.
    return !aSymbol.empty() && CurrencyIndex(aSymbol) < 0;
}

} // namespace perennia
