#pragma once

#include <Ports.h>

#include <QPointer>
#include <QWidget>

#include <functional>

namespace perennia {

class TfrmSplash;

// The person in front of the program, reached through real windows: message boxes titled "Perennia",
// the one-line prompt, file choosers, the clipboard, the busy cursor and the progress window.
class QtInteraction final : public Interaction
{
public:
    QtInteraction();
    ~QtInteraction() override;

    // The window dialogs belong to; may be null (the dialogs are then centred on the screen).
    void SetParentWindow(QWidget *aParent) { parent_ = aParent; }
    // Runs when the progress window's Cancel is pressed.
    void SetOnCancel(std::function<void()> aOnCancel);
    TfrmSplash &ProgressWindow();
    // Nobody sits in front of the program (the screenshot run): every message is answered OK, every
    // question No, every prompt and file choice Cancel, at once and without a window, and each is said on
    // stderr.
    void SetUnattended(bool aUnattended) { unattended_ = aUnattended; }

    void ShowMessage(std::string_view aText) override;
    bool AskYesNo(std::string_view aQuestion) override;
    std::optional<std::string> Prompt(std::string_view aCaption, std::string_view aLabel,
                                      std::string_view aInitial) override;
    std::optional<std::string> ChooseOpenFile(std::string_view aFilter) override;
    std::optional<std::string> ChooseSaveFile(std::string_view aFilter, std::string_view aFileName) override;
    std::string ClipboardText() override;
    void SetClipboardText(std::string_view aText) override;
    void SetBusy(bool aBusy) override;
    void ShowProgress(std::string_view aText, bool aCancellable = false) override;
    void SetProgressText(std::string_view aText) override;
    void SetProgressBar(int aPosition, int aMaximum) override;
    bool ProgressCancelled() override;
    void HideProgress() override;
    void OpenInBrowser(std::string_view aAddress) override;
    void ProcessEvents() override;

private:
    QPointer<QWidget> parent_;
    TfrmSplash *progress_ = nullptr; // owned; a window of its own
    std::function<void()> onCancel_;
    int busy_ = 0;
    bool unattended_ = false;
};

// "Name|*.ext|Other|*.a;*.b" as a Qt file-dialog filter: "Name (*.ext);;Other (*.a *.b)".
QString FileDialogFilter(std::string_view aFilter);

} // namespace perennia
