/*
 * Validates and creates a new portfolio folder. CheckNewPortfolio runs three groups of checks in
 * order (the name, the commission plan, then the e-mail, your name, tax and copy source) and
 * reports the first refusal with the number of its group. CreateNewPortfolio repeats that check,
 * creates the folder under the data folder, writes its settings file and, when asked, copies
 * another portfolio's holdings and transactions into it, removing the folder again if any of that
 * throws. Only after success are the e-mail, your name and last portfolio written to the global
 * settings.
 */
#include "NewPortfolio.h"

#include "EmailAddress.h"
#include "Portfolios.h"

#include <AtomicFile.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <ProfileFile.h>
#include <Schema.h>
#include <ScreenerListCommands.h>
#include <Settings.h>
#include <TelAvivSecurities.h>
#include <Text.h>
#include <TextCodec.h>
#include <ValueLimits.h>
#include <Workspace.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace perennia {
namespace {

namespace fs = std::filesystem;

// The longest name the file system takes for one folder, in bytes.
constexpr std::size_t kLongestFolderName = 255;

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, two bytes in UTF-8).
bool HasControlCharacter(std::string_view aText)
{
    for (std::size_t i = 0; i < aText.size(); ++i) {
        const auto byte = static_cast<unsigned char>(aText[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // A byte 0xC2 followed by 0x80 to 0x9F is the two-byte UTF-8 form of a C1 control; the
        // bounds test keeps a trailing 0xC2 from reading past the end.
        if (byte == 0xC2 && i + 1 < aText.size()) {
            const auto next = static_cast<unsigned char>(aText[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

// The files the program keeps beside the portfolios, present or still to come: a portfolio folder of
// such a name would be taken for the file.
bool IsProgramFileName(std::string_view aName)
{
    const std::string_view names[] = {FileNames::kSettings,
                                      FileNames::kScreener,
                                      FileNames::kDividendHistory,
                                      FileNames::kExchangeRates,
                                      FileNames::kConditionalFormatting,
                                      FileNames::kGridLayouts,
                                      kTelAvivSecuritiesFile,
                                      kDownloadedScreener,
                                      "Perennia.lock",
                                      ".Perennia.journal"};
    // Compared ignoring case, so "perennia.lock" is refused like "Perennia.lock".
    return std::any_of(std::begin(names), std::end(names),
                       [aName](std::string_view aFile) { return EqualsNoCase(aFile, aName); });
}

// Whether the data folder holds an entry of that name in any letter case, a file as well as a folder.
bool DataFolderHolds(const fs::path &aFolder, std::string_view aName)
{
    std::error_code error;
    // An error opening or advancing the listing ends the walk, and the folder then counts as not
    // holding the name.
    for (fs::directory_iterator it(aFolder, error), end; !error && it != end; it.increment(error)) {
        if (EqualsNoCase(it->path().filename().string(), aName))
            return true;
    }
    return false;
}

std::optional<std::string> NameProblem(const Workspace &aWorkspace, const std::vector<std::string> &aExisting,
                                       std::string_view aName)
{
    // The not-a-folder refusal is held back, so that an existing entry or a control character is
    // reported before it; every other refusal returns at once.
    if (const auto refusal = CheckNewPortfolioName(aExisting, aName))
        if (*refusal != kPortfolioNameNotFolder)
            return std::string(*refusal);
    const std::string_view name = Trim(aName);
    if (DataFolderHolds(aWorkspace.Folder().Root(), name))
        return std::string(kPortfolioNameExists);
    if (HasControlCharacter(name))
        return std::string(kPortfolioNameControl);
    if (!IsPlainFolderName(name))
        return std::string(kPortfolioNameNotFolder);
    // Two limits: UTF-16 units against the width of the portfolio field, and UTF-8 bytes against
    // the folder limit. A name of 130 two-byte letters is 130 units but 260 bytes, refused by the
    // second.
    if (Utf16Length(name) > LongestPortfolioName() || name.size() > kLongestFolderName)
        return std::string(kPortfolioNameTooLong);
    if (IsProgramFileName(name))
        return std::string(kPortfolioNameProgramFile);
    return std::nullopt;
}

std::optional<std::string> PlanProblem(const CommissionPlan &aPlan)
{
    if (!aPlan.priceSelected && !aPlan.percentSelected && !aPlan.fixedSelected)
        return std::string(kChooseCommissionsPlan);
    // Each amount is checked whether or not its plan is selected, in this order, and the first
    // problem is returned.
    const std::pair<const char *, double> amounts[] = {
        {"The commission per share", aPlan.pricePerStock},
        {"The minimum commission", aPlan.priceMinimum},
        {"The commission percent", aPlan.percentPerTransaction},
        {"The minimum commission", aPlan.percentMinimum},
        {"The fixed commission", aPlan.fixedCommission},
        {"The additional commission", aPlan.additionalCommission},
    };
    for (const auto &[what, amount] : amounts)
        if (auto problem = AmountProblem(what, amount))
            return problem;
    return std::nullopt;
}

std::optional<std::string> PropertiesProblem(const Workspace &aWorkspace, const NewPortfolioRequest &aRequest)
{
    // An empty or blank address is allowed; any other must pass IsValidEmail.
    if (!Trim(aRequest.email).empty() && !IsValidEmail(aRequest.email))
        return std::string(kInvalidEmail);
    if (Utf8Length(aRequest.email) > kLongestWizardText)
        return "The e-mail address can have at most " + std::to_string(kLongestWizardText) + " characters";
    if (Utf8Length(aRequest.yourName) > kLongestWizardText)
        return "Your name can have at most " + std::to_string(kLongestWizardText) + " characters";
    if (auto problem = AmountProblem("The default tax", aRequest.taxDeduction))
        return problem;
    // The copy source is checked only when the new portfolio starts as a copy.
    if (aRequest.start == PortfolioStart::CopyFrom && !aWorkspace.Folder().PortfolioExists(aRequest.copyFrom))
        return std::string(kCopySourceMissing);
    return std::nullopt;
}

// The source's holdings and transactions into the new folder, each transaction renamed to aName. A file
// the source lacks, or that is damaged, is left out.
void CopyPortfolioFiles(const Workspace &aWorkspace, const fs::path &aSource, const fs::path &aTarget,
                        const std::string &aName)
{
    const fs::path holdings = DataFolder::Entry(aSource, FileNames::kPortfolio);
    // The holdings file is copied byte for byte, written atomically, and only when it passes
    // validBinFile.
    if (validBinFile(holdings))
        WriteFileAtomically(aTarget / FileNames::kPortfolio, ReadWholeFile(holdings));
    const fs::path history = DataFolder::Entry(aSource, FileNames::kPurchaseHistory);
    // A damaged or absent history leaves the new folder with the holdings alone.
    if (!validBinFile(history))
        return;
    const auto transactions = MakeDataset("cdsPurchaseHistory");
    LoadDataSetFile(history, *transactions);
    {
        // Events stay suspended while every transaction's portfolio field is rewritten, until the
        // block closes.
        const auto events = transactions->SuspendEvents();
        for (transactions->First(); !transactions->Eof(); transactions->Next()) {
            transactions->Edit();
            transactions->Set("portfolio", aName);
            transactions->Post();
        }
    }
    aWorkspace.SaveTo(*transactions, aTarget / FileNames::kPurchaseHistory);
}

void WritePortfolioSettings(const fs::path &aFolder, const NewPortfolioRequest &aRequest)
{
    // The settings file is recreated first so PortfolioSettings writes into a fresh file.
    ProfileFile::Recreate(DataFolder::Entry(aFolder, FileNames::kSettings));
    PortfolioSettings settings(aFolder);
    SaveCommissionSettings(settings, aRequest.plan);
    settings.SetCommissionsCurrency(aRequest.commissionsCurrency);
    settings.SetTaxDeduction(aRequest.taxDeduction);
}

} // namespace

std::size_t LongestPortfolioName()
{
    for (const FieldDef &field : SchemaOf("cdsPurchaseHistory").fields)
        if (field.name == "portfolio")
            return static_cast<std::size_t>(field.size);
    // Without a portfolio field the limit is 0, and NameProblem then refuses any non-empty name as
    // too long.
    return 0;
}

std::optional<NewPortfolioRefusal> CheckNewPortfolio(const Workspace &aWorkspace,
                                                     const std::vector<std::string> &aExisting,
                                                     const NewPortfolioRequest &aRequest)
{
    // The number names the group of checks that refused: 1 the name, 2 the commission plan, 3 the
    // other properties.
    if (auto problem = NameProblem(aWorkspace, aExisting, aRequest.name))
        return NewPortfolioRefusal{1, std::move(*problem)};
    if (auto problem = PlanProblem(aRequest.plan))
        return NewPortfolioRefusal{2, std::move(*problem)};
    if (auto problem = PropertiesProblem(aWorkspace, aRequest))
        return NewPortfolioRefusal{3, std::move(*problem)};
    return std::nullopt;
}

std::string CreateNewPortfolio(Workspace &aWorkspace, const std::vector<std::string> &aExisting,
                               const NewPortfolioRequest &aRequest)
{
    // The same checks guard creation, with a refusal becoming std::invalid_argument carrying its
    // message.
    if (const auto refusal = CheckNewPortfolio(aWorkspace, aExisting, aRequest))
        throw std::invalid_argument(refusal->message);
    const std::string name(Trim(aRequest.name));
    // The checks leave a plain folder name that no entry has: the folder is new and inside the data folder.
    const fs::path folder = aWorkspace.Folder().PortfolioFolder(name);
    // create_directory itself can throw before the try, and then there is no folder to remove.
    fs::create_directory(folder);
    try {
        WritePortfolioSettings(folder, aRequest);
        if (aRequest.start == PortfolioStart::CopyFrom)
            CopyPortfolioFiles(aWorkspace, aWorkspace.Folder().PortfolioFolder(aRequest.copyFrom), folder,
                               name);
    } catch (...) {
        std::error_code ignored;
        // Removal errors are ignored so the original exception is the one rethrown.
        fs::remove_all(folder, ignored);
        throw;
    }
    // Global settings change only after the folder is complete; the e-mail is stored trimmed, the
    // name as given.
    GlobalSettings &settings = aWorkspace.Settings();
    settings.SetEmail(Trim(aRequest.email));
    settings.SetYourName(aRequest.yourName);
    settings.SetLastPortfolio(name);
    // The trimmed name, which is also the folder's name.
    return name;
}

} // namespace perennia
