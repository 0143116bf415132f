/*
 * Reads dividends of symbols from several web sources and writes them into a batch's working
 * datasets. Free page readers cut each source's answer text into DividendRecord values, and a
 * malformed date throws ParseFailure out of them. DividendReader picks a source by the configured
 * dividend service and the symbol's kind, fetches pages through clients made by the factory, turns
 * amounts into dollars through ExchangeRates and hands each deliverable record to a delivery
 * callback. The worker steps at the end call the reader and write the results into the process and
 * history datasets, each under its own lock of the working set.
 */
#include "DividendReader.h"

#include "ExchangeRates.h"
#include "MarketSymbols.h"
#include "NasdaqDividends.h"
#include "WebText.h"
#include "YahooChart.h"

#include <Calendar.h>
#include <Dataset.h>
#include <Ports.h>
#include <Rounding.h>
#include <Text.h>
#include <ValueLimits.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace perennia {
namespace {

constexpr std::string_view kGuruFocusNoDividend = "does not pay dividend";
constexpr std::string_view kTelAvivNoData = "לא נמצאו נתונים";
constexpr std::string_view kTelAvivDividend = "דיבידנד";
constexpr std::string_view kTelAvivCell = "neutral\">";
constexpr std::string_view kJournalData = "<span class=\"data_data\">";

// An answer the server sent as a success: an error page of the server says nothing about the symbol, so the
// symbol's stored dividend stays.
bool SentAsSuccess(const std::optional<WebPage> &aPage)
{
    // A request that failed outright (no page) counts as not sent as a success, as does any status
    // outside 2xx.
    return aPage && aPage->status >= 200 && aPage->status < 300;
}

const Market *MarketOf(std::string_view aSymbol)
{
    // Non-null only for a symbol carrying one of the classic foreign market prefixes; every caller
    // that dereferences the result relies on this check having passed.
    return ClassicForeignMarketOf(aSymbol);
}

// Everything after the first four characters: the symbol on its own market.
std::string LocalSymbol(std::string_view aSymbol)
{
    // A symbol of four characters or fewer has no local part and gives an empty string, so "ABCD"
    // gives "" and "ABCDEF" gives "EF".
    return std::string(aSymbol.size() > 4 ? aSymbol.substr(4) : std::string_view{});
}

std::string Replaced(std::string_view aText, char aFrom, char aTo)
{
    std::string text(aText);
    std::replace(text.begin(), text.end(), aFrom, aTo);
    return text;
}

[[noreturn]] void NotADate(std::string_view aText)
{
    // The message quotes the shown slice of text, not the whole page, so the failure stays short.
    throw ParseFailure("\"" + std::string(aText) + "\" is not a valid date");
}

// Accepts only plain decimal digits: an empty part, a sign or a blank throws ParseFailure naming
// aText, which is the whole date as shown rather than the part.
int ParseWholeNumber(std::string_view aPart, std::string_view aText)
{
    if (aPart.empty())
        NotADate(aText);
    int value = 0;
    for (const char c : aPart) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            NotADate(aText);
        value = value * 10 + (c - '0');
    }
    return value;
}

Date MakeDay(int aYear, int aMonth, int aDay, std::string_view aText)
{
    // Validity is checked before conversion, so a day such as 02/30 throws instead of rolling into
    // the next month.
    if (!IsValidCivil(aYear, aMonth, aDay))
        NotADate(aText);
    return DateFromCivil(aYear, aMonth, aDay);
}

// yyyy-mm-dd at the start of the text.
Date ReadIsoDay(std::string_view aText)
{
    // Positions count from 1: for "2024-03-15" the year is at 1 (4 wide), the month at 6 and the
    // day at 9, giving 2024, 3 and 15.
    const std::string_view shown = TextAt(aText, 1, 10);
    return MakeDay(ParseWholeNumber(TextAt(aText, 1, 4), shown), ParseWholeNumber(TextAt(aText, 6, 2), shown),
                   ParseWholeNumber(TextAt(aText, 9, 2), shown), shown);
}

// MM/DD/YYYY at the start of the text, month and day of any width.
Date ReadUsDay(std::string_view aText)
{
    const std::string_view shown = TextAt(aText, 1, 10);
    // Month and day are cut at the slashes rather than taken at fixed places, so "3/5/2024" and
    // "03/05/2024" both give 5 March 2024.
    const int month = ParseWholeNumber(TextBefore(aText, "/"), shown);
    CutThrough(aText, "/");
    const int day = ParseWholeNumber(TextBefore(aText, "/"), shown);
    CutThrough(aText, "/");
    return MakeDay(ParseWholeNumber(TextAt(aText, 1, 4), shown), month, day, shown);
}

// MM/DD/YY at the start of the text, in this century.
Date ReadShortUsDay(std::string_view aText)
{
    const std::string_view shown = TextAt(aText, 1, 8);
    // For "03/15/24" the month is at 1, the day at 4 and the year at 7, giving 2000 + 24 = 2024.
    return MakeDay(2000 + ParseWholeNumber(TextAt(aText, 7, 2), shown),
                   ParseWholeNumber(TextAt(aText, 1, 2), shown), ParseWholeNumber(TextAt(aText, 4, 2), shown),
                   shown);
}

// DD/MM/YYYY at the start of the text.
Date ReadDayMonthYear(std::string_view aText)
{
    const std::string_view shown = TextAt(aText, 1, 10);
    // For "15/03/2024" the day is at 1, the month at 4 and the year at 7, giving 15 March 2024.
    return MakeDay(ParseWholeNumber(TextAt(aText, 7, 4), shown), ParseWholeNumber(TextAt(aText, 4, 2), shown),
                   ParseWholeNumber(TextAt(aText, 1, 2), shown), shown);
}

bool StartsWithDigit(std::string_view aText)
{
    return !aText.empty() && std::isdigit(static_cast<unsigned char>(aText.front()));
}

std::string PercentEncoded(std::string_view aText)
{
    // Only ':', '/' and '#' are encoded, which covers the field names and values of the Tel Aviv
    // form: "c:fcGrid:pc" becomes "c%3AfcGrid%3Apc" and "01/01/1990" becomes "01%2F01%2F1990";
    // every other character passes unchanged.
    std::string text;
    for (const char c : aText) {
        if (c == ':')
            text += "%3A";
        else if (c == '/')
            text += "%2F";
        else if (c == '#')
            text += "%23";
        else
            text += c;
    }
    return text;
}

} // namespace

bool IsDeliverable(const DividendRecord &aRecord)
{
    // Both days must be ones a file can keep, and the amount must be plausible and still above
    // zero after RoundTo3, so an amount that rounds away is dropped rather than stored as zero.
    return IsFileDay(aRecord.exDay) && IsFileDay(aRecord.payDay) && IsPlausiblePrice(aRecord.amount)
           && RoundTo3(aRecord.amount) > 0;
}

bool HasForeignMarketPrefix(std::string_view aSymbol)
{
    return MarketOf(aSymbol) != nullptr;
}

// --- Page readers ----------------------------------------------------------------------------------------

void ForEachGuruFocusDividend(std::string_view aPage,
                              const std::function<void(const GuruFocusDividend &)> &aVisit)
{
    // A page that states there is no dividend, or that has no table body, visits nothing; a later
    // bad date throws ParseFailure and ends the walk partway.
    if (Contains(aPage, kGuruFocusNoDividend) || !Contains(aPage, "<tbody>"))
        return;
    std::string_view text = aPage;
    SkipTo(text, "<tbody>");
    while (CutThrough(text, "<tr><td>")) {
        GuruFocusDividend row;
        // The cell begins with the currency: "$ ", "C$ " or "ILS ".
        if (TextAt(text, 1, 3) == "ILS") {
            CutCharacters(text, 4);
            row.currency = AmountCurrency::Shekels;
        } else if (text.starts_with('C')) {
            CutCharacters(text, 3);
            row.currency = AmountCurrency::CanadianDollars;
        } else {
            // Any other prefix is taken as the two-character "$ " and the row keeps its default
            // currency.
            CutCharacters(text, 2);
        }
        // An amount cell that does not start with a digit leaves the amount at its default, which
        // IsDeliverable then refuses.
        if (StartsWithDigit(text))
            row.record.amount = ParseWebNumber(TextBefore(text, "<"));
        // The cells follow in a fixed order: amount, ex day, record date, pay day, then the kind,
        // where a kind starting with "Special" marks a special dividend.
        CutThrough(text, "<td>");
        row.record.exDay = ReadIsoDay(text);
        CutThrough(text, "<td>"); // the record date
        CutThrough(text, "<td>");
        row.record.payDay = ReadIsoDay(text);
        CutThrough(text, "<td>");
        row.record.special = TextAt(text, 1, 7) == "Special";
        aVisit(row);
    }
}

// Reads only the first row of the table, with the same cell order as ForEachGuruFocusDividend. No
// value means the page says there is no dividend or has no table; an empty record means the table
// has no row.
std::optional<DividendRecord> ReadGuruFocusLatest(std::string_view aPage)
{
    if (Contains(aPage, kGuruFocusNoDividend) || !Contains(aPage, "<tbody>"))
        return std::nullopt;
    std::string_view text = aPage;
    SkipTo(text, "<tbody>");
    DividendRecord record;
    // A table without a row lists no dividend.
    if (!CutThrough(text, "<tr><td>"))
        return record;
    // Skips two characters, the width of the "$ " prefix; the currency of this row is not read.
    CutCharacters(text, 2);
    if (StartsWithDigit(text))
        record.amount = ParseWebNumber(TextBefore(text, "<"));
    CutThrough(text, "<td>");
    record.exDay = ReadIsoDay(text);
    CutThrough(text, "<td>");
    CutThrough(text, "<td>");
    record.payDay = ReadIsoDay(text);
    CutThrough(text, "<td>");
    record.special = TextAt(text, 1, 7) == "Special";
    return record;
}

std::string ReadYahooCrumb(std::string_view aPage)
{
    // Empty when the marker is absent; the download request then carries an empty crumb.
    return std::string(ReadAfter(aPage, "\"CrumbStore\":{\"crumb\":\"", "\"").value_or(std::string_view{}));
}

void ForEachYahooDividend(std::string_view aAnswer, const std::function<void(const YahooDividend &)> &aVisit)
{
    // These texts mark an answer that carries no dividend lines, so nothing is visited.
    if (Contains(aAnswer, "Invalid cookie") || Contains(aAnswer, "status code : 502"))
        return;
    std::vector<std::string_view> lines;
    // Lines are views into aAnswer and live only as long as the answer does; a last line without a
    // newline is still taken.
    while (!aAnswer.empty()) {
        const std::size_t end = aAnswer.find('\n');
        std::string_view line = aAnswer.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        aAnswer.remove_prefix(end == std::string_view::npos ? aAnswer.size() : end + 1);
    }
    if (lines.empty())
        return;
    lines.erase(lines.begin()); // the header
    // The service lists the dividends in no particular order.
    std::stable_sort(lines.begin(), lines.end(), [](std::string_view aLeft, std::string_view aRight) {
        // The first ten characters are an ISO date, so comparing them as text orders by day;
        // descending order hands the newest dividend over first.
        return aLeft.substr(0, 10) > aRight.substr(0, 10);
    });
    for (const std::string_view line : lines) {
        if (line.empty())
            continue;
        // Each line is "yyyy-mm-dd,amount": the amount starts at position 12, so "2024-03-15,0.24"
        // gives 15 March 2024 and 0.24.
        aVisit({ReadIsoDay(line), ParseWebNumber(TextAt(line, 12, line.size()))});
    }
}

void ForEachNasdaqDividend(std::string_view aPage, const std::function<void(const DividendRecord &)> &aVisit)
{
    std::string_view text = aPage;
    // Rows are numbered from 0 in the element ids, and the walk ends at the first number with no
    // ex-date element.
    for (int row = 0;; ++row) {
        const std::string number = std::to_string(row);
        if (!SkipTo(text, "exdate_" + number))
            break;
        SkipTo(text, ">");
        // A "--" in any of the three cells skips that row only; the next row's ids are still
        // looked for in the text after it.
        if (text.starts_with("--"))
            continue;
        DividendRecord record;
        record.exDay = ReadUsDay(text);
        SkipTo(text, "CashAmount_" + number);
        SkipTo(text, ">");
        if (text.starts_with("--"))
            continue;
        record.amount = ParseWebNumber(TextBefore(text, "<"));
        SkipTo(text, "PayDate_" + number);
        SkipTo(text, ">");
        if (text.starts_with("--"))
            continue;
        record.payDay = ReadUsDay(text);
        aVisit(record);
    }
}

std::optional<DividendRecord> ReadNasdaqLatest(std::string_view aPage)
{
    // Any value returned has at least an ex day; no value means the page says history is
    // unavailable or has no row 0.
    if (Contains(aPage, "Dividend History information is presently unavailable for this company")
        || !Contains(aPage, "exdate_0"))
        return std::nullopt;
    std::string_view text = aPage;
    DividendRecord record;
    // Row 1 is read only when row 0 has "--" for its amount; if row 1 has one as well, the record
    // keeps row 1's ex day with no amount or pay day.
    for (const char *row : {"0", "1"}) {
        // The id ends with a quote and the tag with ">": the value follows them.
        CutThrough(text, std::string("exdate_") + row);
        // The two characters skipped are the quote closing the id and the ">" closing the tag.
        CutCharacters(text, 2);
        record.exDay = ReadUsDay(text);
        CutThrough(text, std::string("CashAmount_") + row);
        CutCharacters(text, 2);
        const std::string_view amount = TextBefore(text, "<");
        if (amount == "--")
            continue;
        record.amount = ParseWebNumber(amount);
        CutThrough(text, std::string("PayDate_") + row);
        CutCharacters(text, 2);
        record.payDay = ReadUsDay(text);
        break;
    }
    return record;
}

double ReadEtfdbYield(std::string_view aPage)
{
    // A not-found page, a missing value and an empty value all read as a yield of 0.
    if (Contains(aPage, "The Page You Are Looking For Has Been"))
        return 0;
    std::string_view text = aPage;
    SkipTo(text, "Annual Dividend Yield");
    CutThrough(text, "metric-bubble-");
    // The character after the class prefix is a '-' when the site shows no value for the yield.
    CutCharacters(text, 1);
    if (text.starts_with('-'))
        return 0;
    // The value sits between "'>" and the percent sign, so "2.85%" gives 2.85.
    CutThrough(text, "'>");
    const std::string_view yield = TextBefore(text, "%");
    return yield.empty() ? 0 : ParseWebNumber(yield);
}

bool TelAvivPageHasNoData(std::string_view aPage)
{
    // The marker is UTF-8 text, so it matches only a page already decoded from the site's own code
    // page.
    return Contains(aPage, kTelAvivNoData);
}

void ForEachTelAvivDividend(std::string_view aPage, bool aPayDayMayBeEmpty,
                            const std::function<bool(const DividendRecord &)> &aVisit)
{
    if (TelAvivPageHasNoData(aPage))
        return;
    std::string_view text = aPage;
    for (;;) {
        // Rows alternate between the two classes; the next row is whichever comes first.
        const std::size_t odd = text.find("<tr class=\"tblrow1\">");
        const std::size_t even = text.find("<tr class=\"tblrow2\">");
        if (odd == std::string_view::npos && even == std::string_view::npos)
            return;
        // Moving one character past the row's start makes the next search find the following row,
        // not this one again.
        text.remove_prefix(std::min(odd, even) + 1);
        CutThrough(text, kTelAvivCell);
        CutThrough(text, kTelAvivCell);
        // The second cell names the event; any row that is not a dividend is skipped whole.
        if (TextAt(text, 1, 7) != kTelAvivDividend)
            continue; // another kind of event
        DividendRecord record;
        CutThrough(text, kTelAvivCell);
        // Thousands separators are removed and the result is divided by 100, so "1,250" gives 1250
        // and then 12.5.
        record.amount = ParseWebNumber(RemoveAll(TextBefore(text, "<"), ',')) / 100;
        CutThrough(text, kTelAvivCell);
        record.exDay = ReadDayMonthYear(text);
        CutThrough(text, kTelAvivCell);
        // With aPayDayMayBeEmpty, an empty pay-day cell leaves the pay day at its default instead
        // of throwing.
        if (!(aPayDayMayBeEmpty && text.starts_with("</td>")))
            record.payDay = ReadDayMonthYear(text);
        // The visitor returns false to stop after the current row, which lets the caller take only
        // the first dividend.
        if (!aVisit(record))
            return;
    }
}

JournalDividend ReadJournalDividend(std::string_view aPage, bool aForeign)
{
    JournalDividend dividend;
    std::string_view text = aPage;
    // The amount follows the currency sign's closing "</sup>"; an empty or missing amount stays at
    // 0.
    SkipTo(text, "Latest Dividend");
    if (CutThrough(text, "</sup>")) {
        const std::string_view amount = Trim(TextBefore(text, "<"));
        if (!amount.empty())
            dividend.amount = ParseWebNumber(amount);
    }
    SkipTo(text, "<");
    // A "small" tag after the amount holds the pay day in parentheses, and only this branch sets
    // hasPayDay.
    if (TextAt(text, 1, 5) == "small") {
        if (CutThrough(text, "(")) {
            dividend.payDay = ReadShortUsDay(text);
            dividend.hasPayDay = true;
        }
        if (CutThrough(text, kJournalData))
            dividend.exDay = ReadShortUsDay(text);
    } else if (!aForeign && CutThrough(text, kJournalData)) {
        dividend.exDay = ReadShortUsDay(text);
    }
    return dividend;
}

std::string TelAvivHistoryQuery(std::string_view aSecurityNumber, Date aToday)
{
    const CivilDate today = CivilFromDate(aToday);
    // The date is day/month/year without zero padding, so 5 March 2024 becomes "5/3/2024" and,
    // once encoded, "5%2F3%2F2024".
    const std::string until
        = std::to_string(today.day) + "/" + std::to_string(today.month) + "/" + std::to_string(today.year);
    const std::pair<std::string_view, std::string> fields[] = {
        {"__EVENTTARGET", ""},
        {"__EVENTARGUMENT", ""},
        {"__LASTFOCUS", ""},
        {"__VIEWSTATE", ""},
        {"IsPortfChanged", "0"},
        {"oCboRegionID", "0"},
        {"is_rt", "1"},
        {"pageTop:pageHeader:hGroup", "Stock"},
        {"c:StockEventsDTabulator:oTabHidden", "2"},
        {"cmdNPeriod", "0"},
        {"dpb_mn_dt_from", "01/01/1990"},
        {"dpb_mn_dt_to", until},
        {"inpIsDate", "1"},
        {"c:fcGrid:hIsFullScreen", "1"},
        {"c:fcGrid:hSelectedTrId", ""},
        {"c:fcGrid:hSelectedCmd", ""},
        {"c:fcGrid:pagingBar:sp", ""},
        {"c:fcGrid:pagingBar:cp", "0"},
        {"c:fcGrid:pagingBar:ps", "50"},
        {"c:fcGrid:pagingBar:sa", ""},
        {"c:fcGrid:pc", "1"},
        {"c:fcGrid:bs", ""},
        {"c:fcGrid:sc", ""},
        {"c:fcGrid:sd", "desc"},
        {"c:fcGrid:dp", ""},
        {"c:fcGrid:ds", ""},
        {"c:fcGrid:ColSortDir", "1-desc#2-asc#3-asc#4-desc#5-asc#6-asc#7-desc#8-desc#"},
        {"c:fcGrid:cc", ""},
        {"hSelCntr", "4"},
        {"topType", ""},
        {"group", "Stock"},
        {"menu", "Stock"},
        {"item", "st_ev"},
        {"inp_pid", std::string(aSecurityNumber)},
        {"ptype", "1"},
        {"cmd", ""},
        {"currentPageID", ""},
        {"zzz", "zzz"},
    };
    // Each field is encoded on its own and joined with '&'; only the first one has no separator in
    // front.
    std::string query = "/trade/net/info/stock/stockdetails.aspx?";
    bool first = true;
    for (const auto &[key, value] : fields) {
        if (!first)
            query += '&';
        first = false;
        query += PercentEncoded(key) + "=" + PercentEncoded(value);
    }
    return query;
}

std::string TelAvivLatestQuery(std::string_view aSecurityNumber)
{
    // Unlike the history query, this one is fixed text with only the security number put into the
    // address.
    return "/trade/net/info/stock/stockdetails.aspx?pt=4&c_StockEventsDTabulator_oTabHidden=1&inp_pid="
           + SymbolInAddress(aSecurityNumber) + "&ptype=1&group=Stock&menu=Stock&item=st_ev&";
}

// --- The reader ------------------------------------------------------------------------------------------

DividendReader::DividendReader(const HttpClientFactory &aClients, SourceAddresses aSources,
                               ExchangeRates &aRates, const Clock &aClock)
    : clients_(aClients)
    , sources_(std::move(aSources))
    , rates_(aRates)
    , clock_(aClock)
{}

std::optional<WebPage> DividendReader::Request(Source aSource, std::string_view aPathAndQuery)
{
    // A new client for each request, so no cookies carry from one request to the next.
    const auto client = clients_.NewClient();
    return RequestPage(*client, sources_, aSource, aPathAndQuery);
}

double DividendReader::ToDollars(double aAmount, Date aPayDay, std::string_view aCurrency, bool aFromThread)
{
    return rates_.GetAmountAfterER(aAmount, MakeDateTime(aPayDay), aCurrency, true, aFromThread);
}

void DividendReader::GetDivHistory(std::string_view symbol, SymbolKind kind, std::string_view securityNumber,
                                   const DividendDelivery &aDeliver, bool fromThread)
{
    // Any service other than Classic takes over the whole history, and whether it answered is not
    // reported to the caller here.
    if (sources_.Services().dividends != DividendService::Classic) {
        ServiceHistory(symbol, kind, aDeliver, fromThread);
        return;
    }
    switch (kind) {
    case SymbolKind::Regular:
        if (HasForeignMarketPrefix(symbol))
            YahooHistory(symbol, aDeliver, fromThread);
        else
            GuruFocusHistory(symbol, aDeliver, fromThread);
        return;
    case SymbolKind::Fund:
        NasdaqHistory(symbol, aDeliver);
        return;
    case SymbolKind::Israeli:
        // An Israeli symbol without a security number gets no request and delivers nothing.
        if (!securityNumber.empty())
            TelAvivHistory(securityNumber, aDeliver, fromThread);
        return;
    }
}

void DividendReader::GuruFocusHistory(std::string_view aSymbol, const DividendDelivery &aDeliver,
                                      bool aFromThread)
{
    const auto page = Request(Source::GuruFocus, "/dividend/" + SymbolInAddress(aSymbol));
    if (!page)
        return;
    ForEachGuruFocusDividend(page->text, [&](const GuruFocusDividend &aRow) {
        DividendRecord record = aRow.record;
        // Shekel and Canadian amounts are converted on their pay day; rows in dollars are passed
        // as they are.
        if (aRow.currency == AmountCurrency::Shekels)
            record.amount = ToDollars(record.amount, record.payDay, "ILS", aFromThread);
        else if (aRow.currency == AmountCurrency::CanadianDollars)
            record.amount = ToDollars(record.amount, record.payDay, "CAD", aFromThread);
        if (IsDeliverable(record))
            aDeliver(record, false);
    });
}

void DividendReader::YahooHistory(std::string_view aSymbol, const DividendDelivery &aDeliver,
                                  bool aFromThread)
{
    // Only GetDivHistory calls this, after HasForeignMarketPrefix has found a market, so the
    // pointer is not null.
    const Market &market = *MarketOf(aSymbol);
    const std::string yahooSymbol
        = Replaced(LocalSymbol(aSymbol), '.', '-') + std::string(market.yahooSuffix);
    // One client object for both requests: the download needs the cookies the quote page sets.
    const auto client = clients_.NewClient();
    const auto quote
        = RequestPage(*client, sources_, Source::YahooQuote,
                      "/quote/" + SymbolInAddress(yahooSymbol) + "?p=" + SymbolInAddress(yahooSymbol));
    if (!quote)
        return;
    const std::string crumb = ReadYahooCrumb(quote->text);
    const int64_t secondsToToday
        = static_cast<int64_t>(DateOf(clock_.NowUtc()).day - DateFromCivil(1970, 1, 1).day) * 86400;
    const auto answer
        = RequestPage(*client, sources_, Source::YahooDownload,
                      "/v7/finance/download/" + SymbolInAddress(yahooSymbol) + "?period1=631144800&period2="
                          + std::to_string(secondsToToday) + "&interval=1d&events=div&crumb=" + crumb);
    if (!answer)
        return;
    ForEachYahooDividend(answer->text, [&](const YahooDividend &aLine) {
        DividendRecord record;
        record.exDay = aLine.day;
        record.payDay = aLine.day;
        // A market quoting in hundredths is divided by 100 before conversion, so 250 becomes 2.5
        // in the market's currency.
        const double amount = market.hundredths ? aLine.amount / 100 : aLine.amount;
        record.amount = RoundTo3(ToDollars(amount, aLine.day, market.currency, aFromThread));
        if (IsDeliverable(record))
            aDeliver(record, false);
    });
}

void DividendReader::NasdaqHistory(std::string_view aSymbol, const DividendDelivery &aDeliver)
{
    const auto page
        = Request(Source::Nasdaq, "/symbol/" + SymbolInAddress(ToLowerAscii(aSymbol)) + "/dividend-history");
    if (!page)
        return;
    ForEachNasdaqDividend(page->text, [&](const DividendRecord &aRecord) {
        if (IsDeliverable(aRecord))
            aDeliver(aRecord, false);
    });
}

void DividendReader::TelAvivHistory(std::string_view aSecurityNumber, const DividendDelivery &aDeliver, bool)
{
    const auto page = Request(Source::BankLeumi, TelAvivHistoryQuery(aSecurityNumber, clock_.Today()));
    if (!page)
        return;
    // The full history query is used, so every Tel Aviv row must carry a pay day; an empty one
    // throws ParseFailure.
    ForEachTelAvivDividend(page->text, false, [&](DividendRecord aRecord) {
        // A missing rate never asks the person for anything here, even on the main thread.
        aRecord.amount = ToDollars(aRecord.amount, aRecord.payDay, "ILS", true);
        if (IsDeliverable(aRecord))
            aDeliver(aRecord, true);
        return true;
    });
}

bool DividendReader::ServiceHistory(std::string_view aSymbol, SymbolKind aKind,
                                    const DividendDelivery &aDeliver, bool aFromThread)
{
    // The Nasdaq service is used only for symbols that have a Nasdaq form; every other symbol
    // falls back to the chart source.
    if (sources_.Services().dividends == DividendService::Nasdaq && !NasdaqSymbol(aSymbol).empty())
        return NasdaqApiHistory(aSymbol, aKind == SymbolKind::Fund, aDeliver, aFromThread);
    return ChartHistory(aSymbol, aDeliver, aFromThread);
}

double DividendReader::QuotedToDollars(double aAmount, std::string_view aCurrency, Date aPayDay,
                                       bool aFromThread)
{
    const QuotedCurrency currency = QuotedCurrencyOf(aCurrency);
    // The divisor comes from the quoted currency, so with a divisor of 100 an amount of 25 becomes
    // 0.25 before any conversion.
    const double amount = aAmount / currency.divisor;
    // Dollar amounts come back unrounded; converted ones are rounded with RoundTo3.
    if (currency.code == "USD")
        return amount;
    return RoundTo3(ToDollars(amount, aPayDay, currency.code, aFromThread));
}

bool DividendReader::ChartHistory(std::string_view aSymbol, const DividendDelivery &aDeliver,
                                  bool aFromThread)
{
    const auto page = Request(Source::YahooChart, ChartDividendsQuery(YahooChartSymbol(aSymbol)));
    // False means no usable answer at all, which callers keep apart from an answer that lists no
    // dividends.
    if (!page)
        return false;
    const auto chart = ReadChartDividends(page->text);
    if (!chart)
        return false;
    for (const ChartDividend &dividend : chart->dividends) {
        DividendRecord record;
        record.exDay = dividend.exDay;
        // With no known pay days the ex day stands in for the pay day, which then also fixes the
        // exchange-rate day.
        record.payDay = known_ ? known_->PayDayFor(aSymbol, dividend.exDay) : dividend.exDay;
        record.amount = QuotedToDollars(dividend.amount, chart->currency, record.payDay, aFromThread);
        if (IsDeliverable(record))
            aDeliver(record, false);
    }
    return true;
}

bool DividendReader::NasdaqApiHistory(std::string_view aSymbol, bool aFund, const DividendDelivery &aDeliver,
                                      bool aFromThread)
{
    const auto page = Request(Source::NasdaqApi, NasdaqDividendsQuery(NasdaqSymbol(aSymbol), aFund));
    if (!page)
        return false;
    const auto dividends = ReadNasdaqDividends(page->text);
    if (!dividends)
        return false;
    // Each amount is converted in the currency its own row names, not one currency for the whole
    // answer.
    for (const NasdaqDividend &dividend : *dividends) {
        DividendRecord record = dividend.record;
        record.amount = QuotedToDollars(record.amount, dividend.currency, record.payDay, aFromThread);
        if (IsDeliverable(record))
            aDeliver(record, false);
    }
    return true;
}

LatestDividend DividendReader::LatestFromService(const WorkerTask &aTask)
{
    LatestDividend latest;
    std::optional<DividendRecord> newest;
    // Every delivered record is compared, and the newest by ex day is kept; on equal ex days the
    // first one delivered stays.
    const bool answered = ServiceHistory(
        aTask.ticker, aTask.kind,
        [&newest](const DividendRecord &aRecord, bool) {
            if (!newest || aRecord.exDay > newest->exDay)
                newest = aRecord;
        },
        true);
    // No answer leaves writeRow false, so the symbol's stored dividend is kept.
    if (!answered)
        return latest;
    // An answer with no dividend still writes the row, with the default record in it.
    latest.writeRow = true;
    if (newest)
        latest.record = *newest;
    return latest;
}

LatestDividend DividendReader::ReadLatestDividend(const WorkerTask &aTask)
{
    if (sources_.Services().dividends != DividendService::Classic)
        return LatestFromService(aTask);
    switch (aTask.kind) {
    case SymbolKind::Israeli:
        // Returns at once with no request for an Israeli symbol without a security number.
        if (aTask.securityNumber.empty())
            return {true, {}, 0};
        return LatestTelAviv(aTask);
    case SymbolKind::Fund:
        return LatestFund(aTask);
    case SymbolKind::Regular:
        break;
    }
    return LatestRegular(aTask);
}

LatestDividend DividendReader::LatestTelAviv(const WorkerTask &aTask)
{
    LatestDividend latest;
    const auto page = Request(Source::BankLeumi, TelAvivLatestQuery(aTask.securityNumber));
    if (!page)
        return latest;
    // The first dividend row of the short query is taken; the row is written even when the page
    // holds no dividend row at all.
    if (!TelAvivPageHasNoData(page->text)) {
        ForEachTelAvivDividend(page->text, true, [&](const DividendRecord &aRecord) {
            latest.record = aRecord;
            latest.record.amount = ToDollars(aRecord.amount, aRecord.payDay, "ILS", true);
            return false;
        });
        latest.writeRow = true;
        return latest;
    }
    // The short query finds nothing for some securities that the full events list does have.
    const auto history
        = Request(Source::BankLeumi, TelAvivHistoryQuery(aTask.securityNumber, clock_.Today()));
    if (!history || TelAvivPageHasNoData(history->text))
        return latest;
    ForEachTelAvivDividend(history->text, false, [&](const DividendRecord &aRecord) {
        // The full history is walked newest first, and rows without both days, or worth nothing in
        // dollars, are passed over until a usable one is found.
        if (aRecord.exDay.day == 0 || aRecord.payDay.day == 0)
            return true;
        const double dollars = ToDollars(aRecord.amount, aRecord.payDay, "ILS", true);
        if (RoundTo3(dollars) <= 0)
            return true;
        latest.record = aRecord;
        latest.record.amount = dollars;
        return false;
    });
    latest.writeRow = true;
    return latest;
}

LatestDividend DividendReader::LatestFund(const WorkerTask &aTask)
{
    LatestDividend latest;
    const auto page = Request(Source::Nasdaq,
                              "/symbol/" + SymbolInAddress(ToLowerAscii(aTask.ticker)) + "/dividend-history");
    if (!page)
        return latest;
    const auto dividend = ReadNasdaqLatest(page->text);
    if (!dividend)
        return latest;
    // The record is kept even when the second request fails, but writeRow is set only when both
    // pages came back.
    latest.record = *dividend;
    const auto fundPage = Request(Source::Etfdb, "/etf/" + SymbolInAddress(aTask.ticker) + "/");
    if (!fundPage)
        return latest;
    latest.fundYield = ReadEtfdbYield(fundPage->text);
    latest.writeRow = true;
    return latest;
}

LatestDividend DividendReader::LatestRegular(const WorkerTask &aTask)
{
    LatestDividend latest;
    const std::string_view symbol = aTask.ticker;
    const Market *market = MarketOf(symbol);
    // A domestic symbol goes into the path as it stands; a foreign one uses its market's path and
    // its local part.
    const std::string path = market == nullptr
                                 ? "/" + SymbolInAddress(symbol)
                                 : std::string(market->journalPath) + SymbolInAddress(LocalSymbol(symbol));
    const auto page = Request(Source::WallStreetJournal, path);
    if (!SentAsSuccess(page) || Contains(page->text, "Company Not Found"))
        return latest;

    if (Contains(page->text, "has not issued dividends")) {
        // For a company without dividends, GuruFocus decides what to store.
        const auto guru = Request(Source::GuruFocus, "/dividend/" + SymbolInAddress(symbol));
        // A non-success answer is still accepted when it carries the no-dividend text; that page
        // then yields an empty record, which the row takes.
        if (!SentAsSuccess(guru) && !(guru && Contains(guru->text, kGuruFocusNoDividend)))
            return latest;
        latest.record = ReadGuruFocusLatest(guru->text).value_or(DividendRecord{});
        latest.writeRow = true;
        return latest;
    }

    const JournalDividend shown = ReadJournalDividend(page->text, market != nullptr);
    latest.record.exDay = shown.exDay;
    latest.record.payDay = shown.payDay;
    // The journal often shows no pay day for a domestic symbol; GuruFocus supplies one only when
    // its latest ex day matches.
    if (!shown.hasPayDay && market == nullptr)
        latest.record.payDay = GetPayDateForExDate(symbol, shown.exDay);
    double amount = shown.amount;
    if (market != nullptr) {
        // A foreign amount is put into whole units and converted on the pay day, which may be
        // empty when the page showed none.
        amount = ToDollars(market->hundredths ? amount / 100 : amount, latest.record.payDay, market->currency,
                           true);
    }
    latest.record.amount = RoundHalfUpTo3(amount);
    latest.writeRow = true;
    return latest;
}

Date DividendReader::GetPayDateForExDate(std::string_view aSymbol, Date aExDay)
{
    const auto page = Request(Source::GuruFocus, "/dividend/" + SymbolInAddress(aSymbol));
    if (!page)
        return {};
    const auto latest = ReadGuruFocusLatest(page->text);
    // A different ex day means GuruFocus lists another dividend, so its pay day does not apply and
    // an empty day is returned.
    if (!latest || latest->exDay != aExDay)
        return {};
    return latest->payDay;
}

// --- Worker steps ----------------------------------------------------------------------------------------

void UpdateDivHistory4Process(const WorkerTask &aTask, BatchWorkingSet &aSet, const DividendRecord &aRecord)
{
    // Every append to the history goes through here under historyLock, so history and latest steps
    // from several workers do not interleave their rows.
    const std::lock_guard lock(aSet.historyLock);
    Dataset &history = aSet.history;
    history.Append();
    try {
        history.Set("ex_day", Value(aRecord.exDay));
        history.Set("pay_day", Value(aRecord.payDay));
        history.Set("amount", Value(aRecord.amount));
        history.Set("ticker", Value(aTask.ticker));
        history.Set("special", Value(aRecord.special));
        history.Post();
    } catch (...) {
        history.Cancel();
        throw;
    }
}

void GetDivForTicker(DividendReader &aReader, const WorkerTask &aTask, BatchWorkingSet &aSet)
{
    const LatestDividend latest = aReader.ReadLatestDividend(aTask);
    // A dividend no file could keep fails the symbol before anything of it reaches the working rows.
    const DividendRecord &found = latest.record;
    // A zero amount or an empty day counts as not given and is exempt; any given value that a file
    // could not keep fails the symbol with ParseFailure.
    if ((found.amount != 0 && !IsPlausiblePrice(found.amount))
        || (found.payDay.day != 0 && !IsFileDay(found.payDay))
        || (found.exDay.day != 0 && !IsFileDay(found.exDay)) || !IsPlausibleRatio(latest.fundYield))
        throw ParseFailure("The latest dividend of " + aTask.ticker + " is no plausible one");
    // Only an existing process row for the ticker is edited; a ticker without a row leaves the
    // process untouched.
    if (latest.writeRow) {
        const std::lock_guard lock(aSet.processLock);
        Dataset &process = aSet.process;
        if (process.FindKey({Value(aTask.ticker)})) {
            process.Edit();
            try {
                const double nextDividend = latest.record.amount;
                process.Set("next_dividend", Value(nextDividend));
                const double price = process.AsFloat("last_price");
                const int64_t frequency = process.AsInteger("dividend_frequency");
                // A fund's own yield takes precedence; otherwise the yield is the annual payout
                // over the price, e.g. frequency 4, dividend 0.5 and price 40 give 4 × 0.5 / 40 ×
                // 100 = 5.00.
                if (latest.fundYield > 0) {
                    process.Set("dividend_yield", Value(latest.fundYield));
                } else if (price != 0 && nextDividend != 0 && frequency > 0) {
                    const double yield = static_cast<double>(frequency) * nextDividend / price * 100;
                    process.Set("dividend_yield", Value(RoundToCents(yield)));
                }
                // The date is written only when known, so an empty pay day keeps the stored next
                // date.
                if (latest.record.payDay.day > 0)
                    process.Set("next_div_date", Value(latest.record.payDay));
                process.Post();
            } catch (...) {
                process.Cancel();
                throw;
            }
        }
    }
    // The history is appended after the process lock is released, so the two locks are never held
    // together; this runs whether or not the row was written.
    if (IsDeliverable(latest.record))
        UpdateDivHistory4Process(aTask, aSet, latest.record);
}

void GetDivHistoryForTicker(DividendReader &aReader, const WorkerTask &aTask, BatchWorkingSet &aSet)
{
    // Every deliverable historic record is appended, with fromThread set to true for each source.
    aReader.GetDivHistory(
        aTask.ticker, aTask.kind, aTask.securityNumber,
        [&](const DividendRecord &aRecord, bool) { UpdateDivHistory4Process(aTask, aSet, aRecord); }, true);
}

} // namespace perennia
