/*
 * Reads a symbol's market figures from web pages and writes them into the symbol's row of the
 * batch. The page readers cut forward through a page's text from marker to marker and check each
 * figure against the plausibility bounds, throwing ParseFailure for one beyond them.
 * UpdateFinancialInfo picks the sources by the symbol's kind, turns shekel figures into dollars at
 * yesterday's rate, counts last year's dividends for the frequency where that is wanted, and
 * writes the row only when some source answered. The process dataset is written under processLock
 * and the dividend history is read under historyLock.
 */
#include "FinancialInfoReader.h"

#include "BusyCursor.h"
#include "DividendReader.h"
#include "ExchangeRates.h"
#include "PriceReader.h"
#include "WebText.h"

#include <Calendar.h>
#include <Dataset.h>
#include <Ports.h>
#include <Rounding.h>
#include <Schema.h>
#include <Text.h>
#include <ValueLimits.h>

#include <algorithm>
#include <initializer_list>

namespace perennia {
namespace {

std::string ReplaceAll(std::string aText, std::string_view aFrom, std::string_view aTo)
{
    // The search resumes after the inserted text, so a replacement that contains aFrom is not
    // replaced again.
    for (std::size_t at = aText.find(aFrom); at != std::string::npos; at = aText.find(aFrom, at + aTo.size()))
        aText.replace(at, aFrom.size(), aTo);
    return aText;
}

// The two entities Google Finance writes in names and sectors.
std::string Unescaped(std::string_view aText)
{
    return ReplaceAll(ReplaceAll(std::string(aText), "&amp;", "&"), "&#39;", "'");
}

double ParseCleaned(std::string_view aText)
{
    // Thousands separators are removed before parsing: "1,234.50" reads as 1234.5.
    return ParseWebNumber(Trim(RemoveAll(aText, ',')));
}

// A figure beyond its bound is a damaged answer, not a market fact: the symbol fails rather than store it.
[[noreturn]] void Implausible(std::string_view aWhat, double aValue)
{
    throw ParseFailure("The " + std::string(aWhat) + " " + FormatShortest(aValue)
                       + " of the answer is no plausible figure");
}

// A price in dollars; 0 stands for none given.
void CheckPrice(std::string_view aWhat, double aValue)
{
    if (aValue != 0 && !IsPlausiblePrice(aValue))
        Implausible(aWhat, aValue);
}

void CheckRatio(std::string_view aWhat, double aValue)
{
    // Unlike a price, a ratio of 0 gets no exemption here; it passes only if IsPlausibleRatio
    // accepts it.
    if (!IsPlausibleRatio(aValue))
        Implausible(aWhat, aValue);
}

// A market value in billions cannot be negative.
void CheckSize(std::string_view aWhat, double aValue)
{
    // Besides the ratio bound, any negative value is refused.
    if (aValue < 0 || !IsPlausibleRatio(aValue))
        Implausible(aWhat, aValue);
}

// Millions as billions, two decimals.
double MillionsToBillions(double aMillions)
{
    // Rounded to cents after the division: 1234.567 millions give 1.234567, stored as 1.23.
    return RoundToCents(aMillions / 1000);
}

} // namespace

// --- Page readers ----------------------------------------------------------------------------------------

CompanyIdentity ReadCompanyIdentity(std::string_view aPage, std::string_view aSymbol)
{
    // An empty page, or one saying there are no matches, gives the default identity with an empty
    // name.
    CompanyIdentity identity;
    if (aPage.empty() || Contains(aPage, "produced no matches"))
        return identity;
    std::string_view text = aPage;
    // The name ends at the first ":" of the title ("Coca-Cola Co: NYSE:KO ..."); a title without one is no
    // quote page's, whatever colons the rest of the page holds.
    if (CutThrough(text, "<title>"))
        identity.name = Unescaped(TextBefore(TextBefore(text, "</title>"), ":"));
    // Without a name, the identity is returned with neither a type nor an industry set here.
    if (identity.name.empty())
        return identity;
    const std::string lowerName = ToLowerAscii(identity.name);
    // The symbol decides first: one holding "tlv:" in any case is Israeli even when its name
    // mentions a fund.
    if (Contains(ToLowerAscii(aSymbol), "tlv:"))
        identity.stockType = ISRAELI;
    else if (Contains(lowerName, "etf") || Contains(lowerName, "fund"))
        identity.stockType = ETF;
    else
        identity.stockType = REGULAR;

    if (identity.stockType == ISRAELI) {
        identity.industry = "Israeli Stock";
    } else if (SkipTo(text, "Sector:")) {
        CutThrough(text, ">");
        identity.industry = Unescaped(TextBefore(text, "<"));
    } else {
        identity.industry = identity.stockType == ETF ? "ETF" : "N/A";
    }
    return identity;
}

double FinvizMarketValue(std::string_view aText)
{
    const auto withoutUnit = [&] {
        return ParseWebNumber(aText.substr(0, aText.size() - 1));
    };
    // The unit letters are searched anywhere in the text, M before B before K. The last character
    // is taken to be the unit and dropped: "245.12B" gives 245.12 as it stands, without rounding,
    // and "850.30M" gives 0.85.
    if (Contains(aText, "M"))
        return MillionsToBillions(withoutUnit());
    if (Contains(aText, "B"))
        return withoutUnit();
    // Thousands are divided by 1000 twice to reach billions: "900K" is 0.0009, rounded to 0.00.
    if (Contains(aText, "K"))
        return RoundToCents(withoutUnit() / 1000 / 1000);
    // Without a unit the value is a plain dollar count: "1,500,000,000" becomes 1.5.
    return RoundToCents(ParseCleaned(aText) / 1e9);
}

std::optional<FinvizFigures> ReadFinvizQuote(std::string_view aPage)
{
    // A page saying Finviz covers only stocks gives no result rather than zeros.
    if (aPage.empty() || Contains(aPage, "We cover only stocks"))
        return std::nullopt;
    FinvizFigures figures;
    std::string_view text = aPage;
    // A cell holds its value in bold, sometimes inside a coloured span; "-" is shown for no value.
    const auto cell = [&](std::string_view aLabel) -> bool {
        if (!SkipTo(text, aLabel) || !CutThrough(text, "<b>"))
            return false;
        if (TextAt(text, 1, 5) == "<span")
            CutThrough(text, "\">");
        // A lone "-" before the closing tag means no value, and the figure then stays 0.
        return !text.starts_with("-<");
    };
    // Beyond the dash test in cell, any value starting with "-" is left out here, so a negative
    // P/E stays 0.
    if (cell(">P/E<") && !text.starts_with('-'))
        figures.priceEarning = ParseCleaned(TextBefore(text, "<"));
    if (cell(">Market Cap<"))
        figures.marketCapital = FinvizMarketValue(TextBefore(text, "<"));
    if (cell(">Forward P/E<"))
        figures.forwardPriceEarning = ParseCleaned(TextBefore(text, "<"));
    if (cell(">P/B<"))
        figures.priceBook = ParseCleaned(TextBefore(text, "<"));
    if (cell(">EPS next 5Y<"))
        figures.estimate5Growth = ParseCleaned(TextBefore(text, "%"));
    if (cell(">ROE<"))
        figures.returnEquity = ParseCleaned(TextBefore(text, "%"));
    // The range is read from the small element as "low - high"; when the separator is missing,
    // only the low is set.
    if (SkipTo(text, ">52W Range<") && CutThrough(text, "<small>") && !text.starts_with("-<")) {
        figures.low52 = ParseWebNumber(TextBefore(text, " "));
        if (CutThrough(text, " - "))
            figures.high52 = ParseWebNumber(TextBefore(text, "<"));
    }
    if (cell(">EPS past 5Y<"))
        figures.past5Growth = ParseCleaned(TextBefore(text, "%"));
    if (cell(">Beta<"))
        figures.beta = ParseCleaned(TextBefore(text, "<"));
    if (cell(">Debt/Eq<"))
        figures.debtEquity = ParseCleaned(TextBefore(text, "<"));
    if (cell(">Price<"))
        figures.price = ParseCleaned(TextBefore(text, "<"));
    // The checks run after all the reading: any one implausible figure throws, and the whole quote
    // is lost, not only that figure.
    CheckPrice("price", figures.price);
    CheckPrice("52-week low", figures.low52);
    CheckPrice("52-week high", figures.high52);
    CheckSize("market value", figures.marketCapital);
    for (const auto &[what, value] : {std::pair{"P/E", figures.priceEarning},
                                      {"forward P/E", figures.forwardPriceEarning},
                                      {"P/B", figures.priceBook},
                                      {"estimated growth", figures.estimate5Growth},
                                      {"return on equity", figures.returnEquity},
                                      {"past growth", figures.past5Growth},
                                      {"beta", figures.beta},
                                      {"debt to equity", figures.debtEquity}})
        CheckRatio(what, value);
    return figures;
}

std::optional<FundFigures> ReadFundPage(std::string_view aPage)
{
    // Only these two phrases give no result; any other page gives figures, with zeros where its
    // markers are missing.
    if (Contains(aPage, "Page not found!") || Contains(aPage, "Try again in a few minutes"))
        return std::nullopt;
    FundFigures figures;
    std::string_view text = aPage;
    // The price cell comes in two markups; the "$" belongs to the marker, so the number follows it
    // directly.
    if (CutThrough(text, "<td class=\"quote_number\">$")
        || CutThrough(text, "<td class=\"quote_number col-md-1 col-xs-4 col-sm-4\">$"))
        figures.price = ParseWebNumber(TextBefore(text, "<"));
    if (SkipTo(text, ">Assets Under Management") && CutThrough(text, "\">")) {
        const std::string_view assets = Trim(TextBefore(text, "<"));
        if (assets != "--" && !assets.empty()) {
            // "$245.12 B": the currency sign, the number, then its unit.
            std::string_view number = assets.substr(1);
            number = number.substr(0, number.find(' '));
            const double value = ParseCleaned(number);
            figures.marketCapital = Contains(assets, "M") ? MillionsToBillions(value) : value;
        }
    }
    // A ratio is the text after the label's next "\">", up to "<", with commas removed; "--"
    // leaves aInto as it was, 0.
    const auto ratio = [&](std::string_view aLabel, double &aInto) {
        if (!SkipTo(text, aLabel) || !CutThrough(text, "\">"))
            return;
        const std::string value = RemoveAll(Trim(TextBefore(text, "<")), ',');
        if (value != "--")
            aInto = ParseWebNumber(value);
    };
    // Both are searched after the position the assets left, and P/B after the position P/E left.
    ratio(">Price / Earnings Ratio", figures.priceEarning);
    ratio(">Price / Book Ratio", figures.priceBook);
    CheckPrice("price", figures.price);
    CheckSize("market value", figures.marketCapital);
    CheckRatio("P/E", figures.priceEarning);
    CheckRatio("P/B", figures.priceBook);
    return figures;
}

std::optional<TelAvivQuote> ReadTelAvivQuote(std::string_view aPage)
{
    // Unlike the other readers, any page gives a quote; only an empty market value number gives
    // none.
    TelAvivQuote quote;
    std::string_view text = aPage;
    if (CutThrough(text, ">Mkt cap") && CutThrough(text, "\">")) {
        const std::string_view shown = TextBefore(text, "<");
        // "&nbsp;" in a cell means the page shows no value, and the figure stays 0.
        if (!shown.starts_with("&nbsp;")) {
            // The value ends with its unit letter and a line break.
            const std::string number
                = RemoveAll(shown.substr(0, shown.size() >= 2 ? shown.size() - 2 : 0), ',');
            if (number.empty())
                return std::nullopt;
            const double value = ParseWebNumber(number);
            quote.marketCapitalShekels = Contains(shown, "M") ? MillionsToBillions(value) : value;
        }
    }
    if (SkipTo(text, ">P/E") && CutThrough(text, "\">") && !text.starts_with("&nbsp;"))
        quote.priceEarning = ParseCleaned(TextBefore(text, "<"));
    // The price is the attribute value after "price"; "initial" in its place means none. It is in
    // agorot, hundredths of a shekel.
    if (CutThrough(text, "\"price\"") && CutThrough(text, "=\"") && !text.starts_with("initial"))
        quote.priceAgorot = ParseCleaned(TextBefore(text, "\""));
    // The figures are still in shekels and agorot here; UpdateFinancialInfo checks the converted
    // ones again.
    CheckSize("market value", quote.marketCapitalShekels);
    CheckRatio("P/E", quote.priceEarning);
    CheckPrice("price in agorot", quote.priceAgorot);
    return quote;
}

bool GuruFocusHasFigures(std::string_view aPage)
{
    return !Contains(aPage, "does not pay dividend") && Contains(aPage, "<tbody>");
}

DividendFigures ReadGuruFocusFigures(std::string_view aPage, int aCurrentYear)
{
    DividendFigures figures;
    std::string_view text = aPage;
    // "... since 1920<": the four characters before the tag are the year payments began.
    if (SkipTo(text, "Continuous")) {
        // The years since payments began are the current year minus the last four characters
        // before the tag; fewer than four characters leave recordedYears unset.
        const std::string_view since = TextBefore(text, "<");
        if (since.size() >= 4)
            figures.recordedYears
                = aCurrentYear - static_cast<int>(ParseWebNumber(since.substr(since.size() - 4)));
    }
    const auto percent = [&](double &aInto) {
        // A percentage is the text before the next "%", read from wherever the cursor stands;
        // empty text leaves the figure as it was.
        const std::string_view value = TextBefore(text, "%");
        if (!value.empty())
            aInto = ParseWebNumber(value);
    };
    if (CutThrough(text, "3px;\">")) {
        double payout = 0;
        percent(payout);
        // Checked before rounding, then rounded half to even: 45.5 becomes 46, and 44.5 becomes
        // 44.
        CheckRatio("payout ratio", payout);
        figures.payoutRatio = static_cast<int>(RoundHalfEven(payout));
    }
    // The 1-year value follows the label; each longer period's value lies two cells further on,
    // past its label cell.
    if (SkipTo(text, "Growth Rate (1-year)") && CutThrough(text, "<td>")) {
        percent(figures.growth1y);
        for (double *growth : {&figures.growth3y, &figures.growth5y, &figures.growth10y}) {
            // Past the label cell of the next period, to its value.
            if (!CutThrough(text, "<td>"))
                break;
            CutCharacters(text, 1);
            if (!CutThrough(text, "<td>"))
                break;
            percent(*growth);
        }
        // All four growths are checked, including those left unread.
        for (const double growth : {figures.growth1y, figures.growth3y, figures.growth5y, figures.growth10y})
            CheckRatio("dividend growth", growth);
    }
    // The frequency comes from the first row of the table: two characters past its first cell,
    // then five cells on.
    if (SkipTo(text, "<tbody>") && CutThrough(text, "<tr><td>")) {
        CutCharacters(text, 2);
        for (int i = 0; i < 5; ++i)
            CutThrough(text, "<td>");
        // A "0" in that cell moves the reading five cells further before the frequency is taken.
        if (TextBefore(text, "<") == "0") {
            for (int i = 0; i < 5; ++i)
                CutThrough(text, "</td><td>");
        }
        // Letter case does not count; any other wording leaves frequency at its default.
        const std::string frequency = ToLowerAscii(TextBefore(text, "<"));
        if (frequency == "annually")
            figures.frequency = 1;
        else if (frequency == "semi-annually")
            figures.frequency = 2;
        else if (frequency == "quarterly")
            figures.frequency = 4;
        else if (frequency == "monthly")
            figures.frequency = 12;
    }
    return figures;
}

int FrequencyFromCount(int aCount)
{
    // Maps a year's count of payments to a schedule: 1 and 2 stay as they are, 3 to 5 count as
    // quarterly (4), and 11 or 12 as monthly (12). A count of 0, 6 to 10, or more than 12 gives 0.
    if (aCount == 1 || aCount == 2)
        return aCount;
    if (aCount >= 3 && aCount <= 5)
        return 4;
    if (aCount == 11 || aCount == 12)
        return 12;
    return 0;
}

// --- The reader ------------------------------------------------------------------------------------------

FinancialInfoReader::FinancialInfoReader(const HttpClientFactory &aClients, SourceAddresses aSources,
                                         ExchangeRates &aRates, const Clock &aClock,
                                         Interaction *aInteraction)
    : clients_(aClients)
    , sources_(std::move(aSources))
    , rates_(aRates)
    , clock_(aClock)
    , interaction_(aInteraction)
{}

CompanyIdentity FinancialInfoReader::GetNameAndIndustryAndType(std::string_view symbol)
{
    // The busy cursor shows for the whole request.
    const BusyCursor busy(interaction_);
    // A bare symbol is asked for on NYSE, and every "-" is written as "." even in a prefixed
    // symbol: "BRK-B" becomes "NYSE:BRK.B".
    std::string query = Contains(symbol, ":") ? std::string(symbol) : "NYSE:" + std::string(symbol);
    std::replace(query.begin(), query.end(), '-', '.');
    const auto client = clients_.NewClient();
    const auto page
        = RequestPage(*client, sources_, Source::GoogleFinanceInfo, "/finance?q=" + SymbolInAddress(query));
    // No page gives an empty identity. ReadCompanyIdentity gets the symbol as passed, so its
    // "tlv:" test sees the caller's text, not the query.
    if (!page)
        return {};
    return ReadCompanyIdentity(page->text, symbol);
}

bool IsInPortfolio(const WorkerTask &aTask)
{
    // The list is expected to start and end with a comma, so only a whole symbol matches: "KO" is
    // not found in ",KOF,".
    return Contains(aTask.portfolioSymbols, "," + aTask.ticker + ",");
}

namespace {

// Everything the step writes into the row; 0 where no source gave a value.
struct InfoValues
{
    double marketCapital = 0;
    double priceEarning = 0;
    double forwardPriceEarning = 0;
    double priceBook = 0;
    double returnEquity = 0;
    double estimate5Growth = 0;
    double past5Growth = 0;
    double debtEquity = 0;
    double beta = 0;
    double high52 = 0;
    double low52 = 0;
    double price = 0;
    int payoutRatio = 0;
    double growth1y = 0;
    double growth3y = 0;
    double growth5y = 0;
    double growth10y = 0;
    int frequency = 0;
    int recordedYears = 0;
};

std::optional<WebPage> Fetch(FinancialInfoReader &aInfo, Source aSource, const std::string &aPath)
{
    // Each request gets a client of its own from the factory.
    const auto client = aInfo.Clients().NewClient();
    return RequestPage(*client, aInfo.Sources(), aSource, aPath);
}

// Whether a source answered for the symbol: with a page it sent as a success, or with its own page saying
// it has nothing for the symbol (Finviz sends that one as "404 Not Found"). A failed request and a server's
// error page are no answer: they tell nothing about the symbol's figures.
bool Answered(const std::optional<WebPage> &aPage,
              std::initializer_list<std::string_view> aNoDataPhrases = {})
{
    if (!aPage)
        return false;
    // Any 2xx status is an answer, whatever the page says.
    if (aPage->status >= 200 && aPage->status < 300)
        return true;
    // A non-2xx page counts only when it holds one of the phrases; with no phrases given, it never
    // counts.
    return std::any_of(aNoDataPhrases.begin(), aNoDataPhrases.end(),
                       [&aPage](std::string_view aPhrase) { return Contains(aPage->text, aPhrase); });
}

// The regular dividends of the symbol in the batch's list whose ex-date lies in aYear.
int CountRegularDividends(const Dataset &aHistory, std::string_view aTicker, int aYear)
{
    // Field positions are looked up by name on every call.
    const int tickerField = aHistory.FieldIndex("ticker");
    const int exDayField = aHistory.FieldIndex("ex_day");
    const int specialField = aHistory.FieldIndex("special");
    int count = 0;
    for (std::size_t i = 0; i < aHistory.RecordCount(); ++i) {
        const Dataset::Record &record = aHistory.RecordAt(i);
        const auto *ticker = std::get_if<TextValue>(&record[static_cast<std::size_t>(tickerField)]);
        const auto *exDay = std::get_if<Date>(&record[static_cast<std::size_t>(exDayField)]);
        const auto *special = std::get_if<bool>(&record[static_cast<std::size_t>(specialField)]);
        // Records whose ticker is not text, or whose ex-day is not a date, are skipped; a special
        // flag that is not a boolean counts the record as regular.
        if (ticker == nullptr || *ticker != aTicker || exDay == nullptr || (special != nullptr && *special))
            continue;
        if (CivilFromDate(*exDay).year == aYear)
            ++count;
    }
    return count;
}

void WriteInfo(BatchWorkingSet &aSet, const WorkerTask &aTask, const InfoValues &aValues)
{
    // The process dataset is shared between workers, so the whole edit is made under its lock.
    const std::lock_guard lock(aSet.processLock);
    Dataset &row = aSet.process;
    // A symbol without a row in the process dataset is left alone, without error.
    if (!row.FindKey({Value(aTask.ticker)}))
        return;
    row.Edit();
    // Any failure while setting cancels the edit and rethrows, so the row does not stay in edit
    // state.
    try {
        // Every figure not guarded below is overwritten, zeros included, so an answer without a
        // figure clears it.
        row.Set("market_capital", Value(aValues.marketCapital));
        row.Set("price_earning", Value(aValues.priceEarning));
        // A source without a price keeps the stored one.
        if (aValues.price != 0 || RoundHalfEven(row.AsFloat("last_price")) == 0)
            row.Set("last_price", Value(aValues.price));
        // A stored frequency is kept; only 0 is replaced, possibly by 0 again.
        if (row.AsInteger("dividend_frequency") == 0)
            row.Set("dividend_frequency", Value(int64_t{aValues.frequency}));
        row.Set("price_book", Value(aValues.priceBook));
        row.Set("return_equity", Value(aValues.returnEquity));
        row.Set("forward_price_earning", Value(aValues.forwardPriceEarning));
        row.Set("payout_ratio", Value(int64_t{aValues.payoutRatio}));
        row.Set("growth1y", Value(aValues.growth1y));
        row.Set("growth3y", Value(aValues.growth3y));
        row.Set("growth5y", Value(aValues.growth5y));
        row.Set("growth10y", Value(aValues.growth10y));
        row.Set("high52", Value(aValues.high52));
        row.Set("low52", Value(aValues.low52));
        row.Set("estimate5growth", Value(aValues.estimate5Growth));
        row.Set("past5growth", Value(aValues.past5Growth));
        row.Set("debt_equity", Value(aValues.debtEquity));
        row.Set("Beta", Value(aValues.beta));
        // Recorded years are replaced when none are stored or when the row's manual flag is set.
        if (row.AsInteger("recorded_years") == 0 || row.AsBoolean("manual"))
            row.Set("recorded_years", Value(int64_t{aValues.recordedYears}));
        row.Post();
    } catch (...) {
        row.Cancel();
        throw;
    }
}

} // namespace

void UpdateFinancialInfo(FinancialInfoReader &aInfo, DividendReader &aDividends, PriceReader &aPrices,
                         const WorkerTask &aTask, BatchWorkingSet &aSet)
{
    // Funds and portfolio symbols get their dividend history first, before the frequency count
    // below reads the history.
    if (aTask.kind == SymbolKind::Fund || IsInPortfolio(aTask))
        GetDivHistoryForTicker(aDividends, aTask, aSet);

    InfoValues values;
    bool frequencyFromHistory = false;
    // A symbol for which no source answered keeps what its row holds; one that answered without a figure
    // gets 0 for it.
    bool answered = false;
    const DateTime yesterday = MakeDateTime(aInfo.Rates().Yesterday());
    // Shekel figures convert at yesterday's rate, flagged as from a thread so that no progress
    // window shows; 0 skips the conversion and stays 0.
    const auto fromShekels = [&](double aShekels) {
        return aShekels == 0 ? 0 : aInfo.Rates().GetAmountAfterER(aShekels, yesterday, "ILS", true, true);
    };

    switch (aTask.kind) {
    case SymbolKind::Israeli: {
        const auto page
            = Fetch(aInfo, Source::GoogleFinanceInfo, "/finance?q=" + SymbolInAddress(aTask.ticker));
        // Without a page the step ends here, and GetDivForTicker at the end is not reached either.
        if (!page)
            return;
        answered = Answered(page);
        // On a 502 error page the figures stay 0; whether they are written depends on the status
        // test in Answered.
        if (!Contains(page->text, "Error 502 (Server Error)")) {
            const auto quote = ReadTelAvivQuote(page->text);
            // No quote also ends the step early, skipping GetDivForTicker.
            if (!quote)
                return;
            values.marketCapital = fromShekels(quote->marketCapitalShekels);
            values.priceEarning = quote->priceEarning;
            // The price is in agorot: 12,345 agorot are 123.45 shekels before conversion.
            values.price = fromShekels(quote->priceAgorot / 100);
        }
        break;
    }
    case SymbolKind::Fund: {
        const auto page = Fetch(aInfo, Source::FundData, "/" + SymbolInAddress(aTask.ticker));
        // A page saying it is not found counts as an answer, and the fund's figures then stay 0.
        answered = Answered(page, {"Page not found!"});
        if (page) {
            if (const auto fund = ReadFundPage(page->text)) {
                values.price = fund->price;
                values.marketCapital = fund->marketCapital;
                values.priceEarning = fund->priceEarning;
                values.priceBook = fund->priceBook;
            }
        }
        // The price reader fills a missing price, and a price found that way also counts as an
        // answer.
        if (values.price == 0)
            values.price = aPrices.GetPrice(aTask.ticker, true);
        answered = answered || values.price != 0;
        // A fund's frequency always comes from its dividend history.
        frequencyFromHistory = true;
        break;
    }
    case SymbolKind::Regular: {
        std::string finvizSymbol = aTask.ticker;
        // Finviz is asked with "-" for ".", so "BRK.B" is asked as "BRK-B"; GuruFocus gets the
        // ticker unchanged.
        std::replace(finvizSymbol.begin(), finvizSymbol.end(), '.', '-');
        const auto page = Fetch(aInfo, Source::Finviz, "/quote.ashx?t=" + SymbolInAddress(finvizSymbol));
        answered = Answered(page, {"We cover only stocks"});
        if (page) {
            if (const auto quote = ReadFinvizQuote(page->text)) {
                values.priceEarning = quote->priceEarning;
                values.marketCapital = quote->marketCapital;
                values.forwardPriceEarning = quote->forwardPriceEarning;
                values.priceBook = quote->priceBook;
                values.estimate5Growth = quote->estimate5Growth;
                values.returnEquity = quote->returnEquity;
                values.low52 = quote->low52;
                values.high52 = quote->high52;
                values.past5Growth = quote->past5Growth;
                values.beta = quote->beta;
                values.debtEquity = quote->debtEquity;
                values.price = quote->price;
            }
        }
        if (values.price == 0)
            values.price = aPrices.GetPrice(aTask.ticker, true);
        const auto guru = Fetch(aInfo, Source::GuruFocus, "/dividend/" + SymbolInAddress(aTask.ticker));
        // A Finviz answer, a price, or a GuruFocus answer each makes the symbol answered.
        answered = answered || values.price != 0 || Answered(guru, {"does not pay dividend"});
        if (guru && GuruFocusHasFigures(guru->text)) {
            const DividendFigures figures
                = ReadGuruFocusFigures(guru->text, CivilFromDate(aInfo.GetClock().Today()).year);
            values.recordedYears = figures.recordedYears;
            values.payoutRatio = figures.payoutRatio;
            values.growth1y = figures.growth1y;
            values.growth3y = figures.growth3y;
            values.growth5y = figures.growth5y;
            values.growth10y = figures.growth10y;
            values.frequency = figures.frequency;
        }
        // For a symbol with a foreign market prefix, the count from its history replaces the
        // frequency GuruFocus gave.
        frequencyFromHistory = HasForeignMarketPrefix(aTask.ticker);
        break;
    }
    }

    if (answered) {
        if (frequencyFromHistory) {
            // The calendar year of the day twelve months ago: the last whole year of payments.
            const int lastYear = CivilFromDate(aInfo.GetClock().Today()).year - 1;
            const std::lock_guard lock(aSet.historyLock);
            // The count goes through FrequencyFromCount: four regular payments last year give 4,
            // six give 0.
            values.frequency
                = FrequencyFromCount(CountRegularDividends(aSet.history, aTask.ticker, lastYear));
        }
        // Converted figures are checked again: a plausible amount of shekels at an absurd rate is none.
        CheckPrice("price", values.price);
        CheckSize("market value", values.marketCapital);
        WriteInfo(aSet, aTask, values);
    }
    // Dividends are fetched whether or not the row was written, but not after an early return or a
    // ParseFailure above.
    GetDivForTicker(aDividends, aTask, aSet);
}

} // namespace perennia
