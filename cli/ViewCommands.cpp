/*
 * Handles the views and colour command lines: saved screener views and conditional colouring.
 * RunViewCommand checks the words first. List and show then run on a workspace with only global
 * settings and no lock, while filter, rename and delete run under the data folder's lock. Colour
 * opens a portfolio through BatchFolder, checks the colouring rules and prints the resulting
 * colours of both datasets. Show filters the screener file's rows through a screener grid view,
 * and filter parses an expression and selects or creates a matching saved view. Every printed row
 * is a CSV line.
 */
#include "ViewCommands.h"

#include "BatchFolder.h"

#include <ConditionalFormatting.h>
#include <CriteriaParser.h>
#include <Csv.h>
#include <DataFiles.h>
#include <DataFolder.h>
#include <ListColumns.h>
#include <SavedViews.h>
#include <Workspace.h>

#include <ostream>
#include <stdexcept>

namespace perennia::cli {
namespace {

// The count includes the leading "views", so "views show NAME" must be exactly 3 words.
void Expect(const std::vector<std::string> &aWords, std::size_t aCount, const std::string &aUsage)
{
    if (aWords.size() != aCount)
        throw ViewUsageError(aUsage);
}

int ListViews(Workspace &aWorkspace, std::ostream &aOut)
{
    // One CSV row of name and hint per saved view, in the order List gives them.
    for (const ViewEntry &view : ScreenerViews(aWorkspace.Settings()).List())
        aOut << FormatCsvRow({view.name, view.hint}) << "\n";
    return 0;
}

int ShowView(Workspace &aWorkspace, const std::string &aName, std::ostream &aOut)
{
    const FilterCriteria criteria = ScreenerViews(aWorkspace.Settings()).Criteria(aName);
    Dataset &screener = aWorkspace.cdsScreener;
    // The screener rows are read from the data folder's screener file before the view's filter is
    // applied to them.
    LoadPersistentDataset(aWorkspace.Folder().File(FileNames::kScreener), screener, FileTest::ValidBinFile);
    GridView view(kScreenerGrid);
    view.SetFilter(criteria);
    const int ticker = screener.FieldIndex("ticker");
    // ShownRows yields record indexes in screener order; only the ticker of each is printed.
    for (const std::size_t row : view.ShownRows(screener))
        aOut << FormatValue(screener.RecordAt(row)[static_cast<std::size_t>(ticker)]) << "\n";
    return 0;
}

int FilterViews(Workspace &aWorkspace, const std::string &aExpression, std::ostream &aOut)
{
    FilterCriteria criteria = ParseCriteria(aExpression, aWorkspace.cdsScreener.Fields());
    // Named as the screener's filter window names its fields, so that the same filter is the same view.
    NameFieldsAsColumns(criteria, ScreenerList());
    const ScreenerViews::Outcome outcome = ScreenerViews(aWorkspace.Settings()).SelectOrCreate(criteria);
    aOut << FormatCsvRow({outcome.created ? "created" : "selected", outcome.name}) << "\n";
    return 0;
}

void PrintColours(std::ostream &aOut, Dataset &aDataset)
{
    // A "# name" line and a CSV header precede the rows, so the two datasets' blocks can be told
    // apart.
    aOut << "# " << aDataset.Name() << "\nticker,coloring\n";
    for (std::size_t i = 0; i < aDataset.RecordCount(); ++i) {
        // AsString and AsInteger read the current record, so each row is made current first; the
        // dataset is left on its last record.
        aDataset.MoveTo(i);
        aOut << FormatCsvRow({aDataset.AsString("ticker"), std::to_string(aDataset.AsInteger("coloring"))})
             << "\n";
    }
}

int Colour(const ViewRequest &aRequest, bool aClear, std::ostream &aOut)
{
    BatchFolder folder(aRequest.dataFolder, aRequest.portfolio, aRequest.holder);
    Workspace &workspace = folder.Space();
    // The conditional formatting rules must be loaded before they are checked or applied.
    LoadPersistentDataset(workspace.Folder().File(FileNames::kConditionalFormatting),
                          workspace.cdsConditionalFormatting, FileTest::ValidBinFile);
    // Checked before anything is written: a rule the program would skip is bad input here.
    if (!aClear) {
        // All problems are joined with newlines into one exception, so nothing is coloured when
        // any rule is bad.
        const std::vector<std::string> problems = CheckColouringRules(workspace);
        if (!problems.empty()) {
            std::string message;
            for (const std::string &problem : problems)
                message += (message.empty() ? "" : "\n") + problem;
            throw std::runtime_error(message);
        }
    }
    // With --clear the rules are not checked at all.
    SetupColoring(workspace, aClear);
    PrintColours(aOut, workspace.cds);
    PrintColours(aOut, workspace.cdsScreener);
    return 0;
}

} // namespace

int RunViewCommand(const ViewRequest &aRequest, std::ostream &aOut)
{
    const std::vector<std::string> &words = aRequest.words;
    // at(0) throws std::out_of_range on an empty word list.
    if (words.at(0) == "colour") {
        bool clear = false;
        // Every word after "colour" must be --clear; a repeated --clear is accepted.
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] != "--clear")
                throw ViewUsageError("colour does not take \"" + words[i] + "\"");
            clear = true;
        }
        return Colour(aRequest, clear, aOut);
    }
    // A portfolio only matters for colour, so naming one for views is a usage error.
    if (aRequest.portfolio)
        throw ViewUsageError("--portfolio does not belong to views");
    // An empty action means "views" alone, which lists the views.
    const std::string action = words.size() > 1 ? words[1] : std::string();
    if (action.empty() || action == "show") {
        if (action == "show")
            Expect(words, 3, "views show takes 1 name");
        // Listing and showing only read, so they take no lock.
        Workspace workspace(aRequest.dataFolder, DataFolder::ProgramFolder());
        workspace.OpenGlobalSettings();
        return action.empty() ? ListViews(workspace, aOut) : ShowView(workspace, words[2], aOut);
    }
    if (action == "filter")
        Expect(words, 3, "views filter takes 1 filter");
    else if (action == "rename")
        Expect(words, 4, "views rename takes the old and the new name");
    else if (action == "delete")
        Expect(words, 3, "views delete takes 1 name");
    else
        throw ViewUsageError("views takes nothing, show NAME, filter EXPR, rename OLD NEW or delete NAME");

    // The lock is held until the function returns, covering filter, rename and delete alike.
    const BatchFolder::FolderLock lock(aRequest.dataFolder, aRequest.holder);
    Workspace workspace(aRequest.dataFolder, DataFolder::ProgramFolder());
    workspace.OpenGlobalSettings();
    ScreenerViews views(workspace.Settings());
    if (action == "filter")
        return FilterViews(workspace, words[2], aOut);
    if (action == "rename")
        views.Rename(words[2], words[3]);
    else
        views.Delete(words[2]);
    return 0;
}

} // namespace perennia::cli
