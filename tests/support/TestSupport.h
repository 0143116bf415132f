#pragma once

#include <Calendar.h>
#include <Dataset.h>
#include <Ports.h>
#include <Workspace.h>

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace perennia::test {

inline Date D(int aYear, int aMonth, int aDay)
{
    return DateFromCivil(aYear, aMonth, aDay);
}

// Appends one record with the given field values and posts it.
using Fields = std::map<std::string, Value>;
void Add(Dataset &aDataset, const Fields &aFields);

// A clock that shows the time a test sets.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(DateTime aNow)
        : now_(aNow)
    {}
    DateTime NowLocal() const override { return now_; }
    DateTime NowUtc() const override { return now_; }
    void Set(DateTime aNow) { now_ = aNow; }

private:
    DateTime now_;
};

// Answers questions and prompts from a script, in order, and records everything shown. A question the
// script has no answer for fails the test (the answer is then No).
class ScriptedInteraction final : public Interaction
{
public:
    std::deque<bool> answers;
    std::deque<std::optional<std::string>> promptAnswers;
    std::deque<std::optional<std::string>> fileChoices;
    std::string clipboard;

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::string> progressTexts;
    std::vector<std::string> openedAddresses;
    bool progressVisible = false;
    bool cancelProgress = false;
    int processEventsCalls = 0;

    void ShowMessage(std::string_view aText) override;
    bool AskYesNo(std::string_view aQuestion) override;
    std::optional<std::string> Prompt(std::string_view aCaption, std::string_view aLabel,
                                      std::string_view aInitial) override;
    std::optional<std::string> ChooseOpenFile(std::string_view aFilter) override;
    std::optional<std::string> ChooseSaveFile(std::string_view aFilter, std::string_view aFileName) override;
    std::string ClipboardText() override { return clipboard; }
    void SetClipboardText(std::string_view aText) override { clipboard = aText; }
    void SetBusy(bool) override {}
    void ShowProgress(std::string_view aText, bool aCancellable) override;
    void SetProgressText(std::string_view aText) override { progressTexts.emplace_back(aText); }
    void SetProgressBar(int, int) override {}
    bool ProgressCancelled() override { return cancelProgress; }
    void HideProgress() override { progressVisible = false; }
    void OpenInBrowser(std::string_view aAddress) override { openedAddresses.emplace_back(aAddress); }
    void ProcessEvents() override { ++processEventsCalls; }
};

// Makes the portfolio's folder in the workspace's data folder, opens the global settings with it as
// LastPortfolio, and opens it.
void OpenNewPortfolio(Workspace &aWorkspace, const std::string &aName);

// A fresh folder under the system's temporary folder, removed when the object goes.
class TempFolder
{
public:
    TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    ~TempFolder();
    const std::filesystem::path &Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// What a spreadsheet reader that is not ours makes of a workbook: xlsx2csv's CSV of its first sheet, with
// any options given ("--ignore-formats=float"); empty when the reader cannot be run.
std::string SpreadsheetReadBack(const std::filesystem::path &aWorkbook, const std::string &aOptions = {});

} // namespace perennia::test
