#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace perennia {

class Clock;
class Interaction;
class Workspace;

// The version the error reports carry.
inline constexpr std::string_view kApplicationVersion = "4.4.1";

// One error report or piece of feedback as it would be sent.
struct ErrorReport
{
    std::string message;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string sender;
    std::string subject;
};

// Where every error that escapes an operation ends, and the user's feedback with it. Nothing leaves the
// machine unseen: a report is kept as a text file in the data folder, and only the user's own mail program,
// opened on a mailto: address, can send it on.
class ErrorReporter
{
public:
    // aShowEmail puts the confirmed address into the contact box; it may be empty. With aClock, reports are
    // kept as text files in the data folder (named after the clock's local time); without, only in memory.
    ErrorReporter(Workspace &aWorkspace, Interaction &aInteraction,
                  std::function<void(const std::string &)> aShowEmail = {}, const Clock *aClock = nullptr);

    // Unless the report is feedback (FeedbackPending), asks for the user's address until it is a valid one;
    // Cancel drops the report. Records the address, shows the error and keeps the report. Then, when
    // [Sources] FeedbackAddress holds an e-mail address, opens the mail program on a message to it with the
    // report; otherwise says where the report was saved. FeedbackPending is cleared in every case.
    void BugReportHandler(std::string_view aMessage);

    // The text a kept report holds: its fields, a blank line and the message.
    static std::string ReportText(const ErrorReport &aReport);

    const std::vector<ErrorReport> &Reports() const { return reports_; }

private:
    Workspace &workspace_;
    Interaction &interaction_;
    std::function<void(const std::string &)> showEmail_;
    const Clock *clock_;
    std::vector<ErrorReport> reports_;
};

} // namespace perennia
