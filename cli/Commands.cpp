/*
 * Entry point of the command-line program. Run parses the arguments, checks each shared option
 * against the commands that accept it, dispatches to the command's handler, and maps the outcome
 * to an exit code: 2 with the usage text for usage errors, 1 with the message for any other
 * exception, otherwise the handler's own code. dump, load, convert, price, holdings, commission,
 * page, activity and calendar are implemented in this file; the other commands go to their own
 * modules, whose usage-error types are rethrown as UsageError. MarketSession bundles the data
 * folder, its lock, the workspace, a day-shifted clock, the HTTP clients and the exchange rates
 * for commands that need rates.
 */
#include "Commands.h"

#include "AddCommand.h"
#include "BackupCommands.h"
#include "CalcCommands.h"
#include "ClockCommands.h"
#include "ComparisonCommands.h"
#include "MonthlyCommands.h"
#include "NewPortfolioCommand.h"
#include "PortfolioCommands.h"
#include "PortfoliosCommand.h"
#include "ReturnsCommands.h"
#include "ScreenerCommands.h"
#include "SettingsCommand.h"
#include "SymbolCommands.h"
#include "UpdateCommand.h"
#include "ViewCommands.h"

#include <ActivityReport.h>
#include <AssetTotals.h>
#include <AtomicFile.h>
#include <Calendar.h>
#include <Commissions.h>
#include <CurlHttpClient.h>
#include <Currencies.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <DataPacket.h>
#include <Dataset.h>
#include <DatasetCsv.h>
#include <ExchangeRateCommands.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <InstanceLock.h>
#include <ListColumns.h>
#include <OverviewPage.h>
#include <PaymentCalendar.h>
#include <Ports.h>
#include <PriceReader.h>
#include <Schema.h>
#include <Settings.h>
#include <Text.h>
#include <ValueLimits.h>
#include <WebText.h>
#include <Workspace.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace perennia::cli {
namespace {

// The usage text goes to the error stream after every usage error and when no command is given,
// and to the output for help.
constexpr const char *kUsage = R"(Usage: perennia-cli [--data DIR] [--today DATE] COMMAND [ARGUMENTS]

Commands:
  dump FILE                  Print a dataset file as CSV: a header of the field names, then one line
                             per record.
  load DATASET CSV OUT       Write the dataset file OUT for DATASET (for example cdsDividendHistory)
                             from CSV in the form dump prints. Identities come from an ID column when
                             there is one.
  convert AMOUNT CURRENCY DATE [--to-usd]
                             Convert AMOUNT US dollars into CURRENCY (USD, EUR, GBP, ILS, CHF, JPY,
                             AUD or CAD) at the rate of DATE (yyyy-mm-dd; today and later use
                             yesterday's rate), or with --to-usd AMOUNT of CURRENCY into US dollars.
                             Uses the data folder's rate history and fetches a missing day.
  price SYMBOL               Print the last price of SYMBOL in US dollars (for example KO or
                             LON:VOD), fetched from the web and converted at yesterday's rate.
  holdings [PORTFOLIO]       Print the holdings of PORTFOLIO (the current one when none is named)
                             as CSV in the form dump prints, computed fields included. The last
                             line holds the My Assets totals under their columns, the number of
                             assets under company_name.
  commission SHARES COST [PLAN]
                             Print the commission of a transaction of SHARES shares that cost COST
                             (both negative for a sale) with the current portfolio's commission
                             plan, or with PLAN: price, percent or fixed.
  update WHAT [--screener] [--portfolio NAME]
                             Run the program's batch update on the portfolio (the current one, or
                             NAME) or with --screener on the screener, then merge and save the
                             results as the program does. WHAT is prices, dividends, both, history
                             (the whole dividend history) or info (financial info). Progress and a
                             summary go to the error stream; failures of single symbols are listed
                             and do not fail the command. Refused while Perennia has the data
                             folder open.
  page NAME [--portfolio P] [--currency CODE] [--gross] [--exday]
                             Build the dashboard page NAME (overview, monthly, matrix,
                             dividends-history, stocks-diversity, sectors-diversity, roi, gain-loss
                             or increase) of portfolio P (the current one when none is named) in
                             CODE (default: the portfolio's dashboard currency for the overview,
                             its portfolio currency for the others), with --gross before tax, and
                             print each
                             dataset it fills: a line "# <dataset>", then CSV in the form dump
                             prints; the overview's are cdsInvestments, cdsPortfolioGrowth and
                             cdsActivityReport (its activity cards: the last 30 days up to
                             --today). The overview adds "# figures" (name,value lines, unrounded)
                             and "# warnings", "# increases", "# expected" (one line per entry, as
                             the lists show). --exday places the payments of the monthly pages at
                             their ex-day instead of their pay day; it changes nothing on the
                             overview. The dividends history, diversity and gain/loss pages are in
                             dollars; their tables follow the order the page shows.
                             roi adds "# returns": scope,period,mwr,twr lines for the portfolio
                             and each holding over ytd, 1y, 3y, 5y and all (money-weighted in
                             percent a year, time-weighted in percent for the period; empty
                             where there is no result).
  activity FROM TO [--portfolio P] [--currency CODE]
                             Build the activity report of portfolio P (the current one when none
                             is named) from FROM to TO (yyyy-mm-dd, both days included) in CODE
                             (default: the portfolio's dashboard currency) and print
                             "# cdsActivityReport" with its rows, then "# summaries" with the
                             purchases, sales and dividends in dollars (name,value lines).
  calendar OUT.ics [--portfolio P|--all] [--months N] [--gross] [--currency CODE]
                             Write the coming pay days and ex-days of portfolio P (the current one
                             when none is named; every portfolio with --all) for the next N months
                             (default 12) as an iCalendar file (- prints it): the monthly page's
                             announced, then projected payments, after tax unless --gross, in CODE
                             (default: each portfolio's currency).
  add SYMBOL [--name TEXT --sector TEXT] [--shares N --price P [--date DATE]] [--portfolio NAME]
                             Add SYMBOL to the screener as the program does, its name, sector and
                             kind looked up in the sources unless --name and --sector give them.
                             With --shares and --price (a purchase on DATE, yyyy-mm-dd, default
                             today) it also becomes a holding of the portfolio (the current one, or
                             NAME): the transaction with the commission of the portfolio's plan,
                             paid from the US Dollar cash. An unknown symbol or bad input ends it
                             with exit code 1 and the program's message, nothing written.
  new-portfolio NAME (--plan price CENTS MIN | --plan percent PCT MIN | --plan fixed AMOUNT)
      [--additional AMOUNT cents|percent] [--currency CODE] [--tax PCT] [--email ADDR]
      [--your-name TEXT] [--copy-from P]
                             Make the portfolio NAME as the opening wizard does: its commission plan
                             (cents per share and a minimum, percent and a minimum, or a fixed
                             amount), an additional commission, the commission currency (default
                             USD), the default tax, the e-mail address and name kept in the global
                             settings, and with --copy-from the holdings and transactions of
                             portfolio P. The wizard's checks run in its order: a refused request
                             ends it with exit code 1 and the wizard's message, nothing made.
                             Prints created,NAME; NAME becomes the portfolio the program opens.
                             Refused while Perennia has the data folder open.
  portfolios                 List the portfolios as CSV: name, holdings (the number of assets the
                             My Assets list counts), market_value (its total value in US dollars)
                             and current (true for the portfolio the program opens).
  settings [--portfolio P]   Print section,key,value for every setting the program reads, defaults
                             applied: the global ones and, with --portfolio, portfolio P's (its
                             sections as "P:General" and "P:Commissions"). Writes nothing.
  calc NAME ARGUMENTS [--portfolio P]
                             Run a planning calculator on portfolio P (the current one when none
                             is named) and print what its box shows: "time-to-freedom TARGET [--monthly] [--growth PERCENT]"
                             (months until the worth, or with --monthly the monthly income,
                             reaches TARGET; growth defaults to the ten-year average increase),
                             "balance [--by-yield|--by-tag]" (what to buy or sell to balance the
                             holdings), "purchase AMOUNT" (months until the US Dollar cash reaches
                             AMOUNT) or "year YEAR" (net dividends received in YEAR). The currency
                             and hidden cents are the portfolio's settings.
  backup [--force] [--portfolio P]
                             Make the backups the program makes at start-up: every portfolio whose
                             "Backup portfolio every" days have passed since its latest backup (0 =
                             never). With --force back up portfolio P (the current one when none is
                             named) whatever its interval. Prints PORTFOLIO,YYYYMMDD per backup made;
                             a backup of the same day replaces the earlier one.
  backups [--portfolio P]    Refresh the backup list of portfolio P as the settings page does (files of
                             the backup folder that form no complete pair are deleted) and print the
                             box title, then one YYYY-MM-DD line per backup.
  backups delete DAY... [--portfolio P]
                             Delete the backups of these days (yyyy-mm-dd) and print the list left.
  backups restore DAY [--portfolio P]
                             Put the backup of DAY in place of the portfolio's holdings and
                             transactions and print "Restore process succeeded".
  copy-data-folder TARGET    Copy the data folder with its subfolders into TARGET/PerenniaData, as
                             the program does when it closes with "Data folder backup:" on. A
                             target that is missing, inside the program's folder or the data folder,
                             or whose copy would land on the data folder is refused.
                             The backup commands are refused while Perennia has the data folder
                             open; a day that is not a date, a missing backup or a folder that
                             cannot be written ends them with exit code 1, nothing changed.
  split SYMBOL FROM TO       Split SYMBOL at the ratio FROM / TO (1 2 is a 2-for-1 split) in the
                             screener and every portfolio: share counts scale exactly, each
                             transaction keeps its total, each holding's average price and
                             commissions follow its transactions. Prints FILE,records changed per
                             file written (relative to the data folder). Every changed portfolio
                             is backed up first.
  symbol-change OLD NEW [--name TEXT --sector TEXT]
                             Rename OLD to NEW in the screener and every portfolio, or add its shares
                             to NEW where NEW is held already; share counts stay. Without --name and
                             --sector, NEW is looked up in the sources. Prints as split does.
  drip list [--portfolio P]  The dividends of the last year on shares of the portfolio, as the DRIP
                             window lists them: "# cdsDRIP", then its rows.
  drip buy SYMBOL PAYDAY [--price P] [--commission C] [--portfolio P]
                             Reinvest the dividend of SYMBOL paid on PAYDAY (yyyy-mm-dd): the shares
                             it buys at the price (the current one unless given), with the DRIP
                             commission (unless given), paid from the dollar cash.
  drip finish                Make today the last DRIP day.
                             split, symbol-change, drip buy and drip finish are refused while
                             Perennia has the data folder open, and write nothing on bad input.
  import-portfolio FILE --date-format dd/mm/yyyy|mm/dd/yyyy|yyyymmdd [--check] [--yes] [--portfolio P]
                             Replace the holdings, transactions and cash of portfolio P (the current
                             one when none is named) with the transactions of FILE, one a line:
                             ticker, shares (negative for a sale), total cost basis, date in the
                             given order. The text is checked first: a bad line ends it with exit
                             code 1 and the import window's message on the error stream, nothing
                             written; --check stops there. A portfolio that holds anything is only
                             replaced with --yes, after a backup of it. Prints imported,N and a
                             skipped,TICKER,reason line per line left out (a symbol the sources do
                             not know). Refused while Perennia has the data folder open.
  export-portfolio OUT|- [--portfolio P]
                             Write the purchase history of portfolio P as the program's CSV export
                             does (newest first, cash left out, dates in the short date format)
                             into OUT, or with - to the output.
  export holdings|matrix|screener OUT.xlsx [--portfolio P] [--currency CODE]
                             Write the My Assets list, the yearly payment matrix or the screener as
                             an XLSX workbook: the columns with their captions and display formats,
                             every row, the totals under them. Money is in CODE (default: the
                             portfolio currency).
  screener import FILE       Import the dividend champions screener list FILE (the sheet's CSV
                             export, or a workbook with its "Screener" sheet) into the screener as
                             the program does, and print read,N added,N updated,N removed,N and
                             complete,true|false. Only a complete list (one that ends with its
                             "Averages for" row) marks the symbols it no longer holds and records
                             the day of the import. Messages go to the error stream; a file that is
                             not a screener list ends it with exit code 1, nothing written. Refused
                             while Perennia has the data folder open.
  screener filter FILE|- [--csv] [--copy csv|lines]
                             Print the screener symbols a symbols filter of the list FILE (- for
                             the standard input) shows, one a line in the screener's order: one
                             entry a line, or with --csv comma-separated. With --copy print exactly
                             the text the copy command puts on the clipboard.
  views                      List the saved screener views as CSV: name,hint in file order.
  views show NAME            Print the tickers the view NAME lists (Default: all), in screener order.
  views filter EXPR          Apply the screener filter EXPR (the dataset filter language, for example
                             "ticker = 'KO'" or "dividend_yield > 3 and payout_ratio < 60") as the
                             screener's filter change does: print "selected,NAME" for the view that
                             has it, else save it as a new view and print "created,Custom N".
  views rename OLD NEW       Rename a view as the "Screeners" window does.
  views delete NAME          Delete a view.
  colour [--clear] [--portfolio P]
                             Colour the holdings of portfolio P (the current one when none is named)
                             and the screener with the rules of conditionalformatting2.xml (loadable
                             with load cdsConditionalFormatting), later rules winning, and save both;
                             with --clear only take every colour off. Prints "# cds" and
                             "# cdsScreener", each with the lines ticker,coloring.
                             The views commands that write and colour are refused while Perennia has
                             the data folder open; a bad name, a filter that cannot be read or a rule
                             that cannot be applied ends them with exit code 1, nothing changed.
  clock [--now YYYY-MM-DDTHH:MM:SSZ]
                             Print the market clock as the window's top bar shows it, at the time
                             given in UTC or now: local,HH:mm, eastern,HH:mm (US Eastern time by the
                             fixed US daylight rule), label,TEXT ("Trading will start in" or
                             "Trading will end in") and countdown,HH:MM.
  version-check              Ask the update address ([Sources] UpdateEndpoint) for the latest version
                             and print latest,N and newer,true|false (newer than 441), or say that
                             no update address is set. An answer that is not status 200 with a whole
                             number of at most 9 digits ends it with exit code 1.
  site NAME SYMBOL           Print the address the Financial entry NAME (Yahoo Finance, Finviz,
                             Google Finance, Seekingalpha, Dividata or Gurufocus) opens for SYMBOL.
                             A site without an address, or one that makes no http or https address,
                             ends it with exit code 1.
  help                       Show this text.

Options:
  --data DIR                 The data folder to use (default: $PERENNIA_DATA, else PerenniaData beside
                             the program, else, when the program's folder is not writable (an installed
                             program), $XDG_DATA_HOME/Perennia or ~/.local/share/Perennia, made on first
                             use).
  --today DATE               The day the program takes for today (yyyy-mm-dd), so that results
                             can be reproduced; the time of day stays the clock's.
)";

// Signals a command-line mistake, which Run reports together with the usage text and exit code 2.
class UsageError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Parse fills these with the shared options wherever they appear on the line. Run adds holder, and
// words keeps every other argument in order.
struct CommandLine
{
    std::optional<std::string> dataFolder;
    std::optional<Date> today;
    // --to-usd and --screener are collected for every command; Run refuses them for any command
    // except convert and update.
    bool toUsd = false;
    bool screener = false;
    std::optional<std::string> portfolio;
    // What the data folder's lock records while this command holds it: the command line.
    std::string holder;
    // The options of add, by name without the dashes.
    std::map<std::string, std::string> stockOptions;
    // Every argument Parse did not take as a shared option, in order; words[0] is the command.
    std::vector<std::string> words;
};

// Options may come before or after the command. An option that takes a value consumes the next
// argument whatever it is, so "--portfolio --gross" makes "--gross" the portfolio name. Options
// that Parse does not know, such as --gross or --months, stay in words for the command's own
// parser.
CommandLine Parse(const std::vector<std::string> &aArguments)
{
    CommandLine line;
    for (size_t i = 0; i < aArguments.size(); ++i) {
        const std::string &argument = aArguments[i];
        if (argument == "--data") {
            if (i + 1 == aArguments.size())
                throw UsageError("--data needs a folder");
            line.dataFolder = aArguments[++i];
        } else if (argument.rfind("--data=", 0) == 0) {
            line.dataFolder = argument.substr(7);
        } else if (argument == "--screener") {
            line.screener = true;
        } else if (argument == "--portfolio") {
            if (i + 1 == aArguments.size())
                throw UsageError("--portfolio needs a name");
            line.portfolio = aArguments[++i];
        } else if (argument == "--today" || argument.rfind("--today=", 0) == 0) {
            std::string text;
            if (argument == "--today") {
                if (i + 1 == aArguments.size())
                    throw UsageError("--today needs a date");
                text = aArguments[++i];
            } else {
                text = argument.substr(8);
            }
            // Both the parse and the ten-character length must pass, so only the full yyyy-mm-dd
            // form is accepted.
            const auto day = ParseIsoDate(text);
            if (!day || text.size() != 10)
                throw UsageError("\"" + text + "\" is not a date of the form yyyy-mm-dd");
            line.today = day;
        } else if (argument == "--name" || argument == "--sector" || argument == "--shares"
                   || argument == "--price" || argument == "--date" || argument == "--commission") {
            if (i + 1 == aArguments.size())
                throw UsageError(argument + " needs a value");
            // Each of these options takes exactly one value. Run later decides which commands may
            // use them.
            line.stockOptions[argument.substr(2)] = aArguments[++i];
        } else if (argument == "--to-usd") {
            line.toUsd = true;
        } else {
            line.words.push_back(argument);
        }
    }
    return line;
}

int Dump(const std::string &aFile, std::ostream &aOut)
{
    // The file is read and printed as CSV with its field names as the header. No data folder is
    // located or opened.
    aOut << PacketToCsv(ReadDatasetFile(aFile));
    return 0;
}

int Load(const std::string &aDatasetName, const std::string &aCsvFile, const std::string &aOutFile)
{
    // An empty dataset of the named kind supplies the schema the CSV is read against. The result
    // is encoded as a packet and written to OUT.
    const auto dataset = MakeDataset(aDatasetName);
    WriteFileAtomically(aOutFile, EncodePacket(CsvToPacket(*dataset, ReadWholeFile(aCsvFile))));
    return 0;
}

std::filesystem::path FindDataFolder(const std::optional<std::string> &aOption)
{
    // Locate chooses among --data, $PERENNIA_DATA and the program's folder.
    const auto folder
        = DataFolder::Locate(aOption, std::getenv("PERENNIA_DATA"), DataFolder::ProgramFolder());
    // An installed program keeps its data in the user's data home, made on first use as the program makes it.
    if (!std::filesystem::is_directory(folder) && DataFolder::IsUserDataFolder(folder) && !aOption
        && !std::getenv("PERENNIA_DATA"))
        std::filesystem::create_directories(folder);
    // A folder named by --data or by the environment is never created here; if it is missing, the
    // command ends with this error.
    if (!std::filesystem::is_directory(folder))
        throw std::runtime_error("There is no data folder at \"" + folder.string() + "\"");
    return folder;
}

// The program's rate history and web access, as the main window wires them, without a window. Fetched
// rates are stored as update stores them, under the data folder's lock; while another holds the folder
// (the program, or a command that writes), they are used and nothing is stored. A day taken for today
// stores no rates dated after the real today.
class MarketSession
{
public:
    // Members initialise in declaration order: folder, lock, workspace, clock, clients, rates. The
    // lock is tried before the workspace opens anything, and a lock that is not taken does not
    // throw; it only turns off storing.
    explicit MarketSession(const CommandLine &aLine)
        : folder_(FindDataFolder(aLine.dataFolder))
        , lock_(folder_, aLine.holder)
        , workspace_(folder_, DataFolder::ProgramFolder())
        , clock_(aLine.today)
    {
        // Fetched rates are written back only when this session holds the lock and no recovery
        // error was reported. Otherwise they are used in memory only.
        const bool store = lock_.Taken() && !lock_.RecoveryError();
        workspace_.OpenGlobalSettings();
        // The HTTP options are read from the global settings, so the settings must be opened
        // first.
        clients_.SetOptions(CurlOptions::FromSettings(workspace_.Settings()));
        LoadExchangeRateHistory(workspace_, store);
        rates_ = MakeExchangeRates(workspace_, clients_, clock_, nullptr, {});
        // The real system day is passed, not the shifted clock's day, so a --today in the future
        // never stores rates dated after the real today. When nothing is stored, a default Date is
        // passed instead.
        rates_->LimitStoredDays(store ? SystemClock().Today() : Date{});
    }

    Workspace &Space() { return workspace_; }
    ExchangeRates &Rates() { return *rates_; }
    // Exposed so that commands such as price can build their own readers with the session's HTTP
    // options.
    const HttpClientFactory &Clients() const { return clients_; }
    const Clock &TheClock() const { return clock_; }

private:
    std::filesystem::path folder_;
    DataFolderLock lock_;
    Workspace workspace_;
    // Built from --today, which is empty when the option was not given.
    DayShiftedClock clock_;
    CurlHttpClientFactory clients_;
    // Set in the constructor once the rate history is loaded. Rates() dereferences it without a
    // check, relying on that.
    std::unique_ptr<ExchangeRates> rates_;
};

// A converted amount is the product of an amount and a rate of at most a few digits each; beyond ten
// significant digits there is only the noise of binary fractions (89.54140000000001).
std::string FormatSignificant(double aNumber)
{
    char text[64];
    // Rounds to ten significant digits by printing with %.9e and reading the text back, then
    // prints the shortest form. For example, 89.54140000000001 becomes 8.954140000e+01, which
    // reads back as 89.5414.
    std::snprintf(text, sizeof text, "%.9e", aNumber);
    return FormatShortest(std::strtod(text, nullptr));
}

int Convert(const CommandLine &aLine, std::ostream &aOut)
{
    const auto &words = aLine.words;
    // Run has already checked that three arguments follow convert: the amount, the currency and
    // the date.
    const auto amount = TryParseWebNumber(words[1]);
    if (!amount)
        throw std::runtime_error("\"" + words[1] + "\" is not an amount");
    const std::string &currency = words[2];
    if (CurrencyIndex(currency) < 0)
        throw std::runtime_error("\"" + currency
                                 + "\" is not one of the currencies USD, EUR, GBP, ILS, CHF, JPY, "
                                   "AUD, CAD");
    const auto date = ParseIsoDate(words[3]);
    if (!date || words[3].size() != 10)
        throw std::runtime_error("\"" + words[3] + "\" is not a date of the form yyyy-mm-dd");

    // The session is opened only after every argument has passed, so a bad argument never locks
    // the folder or loads the rate history.
    MarketSession session(aLine);
    const DateTime when = MakeDateTime(*date);
    const double result = session.Rates().GetAmountAfterER(*amount, when, currency, aLine.toUsd, false);
    // For any currency other than index 0, the day the conversion actually used (EffectiveDay)
    // must have a stored, non-zero rate for that currency; otherwise the command fails instead of
    // printing the amount. The usage text says today and later use yesterday's rate.
    if (CurrencyIndex(currency) != 0) {
        const Date day = session.Rates().EffectiveDay(when);
        const auto stored = session.Rates().StoredRates(day);
        if (!stored || stored->RateOf(currency) == 0)
            throw std::runtime_error("The rate of " + ToUpperAscii(currency) + " for " + FormatIsoDate(day)
                                     + " is not known and could not be fetched");
    }
    aOut << FormatSignificant(result) << "\n";
    return 0;
}

int Price(const CommandLine &aLine, std::ostream &aOut)
{
    MarketSession session(aLine);
    // The reader uses the session's HTTP options, the source addresses from the settings, and the
    // session's rates for the conversion into dollars.
    PriceReader reader(session.Clients(), SourceAddresses::FromSettings(session.Space().Settings()),
                       session.Rates());
    const std::string &symbol = aLine.words[1];
    const double price = reader.GetPrice(symbol, false);
    // A price of exactly 0 is treated as not found.
    if (price == 0)
        throw std::runtime_error("No price was found for \"" + symbol + "\"");
    char text[64];
    // Printed with two decimals, so 61.2 prints as 61.20.
    std::snprintf(text, sizeof text, "%.2f", price);
    aOut << text << "\n";
    return 0;
}

// A portfolio of the data folder with its settings: the one named, else the current one.
void OpenPortfolio(Workspace &aWorkspace, const std::optional<std::string> &aName)
{
    // Unlike OpenNamedPortfolio, this accepts only a plain folder name that exists in the data
    // folder, and opens it under the name as given.
    aWorkspace.OpenGlobalSettings();
    const std::string name = aName.value_or(aWorkspace.Settings().LastPortfolio());
    if (name.empty() || EqualsNoCase(name, AllPortfoliosCaption))
        throw std::runtime_error("There is no current portfolio: name one");
    if (!IsPlainFolderName(name) || !aWorkspace.Folder().PortfolioExists(name))
        throw std::runtime_error("There is no portfolio named \"" + name + "\"");
    aWorkspace.OpenPortfolio(name);
}

double NumberArgument(const std::string &aText, std::string_view aWhat)
{
    // TryParseWebNumber decides which number forms are accepted; aWhat completes the error
    // message, as in "is not an amount".
    const auto number = TryParseWebNumber(aText);
    if (!number)
        throw std::runtime_error("\"" + aText + "\" is not " + std::string(aWhat));
    return *number;
}

int Holdings(const CommandLine &aLine, std::ostream &aOut)
{
    Workspace workspace(FindDataFolder(aLine.dataFolder), DataFolder::ProgramFolder());
    // The portfolio comes from holdings' own positional argument. Run refuses --portfolio for
    // holdings.
    OpenPortfolio(workspace,
                  aLine.words.size() > 1 ? std::optional<std::string>(aLine.words[1]) : std::nullopt);
    Dataset &holdings = workspace.cds;
    LoadPersistentDataset(workspace.FileOf(holdings), holdings, FileTest::Exists);
    // The computed fields as the program shows them, with the portfolio's plan for the sale commission;
    // nothing is written back.
    const CommissionPlan plan = LoadCommissionPlan(workspace.Portfolio());
    // plan is captured by reference and lives until Holdings returns. RecalculateAll applies the
    // callback to every record right away.
    holdings.OnCalcFields = [&plan](Dataset &aHoldings) {
        CalculateHoldingFields(aHoldings, [&plan](double aStocks, double aCost) {
            return CalculateCommissions(aStocks, aCost, CommissionMode::Selected, plan);
        });
    };
    holdings.RecalculateAll();
    UpdatePortions(holdings, {});
    // Printed in the dump form, with the computed fields filled in.
    aOut << DatasetToCsv(holdings);

    // The totals line has one cell per dataset field. A cell is filled only when the My Assets
    // footer names that field (compared without case) and the total for it has a value. For
    // example, with the fields ticker, shares and market_value and a footer on market_value only,
    // the line reads ",,12345".
    const ListDescription list = MyAssetsList();
    const FooterTotals totals = MyAssetsTotals(holdings, GridView(kPortfolioGrid));
    std::string line;
    for (size_t i = 0; i < holdings.Fields().size(); ++i) {
        if (i > 0)
            line += ',';
        for (size_t j = 0; j < list.footer.size() && j < totals.values.size(); ++j)
            if (EqualsNoCase(list.footer[j].field, holdings.Fields()[i].name) && totals.values[j])
                line += FormatShortest(*totals.values[j]);
    }
    aOut << line << "\n";
    return 0;
}

int Commission(const CommandLine &aLine, std::ostream &aOut)
{
    const auto &words = aLine.words;
    const double shares = NumberArgument(words[1], "a number of shares");
    const double cost = NumberArgument(words[2], "an amount");
    CommissionMode mode = CommissionMode::Selected;
    // Without a plan word, the portfolio's selected plan applies. The plan words are matched
    // without case.
    if (words.size() > 3) {
        if (EqualsNoCase(words[3], "price"))
            mode = CommissionMode::Price;
        else if (EqualsNoCase(words[3], "percent"))
            mode = CommissionMode::Percent;
        else if (EqualsNoCase(words[3], "fixed"))
            mode = CommissionMode::Fixed;
        else
            throw std::runtime_error("\"" + words[3] + "\" is not one of the plans price, percent, fixed");
    }
    // commission always uses the current portfolio, because Run refuses --portfolio for it.
    Workspace workspace(FindDataFolder(aLine.dataFolder), DataFolder::ProgramFolder());
    OpenPortfolio(workspace, std::nullopt);
    // As the usage says, a sale passes negative shares and a negative cost. The result prints
    // through FormatShortest.
    aOut << FormatShortest(
        CalculateCommissions(shares, cost, mode, LoadCommissionPlan(workspace.Portfolio())))
         << "\n";
    return 0;
}

struct PageOptions
{
    std::string name;
    std::optional<std::string> portfolio;
    std::optional<std::string> currency;
    bool gross = false;
    bool exDay = false;
};

// The first word that does not start with -- is the page name; a second such word is refused. The
// currency code is checked here, before any folder or session is opened.
PageOptions ParsePageOptions(const std::vector<std::string> &aWords)
{
    PageOptions options;
    for (size_t i = 1; i < aWords.size(); ++i) {
        const std::string &word = aWords[i];
        // value consumes the next word as the option's value and advances i, so that word is not
        // read again as a page name.
        const auto value = [&]() -> std::string {
            if (i + 1 == aWords.size())
                throw UsageError(word + " needs a value");
            return aWords[++i];
        };
        if (word == "--currency")
            options.currency = value();
        else if (word == "--gross")
            options.gross = true;
        else if (word == "--exday")
            options.exDay = true;
        else if (options.name.empty() && word.rfind("--", 0) != 0)
            options.name = word;
        else
            throw UsageError("page does not take \"" + word + "\"");
    }
    if (options.name.empty())
        throw UsageError("page needs the name of a page");
    // IsComparisonPage covers dividends-history, the two diversity pages and gain-loss, as the
    // error text lists them.
    if (options.name != "overview" && options.name != "monthly" && options.name != "matrix"
        && !cli::IsComparisonPage(options.name) && options.name != "roi" && options.name != "increase")
        throw UsageError("\"" + options.name
                         + "\" is not one of the pages overview, monthly, matrix, dividends-history, "
                           "stocks-diversity, sectors-diversity, roi, gain-loss, increase");
    if (options.currency && CurrencyIndex(*options.currency) < 0)
        throw UsageError("\"" + *options.currency
                         + "\" is not one of the currencies USD, EUR, GBP, ILS, CHF, JPY, AUD, CAD");
    return options;
}

void PrintBlock(std::ostream &aOut, Dataset &aDataset)
{
    // Each block is a "# " line with the dataset's name, followed by the dataset's CSV.
    aOut << "# " << aDataset.Name() << "\n" << DatasetToCsv(aDataset);
}

void PrintLines(std::ostream &aOut, const char *aTitle, const std::vector<std::string> &aLines)
{
    aOut << "# " << aTitle << "\n";
    for (const std::string &line : aLines)
        aOut << line << "\n";
}

int Page(const CommandLine &aLine, std::ostream &aOut)
{
    PageOptions options = ParsePageOptions(aLine.words);
    // --portfolio is read with the options every command shares.
    options.portfolio = aLine.portfolio;
    MarketSession session(aLine);
    Workspace &workspace = session.Space();
    OpenPortfolio(workspace, options.portfolio);
    // The four datasets are loaded and the holdings recalculated before the dispatch, so every
    // page branch below reads the same state of the holdings.
    for (Dataset *dataset : {&workspace.cds, &workspace.cdsPurchaseHistory, &workspace.cdsDividendHistory,
                             &workspace.cdsScreener})
        LoadPersistentDataset(workspace.FileOf(*dataset), *dataset, FileTest::Exists);
    // The holdings' computed fields (total_invested, the market value) as the program shows them.
    const CommissionPlan plan = LoadCommissionPlan(workspace.Portfolio());
    workspace.cds.OnCalcFields = [&plan](Dataset &aHoldings) {
        CalculateHoldingFields(aHoldings, [&plan](double aStocks, double aCost) {
            return CalculateCommissions(aStocks, aCost, CommissionMode::Selected, plan);
        });
    };
    workspace.cds.RecalculateAll();
    // Comparison pages receive neither the currency nor the gross and ex-day options; they print
    // in dollars.
    if (cli::IsComparisonPage(options.name)) {
        GridView shown(kPortfolioGrid);
        cli::PrintComparisonPage(options.name, workspace, shown, aOut);
        return 0;
    }

    // roi and increase also ignore the currency options and read only the workspace, the grid and
    // the clock.
    if (options.name == "roi" || options.name == "increase") {
        GridView shown(kPortfolioGrid);
        const RoiSources sources{workspace, shown, session.TheClock()};
        if (options.name == "roi")
            PrintRoiPage(sources, aOut);
        else
            PrintIncreasePage(sources, aOut);
        return 0;
    }
    const bool overview = options.name == "overview";
    // The overview defaults to the dashboard currency and the other pages to the portfolio
    // currency. --currency replaces either, and any index outside kCurrencies falls back to 0.
    int currency
        = overview ? workspace.Portfolio().DashboardCurrency() : workspace.Portfolio().PortfolioCurrency();
    if (options.currency)
        currency = CurrencyIndex(*options.currency);
    if (currency < 0 || currency >= static_cast<int>(kCurrencies.size()))
        currency = 0;
    const GridView myAssets(kPortfolioGrid);
    ExchangeRates &rates = session.Rates();
    // After the earlier branches, only monthly and matrix remain besides the overview, and --exday
    // reaches only these two pages.
    if (!overview) {
        const MonthlySources monthly{
            workspace,
            session.TheClock(),
            [&rates](double aAmount, DateTime aDay, std::string_view aCode, bool aOpposite) {
                return rates.GetAmountAfterER(aAmount, aDay, aCode, aOpposite, false);
            },
            std::string(kCurrencies[static_cast<size_t>(currency)].code),
            options.gross,
            options.exDay};
        if (options.name == "monthly")
            PrintMonthlyPage(monthly, aOut);
        else
            PrintPaymentMatrix(monthly, aOut);
        return 0;
    }
    OverviewSources sources{workspace,
                            myAssets,
                            session.TheClock(),
                            [&rates](double aAmount, DateTime aDay, std::string_view aCode, bool aOpposite) {
                                return rates.GetAmountAfterER(aAmount, aDay, aCode, aOpposite, false);
                            },
                            std::string(kCurrencies[static_cast<size_t>(currency)].code),
                            options.gross,
                            workspace.Settings().DateFormat(),
                            0};
    // The activity cards of the last 30 days, in the dashboard currency as the page shows them.
    const ActivityCurrency activity{sources.convert, sources.currency};
    // The callback captures by reference; workspace, activity and session all outlive the
    // BuildOverviewPage call below. It covers the 30 days up to the clock's local now (now minus
    // 30 × kMsecsPerDay), and the summaries it fills are dropped.
    sources.generateActivityReport = [&workspace, &activity, &session] {
        const DateTime now = session.TheClock().NowLocal();
        TSummaries summaries;
        GenerateActivityReport(workspace, activity, DateTime{now.msecs - 30 * kMsecsPerDay}, now, summaries);
    };
    const OverviewPage page = BuildOverviewPage(sources);

    // The three datasets print in this fixed order, after BuildOverviewPage has filled them.
    PrintBlock(aOut, workspace.cdsInvestments);
    PrintBlock(aOut, workspace.cdsPortfolioGrowth);
    PrintBlock(aOut, workspace.cdsActivityReport);
    const OverviewFigures &f = page.figures;
    aOut << "# figures\n";
    // The names and order here are the output format. The values print unrounded through
    // FormatShortest.
    const std::pair<const char *, double> figures[] = {
        {"Next365", f.next365},
        {"ThisYear", f.thisYear},
        {"TilEOY", f.tilEoy},
        {"NextYear", f.nextYear},
        {"Received", f.received},
        {"LastYear", f.lastYear},
        {"TwoYearsAgo", f.twoYearsAgo},
        {"Commissions", f.commissions},
        {"CostBasis", f.costBasis},
        {"I5", f.i5},
        {"I10", f.i10},
    };
    for (const auto &[name, value] : figures)
        aOut << name << "," << FormatShortest(value) << "\n";
    // Each list prints one entry per line under its "# " title; an empty list prints only the
    // title.
    PrintLines(aOut, "warnings", page.lists.warnings);
    PrintLines(aOut, "increases", page.lists.increases);
    PrintLines(aOut, "expected", page.lists.expected);
    return 0;
}

int PaymentCalendar(const CommandLine &aLine, std::ostream &aOut)
{
    const std::vector<std::string> &words = aLine.words;
    // The file to write must come right after calendar. A word starting with -- is refused there,
    // but "-" alone means print the calendar.
    if (words.size() < 2 || words[1].rfind("--", 0) == 0)
        throw UsageError("calendar needs the file to write (- prints it)");
    const std::string out = words[1];
    bool all = false;
    bool gross = false;
    int months = 12;
    std::optional<int> currency;
    for (size_t i = 2; i < words.size(); ++i) {
        const std::string &word = words[i];
        const auto value = [&]() -> std::string {
            if (i + 1 == words.size())
                throw UsageError(word + " needs a value");
            return words[++i];
        };
        if (word == "--all") {
            all = true;
        } else if (word == "--gross") {
            gross = true;
        } else if (word == "--months") {
            const std::string text = value();
            const auto number = ParseTypedNumber(text);
            // Only whole numbers from 1 to 120 are accepted: "6" passes, while "6.5", "0" and
            // "121" are refused.
            if (!number || *number < 1 || *number > 120 || *number != std::floor(*number))
                throw UsageError("--months takes a whole number of months from 1 to 120, not \"" + text
                                 + "\"");
            months = static_cast<int>(*number);
        } else if (word == "--currency") {
            const std::string code = value();
            if (CurrencyIndex(code) < 0)
                throw UsageError("\"" + code
                                 + "\" is not one of the currencies USD, EUR, GBP, ILS, CHF, JPY, AUD, CAD");
            currency = CurrencyIndex(code);
        } else {
            throw UsageError("calendar does not take \"" + word + "\"");
        }
    }
    // --portfolio was read by Parse, so its conflict with --all can only be checked here.
    if (all && aLine.portfolio)
        throw UsageError("calendar takes --portfolio or --all, not both");

    MarketSession session(aLine);
    Workspace &workspace = session.Space();
    workspace.OpenGlobalSettings();
    std::vector<std::string> names;
    if (all) {
        // --all takes every portfolio the data folder lists, in that order.
        names = workspace.Folder().Portfolios();
    } else {
        OpenPortfolio(workspace, aLine.portfolio);
        names.push_back(workspace.CurrentPortfolio());
    }
    ExchangeRates &rates = session.Rates();
    std::vector<CalendarEvent> events;
    // Each portfolio is opened in turn in the same workspace and its datasets reloaded. Its events
    // are copied into events before the next portfolio replaces the data.
    for (const std::string &name : names) {
        workspace.OpenPortfolio(name);
        for (Dataset *dataset :
             {&workspace.cds, &workspace.cdsPurchaseHistory, &workspace.cdsDividendHistory})
            LoadPersistentDataset(workspace.FileOf(*dataset), *dataset, FileTest::Exists);
        // Without --currency, each portfolio uses its own portfolio currency, clamped to 0 when
        // out of range.
        int shown = currency.value_or(workspace.Portfolio().PortfolioCurrency());
        if (shown < 0 || shown >= static_cast<int>(kCurrencies.size()))
            shown = 0;
        const MonthlySources sources{
            workspace,
            session.TheClock(),
            [&rates](double aAmount, DateTime aDay, std::string_view aCode, bool aOpposite) {
                return rates.GetAmountAfterER(aAmount, aDay, aCode, aOpposite, false);
            },
            std::string(kCurrencies[static_cast<size_t>(shown)].code),
            gross,
            false};
        // The portfolio's name goes with the months and the currency index, so each event carries
        // its portfolio.
        std::vector<CalendarEvent> own = PaymentCalendarEvents(sources, {months, shown, name});
        events.insert(events.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    // stable_sort compares days only, so events on the same day keep their portfolio order and
    // their order within each portfolio.
    std::stable_sort(
        events.begin(), events.end(),
        [](const CalendarEvent &aLeft, const CalendarEvent &aRight) { return aLeft.day < aRight.day; });
    // The calendar text is stamped with the clock's UTC now. "-" writes it to the output instead
    // of a file.
    const std::string text = CalendarText(events, session.TheClock().NowUtc());
    if (out == "-")
        aOut << text;
    else
        WriteFileAtomically(out, text);
    return 0;
}

int Activity(const CommandLine &aLine, std::ostream &aOut)
{
    std::optional<std::string> code;
    std::vector<Date> days;
    // Dates and --currency may come in any order. Exactly two dates must remain, taken as FROM
    // then TO in the order written.
    for (size_t i = 1; i < aLine.words.size(); ++i) {
        const std::string &word = aLine.words[i];
        if (word == "--currency") {
            if (i + 1 == aLine.words.size())
                throw UsageError("--currency needs a value");
            code = aLine.words[++i];
            if (CurrencyIndex(*code) < 0)
                throw UsageError("\"" + *code
                                 + "\" is not one of the currencies USD, EUR, GBP, ILS, CHF, JPY, AUD, CAD");
            continue;
        }
        const auto day = ParseIsoDate(word);
        if (!day || word.size() != 10)
            throw UsageError("\"" + word + "\" is not a date of the form yyyy-mm-dd");
        days.push_back(*day);
    }
    if (days.size() != 2)
        throw UsageError("activity takes 2 dates");
    MarketSession session(aLine);
    Workspace &workspace = session.Space();
    OpenPortfolio(workspace, aLine.portfolio);
    for (Dataset *dataset : {&workspace.cds, &workspace.cdsPurchaseHistory, &workspace.cdsDividendHistory})
        LoadPersistentDataset(workspace.FileOf(*dataset), *dataset, FileTest::Exists);
    // The dashboard currency is the default; --currency replaces it, and any index outside
    // kCurrencies falls back to 0.
    int currency = workspace.Portfolio().DashboardCurrency();
    if (code)
        currency = CurrencyIndex(*code);
    if (currency < 0 || currency >= static_cast<int>(kCurrencies.size()))
        currency = 0;
    ExchangeRates &rates = session.Rates();
    // The report gets a converter at each day's rate and the chosen currency's code, with both
    // days turned into DateTime values.
    PrintActivityReport(workspace,
                        {[&rates](double aAmount, DateTime aDay, std::string_view aCode, bool aOpposite) {
                             return rates.GetAmountAfterER(aAmount, aDay, aCode, aOpposite, false);
                         },
                         std::string(kCurrencies[static_cast<size_t>(currency)].code)},
                        MakeDateTime(days[0]), MakeDateTime(days[1]), aOut);
    return 0;
}

} // namespace

// Exit codes: 2 for a usage mistake (printed with the usage text), 1 for any other exception,
// otherwise the handler's code.
int Run(const std::vector<std::string> &aArguments, std::ostream &aOut, std::ostream &aErr)
{
    CommandLine line;
    try {
        line = Parse(aArguments);
    } catch (const UsageError &error) {
        aErr << "perennia-cli: " << error.what() << "\n" << kUsage;
        return 2;
    }
    // The lock records the whole command line, for example "perennia-cli update prices --portfolio
    // Main". FolderTakenMessage recognises such holders by their prefix.
    line.holder = "perennia-cli";
    for (const std::string &argument : aArguments)
        line.holder += " " + argument;
    const auto &words = line.words;
    // With no command, the usage goes to the error stream and the exit code is 2. help, --help and
    // -h print it to the output and return 0.
    if (words.empty() || words[0] == "help" || words[0] == "--help" || words[0] == "-h") {
        (words.empty() ? aErr : aOut) << kUsage;
        return words.empty() ? 2 : 0;
    }
    const std::string &command = words[0];
    // Shared options are parsed for every command, so each one is checked here against the
    // commands that accept it. A stray option exits with 2 before anything is opened.
    if (line.toUsd && command != "convert") {
        aErr << "perennia-cli: --to-usd belongs to convert\n" << kUsage;
        return 2;
    }
    if (line.screener && command != "update") {
        aErr << "perennia-cli: --screener belongs to update\n" << kUsage;
        return 2;
    }
    const bool symbolCommand = command == "split" || command == "symbol-change" || command == "drip";
    // --portfolio is accepted only by the commands listed in the message. The symbol commands are
    // covered by symbolCommand.
    if (line.portfolio && command != "update" && command != "page" && command != "add"
        && command != "activity" && command != "calc" && command != "backup" && command != "backups"
        && command != "calendar" && !symbolCommand && command != "import-portfolio"
        && command != "export-portfolio" && command != "export" && command != "colour"
        && command != "settings") {
        aErr << "perennia-cli: --portfolio belongs to update, page, add, activity, calc, backup, backups, "
                "calendar, drip, import-portfolio, export-portfolio, export, colour and settings\n"
             << kUsage;
        return 2;
    }
    // --commission is checked before the general stock-option rule so that its message points to
    // drip buy.
    if (line.stockOptions.contains("commission") && command != "drip") {
        aErr << "perennia-cli: --commission belongs to drip buy\n" << kUsage;
        return 2;
    }
    // Any other stock option is allowed only for add and the symbol commands. The message names
    // the alphabetically first option given, because the map is ordered.
    if (!line.stockOptions.empty() && command != "add" && !symbolCommand) {
        aErr << "perennia-cli: --" << line.stockOptions.begin()->first << " belongs to add\n" << kUsage;
        return 2;
    }
    // The count excludes the command word, so expect(3) needs four words in all.
    const auto expect = [&](size_t aCount) {
        if (words.size() != aCount + 1)
            throw UsageError(command + " takes " + std::to_string(aCount) + " argument"
                             + (aCount == 1 ? "" : "s"));
    };
    try {
        if (command == "dump") {
            expect(1);
            return Dump(words[1], aOut);
        }
        if (command == "load") {
            expect(3);
            return Load(words[1], words[2], words[3]);
        }
        if (command == "convert") {
            expect(3);
            return Convert(line, aOut);
        }
        if (command == "price") {
            expect(1);
            return Price(line, aOut);
        }
        if (command == "holdings") {
            // holdings accepts at most one argument, an optional portfolio name.
            if (words.size() > 2)
                throw UsageError("holdings takes at most 1 argument");
            return Holdings(line, aOut);
        }
        if (command == "commission") {
            // Three or four words in all: SHARES, COST and an optional PLAN after the command.
            if (words.size() != 3 && words.size() != 4)
                throw UsageError("commission takes 2 or 3 arguments");
            return Commission(line, aOut);
        }
        if (command == "update") {
            expect(1);
            // The request holds the clock's address, so the clock must stay alive until Update
            // returns.
            const DayShiftedClock clock(line.today);
            return Update({FindDataFolder(line.dataFolder), words[1], line.screener, line.portfolio, &clock,
                           line.holder},
                          aErr);
        }
        // page, activity and calendar check their own words, so no expect call is made for them.
        if (command == "page")
            return Page(line, aOut);
        if (command == "add") {
            expect(1);
            const DayShiftedClock clock(line.today);
            // Returns a stock option's value by its name without dashes, or nullopt when the
            // option was not given.
            const auto option = [&line](const char *aName) -> std::optional<std::string> {
                const auto found = line.stockOptions.find(aName);
                return found == line.stockOptions.end() ? std::nullopt : std::optional(found->second);
            };
            return AddStock({FindDataFolder(line.dataFolder), words[1], option("name"), option("sector"),
                             option("shares"), option("price"), option("date"), line.portfolio, &clock,
                             line.holder},
                            aOut, aErr);
        }
        if (command == "new-portfolio") {
            try {
                // Each module's own usage-error type is rethrown as UsageError, so it gets the
                // usage text and exit code 2 like the parser's errors.
                return NewPortfolioCommand({FindDataFolder(line.dataFolder), words, line.holder}, aOut);
            } catch (const NewPortfolioUsageError &error) {
                throw UsageError(error.what());
            }
        }
        if (command == "portfolios") {
            expect(0);
            return ListPortfolios(FindDataFolder(line.dataFolder), aOut);
        }
        if (command == "settings") {
            expect(0);
            const DayShiftedClock clock(line.today);
            // settings gets the shifted clock's today, so --today changes the day it works with.
            return PrintSettings(FindDataFolder(line.dataFolder), line.portfolio, clock.Today(), aOut);
        }
        if (command == "activity")
            return Activity(line, aOut);
        if (command == "calendar")
            return PaymentCalendar(line, aOut);
        if (command == "calc") {
            CalcRequest request;
            try {
                // The words after calc are copied into a new vector. Parse problems become usage
                // errors before any session locks the folder.
                request = ParseCalcRequest({words.begin() + 1, words.end()});
            } catch (const CalcUsageError &error) {
                throw UsageError(error.what());
            }
            // calc opens a MarketSession so that the calculators can convert amounts at their
            // day's rate. The portfolio is opened through OpenPortfolio with its plain-name check.
            MarketSession session(line);
            OpenPortfolio(session.Space(), line.portfolio);
            ExchangeRates &rates = session.Rates();
            RunCalc(
                session.Space(), session.TheClock(),
                [&rates](double aAmount, DateTime aDay, std::string_view aCode, bool aOpposite) {
                    return rates.GetAmountAfterER(aAmount, aDay, aCode, aOpposite, false);
                },
                request, aOut);
            return 0;
        }
        // backup, backups and copy-data-folder share one module, which receives the full words
        // with the command first.
        if (command == "backup" || command == "backups" || command == "copy-data-folder") {
            const DayShiftedClock clock(line.today);
            try {
                return RunBackupCommand(
                    {FindDataFolder(line.dataFolder), words, line.portfolio, &clock, line.holder}, aOut);
            } catch (const BackupUsageError &error) {
                throw UsageError(error.what());
            }
        }
        if (symbolCommand) {
            const DayShiftedClock clock(line.today);
            const auto option = [&line](const char *aName) -> std::optional<std::string> {
                const auto found = line.stockOptions.find(aName);
                return found == line.stockOptions.end() ? std::nullopt : std::optional(found->second);
            };
            // Parse and the general check accept --shares and --date for the symbol commands, so
            // they are refused here, because only add uses them.
            for (const char *name : {"shares", "date"})
                if (option(name))
                    throw UsageError(std::string("--") + name + " belongs to add");
            try {
                return RunSymbolCommand({FindDataFolder(line.dataFolder), words, line.portfolio,
                                         option("name"), option("sector"), option("price"),
                                         option("commission"), &clock, line.holder},
                                        aOut);
            } catch (const SymbolUsageError &error) {
                throw UsageError(error.what());
            }
        }
        if (command == "import-portfolio" || command == "export-portfolio" || command == "export") {
            const DayShiftedClock clock(line.today);
            const PortfolioRequest request{FindDataFolder(line.dataFolder), words, line.portfolio, &clock,
                                           line.holder};
            try {
                // import-portfolio and export-portfolio open no MarketSession; only the grid
                // export needs rates.
                if (command == "import-portfolio")
                    return ImportPortfolioCommand(request, aOut, aErr);
                if (command == "export-portfolio")
                    return ExportPortfolioCommand(request, aOut);
                MarketSession session(line);
                ExchangeRates &rates = session.Rates();
                return ExportGridCommand(
                    request, session.Space(),
                    [&rates](double aAmount, DateTime aDay, std::string_view aCode, bool aOpposite) {
                        return rates.GetAmountAfterER(aAmount, aDay, aCode, aOpposite, false);
                    });
            } catch (const PortfolioUsageError &error) {
                throw UsageError(error.what());
            }
        }
        if (command == "screener") {
            const DayShiftedClock clock(line.today);
            try {
                // The screener module receives std::cin so that a filter list given as "-" can be
                // read from standard input.
                return RunScreenerCommand(
                    {FindDataFolder(line.dataFolder), words, &clock, &std::cin, line.holder}, aOut, aErr);
            } catch (const ScreenerUsageError &error) {
                throw UsageError(error.what());
            }
        }
        if (command == "views" || command == "colour") {
            try {
                // views and colour share one module; --portfolio reaches it for colour.
                return RunViewCommand({FindDataFolder(line.dataFolder), words, line.portfolio, line.holder},
                                      aOut);
            } catch (const ViewUsageError &error) {
                throw UsageError(error.what());
            }
        }
        if (command == "clock" || command == "version-check" || command == "site") {
            try {
                // The data folder is found only through this lambda, so clock never locates one.
                // The lambda captures line by reference, and line outlives the call.
                return RunClockCommand({words, line.today,
                                        [&line] {
                                            return FindDataFolder(line.dataFolder);
                                        }},
                                       aOut, aErr);
            } catch (const ClockUsageError &error) {
                throw UsageError(error.what());
            }
        }
        // No branch recognised the command, so it is reported with the usage text and exit code 2.
        aErr << "perennia-cli: unknown command \"" << command << "\"\n" << kUsage;
        return 2;
    } catch (const UsageError &error) {
        aErr << "perennia-cli: " << error.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception &error) {
        aErr << "perennia-cli: " << error.what() << "\n";
        return 1;
    }
}

} // namespace perennia::cli
