/*
 * Runs the two commands that import the screener list: one from a file the user picks, one from
 * the workbook downloaded from the address set in settings. Both refuse to run while a batch is
 * processing, and both end in ImportFrom. ImportFrom wraps ImportScreenerFile in the progress
 * window and turns its errors, notes and counts into messages and a ListImportOutcome. The
 * download path first fetches the tools page to get the list's date and asks the user to confirm
 * it. It then checks the workbook answer and writes it to a work file in the data folder, which is
 * removed however the command returns.
 */
#include "ScreenerListCommands.h"

#include "ScreenerImport.h"

#include <AtomicFile.h>
#include <BatchEngine.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <HttpClient.h>
#include <Ports.h>
#include <Settings.h>
#include <Text.h>
#include <WorkbookReader.h>
#include <Workspace.h>

#include <filesystem>
#include <system_error>

namespace perennia {
namespace {

// Shows each note of a list on a line of one message, so that a list with many odd rows is one box.
void ShowNotes(Interaction &aInteraction, const std::vector<std::string> &aNotes)
{
    // At most twenty notes are listed. With 25 notes the message shows 20 lines and then "... and
    // 5 more".
    constexpr std::size_t kShown = 20;
    if (aNotes.empty())
        return;
    std::string text;
    for (std::size_t i = 0; i < aNotes.size() && i < kShown; ++i)
        text += (text.empty() ? "" : "\r\n") + aNotes[i];
    if (aNotes.size() > kShown)
        text += "\r\n... and " + std::to_string(aNotes.size() - kShown) + " more";
    aInteraction.ShowMessage(text);
}

// A ScreenerFileError means the file was partly read, so it is reported as an incomplete list.
// Workbook and read errors mean nothing was taken, giving NotRun. Any other exception hides the
// progress window and propagates.
ListImportOutcome ImportFrom(const ScreenerListServices &aServices, const std::filesystem::path &aFile)
{
    Workspace &workspace = aServices.workspace;
    Interaction &interaction = aServices.interaction;
    Dataset &screener = workspace.cdsScreener;
    interaction.ShowProgress("Importing file...");
    // Events are processed once so the progress text can appear before the import blocks.
    interaction.ProcessEvents();
    ScreenerImportResult result;
    try {
        result = ImportScreenerFile(aFile, screener, workspace.FileOf(screener), workspace.Settings(),
                                    aServices.clock);
    } catch (const ScreenerFileError &error) {
        interaction.HideProgress();
        interaction.ShowMessage(error.what());
        interaction.ShowMessage(kIncompleteScreenerList);
        return ListImportOutcome::Incomplete;
    } catch (const WorkbookError &error) {
        interaction.HideProgress();
        interaction.ShowMessage(error.what());
        return ListImportOutcome::NotRun;
    } catch (const FileReadError &error) {
        interaction.HideProgress();
        interaction.ShowMessage(error.what());
        return ListImportOutcome::NotRun;
    } catch (...) {
        interaction.HideProgress();
        throw;
    }
    interaction.HideProgress();
    ShowNotes(interaction, result.notes);
    // Even a read that throws nothing can be cut short, so counts.complete decides between the
    // incomplete-list message and the summary.
    if (!result.counts.complete) {
        interaction.ShowMessage(kIncompleteScreenerList);
        return ListImportOutcome::Incomplete;
    }
    interaction.ShowMessage(ScreenerImportSummary(result.counts));
    return ListImportOutcome::Complete;
}

bool Refused(const ScreenerListServices &aServices)
{
    // An empty processing function counts as no batch running.
    if (aServices.processing && aServices.processing()) {
        aServices.interaction.ShowMessage(kWaitForCurrentProcess);
        return true;
    }
    return false;
}

std::string WithoutTrailingSlash(std::string aAddress)
{
    // Every trailing slash is dropped, so "host//" becomes "host" and each path below can be
    // appended with one "/".
    while (!aAddress.empty() && aAddress.back() == '/')
        aAddress.pop_back();
    return aAddress;
}

} // namespace

std::string ListDateOfPage(std::string_view aPage)
{
    constexpr std::string_view kMarker = "Updated ";
    // Only the first marker counts. For "Updated 3 May <br>" the result is "3 May" after trimming.
    const std::size_t at = aPage.find(kMarker);
    if (at == std::string_view::npos)
        return {};
    std::string_view rest = aPage.substr(at + kMarker.size());
    // With no '<' after the marker, find gives npos and substr keeps the rest of the page.
    rest = rest.substr(0, rest.find('<'));
    return std::string(Trim(rest));
}

ListImportOutcome ImportScreenerListFile(const ScreenerListServices &aServices)
{
    if (Refused(aServices))
        return ListImportOutcome::NotRun;
    const std::optional<std::string> file = aServices.interaction.ChooseOpenFile(kScreenerFileTypes);
    // A cancelled dialog ends the command without any message.
    if (!file)
        return ListImportOutcome::NotRun;
    return ImportFrom(aServices, *file);
}

ListImportOutcome ImportCorvinList(const ScreenerListServices &aServices, const HttpClientFactory &aWeb)
{
    if (Refused(aServices))
        return ListImportOutcome::NotRun;
    Interaction &interaction = aServices.interaction;
    const std::string base = WithoutTrailingSlash(
        std::string(Trim(aServices.workspace.Settings().SourceAddress(kCorvinListSource, ""))));
    // With no address set, the user is told and the file import runs in its place, so the outcome
    // is that of the file command.
    if (base.empty()) {
        interaction.ShowMessage(kNoListAddress);
        return ImportScreenerListFile(aServices);
    }

    interaction.ShowProgress("Checking list date...");
    interaction.ProcessEvents();
    const HttpResponse page
        = aWeb.NewClient()->Get(base + "/Tools/Tools.asp", UserAgentChoice::ClientDefault);
    interaction.HideProgress();
    // A failed request or any status other than 200 ends the command quietly, before the user is
    // asked anything.
    if (!page.ok || page.status != 200)
        return ListImportOutcome::NotRun;
    if (!interaction.AskYesNo("The file is from " + ListDateOfPage(page.body) + ", continue?"))
        return ListImportOutcome::NotRun;

    interaction.ShowProgress("Downloading screener file ");
    interaction.ProcessEvents();
    HttpResponse list = aWeb.NewClient()->Get(base + "/Tools/dividend-champions-screener.xlsm",
                                              UserAgentChoice::ClientDefault);
    interaction.HideProgress();
    // Only a whole workbook is taken: a page of the site, an error page or a cut answer is not a list.
    if (!list.ok || list.status != 200 || list.body.size() > kLargestListWorkbook
        || WorkbookKindOf(list.body) == WorkbookKind::None)
        return ListImportOutcome::NotRun;

    // The RemoveWorkFile guard deletes the work file when the function exits by return or by
    // exception. A failure to delete is ignored.
    const std::filesystem::path work = aServices.workspace.Folder().File(kDownloadedScreener);
    struct RemoveWorkFile
    {
        const std::filesystem::path &file;
        ~RemoveWorkFile()
        {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    } const removal{work};
    WriteFileAtomically(work, list.body);
    // The body is cleared once written, so the downloaded bytes are not also held in memory while
    // the import reads the file.
    list.body.clear();
    return ImportFrom(aServices, work);
}

} // namespace perennia
