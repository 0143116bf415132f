#pragma once

#include "Commissions.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace perennia {

class Workspace;

inline constexpr std::string_view kChooseCommissionsPlan = "Please select your commissions plan";
inline constexpr std::string_view kInvalidEmail = "Invalid email";
inline constexpr std::string_view kPortfolioNameControl = "Portfolio name cannot contain control characters";
inline constexpr std::string_view kPortfolioNameTooLong
    = "Portfolio name is too long: it can have at most 100 characters";
inline constexpr std::string_view kPortfolioNameProgramFile
    = "Portfolio name cannot be the name of one of the program's files";
inline constexpr std::string_view kCopySourceMissing = "The portfolio to copy from does not exist";
inline constexpr std::string_view kWizardClosingQuestion = "The application will be closed, continue?";
inline constexpr std::string_view kListImported = "Corvin's list was imported successfully";

// The wizard's boxes for the e-mail address and the person's name hold at most this many characters.
inline constexpr std::size_t kLongestWizardText = 50;

// How a new portfolio starts: empty, with another portfolio's holdings and transactions, or with the
// portfolio import window opened once it exists.
enum class PortfolioStart { Blank, CopyFrom, Import };

// Everything the opening wizard asks for a new portfolio, as its three pages hold it.
struct NewPortfolioRequest
{
    std::string name;
    // The plan chosen on the second page; none chosen yet when no flag of the plan is set.
    CommissionPlan plan;
    // Position in the currency pickers, 0 USD ... 7 CAD.
    int commissionsCurrency = 0;
    double taxDeduction = 0;
    std::string email;
    std::string yourName;
    PortfolioStart start = PortfolioStart::Blank;
    std::string copyFrom;
};

// Why a request cannot make a portfolio, and the wizard's page (1-3) that holds the faulty box.
struct NewPortfolioRefusal
{
    int page = 1;
    std::string message;
    friend bool operator==(const NewPortfolioRefusal &, const NewPortfolioRefusal &) = default;
};

// The most UTF-16 units a portfolio name may have: the size of the transactions' `portfolio` field, which
// records the name of each transaction's portfolio.
std::size_t LongestPortfolioName();

// The wizard's checks in its order, the first failure winning: the name (trimmed) missing, reserved, taken
// by an entry of the data folder in any letter case (aExisting are the portfolios the program lists
// besides), then holding a control character, not a plain folder name, longer than the transactions'
// field, or the name of one of the data folder's own files; no commission plan chosen; an amount that is
// not finite or too large; a non-blank e-mail that is not an address, or a text longer than its box; a
// "Copy from" portfolio that does not exist. nullopt when the portfolio can be made.
std::optional<NewPortfolioRefusal> CheckNewPortfolio(const Workspace &aWorkspace,
                                                     const std::vector<std::string> &aExisting,
                                                     const NewPortfolioRequest &aRequest);

// Makes the portfolio a checked request describes: its folder under the data folder and its settings file
// with the commission plan, the commission currency and the default tax; with "Copy from", the source's
// holdings and transactions, every copied transaction then belonging to the new portfolio (the source is
// only read; a source without transactions gives a portfolio without them). Then the global Email,
// YourName and LastPortfolio are written. The workspace's open portfolio stays open. Returns the trimmed
// name. Throws std::invalid_argument when the request does not pass CheckNewPortfolio (nothing is made
// then); when a file cannot be written the half-made folder is removed and the error thrown on.
std::string CreateNewPortfolio(Workspace &aWorkspace, const std::vector<std::string> &aExisting,
                               const NewPortfolioRequest &aRequest);

} // namespace perennia
