#pragma once

#include "Value.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace perennia {

// What the core asks of the person in front of the program. The Qt layer implements it with real windows;
// tests use a scripted implementation that answers in order and records every message.
class Interaction
{
public:
    virtual ~Interaction() = default;

    virtual void ShowMessage(std::string_view aText) = 0;
    virtual bool AskYesNo(std::string_view aQuestion) = 0;
    // The one-line prompt: nullopt when cancelled.
    virtual std::optional<std::string> Prompt(std::string_view aCaption, std::string_view aLabel,
                                              std::string_view aInitial)
        = 0;
    // aFilter is "Name|*.ext|Name|*.ext". nullopt when cancelled.
    virtual std::optional<std::string> ChooseOpenFile(std::string_view aFilter) = 0;
    virtual std::optional<std::string> ChooseSaveFile(std::string_view aFilter, std::string_view aFileName)
        = 0;
    virtual std::string ClipboardText() = 0;
    virtual void SetClipboardText(std::string_view aText) = 0;
    virtual void SetBusy(bool aBusy) = 0;

    // The progress window: status text, bar and an optional Cancel button.
    virtual void ShowProgress(std::string_view aText, bool aCancellable = false) = 0;
    virtual void SetProgressText(std::string_view aText) = 0;
    virtual void SetProgressBar(int aPosition, int aMaximum) = 0;
    virtual bool ProgressCancelled() = 0;
    virtual void HideProgress() = 0;

    virtual void OpenInBrowser(std::string_view aAddress) = 0;
    // One pass of the user-interface event loop, so that a status text appears and clicks are served.
    virtual void ProcessEvents() = 0;
};

// Nobody in front of the program (the command-line tool, benchmarks): messages go to aMessages when one is
// given, every question is answered No, every prompt and file choice is cancelled, the rest does nothing.
class HeadlessInteraction final : public Interaction
{
public:
    explicit HeadlessInteraction(std::ostream *aMessages = nullptr)
        : messages_(aMessages)
    {}

    void ShowMessage(std::string_view aText) override;
    bool AskYesNo(std::string_view aQuestion) override;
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
    void SetBusy(bool) override {}
    void ShowProgress(std::string_view, bool) override {}
    void SetProgressText(std::string_view) override {}
    void SetProgressBar(int, int) override {}
    bool ProgressCancelled() override { return false; }
    void HideProgress() override {}
    void OpenInBrowser(std::string_view) override {}
    void ProcessEvents() override {}

private:
    std::ostream *messages_;
};

// Every rule that says "today", "yesterday" or "now" reads this clock, so tests fix the date.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual DateTime NowLocal() const = 0;
    virtual DateTime NowUtc() const = 0;
    Date Today() const;
};

// The system clock.
class SystemClock final : public Clock
{
public:
    DateTime NowLocal() const override;
    DateTime NowUtc() const override;
};

// The system clock moved by whole days so that today is the day given (--today), to reproduce what the
// program shows on that day; without a day it is the system clock. The time of day is kept, so rules that
// look at the hour still see a real one.
class DayShiftedClock final : public Clock
{
public:
    explicit DayShiftedClock(std::optional<Date> aToday);
    DateTime NowLocal() const override { return DateTime{system_.NowLocal().msecs + shift_}; }
    DateTime NowUtc() const override { return DateTime{system_.NowUtc().msecs + shift_}; }

private:
    SystemClock system_;
    int64_t shift_ = 0;
};

// Runs a function on the main thread and waits for it: the batch engine's hand-back.
class MainThread
{
public:
    virtual ~MainThread() = default;
    virtual void RunAndWait(const std::function<void()> &aWork) = 0;
};

} // namespace perennia
