/*
 * Implements Interaction with Qt dialogs. Each method that would ask the user first checks
 * unattended_; when it is set, the method answers by itself and writes that answer to stderr
 * instead of opening a window. The progress window is created on first use and owned until
 * destruction. Busy requests are counted, so the destructor can undo any left open.
 */
#include "QtInteraction.h"

#include "PromptDialog.h"
#include "QtText.h"
#include "TfrmSplash.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include <cstdio>

namespace perennia {
namespace {

void SayAnswered(std::string_view aWhat, std::string_view aText, const char *aAnswer)
{
    // The "%.*s" with an explicit length prints the string_view, which need not end in a null
    // character.
    std::fprintf(stderr, "Perennia answered %s by itself with %s: %.*s\n", std::string(aWhat).c_str(),
                 aAnswer, static_cast<int>(aText.size()), aText.data());
}

} // namespace

QtInteraction::QtInteraction() = default;

QtInteraction::~QtInteraction()
{
    // Each SetBusy(true) pushed one override cursor; popping them all leaves Qt's cursor stack as
    // it was found.
    while (busy_ > 0)
        SetBusy(false);
    delete progress_;
}

TfrmSplash &QtInteraction::ProgressWindow()
{
    if (progress_ == nullptr) {
        progress_ = new TfrmSplash;
        // The handler is read when Cancel is pressed, so SetOnCancel works before or after the
        // window exists; an empty handler does nothing.
        progress_->OnCancel = [this] {
            if (onCancel_)
                onCancel_();
        };
    }
    return *progress_;
}

void QtInteraction::SetOnCancel(std::function<void()> aOnCancel)
{
    onCancel_ = std::move(aOnCancel);
}

void QtInteraction::ShowMessage(std::string_view aText)
{
    if (unattended_) {
        SayAnswered("a message", aText, "OK");
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Perennia"), ToQString(aText), QMessageBox::Ok,
                    parent_);
    box.exec();
}

bool QtInteraction::AskYesNo(std::string_view aQuestion)
{
    if (unattended_) {
        SayAnswered("a question", aQuestion, "No");
        return false;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Perennia"), ToQString(aQuestion),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    // No is the default, so pressing Enter declines.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtInteraction::Prompt(std::string_view aCaption, std::string_view aLabel,
                                                 std::string_view aInitial)
{
    if (unattended_) {
        SayAnswered("a prompt", aLabel, "Cancel");
        return std::nullopt;
    }
    const auto values
        = PromptDialog::Ask(std::string(aCaption), {std::string(aLabel)}, {std::string(aInitial)}, parent_);
    if (!values)
        return std::nullopt;
    // Only one label was given, so the first value is the answer.
    return values->front();
}

QString FileDialogFilter(std::string_view aFilter)
{
    const QStringList parts = ToQString(aFilter).split(QLatin1Char('|'));
    QStringList filters;
    // Walks caption and pattern pairs: "CSV|*.csv;*.CSV|XLSX|*.xlsx" becomes "CSV (*.csv
    // *.CSV);;XLSX (*.xlsx)"; a trailing caption without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<std::string> QtInteraction::ChooseOpenFile(std::string_view aFilter)
{
    if (unattended_) {
        SayAnswered("a file choice", aFilter, "Cancel");
        return std::nullopt;
    }
    const QString file = QFileDialog::getOpenFileName(parent_, QStringLiteral("Perennia"), QString(),
                                                      FileDialogFilter(aFilter));
    // The dialog returns an empty name when cancelled.
    if (file.isEmpty())
        return std::nullopt;
    return ToStdString(file);
}

std::optional<std::string> QtInteraction::ChooseSaveFile(std::string_view aFilter, std::string_view aFileName)
{
    if (unattended_) {
        // Here stderr names the proposed file, not the filter.
        SayAnswered("a file choice", aFileName, "Cancel");
        return std::nullopt;
    }
    const QString file = QFileDialog::getSaveFileName(parent_, QStringLiteral("Perennia"),
                                                      ToQString(aFileName), FileDialogFilter(aFilter));
    if (file.isEmpty())
        return std::nullopt;
    return ToStdString(file);
}

std::string QtInteraction::ClipboardText()
{
    return ToStdString(QApplication::clipboard()->text());
}

void QtInteraction::SetClipboardText(std::string_view aText)
{
    QApplication::clipboard()->setText(ToQString(aText));
}

void QtInteraction::SetBusy(bool aBusy)
{
    if (aBusy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busy_;
    } else if (busy_ > 0) {
        QApplication::restoreOverrideCursor();
        --busy_;
    }
}

void QtInteraction::ShowProgress(std::string_view aText, bool aCancellable)
{
    ProgressWindow().ShowWithText(ToQString(aText), aCancellable);
}

void QtInteraction::SetProgressText(std::string_view aText)
{
    ProgressWindow().SetText(ToQString(aText));
}

void QtInteraction::SetProgressBar(int aPosition, int aMaximum)
{
    ProgressWindow().SetBar(aPosition, aMaximum);
}

bool QtInteraction::ProgressCancelled()
{
    // With no window yet, nothing can have been cancelled, and asking does not create one.
    return progress_ != nullptr && progress_->Cancelled();
}

void QtInteraction::HideProgress()
{
    // Hiding never creates the window.
    if (progress_ != nullptr)
        progress_->hide();
}

void QtInteraction::OpenInBrowser(std::string_view aAddress)
{
    QDesktopServices::openUrl(QUrl(ToQString(aAddress)));
}

void QtInteraction::ProcessEvents()
{
    QCoreApplication::processEvents();
}

} // namespace perennia
