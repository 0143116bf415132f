#pragma once

#include <cstddef>
#include <string_view>

namespace perennia {

class BatchEngine;
class Dataset;
class Interaction;
class Workspace;

// What "Delete and re-download history" does before its batch starts: every dividend of aSymbol leaves the
// history (its filter and current row stay as they were), the working datasets are emptied and the
// screener's rows of the symbol become the batch's working rows (every field of the same name but ID). A
// symbol the screener lacks leaves the batch empty. Returns the number of dividends removed.
std::size_t PrepareHistoryRedownload(Dataset &aHistory, Dataset &aScreener, Dataset &aProcess,
                                     Dataset &aProcessHistory, std::string_view aSymbol);

// ClearAndRedownloadDivHistory: while a batch runs only says kWaitForCurrentProcess. Unless aQuiet, asks
// whether to go on. Then removes the symbol's dividends and starts a history batch on the screener's row of
// the symbol with BatchRunning set, so a caller can wait for it. Returns whether the batch started.
bool ClearAndRedownloadDivHistory(std::string_view aSymbol, bool aQuiet, BatchEngine &aEngine,
                                  Workspace &aWorkspace, Interaction &aInteraction);

} // namespace perennia
