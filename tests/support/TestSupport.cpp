/*
 * Implements the test helpers. Add inserts a record into a Dataset. A scripted Interaction takes
 * queued answers front first and records what it shows. OpenNewPortfolio opens a fresh portfolio,
 * TempFolder removes itself when destroyed, and SpreadsheetReadBack reads a workbook back as CSV
 * through xlsx2csv.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace perennia::test {

void Add(Dataset &aDataset, const Fields &aFields)
{
    // The record is appended, each field is set in the map's key order, and the record is posted
    // once.
    aDataset.Append();
    for (const auto &[field, value] : aFields)
        aDataset.Set(field, value);
    aDataset.Post();
}

void ScriptedInteraction::ShowMessage(std::string_view aText)
{
    messages.emplace_back(aText);
}

bool ScriptedInteraction::AskYesNo(std::string_view aQuestion)
{
    questions.emplace_back(aQuestion);
    // When the script runs out, the helper adds a non-fatal failure and answers No, so the code
    // under test keeps running.
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << aQuestion;
        return false;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedInteraction::Prompt(std::string_view aCaption, std::string_view,
                                                       std::string_view)
{
    if (promptAnswers.empty()) {
        ADD_FAILURE() << "unexpected prompt: " << aCaption;
        return std::nullopt;
    }
    auto answer = promptAnswers.front();
    promptAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedInteraction::ChooseOpenFile(std::string_view aFilter)
{
    if (fileChoices.empty()) {
        ADD_FAILURE() << "unexpected file choice: " << aFilter;
        return std::nullopt;
    }
    auto choice = fileChoices.front();
    fileChoices.pop_front();
    return choice;
}

std::optional<std::string> ScriptedInteraction::ChooseSaveFile(std::string_view aFilter, std::string_view)
{
    // Save choices share the open-file queue, and the suggested file name is ignored.
    return ChooseOpenFile(aFilter);
}

void ScriptedInteraction::ShowProgress(std::string_view aText, bool)
{
    progressVisible = true;
    progressTexts.emplace_back(aText);
}

void OpenNewPortfolio(Workspace &aWorkspace, const std::string &aName)
{
    std::filesystem::create_directories(aWorkspace.Folder().Root() / aName);
    // The global settings are opened before LastPortfolio is set, and the portfolio is opened only
    // after that.
    aWorkspace.OpenGlobalSettings();
    aWorkspace.Settings().SetLastPortfolio(aName);
    aWorkspace.OpenPortfolio(aName);
}

TempFolder::TempFolder()
{
    static std::atomic<int> counter{0};
    // The process id and a per-process counter keep folders apart across parallel test processes
    // and across several TempFolders in one process, giving names such as perennia-test-4242-0.
    path_ = std::filesystem::temp_directory_path()
            / ("perennia-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // This clears anything left by an earlier run with the same process id.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

std::string SpreadsheetReadBack(const std::filesystem::path &aWorkbook, const std::string &aOptions)
{
    // The path is single-quoted for the shell, and stderr is discarded so that only the CSV is
    // read.
    const std::string command = "xlsx2csv " + aOptions + " '" + aWorkbook.string() + "' 2>/dev/null";
    // pclose, used as the deleter, closes the pipe and waits for the command to finish.
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(::popen(command.c_str(), "r"), ::pclose);
    // When popen fails, the result is empty, as it is when xlsx2csv prints nothing.
    if (!pipe)
        return {};
    std::string text;
    char buffer[4096];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        text.append(buffer, read);
    return text;
}

} // namespace perennia::test
