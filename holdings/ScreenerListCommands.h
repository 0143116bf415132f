#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace perennia {

class Clock;
class HttpClientFactory;
class Interaction;
class Workspace;

// The key of [Sources] that holds the base address the published list is downloaded from. Empty by
// default: no address is known to serve the files today.
inline constexpr std::string_view kCorvinListSource = "CorvinList";
// The most bytes a downloaded list workbook may have.
inline constexpr std::size_t kLargestListWorkbook = 20u * 1024 * 1024;
// The work file of a download in the data folder, present only while the import runs.
inline constexpr std::string_view kDownloadedScreener = "Screener.xlsm";

inline constexpr std::string_view kNoListAddress
    = "Corvin's list cannot be downloaded: no address is set for it (CorvinList in the [Sources] section of "
      "Settings.ini). Choose the screener sheet you saved from the list instead: its CSV export or the "
      "workbook.";

// What the list commands work on. processing tells whether a batch runs; the list is not imported
// meanwhile, as the batch's end writes into the screener.
struct ScreenerListServices
{
    Workspace &workspace;
    Interaction &interaction;
    const Clock &clock;
    std::function<bool()> processing;
};

// How an import command ended, for the one who started it (the wizard reports it).
enum class ListImportOutcome { NotRun, Incomplete, Complete };

// "Import Corvin screener sheet file (CSV)": asks for the file (the CSV export or the workbook); cancel ends
// the command. The list goes into the screener and "Screener.bin" is saved; the progress window is shown
// meanwhile. A refused file is said with the incomplete-list message after it; a cut list is kept as read and
// said to be incomplete; a complete one records today as the last import and says what it changed. Rows that
// were left out are named.
ListImportOutcome ImportScreenerListFile(const ScreenerListServices &aServices);

// "Import Corvin list" and "Import Corvin screener (Automatic processing)": with no address for the list it
// says so (kNoListAddress) and offers the file import. Else: the list's date from "/Tools/Tools.asp" ("The
// file is from DATE, continue?"), then the screener workbook "/Tools/dividend-champions-screener.xlsm", taken
// only with status 200, the signature of a workbook and at most kLargestListWorkbook bytes, is read (never
// run) as the file import reads it. A failed request or a refused answer ends the command quietly; the work
// file is removed whatever happened.
ListImportOutcome ImportCorvinList(const ScreenerListServices &aServices, const HttpClientFactory &aWeb);

// The list's date on the tools page: the text after the first "Updated " up to the next "<", trimmed; empty
// when the page has no such text.
std::string ListDateOfPage(std::string_view aPage);

} // namespace perennia
