/*
 * Carries out the holdings and screener menu commands that edit or delete rows, mostly by locating
 * each ticker in a dataset, editing that row and saving the file once at the end. HoldingsChange
 * wraps edits to the live holdings: it suspends events, keeps the current row and controls, and
 * when its scope ends it cancels any half-made edit and then runs the after-post handler or a
 * save. AtEnd supplies scope-exit saves that also run when a step throws. Commands that reach
 * other portfolios load each portfolio file into a scratch dataset through ForEachPortfolioFile
 * and write it back only when the visitor reports a change.
 */
#include "HoldingEdits.h"

#include "TagList.h"

#include <DataFiles.h>
#include <DataFolder.h>
#include <Dataset.h>
#include <DatasetScopes.h>
#include <GridView.h>
#include <HoldingCalculator.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Schema.h>
#include <Settings.h>
#include <Text.h>
#include <ValueLimits.h>
#include <Workspace.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <functional>
#include <set>
#include <type_traits>
#include <unordered_set>

namespace perennia {
namespace {

// Runs a final step at the end of a scope, also when a step before it failed; a failure of the final step
// itself is then dropped so that the first error is the one reported.
template<typename Step>
class AtEnd
{
public:
    explicit AtEnd(Step aStep)
        : step_(std::move(aStep))
    {}
    AtEnd(const AtEnd &) = delete;
    AtEnd &operator=(const AtEnd &) = delete;
    ~AtEnd() noexcept(false)
    {
        // The step runs unguarded when no new exception is in flight, so its own error propagates;
        // during unwinding its error is swallowed, since a second throw out of a destructor would
        // call std::terminate.
        if (std::uncaught_exceptions() <= uncaught_) {
            step_();
            return;
        }
        try {
            step_();
        } catch (...) {
        }
    }

private:
    Step step_;
    // Captured at construction, so the destructor can tell an exception that started inside the
    // scope from one that was already active when the object was made.
    int uncaught_ = std::uncaught_exceptions();
};

template<typename Number>
requires std::is_integral_v<Number> std::optional<Number> ParseWhole(std::string_view aText)
{
    aText = Trim(aText);
    // A leading "+" is removed because std::from_chars does not accept one.
    if (!aText.empty() && aText.front() == '+')
        aText.remove_prefix(1);
    Number value{};
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), value);
    // The whole text must be consumed and must fit Number: "+42" gives 42, while "4.2" stops at
    // "." and an out-of-range value reports an error, so both give nullopt, as empty text does.
    if (aText.empty() || error != std::errc() || end != aText.data() + aText.size())
        return std::nullopt;
    return value;
}

// Asks until the answer is accepted; nullopt when the prompt is cancelled. A number the holdings could not
// keep ("nan", "inf", beyond kLargestAmount) is asked for again as any other text that is no number.
template<typename Number>
std::optional<Number> AskNumber(Interaction &aInteraction, std::string_view aLabel, std::string_view aInitial)
{
    for (;;) {
        const std::optional<std::string> answer = aInteraction.Prompt(kPromptTitle, aLabel, aInitial);
        if (!answer)
            return std::nullopt;
        std::optional<Number> number;
        if constexpr (std::is_floating_point_v<Number>)
            number = ParseTypedNumber(*answer);
        else
            number = ParseWhole<Number>(*answer);
        // An unparsable answer, -1, or a value AmountProblem objects to loops back to the prompt
        // with the same initial text.
        if (number && *number != -1 && !AmountProblem("The number", static_cast<double>(*number)))
            return number;
    }
}

// Changes to the holdings run with the after-post handler detached; it runs once at the end (portions, then
// the file), or the file is written directly when no handler is installed. The current row comes back.
class HoldingsChange
{
public:
    explicit HoldingsChange(Workspace &aWorkspace)
        : workspace_(aWorkspace)
        , controls_(aWorkspace.cds)
        , position_(aWorkspace.cds)
    {}
    HoldingsChange(const HoldingsChange &) = delete;
    HoldingsChange &operator=(const HoldingsChange &) = delete;

private:
    void Finish()
    {
        // Ends the event suspension first, so AfterPost is called with events in force again.
        suspension_.reset();
        Dataset &holdings = workspace_.cds;
        // Finish also runs when a step threw, which can leave the dataset in a state other than
        // Browse; Cancel drops that half-made change before the handler or the save sees the
        // dataset.
        if (holdings.State() != DatasetState::Browse)
            holdings.Cancel();
        if (holdings.AfterPost)
            holdings.AfterPost(holdings);
        else
            workspace_.Save(holdings);
    }

    Workspace &workspace_;
    ControlsScope controls_;
    PositionScope position_;
    // Built in place on the holdings dataset; optional so that Finish can end the suspension early
    // with reset.
    std::optional<Dataset::EventSuspension> suspension_{std::in_place, workspace_.cds};
    // Declared last, so that it runs first: before the position and the display come back.
    AtEnd<std::function<void()>> finish_{[this] {
        Finish();
    }};
};

// Sets one field on each ticker's row of aDataset.
void SetOnEach(Dataset &aDataset, const std::vector<std::string> &aTickers, std::string_view aField,
               const Value &aValue)
{
    for (const std::string &ticker : aTickers) {
        // A ticker with no matching row is skipped; each match is edited and posted on its own.
        if (!aDataset.Locate("ticker", Value(ticker)))
            continue;
        aDataset.Edit();
        aDataset.Set(aField, aValue);
        aDataset.Post();
    }
}

std::optional<std::string> ChosenOrAsked(Interaction &aInteraction, std::optional<std::string> aChosen,
                                         std::string_view aLabel)
{
    // A chosen value is returned as it is, even when empty; only nullopt leads to the prompt,
    // whose cancellation yields nullopt.
    if (aChosen)
        return aChosen;
    return aInteraction.Prompt(kPromptTitle, aLabel, "");
}

// Runs aVisit on each portfolio file of the data folder that passes validBinFile, loaded into a scratch
// dataset; aVisit returns whether it changed the data, which is then written back.
void ForEachPortfolioFile(Workspace &aWorkspace,
                          const std::function<bool(const std::string &, Dataset &)> &aVisit)
{
    const DataFolder &folder = aWorkspace.Folder();
    for (const std::string &name : folder.Portfolios()) {
        const std::filesystem::path file
            = DataFolder::Entry(folder.PortfolioFolder(name), std::string(FileNames::kPortfolio));
        // Portfolios whose file fails validBinFile are skipped without a call to aVisit.
        if (!validBinFile(file))
            continue;
        const auto scratch = MakeDataset("cds");
        LoadDataSetFile(file, *scratch);
        // The file is rewritten only when aVisit returns true, so a visit that only reads leaves
        // every file untouched.
        if (aVisit(name, *scratch))
            SaveDataSet(*scratch, file);
    }
}

bool HoldsExactly(const Dataset &aHoldings, std::string_view aTicker)
{
    // Compares the stored text exactly, case included, by walking the records directly, so the
    // current row is not moved; cells that are not text never match.
    const size_t ticker = FieldPlace(aHoldings, "ticker");
    for (size_t i = 0; i < aHoldings.RecordCount(); ++i) {
        const auto *text = std::get_if<TextValue>(&aHoldings.RecordAt(i)[ticker]);
        if (text != nullptr && *text == aTicker)
            return true;
    }
    return false;
}

// Deletes the rows of aDataset whose aField is one of aValues exactly; returns how many went.
size_t DeleteRowsOf(Dataset &aDataset, std::string_view aField,
                    const std::unordered_set<std::string> &aValues)
{
    const ControlsScope controls(aDataset);
    const FilterScope everyRow(aDataset, {});
    const size_t field = FieldPlace(aDataset, aField);
    size_t deleted = 0;
    // Walks backwards so deleting row i leaves the places of rows 0 to i-1 unchanged. Example:
    // five rows with matches at 1 and 3 visit 4, 3 (deleted), 2, 1 (deleted), 0 and return 2.
    for (size_t i = aDataset.RecordCount(); i-- > 0;) {
        const auto *text = std::get_if<TextValue>(&aDataset.RecordAt(i)[field]);
        if (text == nullptr || !aValues.contains(*text))
            continue;
        aDataset.MoveTo(i);
        aDataset.Delete();
        ++deleted;
    }
    return deleted;
}

} // namespace

HoldingsMenuState HoldingsMenu(const HoldingsMenuContext &aContext)
{
    HoldingsMenuState state;
    // Example: page 1 with the All Portfolios view shown makes editable false, so symbol change,
    // price updates, properties, removal and Add New Stock are off, while conditional formatting
    // and portfolio export stay on.
    const bool myAssets = aContext.page == 1;
    const bool editable = myAssets && !aContext.allPortfoliosView;
    // Either one selected holding whose sector is not "Cash" on My Assets, or exactly one
    // payment-matrix row on page 6.
    state.editStock = (myAssets && aContext.selectedHoldings == 1 && aContext.firstSelectedSector != "Cash")
                      || (aContext.page == 6 && aContext.selectedMatrixRows == 1);
    state.changeSymbol = editable;
    state.conditionalFormatting = myAssets;
    state.updatePriceDividends = editable;
    state.addNewStock = !aContext.allPortfoliosView;
    state.dividendHistory = aContext.page == 2;
    state.deleteAndRedownload = aContext.page == 2 && aContext.dividendRowSelected;
    state.deleteHistory = state.deleteAndRedownload;
    state.updateProperties = editable;
    state.exportMatrix = aContext.page == 6;
    state.exportPortfolio = myAssets;
    // Move/copy needs the All Portfolios item to be present while a single portfolio is shown on
    // My Assets.
    state.moveCopy = aContext.allPortfoliosShown && myAssets && !aContext.allPortfoliosView;
    state.remove = editable;
    return state;
}

std::vector<std::string> ScreenerSectors(const Dataset &aScreener)
{
    // std::set drops duplicates and sorts by byte value, so "Tech" and "tech" are both kept; empty
    // and non-text cells are left out.
    std::set<std::string> sectors;
    const size_t industry = FieldPlace(aScreener, "industry");
    for (size_t i = 0; i < aScreener.RecordCount(); ++i) {
        const auto *text = std::get_if<TextValue>(&aScreener.RecordAt(i)[industry]);
        if (text != nullptr && !text->empty())
            sectors.insert(*text);
    }
    return {sectors.begin(), sectors.end()};
}

bool UpdateRating(Workspace &aWorkspace, Interaction &aInteraction, const std::vector<std::string> &aTickers)
{
    const std::optional<int64_t> rating
        = AskNumber<int64_t>(aInteraction, "Enter new rating value (Integer):", "");
    if (!rating)
        return false;
    // Created only after the prompt succeeded, so cancelling changes nothing; the rating is stored
    // as a double, 7 becoming 7.0.
    const HoldingsChange change(aWorkspace);
    SetOnEach(aWorkspace.cds, aTickers, "Rating_percent", Value(static_cast<double>(*rating)));
    return true;
}

bool UpdateTax(Workspace &aWorkspace, Interaction &aInteraction, HoldingCalculator *aCalculator,
               const std::vector<std::string> &aTickers)
{
    const std::optional<double> tax = AskNumber<double>(
        aInteraction, "Enter tax (integer/decimal):", FloatToStr(aWorkspace.Portfolio().TaxDeduction()));
    if (!tax)
        return false;
    const HoldingsChange change(aWorkspace);
    Dataset &holdings = aWorkspace.cds;
    for (const std::string &ticker : aTickers) {
        // A holding already at this tax is skipped entirely, so its income is not recomputed
        // either.
        if (!holdings.Locate("ticker", Value(ticker)) || holdings.AsFloat("tax") == *tax)
            continue;
        holdings.Edit();
        holdings.Set("tax", *tax);
        holdings.Post();
        // The tax is posted before CalculateIncome is called, and the income goes into the same
        // located row with a second edit; without a calculator only the tax changes.
        if (aCalculator != nullptr) {
            const double income = aCalculator->CalculateIncome();
            holdings.Edit();
            holdings.Set("income", income);
            holdings.Post();
        }
    }
    return true;
}

bool UpdateTag(Workspace &aWorkspace, Interaction &aInteraction, std::optional<std::string> aTag,
               const std::vector<std::string> &aTickers)
{
    // Taken before aTag is moved from; only a typed tag may join the tag list.
    const bool asked = !aTag;
    const std::optional<std::string> tag = ChosenOrAsked(aInteraction, std::move(aTag), "Enter new tag:");
    if (!tag)
        return false;
    if (asked) {
        std::vector<std::string> tags = ReadTagList(aWorkspace.Settings().Tags());
        const bool known = std::any_of(tags.begin(), tags.end(), [&tag](const std::string &aKnown) {
            return EqualsNoCase(aKnown, *tag);
        });
        // Compared ignoring case and never stored empty: with "Growth" in the list, typing
        // "growth" adds nothing yet still sets "growth" on the rows, and an empty answer sets an
        // empty tag without touching the list.
        if (!known && !tag->empty()) {
            tags.push_back(*tag);
            aWorkspace.Settings().SetTags(WriteTagList(tags));
        }
    }
    const HoldingsChange change(aWorkspace);
    SetOnEach(aWorkspace.cds, aTickers, "tag", Value(*tag));
    return true;
}

bool UpdateHoldingsSector(Workspace &aWorkspace, Interaction &aInteraction,
                          std::optional<std::string> aSector, const std::vector<std::string> &aTickers)
{
    const std::optional<std::string> sector
        = ChosenOrAsked(aInteraction, std::move(aSector), "Enter new sector:");
    if (!sector)
        return false;
    {
        // The inner block finishes the holdings change, handler or save included, before the
        // screener is edited.
        const HoldingsChange change(aWorkspace);
        SetOnEach(aWorkspace.cds, aTickers, "industry", Value(*sector));
    }
    Dataset &screener = aWorkspace.cdsScreener;
    // Restores the screener's current row after SetOnEach has moved it.
    const PositionScope position(screener);
    SetOnEach(screener, aTickers, "industry", Value(*sector));
    aWorkspace.Save(screener);
    return true;
}

bool UpdateScreenerSector(Workspace &aWorkspace, Interaction &aInteraction,
                          std::optional<std::string> aSector, const std::vector<std::string> &aTickers)
{
    const std::optional<std::string> sector
        = ChosenOrAsked(aInteraction, std::move(aSector), "Enter new sector:");
    if (!sector)
        return false;
    Dataset &screener = aWorkspace.cdsScreener;
    const PositionScope position(screener);
    SetOnEach(screener, aTickers, "industry", Value(*sector));
    const std::string current = aWorkspace.Settings().LastPortfolio();
    // Each portfolio file is read and written once for all the symbols.
    ForEachPortfolioFile(aWorkspace, [&](const std::string &aName, Dataset &aHoldings) {
        // The current portfolio is changed in the live holdings; returning false keeps the loaded
        // copy, which lacks the new sector, from being written over its file.
        if (EqualsNoCase(aName, current)) {
            const HoldingsChange change(aWorkspace);
            SetOnEach(aWorkspace.cds, aTickers, "industry", Value(*sector));
            return false;
        }
        bool changed = false;
        for (const std::string &ticker : aTickers) {
            // Empty portfolios are passed over before any Locate; a file is written only when at
            // least one ticker was found in it.
            if (aHoldings.RecordCount() == 0
                || !aHoldings.Locate("ticker", Value(ticker), LocateOptions{false, false}))
                continue;
            aHoldings.Edit();
            aHoldings.Set("industry", *sector);
            aHoldings.Post();
            changed = true;
        }
        return changed;
    });
    aWorkspace.Save(screener);
    return true;
}

bool UpdateNotes(Workspace &aWorkspace, Interaction &aInteraction, bool aScreener,
                 const std::vector<std::string> &aTickers)
{
    Dataset &dataset = aScreener ? aWorkspace.cdsScreener : aWorkspace.cds;
    const char *field = aScreener ? "notes" : "Notes";
    // Pre-filled from the current row, or empty when the dataset has no rows.
    const std::optional<std::string> notes = aInteraction.Prompt(
        kPromptTitle, "Enter notes:", dataset.RecordCount() > 0 ? dataset.AsString(field) : "");
    if (!notes)
        return false;
    if (aScreener) {
        const PositionScope position(dataset);
        SetOnEach(dataset, aTickers, field, Value(*notes));
        aWorkspace.Save(dataset);
    } else {
        const HoldingsChange change(aWorkspace);
        SetOnEach(dataset, aTickers, field, Value(*notes));
    }
    return true;
}

void DeleteHoldings(Workspace &aWorkspace, const std::vector<std::string> &aTickers)
{
    Dataset &holdings = aWorkspace.cds;
    Dataset &history = aWorkspace.cdsPurchaseHistory;
    std::unordered_set<std::string> symbols;
    // The holdings and their transactions go together.
    SaveTogether together(aWorkspace);
    {
        const HoldingsChange change(aWorkspace);
        // Declared after change, so the history is saved before the holdings change finishes, both
        // before Commit, and both also when a step throws.
        const AtEnd saveHistory([&aWorkspace] { aWorkspace.Save(aWorkspace.cdsPurchaseHistory); });
        for (const std::string &ticker : aTickers) {
            if (!holdings.Locate("ticker", Value(ticker)))
                continue;
            // The transactions carry the symbol as the holding spells it.
            symbols.insert(holdings.AsString("ticker"));
            holdings.Delete();
        }
        // One walk over the purchase history for every deleted symbol together.
        DeleteRowsOf(history, "symbol", symbols);
    }
    // Reached only when the block left without an exception.
    together.Commit();
    // Moves to the first holding, after the position the change restored.
    holdings.First();
}

void FilterToSymbol(GridView &aView, std::string_view aTicker)
{
    FilterCondition condition;
    condition.field = "ticker";
    condition.value = Value(std::string(aTicker));
    FilterCriteria filter;
    filter.conditions.push_back(std::move(condition));
    // Shown under the symbol alone, and in place of every other filter of the list, the find text included.
    filter.caption = std::string(aTicker);
    aView.SetFindText({});
    aView.SetFilter(std::move(filter));
    aView.SetFilterActive(true);
}

bool HeldInAnyPortfolio(Workspace &aWorkspace, std::string_view aTicker)
{
    bool held = false;
    ForEachPortfolioFile(aWorkspace, [&](const std::string &, Dataset &aHoldings) {
        // Once a match is found the test is skipped, but every file is still loaded; returning
        // false means no file is written.
        held = held || HoldsExactly(aHoldings, aTicker);
        return false;
    });
    return held;
}

std::vector<std::string> DeleteScreenerSymbols(Workspace &aWorkspace, Interaction &aInteraction,
                                               const std::vector<std::string> &aTickers)
{
    Dataset &screener = aWorkspace.cdsScreener;
    std::vector<std::string> deleted;
    for (const std::string &ticker : aTickers) {
        if (!screener.Locate("ticker", Value(ticker)))
            continue;
        const std::string spelt = screener.AsString("ticker");
        if (HeldInAnyPortfolio(aWorkspace, spelt)) {
            aInteraction.ShowMessage("Cannot delete " + spelt
                                     + ", it's in one of your portfolios. If needed, change the symbol");
            continue;
        }
        if (!aInteraction.AskYesNo("Are you sure you want to delete " + spelt + "?"))
            return deleted;
        screener.Delete();
        deleted.push_back(spelt);
    }
    // The screener is saved once, and the message comma-joins the names: AAA and BBB give
    // "Symbols: AAA,BBB were deleted successfully".
    if (!deleted.empty()) {
        aWorkspace.Save(screener);
        std::string list;
        for (const std::string &ticker : deleted)
            list += (list.empty() ? "" : ",") + ticker;
        aInteraction.ShowMessage("Symbols: " + list + " were deleted successfully");
    }
    return deleted;
}

bool DeleteDividendHistory(Workspace &aWorkspace, Interaction &aInteraction, std::string_view aTicker)
{
    if (!aInteraction.AskYesNo("This will delete all dividend history for " + std::string(aTicker)
                               + ", continue?"))
        return false;
    aInteraction.SetBusy(true);
    // Built after the busy state is set, so the busy indicator is cleared and the dividend history
    // saved however the deletion ends.
    const AtEnd finish([&] {
        aInteraction.SetBusy(false);
        aWorkspace.Save(aWorkspace.cdsDividendHistory);
    });
    DeleteRowsOf(aWorkspace.cdsDividendHistory, "ticker", {std::string(aTicker)});
    return true;
}

void DeletePortfolioHistory(Workspace &aWorkspace, const std::vector<std::string> &aTickers)
{
    // Set up before the deletion so the save runs also when it throws; duplicate tickers collapse
    // into one entry of the set.
    const AtEnd save([&aWorkspace] { aWorkspace.Save(aWorkspace.cdsDividendHistory); });
    DeleteRowsOf(aWorkspace.cdsDividendHistory, "ticker", {aTickers.begin(), aTickers.end()});
}

std::vector<std::string> SelectedTickers(const Dataset &aDataset, const GridView &aView)
{
    std::vector<std::string> tickers;
    const size_t ticker = FieldPlace(aDataset, "ticker");
    for (const size_t place : aView.SelectedRows(aDataset))
        if (const auto *text = std::get_if<TextValue>(&aDataset.RecordAt(place)[ticker]))
            tickers.push_back(*text);
    // Falls back to the current row when no selected row gave a ticker; an empty dataset gives an
    // empty list.
    if (tickers.empty() && aDataset.RecordCount() > 0)
        tickers.push_back(aDataset.AsString("ticker"));
    return tickers;
}

std::vector<std::string> ListedHoldingTickers(const Dataset &aHoldings, GridView &aMyAssets)
{
    // Cleared before ShownRows is read, so the find text no longer narrows the rows returned.
    aMyAssets.SetFindText({});
    const size_t ticker = FieldPlace(aHoldings, "ticker");
    std::vector<std::string> tickers;
    for (const size_t row : aMyAssets.ShownRows(aHoldings))
        if (const auto *text = std::get_if<TextValue>(&aHoldings.RecordAt(row)[ticker]))
            tickers.push_back(*text);
    return tickers;
}

} // namespace perennia
