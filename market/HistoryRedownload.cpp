/*
 * Gets the batch of "Delete and re-download history" ready and starts it. PrepareHistoryRedownload
 * works on its datasets through AllRecords guards, which lift a dataset's filter for the scan and
 * afterwards put the filter, position and display back. ClearAndRedownloadDivHistory asks first,
 * claims the engine with BeginProcess, prepares the datasets and only then calls Start. If the
 * preparation throws, it gives the claim back with AbandonProcess.
 */
#include "HistoryRedownload.h"

#include "BatchEngine.h"

#include <Dataset.h>
#include <Ports.h>
#include <Workspace.h>

#include <string>

namespace perennia {
namespace {

// Shows every record while it lives, then puts the filter, the current record and the display back.
class AllRecords
{
public:
    // The filter text and bookmark are read before the filter is cleared, so the destructor can
    // bring back the view the user had.
    explicit AllRecords(Dataset &aDataset)
        : dataset_(aDataset)
        , filter_(aDataset.FilterText())
        , current_(aDataset.GetBookmark())
    {
        dataset_.DisableControls();
        dataset_.ClearFilter();
    }
    AllRecords(const AllRecords &) = delete;
    AllRecords &operator=(const AllRecords &) = delete;
    ~AllRecords()
    {
        if (!filter_.empty())
            dataset_.SetFilter(filter_);
        // The bookmarked row may be gone, as when it was one of the deleted dividends; then the
        // first row becomes current.
        if (!dataset_.GotoBookmark(current_))
            dataset_.First();
        dataset_.EnableControls();
    }

private:
    Dataset &dataset_;
    std::string filter_;
    Dataset::Bookmark current_;
};

} // namespace

std::size_t PrepareHistoryRedownload(Dataset &aHistory, Dataset &aScreener, Dataset &aProcess,
                                     Dataset &aProcessHistory, std::string_view aSymbol)
{
    std::size_t removed = 0;
    {
        // The inner scope ends this guard, restoring the history's filter and position, before the
        // working datasets are touched.
        const AllRecords all(aHistory);
        aHistory.First();
        // There is no Next after Delete: the record that Delete leaves current is the next one
        // tested.
        while (!aHistory.Eof()) {
            if (aHistory.AsString("ticker") == aSymbol) {
                aHistory.Delete();
                ++removed;
            } else {
                aHistory.Next();
            }
        }
    }

    aProcess.EmptyDataset();
    aProcessHistory.EmptyDataset();
    // This guard lives until the return, so the screener's view comes back only after the last
    // working row is posted.
    const AllRecords all(aScreener);
    const auto &fields = aScreener.Fields();
    for (aScreener.First(); !aScreener.Eof(); aScreener.Next()) {
        if (aScreener.AsString("ticker") != aSymbol)
            continue;
        aProcess.Append();
        // The identity is the working row's own.
        for (std::size_t f = 1; f < fields.size(); ++f) {
            // Starting at index 1 skips the first field; a screener field that the working dataset
            // lacks is passed over.
            if (aProcess.FieldIndex(fields[f].name) >= 0)
                aProcess.Set(fields[f].name, aScreener.Get(fields[f].name));
        }
        aProcess.Post();
    }
    return removed;
}

bool ClearAndRedownloadDivHistory(std::string_view aSymbol, bool aQuiet, BatchEngine &aEngine,
                                  Workspace &aWorkspace, Interaction &aInteraction)
{
    if (aEngine.Processing()) {
        aInteraction.ShowMessage(kWaitForCurrentProcess);
        return false;
    }
    if (!aQuiet
        && !aInteraction.AskYesNo("Clear and re-download dividend history for " + std::string(aSymbol) + "?"))
        return false;
    if (!aEngine.BeginProcess(aInteraction))
        return false;
    // If the preparation throws, AbandonProcess gives up the claim BeginProcess made, and then the
    // exception goes on to the caller.
    try {
        PrepareHistoryRedownload(aWorkspace.cdsDividendHistory, aWorkspace.cdsScreener,
                                 aWorkspace.cds4Process, aWorkspace.cdsDividendHistory4Process, aSymbol);
    } catch (...) {
        aEngine.AbandonProcess();
        throw;
    }
    aEngine.Start(BatchMode::History, {}, aWorkspace.cdsScreener, {});
    return true;
}

} // namespace perennia
