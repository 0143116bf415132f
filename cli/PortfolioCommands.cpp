/*
 * Runs the import-portfolio, export-portfolio and export grid commands. Each parses its words
 * after the command name first, throwing PortfolioUsageError for a line it does not understand.
 * Import validates the whole file, then opens the portfolio through BatchFolder, backs it up when
 * it already holds data and replaces it, reaching the market sources only through LateMarket when
 * a lookup is asked for. The exports load the persisted datasets they need, compute derived fields
 * where required and write CSV text or a workbook.
 */
#include "PortfolioCommands.h"

#include "BatchFolder.h"

#include <AssetTotals.h>
#include <AtomicFile.h>
#include <Backups.h>
#include <BatchSteps.h>
#include <Commissions.h>
#include <Csv.h>
#include <CurlHttpClient.h>
#include <Currencies.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <ExchangeRateCommands.h>
#include <ExchangeRates.h>
#include <GridView.h>
#include <GridWorkbook.h>
#include <HoldingCalculator.h>
#include <MonthlyPage.h>
#include <PaymentMatrix.h>
#include <PortfolioExport.h>
#include <PortfolioImport.h>
#include <Ports.h>
#include <Settings.h>
#include <Text.h>
#include <Workspace.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace perennia::cli {
namespace {

std::string ReadTextFile(const std::string &aFile)
{
    // Binary mode hands the bytes to the validator unchanged, line endings included.
    std::ifstream in(aFile, std::ios::binary);
    if (!in)
        throw std::runtime_error("\"" + aFile + "\" cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sources, opened when the first symbol the screener does not know needs them.
class LateMarket
{
public:
    // Only stores the references; nothing is opened until Readers is first called.
    LateMarket(Workspace &aWorkspace, const Clock &aClock)
        : workspace_(aWorkspace)
        , clock_(aClock)
    {}

    MarketReaders &Readers()
    {
        // The first call builds the HTTP factory from settings, loads the stored rate history,
        // makes the exchange rates and trims their stored days, then the readers; later calls
        // return the same readers. The readers are given *web_ and *rates_, so both are created
        // before them.
        if (!readers_) {
            web_ = std::make_unique<CurlHttpClientFactory>(CurlOptions::FromSettings(workspace_.Settings()));
            LoadExchangeRateHistory(workspace_);
            rates_ = MakeExchangeRates(workspace_, *web_, clock_, nullptr, {});
            rates_->LimitStoredDays(SystemClock().Today());
            readers_ = std::make_unique<MarketReaders>(
                *web_, SourceAddresses::FromSettings(workspace_.Settings()), *rates_, clock_);
        }
        return *readers_;
    }

private:
    Workspace &workspace_;
    const Clock &clock_;
    // Declared before readers_, so both are destroyed after it.
    std::unique_ptr<CurlHttpClientFactory> web_;
    std::unique_ptr<ExchangeRates> rates_;
    std::unique_ptr<MarketReaders> readers_;
};

} // namespace

int ImportPortfolioCommand(const PortfolioRequest &aRequest, std::ostream &aOut, std::ostream &aErr)
{
    std::optional<std::string> file;
    std::optional<ImportDateFormat> format;
    bool check = false;
    bool yes = false;
    const std::vector<std::string> &words = aRequest.words;
    // Options may come in any order; the first word not starting with "--" is the file, and any
    // further such word is refused.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string &word = words[i];
        if (word == "--date-format") {
            if (i + 1 == words.size())
                throw PortfolioUsageError("--date-format needs dd/mm/yyyy, mm/dd/yyyy or yyyymmdd");
            format = ImportDateFormatNamed(words[++i]);
            if (!format)
                throw PortfolioUsageError("\"" + words[i]
                                          + "\" is not one of dd/mm/yyyy, mm/dd/yyyy, yyyymmdd");
        } else if (word == "--check") {
            check = true;
        } else if (word == "--yes") {
            yes = true;
        } else if (!file && !word.starts_with("--")) {
            file = word;
        } else {
            throw PortfolioUsageError("import-portfolio does not take \"" + word + "\"");
        }
    }
    // Both a file and a date format are required; there is no default format.
    if (!file)
        throw PortfolioUsageError("import-portfolio needs a file");
    if (!format)
        throw PortfolioUsageError("import-portfolio needs --date-format dd/mm/yyyy, mm/dd/yyyy or yyyymmdd");
    // The whole file is validated before the folder is opened; a validation error goes to aErr and
    // returns 1 with nothing changed.
    const ImportValidation validation = ValidateImportText(ReadTextFile(*file), *format);
    if (validation.error) {
        aErr << *validation.error << "\n";
        return 1;
    }
    // --check stops after validation, so the portfolio is never opened or locked.
    if (check)
        return 0;

    const SystemClock systemClock;
    // A clock in the request, when given, supplies today's date for the backup and the import in
    // place of the system clock.
    const Clock &clock = aRequest.clock != nullptr ? *aRequest.clock : systemClock;
    BatchFolder opened(aRequest.dataFolder, aRequest.portfolio, aRequest.holder);
    Workspace &workspace = opened.Space();
    // A portfolio that holds holdings or transactions is replaced only with --yes, and then a
    // backup is taken before anything is written.
    if (PortfolioHoldsAnything(workspace)) {
        if (!yes)
            throw std::runtime_error(
                "Portfolio " + workspace.CurrentPortfolio()
                + " holds holdings or transactions, which the import replaces: give --yes to "
                  "replace them (a backup is made first)");
        BackupPortfolio(workspace.PortfolioFolder(), true, 0, clock.Today());
    }
    // LateMarket sets up its sources only when ReplacePortfolio first calls one of the two lookups
    // below.
    LateMarket market(workspace, clock);
    const ImportServices services{
        workspace,
        clock,
        [&market](std::string_view aSymbol) {
            return market.Readers().info.GetNameAndIndustryAndType(aSymbol);
        },
        [&market](std::string_view aSymbol) { return market.Readers().prices.GetPrice(aSymbol, false); },
        {}};
    const ImportOutcome outcome = ReplacePortfolio(services, validation.lines);
    // Prints the imported count, then one CSV row per skipped line with its ticker and reason.
    aOut << FormatCsvRow({"imported", std::to_string(outcome.imported)}) << "\n";
    for (const SkippedLine &line : outcome.skipped)
        aOut << FormatCsvRow({"skipped", line.ticker, line.reason}) << "\n";
    return 0;
}

int ExportPortfolioCommand(const PortfolioRequest &aRequest, std::ostream &aOut)
{
    const std::vector<std::string> &words = aRequest.words;
    // Exactly one argument: a path, or "-" to write the text to aOut.
    if (words.size() != 2)
        throw PortfolioUsageError("export-portfolio takes 1 argument: a file, or - for the output");
    Workspace workspace(aRequest.dataFolder, DataFolder::ProgramFolder());
    workspace.OpenGlobalSettings();
    OpenNamedPortfolio(workspace, aRequest.portfolio);
    // Only the purchase history is loaded, and it must pass FileTest::ValidBinFile; the export
    // text is built from it alone, using the settings' date format.
    LoadPersistentDataset(workspace.FileOf(workspace.cdsPurchaseHistory), workspace.cdsPurchaseHistory,
                          FileTest::ValidBinFile);
    const std::string text
        = PortfolioExportText(workspace.cdsPurchaseHistory, workspace.Settings().DateFormat());
    if (words[1] == "-")
        aOut << text;
    else
        WriteFileAtomically(words[1], text);
    return 0;
}

// Writes the holdings, matrix or screener grid as a workbook at the given path.
int ExportGridCommand(const PortfolioRequest &aRequest, Workspace &aWorkspace,
                      const AmountConverter &aConvert)
{
    const std::vector<std::string> &words = aRequest.words;
    std::vector<std::string> plain;
    std::optional<int> currency;
    // --currency may appear anywhere; every other word is collected in order and must be exactly
    // the grid name and the output path.
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "--currency") {
            if (i + 1 == words.size())
                throw PortfolioUsageError("--currency needs a value");
            currency = CurrencyIndex(words[++i]);
            // Only a negative index is refused here; an index past kCurrencies is reduced to 0
            // further down.
            if (*currency < 0)
                throw PortfolioUsageError(
                    "\"" + words[i]
                    + "\" is not one of the currencies USD, EUR, GBP, ILS, CHF, JPY, AUD, CAD");
        } else {
            plain.push_back(words[i]);
        }
    }
    if (plain.size() != 2 || (plain[0] != "holdings" && plain[0] != "matrix" && plain[0] != "screener"))
        throw PortfolioUsageError("export takes holdings, matrix or screener and a file");
    const std::string &grid = plain[0];
    const std::filesystem::path out = plain[1];
    // The screener takes no currency, so --currency with it is a usage error.
    if (grid == "screener" && currency)
        throw PortfolioUsageError("--currency does not belong to export screener");
    const SystemClock systemClock;
    const Clock &clock = aRequest.clock != nullptr ? *aRequest.clock : systemClock;
    const int dateFormat = aWorkspace.Settings().DateFormat();
    // The screener dataset is loaded for all three grids and must pass FileTest::ValidBinFile.
    LoadPersistentDataset(aWorkspace.Folder().File(FileNames::kScreener), aWorkspace.cdsScreener,
                          FileTest::ValidBinFile);
    // The screener export needs no portfolio: it writes from cdsScreener and returns before
    // OpenNamedPortfolio.
    if (grid == "screener") {
        const ListDescription list = ScreenerList();
        const FooterTotals totals = ScreenerTotals(aWorkspace.cdsScreener, GridView(kScreenerGrid));
        WriteWorkbook(out, {ListSheet("Screener", list, list.DefaultLayout(), aWorkspace.cdsScreener, nullptr,
                                      &totals, {dateFormat, nullptr})});
        return 0;
    }
    OpenNamedPortfolio(aWorkspace, aRequest.portfolio);
    // These three datasets are loaded with FileTest::Exists rather than FileTest::ValidBinFile.
    for (Dataset *dataset : {&aWorkspace.cds, &aWorkspace.cdsPurchaseHistory, &aWorkspace.cdsDividendHistory})
        LoadPersistentDataset(aWorkspace.FileOf(*dataset), *dataset, FileTest::Exists);
    PortfolioSettings &portfolio = aWorkspace.Portfolio();
    // --currency overrides the portfolio currency; an index outside kCurrencies becomes 0, so an
    // index equal to kCurrencies.size() exports in the first currency.
    const int chosen = currency.value_or(portfolio.PortfolioCurrency());
    const int index = chosen >= 0 && chosen < static_cast<int>(kCurrencies.size()) ? chosen : 0;
    if (grid == "matrix") {
        // cdsMatrix is rebuilt for the chosen currency's code before it is written.
        BuildPaymentMatrix({aWorkspace, clock, aConvert,
                            std::string(kCurrencies[static_cast<size_t>(index)].code), false, false});
        WriteWorkbook(out, {PaymentMatrixSheet(aWorkspace.cdsMatrix, index, portfolio.HideTotalsCents())});
        return 0;
    }
    Dataset &holdings = aWorkspace.cds;
    const CommissionPlan plan = LoadCommissionPlan(portfolio);
    // Installs a calc handler that computes holding fields with commissions from the loaded plan
    // in Selected mode; RecalculateAll then runs it so those fields exist before UpdatePortions
    // and the totals read them.
    holdings.OnCalcFields = [&plan](Dataset &aHoldings) {
        CalculateHoldingFields(aHoldings, [&plan](double aStocks, double aCost) {
            return CalculateCommissions(aStocks, aCost, CommissionMode::Selected, plan);
        });
    };
    holdings.RecalculateAll();
    UpdatePortions(holdings, {});
    const bool hideCents = portfolio.HideTotalsCents();
    const ListDescription list = MyAssetsList(hideCents);
    const FooterTotals totals = MyAssetsTotals(holdings, GridView(kPortfolioGrid));
    // Amounts are shown in the chosen currency, converted through aConvert for the day before the
    // clock's today (day - 1).
    const MoneyDisplay money{hideCents, index, aConvert, Date{clock.Today().day - 1},
                             portfolio.CommissionsCurrency()};
    WriteWorkbook(out, {ListSheet("My Assets", list, list.DefaultLayout(), holdings, nullptr, &totals,
                                  {dateFormat, &money})});
    return 0;
}

} // namespace perennia::cli
