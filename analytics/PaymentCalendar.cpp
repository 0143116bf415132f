/*
 * Turns the monthly page's payments into all-day calendar events and writes them out as an
 * iCalendar file. PaymentCalendarEvents walks the payments through ForMonthlyPayments, placing
 * each by its pay day. It keeps a pay event when the pay day, and an ex event when the ex-day,
 * falls between today and the end of the requested months. Each event gets a UID built from
 * symbol, kind, day and portfolio, so exporting again gives the same identifiers. CalendarText
 * then wraps the events in a VCALENDAR, escaping each TEXT value with EscapeCalendarText and
 * folding each content line with FoldCalendarLine.
 */
#include "PaymentCalendar.h"

#include "DividendHistory.h"
#include "HeldHistory.h"
#include "ValueDisplay.h"

#include <Calendar.h>
#include <Ports.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace perennia {
namespace {

// Gives the basic iCalendar date form yyyymmdd, zero-padded, used both in UIDs and in DTSTART and
// DTEND.
std::string CompactDate(Date aDay)
{
    const CivilDate civil = CivilFromDate(aDay);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", civil.year, civil.month, civil.day);
    return text;
}

// A UID keeps letters, digits and ".-_:"; anything else (a space of a portfolio name, say) is written as %XX
// so that the identifier is one plain word whatever the names hold.
std::string UidPart(std::string_view aText)
{
    std::string part;
    for (const char c : aText) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '.' || c == '-'
            || c == '_' || c == ':') {
            part += c;
        } else {
            char hex[4];
            // Each byte outside the kept set becomes a percent sign and two uppercase hex digits,
            // so a space gives %20 and each byte of a multibyte character is encoded on its own.
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            part += hex;
        }
    }
    return part;
}

// Joined as ticker-kind-yyyymmdd-portfolio@perennia; kind is "pay" or "ex", so a payment's two
// events never share a UID, while the same payment exported again gets the same one.
std::string Uid(std::string_view aTicker, std::string_view aKind, Date aDay, std::string_view aPortfolio)
{
    return UidPart(aTicker) + "-" + std::string(aKind) + "-" + CompactDate(aDay) + "-" + UidPart(aPortfolio)
           + "@perennia";
}

std::string ShareCount(double aShares)
{
    // Rounds to four decimals before formatting, so 12.345678 shares read as 12.3457.
    return FormatShortest(std::round(aShares * 10000) / 10000);
}

} // namespace

std::vector<CalendarEvent> PaymentCalendarEvents(const MonthlySources &aSources,
                                                 const CalendarRequest &aRequest)
{
    // A copy so that exDay can be forced off: ForMonthlyPayments then places each payment by its
    // pay day, and the ex-days are added as events of their own below.
    MonthlySources sources = aSources;
    sources.exDay = false;
    const Date today = sources.clock.Today();
    // A negative months count is taken as 0, which leaves only today's events.
    const Date until = AddCalendarMonths(today, std::max(aRequest.months, 0));
    const CivilDate last = CivilFromDate(until);
    // Payments are walked up to the first day of the month after until's month, so that month is
    // generated in full; within() then trims to until itself.
    const Date projectUntil = AddCalendarMonths(DateFromCivil(last.year, last.month, 1), 1);
    const auto conv = [&](double aAmount, Date aDay) {
        // Without a converter the amounts stay in the currency they come in.
        if (!sources.convert)
            return aAmount;
        return sources.convert(aAmount, MakeDateTime(aDay), sources.currency, false);
    };
    const auto within = [&](Date aDay) {
        return !(aDay < today) && !(until < aDay);
    };

    std::vector<CalendarEvent> events;
    ForMonthlyPayments(sources, projectUntil, [&](const MonthlyPayment &aPayment) {
        const bool projected = aPayment.kind == MonthlyPayment::Kind::Projected;
        const std::string &ticker = aPayment.holding->ticker;
        const std::string company
            = aPayment.holding->companyName.empty() ? ticker : aPayment.holding->companyName;
        if (within(aPayment.payDay)) {
            // The share count times the per-share amount times the payment's factor, converted at
            // the payment's own conversion day; the per-share figure shown beside it is converted
            // at the same day.
            const double amount
                = conv(aPayment.perShare * aPayment.shares * aPayment.factor, aPayment.convertedAt);
            const double perShare = conv(aPayment.perShare, aPayment.convertedAt);
            std::string summary = ticker + " pays " + MoneyCaption(amount, false, aRequest.currency) + " ("
                                  + ShareCount(aPayment.shares) + " shares × "
                                  + FormatShortest(std::round(perShare * 10000) / 10000)
                                  + (sources.gross ? ", before tax" : ", after tax")
                                  + (projected ? ", projected)" : ")");
            const std::string description
                = company + "\n"
                  + (projected ? "Projected: the amount is not announced yet\nExpected ex-day: "
                               : "Announced\nEx-day: ")
                  + FormatIsoDate(aPayment.exDay) + "\nPortfolio: " + aRequest.portfolio;
            events.push_back({Uid(ticker, "pay", aPayment.payDay, aRequest.portfolio), aPayment.payDay,
                              std::move(summary), description});
        }
        // Checked apart from the pay day: an ex-day inside the range gets its event even when its
        // pay day lies past until, and the other way round.
        if (within(aPayment.exDay)) {
            std::string summary = ticker + " ex-dividend: hold by the day before";
            if (projected)
                summary += " (projected)";
            events.push_back({Uid(ticker, "ex", aPayment.exDay, aRequest.portfolio), aPayment.exDay,
                              std::move(summary),
                              company + "\nPays on " + FormatIsoDate(aPayment.payDay)
                                  + "\nPortfolio: " + aRequest.portfolio});
        }
    });
    // Sorting by day then UID puts equal UIDs next to each other, which std::unique below needs,
    // since it only drops adjacent duplicates.
    std::sort(events.begin(), events.end(), [](const CalendarEvent &aLeft, const CalendarEvent &aRight) {
        return std::tie(aLeft.day, aLeft.uid) < std::tie(aRight.day, aRight.uid);
    });
    // Two rows of one symbol on one day (a special dividend beside a regular one) share a UID: keep the
    // first.
    events.erase(std::unique(events.begin(), events.end(),
                             [](const CalendarEvent &aLeft, const CalendarEvent &aRight) {
                                 return aLeft.uid == aRight.uid;
                             }),
                 events.end());
    return events;
}

std::string EscapeCalendarText(std::string_view aText)
{
    std::string escaped;
    escaped.reserve(aText.size());
    for (size_t i = 0; i < aText.size(); ++i) {
        const char c = aText[i];
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case ';':
            escaped += "\\;";
            break;
        case ',':
            escaped += "\\,";
            break;
        case '\r':
            // A CRLF pair becomes one escaped \n rather than two; a lone CR is also written as \n.
            if (i + 1 < aText.size() && aText[i + 1] == '\n')
                ++i;
            escaped += "\\n";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            // Other control characters are not allowed in a TEXT value.
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
                escaped += c;
        }
    }
    return escaped;
}

std::string FoldCalendarLine(std::string_view aLine)
{
    std::string folded;
    size_t limit = 75; // the first line; a continuation's leading space counts against the next ones
    // Example: a 160-octet ASCII line becomes 75 octets, then a space plus 74, then a space plus
    // the last 11, each ended by CRLF.
    while (aLine.size() > limit) {
        size_t cut = limit;
        // Never between the bytes of one UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(aLine[cut]) & 0xC0) == 0x80)
            --cut;
        folded.append(aLine.substr(0, cut));
        folded += "\r\n ";
        aLine.remove_prefix(cut);
        limit = 74;
    }
    folded.append(aLine);
    folded += "\r\n";
    return folded;
}

std::string CalendarText(const std::vector<CalendarEvent> &aEvents, DateTime aStamp)
{
    const Date stampDay = DateOf(aStamp);
    // Seconds since the start of the stamp's UTC day, split into hours, minutes and seconds: 3725
    // seconds give T010205Z.
    const int64_t seconds = (aStamp.msecs - MakeDateTime(stampDay).msecs) / 1000;
    char time[16];
    std::snprintf(time, sizeof time, "T%02d%02d%02dZ", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    const std::string stamp = CompactDate(stampDay) + time;

    std::string text;
    const auto line = [&text](std::string_view aLine) {
        text += FoldCalendarLine(aLine);
    };
    line("BEGIN:VCALENDAR");
    line("VERSION:2.0");
    line("PRODID:-//Perennia//Payment calendar//EN");
    line("CALSCALE:GREGORIAN");
    line("METHOD:PUBLISH");
    line("X-WR-CALNAME:Dividends");
    for (const CalendarEvent &event : aEvents) {
        line("BEGIN:VEVENT");
        line("UID:" + event.uid);
        // Every event carries the same DTSTAMP, the moment of this export.
        line("DTSTAMP:" + stamp);
        line("DTSTART;VALUE=DATE:" + CompactDate(event.day));
        // DTEND is exclusive for a DATE value, so the following day makes the event last exactly
        // one day.
        line("DTEND;VALUE=DATE:" + CompactDate(Date{event.day.day + 1}));
        line("SUMMARY:" + EscapeCalendarText(event.summary));
        line("DESCRIPTION:" + EscapeCalendarText(event.description));
        // TRANSPARENT keeps these events from marking the day as busy.
        line("TRANSP:TRANSPARENT");
        line("END:VEVENT");
    }
    line("END:VCALENDAR");
    return text;
}

} // namespace perennia
