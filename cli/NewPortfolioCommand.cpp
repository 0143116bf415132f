/*
 * Turns a new-portfolio command line into a NewPortfolioRequest, then runs the wizard's check and
 * creation on a workspace opened for the data folder. Parsing finishes before the folder lock is
 * taken, so a malformed line fails without touching the folder. Usage problems raise
 * NewPortfolioUsageError, while an unparsable number, an unknown currency and a refusal raise
 * std::runtime_error.
 */
#include "NewPortfolioCommand.h"

#include "BatchFolder.h"

#include <Csv.h>
#include <Currencies.h>
#include <DataFolder.h>
#include <NewPortfolio.h>
#include <Settings.h>
#include <ValueLimits.h>
#include <Workspace.h>

#include <ostream>

namespace perennia::cli {
namespace {

// Accepts whatever ParseTypedNumber accepts; an empty result is reported with the text quoted.
double Number(const std::string &aText)
{
    const auto number = ParseTypedNumber(aText);
    if (!number)
        throw std::runtime_error("\"" + aText + "\" is not a number");
    return *number;
}

// The request of the command line; the values are checked by the wizard's rules afterwards.
NewPortfolioRequest ParseRequest(const std::vector<std::string> &aWords)
{
    // The name must be the word right after the command and must not begin with "--", so
    // "new-portfolio --plan fixed 5" is refused rather than naming a portfolio "--plan".
    if (aWords.size() < 2 || aWords[1].rfind("--", 0) == 0)
        throw NewPortfolioUsageError("new-portfolio needs a name");
    NewPortfolioRequest request;
    request.name = aWords[1];
    bool planGiven = false;
    for (std::size_t i = 2; i < aWords.size(); ++i) {
        const std::string &option = aWords[i];
        // Returns the word after the option and advances i past it, so the loop never reads a
        // value as an option; at the last word it throws instead of reading past the end.
        const auto value = [&]() -> const std::string & {
            if (i + 1 == aWords.size())
                throw NewPortfolioUsageError(option + " needs a value");
            return aWords[++i];
        };
        if (option == "--plan") {
            // Only one --plan is allowed, so at most one kind of plan is selected by the command
            // line.
            if (planGiven)
                throw NewPortfolioUsageError("--plan is given twice");
            planGiven = true;
            const std::string kind = value();
            CommissionPlan &plan = request.plan;
            if (kind == "price") {
                plan.priceSelected = true;
                // Each value() call consumes the next word in order, so "--plan price 1.5 5" sets
                // pricePerStock to 1.5 and priceMinimum to 5.
                plan.pricePerStock = Number(value());
                plan.priceMinimum = Number(value());
            } else if (kind == "percent") {
                plan.percentSelected = true;
                plan.percentPerTransaction = Number(value());
                plan.percentMinimum = Number(value());
            } else if (kind == "fixed") {
                plan.fixedSelected = true;
                plan.fixedCommission = Number(value());
            } else {
                throw NewPortfolioUsageError("--plan is price, percent or fixed");
            }
        } else if (option == "--additional") {
            // The amount comes before the type word, as in "--additional 3 percent".
            request.plan.additionalCommission = Number(value());
            const std::string type = value();
            if (type == "cents")
                request.plan.additionalType = AdditionalCommissionType::Cents;
            else if (type == "percent")
                request.plan.additionalType = AdditionalCommissionType::Percent;
            else
                throw NewPortfolioUsageError("--additional takes an amount and cents or percent");
        } else if (option == "--currency") {
            const std::string code = value();
            request.commissionsCurrency = CurrencyIndex(code);
            // Indices below zero or at or past kPickerCurrencyCount are refused, so a code that
            // CurrencyIndex knows is still rejected if its index lies past the picker's range.
            if (request.commissionsCurrency < 0 || request.commissionsCurrency >= kPickerCurrencyCount)
                throw std::runtime_error("\"" + code
                                         + "\" is not one of the currencies USD, EUR, GBP, ILS, CHF, JPY, "
                                           "AUD, CAD");
        } else if (option == "--tax") {
            request.taxDeduction = Number(value());
        } else if (option == "--email") {
            request.email = value();
        } else if (option == "--your-name") {
            request.yourName = value();
        } else if (option == "--copy-from") {
            // --copy-from also switches start to CopyFrom; without it the request keeps its
            // default start.
            request.start = PortfolioStart::CopyFrom;
            request.copyFrom = value();
        } else {
            throw NewPortfolioUsageError("new-portfolio does not take \"" + option + "\"");
        }
    }
    return request;
}

} // namespace

int NewPortfolioCommand(const NewPortfolioCommandRequest &aRequest, std::ostream &aOut)
{
    const NewPortfolioRequest request = ParseRequest(aRequest.words);
    // The lock lives until the function returns or throws, covering both the check and the
    // creation.
    const BatchFolder::FolderLock lock(aRequest.dataFolder, aRequest.holder);
    Workspace workspace(aRequest.dataFolder, DataFolder::ProgramFolder());
    workspace.OpenGlobalSettings();
    // The existing names are read once and passed to both the check and the creation, so both work
    // from the same list.
    const std::vector<std::string> existing = workspace.Folder().Portfolios();
    if (const auto refusal = CheckNewPortfolio(workspace, existing, request))
        throw std::runtime_error(refusal->message);
    const std::string name = CreateNewPortfolio(workspace, existing, request);
    // Prints the name CreateNewPortfolio returns, not request.name.
    aOut << FormatCsvRow({"created", name}) << "\n";
    return 0;
}

} // namespace perennia::cli
