#pragma once

#include <Ports.h>

#include <functional>
#include <string>
#include <vector>

namespace perennia::test {

// The main thread's side of the user interface as the market-data rules see it: it records the progress
// window, the busy cursor and every event-loop pass, and can run a piece of work during such a pass the
// way a repaint would.
class RecordingWindow final : public Interaction
{
public:
    std::vector<std::string> progressTexts;
    std::vector<bool> busyChanges;
    bool progressVisible = false;
    int progressShown = 0;
    int barAtZero = 0;
    std::function<void()> onProcessEvents;

    void ShowMessage(std::string_view) override {}
    bool AskYesNo(std::string_view) override { return false; }
    std::optional<std::string> Prompt(std::string_view, std::string_view, std::string_view) override
    {
        return std::nullopt;
    }
    std::optional<std::string> ChooseOpenFile(std::string_view) override { return std::nullopt; }
    std::optional<std::string> ChooseSaveFile(std::string_view, std::string_view) override
    {
        return std::nullopt;
    }
    std::string ClipboardText() override { return {}; }
    void SetClipboardText(std::string_view) override {}
    void SetBusy(bool aBusy) override { busyChanges.push_back(aBusy); }
    void ShowProgress(std::string_view, bool) override
    {
        progressVisible = true;
        ++progressShown;
    }
    void SetProgressText(std::string_view aText) override { progressTexts.emplace_back(aText); }
    void SetProgressBar(int aPosition, int) override { barAtZero += aPosition == 0 ? 1 : 0; }
    bool ProgressCancelled() override { return false; }
    void HideProgress() override { progressVisible = false; }
    void OpenInBrowser(std::string_view) override {}
    void ProcessEvents() override
    {
        if (onProcessEvents)
            onProcessEvents();
    }
};

} // namespace perennia::test
