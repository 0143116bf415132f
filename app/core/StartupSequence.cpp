#include "StartupSequence.h"

#include "CoreWiring.h"
#include "ErrorReporter.h"
#include "ForeignDividends.h"
#include "PendingOperations.h"
#include "PortfolioStartupUpdate.h"
#include "ProgramFile.h"
#include "StartupWindow.h"
#include "TlsSupport.h"

#include <Backups.h>
#include <BuiltinTables.h>
#include <Calendar.h>
#include <DataFolder.h>
#include <ExchangeRateCommands.h>
#include <HoldingCalculator.h>
#include <Portfolios.h>
#include <Ports.h>
#include <Sources.h>
#include <TelAvivSecurities.h>
#include <Text.h>
#include <VersionCheck.h>
#include <WebText.h>
#include <Workspace.h>

#include <algorithm>
#include <exception>

namespace perennia {

namespace fs = std::filesystem;

const char *const kDataFolderCreateFailed
    = "In order to be portable, Perennia needs to create a folder called \"perenniadata\" where it runs.\n"
      "Because of the folder's permissions, either run Perennia from a different folder or give it a folder "
      "it may write to with --data";

namespace {

constexpr int kStartWithPageCodes[] = {0, 1, 10, 2, 3, 4, 5, 6, 7, 8};
constexpr int kLastPageIWas = 10;

} // namespace

int StartPageCode(int aStartWith, int aStartApplicationWith)
{
    if (aStartWith == kLastPageIWas)
        return aStartApplicationWith;
    if (aStartWith < 0 || aStartWith >= static_cast<int>(std::size(kStartWithPageCodes)))
        return 0;
    return kStartWithPageCodes[aStartWith];
}

StartupSequence::StartupSequence(Workspace &aWorkspace, Interaction &aInteraction, const Clock &aClock,
                                 StartupWindow &aWindow, ErrorReporter &aReporter, StartupServices aServices,
                                 std::string aProgramFileName)
    : workspace_(aWorkspace)
    , interaction_(aInteraction)
    , clock_(aClock)
    , window_(aWindow)
    , reporter_(aReporter)
    , services_(aServices)
    , programFileName_(std::move(aProgramFileName))
{}

StartupSequence::~StartupSequence() = default;

std::unique_ptr<ExchangeRates> StartupSequence::TakeExchangeRates()
{
    return std::move(rates_);
}

StartupSequence::Outcome StartupSequence::Run()
{
    if (!CreateDataFolder())
        return Outcome::EndApplication;
    bool showWindow = true;
    try {
        showWindow = RunSteps();
    } catch (const std::exception &error) {
        error_ = error.what();
    }
    workspace_.LoadingSettings = false;
    interaction_.HideProgress();
    window_.KeepNormalGeometry();
    if (error_)
        reporter_.BugReportHandler(*error_);
    return showWindow ? Outcome::ShowWindow : Outcome::EndApplication;
}

bool StartupSequence::CreateDataFolder()
{
    std::error_code error;
    fs::create_directories(workspace_.Folder().Root(), error);
    if (fs::is_directory(workspace_.Folder().Root(), error))
        return true;
    interaction_.ShowMessage(kDataFolderCreateFailed);
    return false;
}

void StartupSequence::Status(const std::string &aText)
{
    interaction_.SetProgressText(aText);
    interaction_.ProcessEvents();
}

bool StartupSequence::RunSteps()
{
    workspace_.LoadingSettings = true;
    workspace_.FeedbackPending = false;
    workspace_.CalculationCancelled = false;
    window_.StartMarketClock();
    interaction_.ShowProgress("Starting...");
    interaction_.ProcessEvents();

    if (IsNewVersionProgram(programFileName_)) {
        HandOverToNewVersion(workspace_, interaction_);
        return false;
    }

    RemoveDownloadedNewVersion(workspace_.ProgramFolder());
    workspace_.OpenGlobalSettings();
    ListPortfolios();
    if (!ChooseCurrentPortfolio())
        return false;

    GlobalSettings &settings = workspace_.Settings();
    window_.PointWebPaneAtLandingPage();
    Status("Adding SSL support...");
    tlsAvailable_ = AddSslSupport();
    window_.SetAllPortfoliosLinkVisible(workspace_.Folder().Portfolios().size() >= 2);
    window_.SelectPortfolioTab(workspace_.CurrentPortfolio());

    Status("Loading settings...");
    window_.UpdateFiltersList();
    window_.LoadSettingsIntoEditors();

    LoadExchangeRates();
    LoadDatasets();

    Status("Portfolio Backup...");
    BackupPortfolios(workspace_, false, clock_.Today());
    Status("Loading structure...");
    window_.RestoreGridLayouts(fs::exists(workspace_.Folder().File(FileNames::kGridLayouts)));
    window_.FocusFirstScreenerRow();

    if (settings.CheckVersion()) {
        Status("Checking version...");
        // A failed or unusable answer changes nothing: the check is silent at start-up.
        const VersionCheck check
            = CheckForNewVersion(*services_.web.NewClient(), SourceAddresses::FromSettings(settings));
        if (check.newer)
            window_.ShowNewVersionLink(check.latest);
    }
    if (FetchServerMessage(workspace_))
        window_.ShowServerMessageLink();

    FinishStartup();
    return true;
}

void StartupSequence::ListPortfolios()
{
    for (const std::string &name : workspace_.Folder().Portfolios())
        window_.AddPortfolioLink(name);
}

bool StartupSequence::ChooseCurrentPortfolio()
{
    GlobalSettings &settings = workspace_.Settings();
    if (const auto before = settings.LastBeforeAllPortfolios()) {
        settings.SetLastPortfolio(*before);
        settings.SetLastBeforeAllPortfolios(std::nullopt);
    }

    // A stored name whose folder is gone (removed by hand) is passed over like an empty one, so the
    // window never opens on a portfolio whose files cannot be written.
    const std::string last = settings.LastPortfolio();
    if (!last.empty() && workspace_.Folder().PortfolioExists(last)) {
        workspace_.OpenPortfolio(last);
        return true;
    }

    const std::vector<std::string> portfolios = workspace_.Folder().Portfolios();
    if (portfolios.empty()) {
        interaction_.HideProgress();
        const std::optional<std::string> created = window_.RunOpeningWizard();
        if (!created)
            return false;
        window_.AddPortfolioLink(*created);
        settings.SetIncludedPortfolios({*created});
        settings.SetLastPortfolio(*created);
        workspace_.cds.EmptyDataset();
        workspace_.cdsScreener.EmptyDataset();
        workspace_.cdsPurchaseHistory.EmptyDataset();
        interaction_.ShowProgress("Starting...");
        interaction_.ProcessEvents();
        return true;
    }

    workspace_.OpenPortfolio(portfolios.front());
    settings.SetLastPortfolio(portfolios.front());
    return true;
}

void StartupSequence::LoadExchangeRates()
{
    Status("Loading exchange rates...");
    LoadExchangeRateHistory(workspace_.cdsERHistory, workspace_.Folder().File(FileNames::kExchangeRates),
                            workspace_.Settings(), sleep_);
    // The window keeps the rate object, so it outlives the display refresh that calls it.
    rates_ = MakeExchangeRates(
        workspace_, services_.web, clock_, &interaction_,
        [&window = window_](const std::vector<RateLabel> &aLabels) { window.ShowRateLabels(aLabels); });
    if (sleep_)
        rates_->SetSleeper(sleep_);
    if (services_.ratesReady)
        services_.ratesReady(*rates_);
    // Until an update brings newer ones, the labels show the rates of the last day the history holds.
    if (const auto stored = rates_->StoredRates(workspace_.Settings().LastERDate()))
        window_.ShowRateLabels(RateLabels(&*stored));
    window_.ShowLastUpdateTimes();
    window_.LoadPortfolioSettingsIntoEditors();
}

void StartupSequence::LoadDatasets()
{
    const DataFolder &folder = workspace_.Folder();
    Status("Loading dividends history...");
    LoadPersistentDataset(folder.File(FileNames::kDividendHistory), workspace_.cdsDividendHistory,
                          FileTest::Exists, sleep_);
    Status("Loading screener...");
    LoadPersistentDataset(folder.File(FileNames::kScreener), workspace_.cdsScreener, FileTest::ValidBinFile,
                          sleep_);
    UpgradePortfolioFiles(folder, workspace_.cds, [this](const std::string &aText) { Status(aText); });
    // The batches below give each Tel Aviv symbol its security number from this table.
    Dataset &israelis = workspace_.cdsIsraelisMapTable;
    if (israelis.TotalRecordCount() == 0) {
        if (const auto refused = LoadIsraelisMapTable(israelis, folder.Root()))
            interaction_.ShowMessage(*refused);
    }
    UpdatePortfoliosOnStart(workspace_, services_.calculator, interaction_, clock_, sleep_, services_.batch);

    Status("Loading purchase history...");
    LoadPersistentDataset(workspace_.FileOf(workspace_.cdsPurchaseHistory), workspace_.cdsPurchaseHistory,
                          FileTest::ValidBinFile, sleep_);
    Status("Loading portfolio...");
    LoadPersistentDataset(workspace_.FileOf(workspace_.cds), workspace_.cds, FileTest::Exists, sleep_);
    // The holdings' computed values follow their own fields, so they are brought up to date on loading;
    // their portions are shown, not written back.
    workspace_.cds.RecalculateAll();
    UpdatePortions(workspace_.cds, {});
    window_.ResetCalculatorChoices();

    try {
        UpdateExchangeRatesOnStart(*rates_, workspace_.Settings(), interaction_);
    } catch (const ParseFailure &) {
        // An answer that cannot be read (the service's error page) keeps the stored rates, like no answer;
        // at start-up it must not skip every step after it. "Update Now" still reports it.
    }
    ReconvertForeignDividends(workspace_, clock_, MainThreadConverter(rates_.get()));

    window_.LoadDisplaySettingsIntoEditors();
    std::vector<std::string> fullNames;
    for (size_t i = 0; i < israelis.RecordCount(); ++i) {
        israelis.MoveTo(i);
        fullNames.push_back(israelis.AsString("stock_full_name"));
    }
    window_.FillIsraeliPicker(fullNames);

    Status("Loading conditional formatting...");
    LoadPersistentDataset(folder.File(FileNames::kConditionalFormatting), workspace_.cdsConditionalFormatting,
                          FileTest::ValidBinFile, sleep_);
    window_.ReapplyConditionalFormatting();
}

void StartupSequence::FinishStartup()
{
    GlobalSettings &settings = workspace_.Settings();
    Status("Finishing startup processes...");
    window_.BuildAllPortfoliosMenu(
        IncludedPortfolioChecks(workspace_.Folder().Portfolios(), settings.IncludedPortfolioItems()));
    window_.ApplyMoneyFormats();
    window_.FocusFirstScreenerRow();
    window_.SelectDateFormat(settings.DateFormat());
    window_.ShowStartPage(StartPageCode(settings.StartWith(), settings.StartApplicationWith()));
}

} // namespace perennia
