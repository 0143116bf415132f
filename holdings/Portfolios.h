#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace perennia {

class Interaction;
class Workspace;

inline constexpr std::string_view kPortfolioNameMissing = "Portfolio name is missing";
inline constexpr std::string_view kPortfolioNameReserved
    = "Portfolio name cannot be \"All Portfolios\" nor \"General\"";
inline constexpr std::string_view kPortfolioNameExists = "Portfolio name already exists";
// A name that the data folder cannot hold as one folder of its own ("a/b", ".."): it could otherwise
// reach outside the data folder.
inline constexpr std::string_view kPortfolioNameNotFolder
    = "Portfolio name cannot contain \"/\" or \"\\\" nor be \".\" or \"..\"";
inline constexpr std::string_view kRenameRefused
    = "Portfolio name must not exist and cannot be \"All Portfolios\"";
inline constexpr std::string_view kSwitchDuringBatch
    = "You can't switch portfolios in the middle of processing";
inline constexpr std::string_view kCreateDuringBatch
    = "You can't create a new portfolio in the middle of processing";
inline constexpr std::string_view kDeleteDuringBatch
    = "You can't delete a portfolio in the middle of processing";
inline constexpr std::string_view kRenameDuringBatch
    = "You can't rename a portfolio in the middle of processing";
inline constexpr std::string_view kInitializeDuringBatch
    = "You can't initialize transactions in the middle of processing";
inline constexpr std::string_view kDeleteOnlyPortfolio
    = "You can't delete the last portfolio, do you want to initialize all its transactions?";
inline constexpr std::string_view kDeletePortfolioQuestion
    = "This will delete all the portfolio's related information, are you sure?";
inline constexpr std::string_view kInitializeQuestion = "Are you sure?";

// Why aName cannot be the name of a new portfolio beside aExisting (names compared without regard to case,
// reserved names after trimming); nullopt when it can.
std::optional<std::string_view> CheckNewPortfolioName(const std::vector<std::string> &aExisting,
                                                      std::string_view aName);

// Whether the All Portfolios view is what the person sees: no stock, transaction or cash may be entered.
bool AllPortfoliosViewShown(Workspace &aWorkspace);

// The All Portfolios menu's items: each of aNames (in their order) with whether the stored list aStored
// names it, without regard to case. At least one portfolio stays included: a list that names none of them
// includes them all.
std::vector<std::pair<std::string, bool>> IncludedPortfolioChecks(const std::vector<std::string> &aNames,
                                                                  const std::vector<std::string> &aStored);

// The user's portfolios as the navigation pane and the settings tab strip show them, and every operation
// that creates, opens, renames, deletes or combines them. The order of Names() is the order of the links
// and tabs: the data folder's listing at start, a new portfolio at the end. Each operation refuses while
// a batch runs (aProcessing answers whether one does) with its message and changes nothing then.
class Portfolios
{
public:
    Portfolios(Workspace &aWorkspace, Interaction &aInteraction, std::function<bool()> aProcessing);

    const std::vector<std::string> &Names() const { return names_; }
    // The settings tab of a name (without regard to case): 0 for "General", i + 1 for Names()[i], -1 when
    // there is none.
    int IndexOfPortfolioTab(std::string_view aName) const;
    // The "All Portfolios" link is offered from two portfolios on.
    bool AllPortfoliosOffered() const { return names_.size() >= 2; }
    // Every portfolio but the current one, in link order: the targets of "Move to" and "Copy to".
    std::vector<std::string> OtherPortfolios() const;

    // Makes the folder and the settings file of a new portfolio named aName (trimmed) and adds it, checked,
    // to the included portfolios. It does not open it. nullopt after showing why the name was refused.
    std::optional<std::string> CreatePortfolio(std::string_view aName);

    // Asks for the name of a new portfolio ("Portfolio" offered) until CreatePortfolio takes it, as the
    // first page of the opening wizard does. nullopt when refused during a batch or cancelled.
    std::optional<std::string> PromptNewPortfolio();

    // A portfolio the opening wizard made (its folder and settings exist) joins the list at its end,
    // checked among the included portfolios, and is opened.
    void AdoptNewPortfolio(const std::string &aName);

    enum class SwitchResult { Refused, Unchanged, Switched };
    // Opens the portfolio aName: its settings, holdings and transactions, and the screener's shares held.
    // Unchanged when aName is empty or already LastPortfolio.
    SwitchResult SwitchTo(const std::string &aName);
    // A portfolio link: opens that portfolio (also after the All Portfolios view) and forgets the portfolio
    // remembered for the view.
    SwitchResult ChoosePortfolioLink(const std::string &aName);

    // The All Portfolios view: the included portfolios merged into cds and cdsPurchaseHistory, which then
    // belong to no portfolio and are never saved (Workspace::AggregateShown). Nothing happens when the
    // view is already shown, unless aForced. Returns whether the aggregate was built.
    bool ShowAllPortfolios(bool aForced);

    // The included portfolios in link order, each with whether it is checked. A stored list that names
    // none of the portfolios includes them all.
    std::vector<std::pair<std::string, bool>> IncludedItems() const;
    bool IsIncluded(std::string_view aName) const;
    // The menu item of aName was toggled: at least one item stays checked (aName again when it was the
    // last one). Stores the checked items and returns them.
    std::vector<std::pair<std::string, bool>> ToggleIncluded(std::string_view aName);

    struct Renamed
    {
        std::string oldName;
        std::string newName;
    };
    // Asks for a new name of the current portfolio until it is free, then renames its folder and every
    // record of it. nullopt when cancelled, unchanged, refused or when the folder could not be renamed
    // (then nothing changed).
    std::optional<Renamed> RenamePortfolio();

    struct Deleted
    {
        std::string name;
        std::string opened; // the portfolio opened in its place
    };
    // Deletes the current portfolio after asking, and opens the one whose tab comes before it when it was
    // the last tab, else the last tab. The only portfolio is offered to be initialised instead.
    std::optional<Deleted> DeleteCurrentPortfolio();

    // "Initialize Transactions": after asking, the current portfolio's holdings and transactions are gone
    // from its files and from memory, and the screener holds no shares. Returns whether it ran.
    bool InitializeTransactions();

    // Copies the holdings with these tickers (those cds holds), merged into equal tickers there, and all
    // their transactions into the portfolio aTarget, and says so. Move also deletes them here afterwards.
    void CopyHoldingsTo(const std::string &aTarget, const std::vector<std::string> &aTickers);
    void MoveHoldingsTo(const std::string &aTarget, const std::vector<std::string> &aTickers);

private:
    bool RefuseDuringBatch(std::string_view aMessage);
    void LoadOpenPortfolio();
    void OpenPortfolioFiles(const std::string &aName);
    void UpdateScreenerShares();
    void StoreIncluded(const std::vector<std::pair<std::string, bool>> &aItems);

    Workspace &workspace_;
    Interaction &interaction_;
    std::function<bool()> processing_;
    std::vector<std::string> names_;
};

} // namespace perennia
