#pragma once

#include <cstddef>
#include <string_view>

namespace perennia {

class Dataset;

// What "Delete and re-download history" does before its batch starts: every dividend of aSymbol leaves the
// history (its filter and current row stay as they were), the working datasets are emptied and the
// screener's rows of the symbol become the batch's working rows (every field of the same name but ID). A
// symbol the screener lacks leaves the batch empty. Returns the number of dividends removed.
std::size_t PrepareHistoryRedownload(Dataset &aHistory, Dataset &aScreener, Dataset &aProcess,
                                     Dataset &aProcessHistory, std::string_view aSymbol);

} // namespace perennia
