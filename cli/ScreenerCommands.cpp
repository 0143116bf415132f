/*
 * Runs the screener import and filter commands. RunScreenerCommand picks the clock (the system
 * clock when the request names none) and dispatches on the second word. Import takes the data
 * folder's lock and loads the screener dataset. It hands the file to the list importer, then
 * reports notes and a summary on aErr and the counts on aOut. Filter parses its options and reads
 * the list text from a file or the request's input stream. It loads the screener without a lock,
 * applies the symbols filter to a GridView and prints either the copy text or the tickers of the
 * shown rows.
 */
#include "ScreenerCommands.h"

#include "BatchFolder.h"

#include <AtomicFile.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <GridView.h>
#include <Ports.h>
#include <ScreenerImport.h>
#include <Settings.h>
#include <SymbolFilters.h>
#include <Workspace.h>

#include <istream>
#include <iterator>
#include <optional>
#include <ostream>

namespace perennia::cli {
namespace {

int Import(const ScreenerRequest &aRequest, const Clock &aClock, std::ostream &aOut, std::ostream &aErr)
{
    // Exactly "screener", "import" and the file.
    if (aRequest.words.size() != 3)
        throw ScreenerUsageError("screener import takes 1 argument: the list file");
    const std::filesystem::path file = aRequest.words[2];
    // The lock is taken before the workspace opens and is released when the function returns,
    // after all output.
    const BatchFolder::FolderLock lock(aRequest.dataFolder, aRequest.holder);
    Workspace workspace(aRequest.dataFolder, DataFolder::ProgramFolder());
    workspace.OpenGlobalSettings();
    Dataset &screener = workspace.cdsScreener;
    LoadPersistentDataset(workspace.FileOf(screener), screener, FileTest::ValidBinFile);
    const ScreenerImportResult result
        = ImportScreenerFile(file, screener, workspace.FileOf(screener), workspace.Settings(), aClock);
    for (const std::string &note : result.notes)
        aErr << note << "\n";
    // An incomplete list gets the fixed message in place of the summary; the counts below are
    // printed either way.
    aErr << (result.counts.complete ? ScreenerImportSummary(result.counts)
                                    : std::string(kIncompleteScreenerList))
         << "\n";
    const ScreenerImportCounts &counts = result.counts;
    aOut << "read," << counts.read << "\nadded," << counts.added << "\nupdated," << counts.updated
         << "\nremoved," << counts.removed << "\ncomplete," << (counts.complete ? "true" : "false") << "\n";
    return 0;
}

int Filter(const ScreenerRequest &aRequest, const Clock &aClock, std::ostream &aOut)
{
    std::optional<std::string> source;
    std::optional<std::string> copy;
    bool csv = false;
    // Words after "screener filter" are scanned in any order. For example, "a.txt --copy lines"
    // gives source a.txt and copy "lines". A second plain word throws.
    for (std::size_t i = 2; i < aRequest.words.size(); ++i) {
        const std::string &word = aRequest.words[i];
        if (word == "--csv") {
            csv = true;
        } else if (word == "--copy") {
            // The next word must exist and be csv or lines; ++i then consumes it so it is not
            // taken as the source.
            if (i + 1 == aRequest.words.size()
                || (aRequest.words[i + 1] != "csv" && aRequest.words[i + 1] != "lines"))
                throw ScreenerUsageError("--copy needs csv or lines");
            copy = aRequest.words[++i];
        } else if (!source) {
            source = word;
        } else {
            throw ScreenerUsageError("screener filter takes 1 list file, or - for the standard input");
        }
    }
    if (!source)
        throw ScreenerUsageError("screener filter needs a list file, or - for the standard input");
    std::string text;
    if (*source == "-") {
        if (aRequest.input == nullptr)
            throw ScreenerUsageError("there is no standard input to read");
        // Reads the stream to its end as one string.
        text.assign(std::istreambuf_iterator<char>(*aRequest.input), std::istreambuf_iterator<char>());
    } else {
        text = ReadWholeFile(*source);
    }
    Workspace workspace(aRequest.dataFolder, DataFolder::ProgramFolder());
    workspace.OpenGlobalSettings();
    Dataset &screener = workspace.cdsScreener;
    LoadPersistentDataset(workspace.FileOf(screener), screener, FileTest::ValidBinFile);
    GridView view(kScreenerGrid);
    FilterSymbolsFromText(text, csv, screener, view, aClock.NowLocal(), workspace.Settings().DateFormat());
    if (copy) {
        aOut << ListedSymbolsText(screener, view, *copy == "csv");
        return 0;
    }
    // std::get throws std::bad_variant_access if a ticker cell holds anything but text.
    const int ticker = screener.FieldIndex("ticker");
    for (const std::size_t row : view.ShownRows(screener))
        aOut << std::get<TextValue>(screener.RecordAt(row)[static_cast<std::size_t>(ticker)]) << "\n";
    return 0;
}

} // namespace

int RunScreenerCommand(const ScreenerRequest &aRequest, std::ostream &aOut, std::ostream &aErr)
{
    // Declared here so the reference chosen below stays valid through the whole dispatch.
    const SystemClock systemClock;
    const Clock &clock = aRequest.clock != nullptr ? *aRequest.clock : systemClock;
    if (aRequest.words.size() < 2)
        throw ScreenerUsageError("screener needs import or filter");
    if (aRequest.words[1] == "import")
        return Import(aRequest, clock, aOut, aErr);
    if (aRequest.words[1] == "filter")
        return Filter(aRequest, clock, aOut);
    throw ScreenerUsageError("\"" + aRequest.words[1] + "\" is not a screener command: import or filter");
}

} // namespace perennia::cli
