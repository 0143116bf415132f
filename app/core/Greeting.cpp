/*
 * Picks the greeting word from the hour and builds the dashboard's welcome line with it.
 */
#include "Greeting.h"

namespace perennia {

std::string_view PartOfDay(int aHour)
{
    if (aHour >= 8 && aHour <= 11)
        return "morning";
    if (aHour >= 12 && aHour <= 17)
        return "afternoon";
    if (aHour >= 18 && aHour <= 21)
        return "evening";
    // Hours 22-23 and 0-7, and any value outside 0-23, land here.
    return "night";
}

std::string GreetingLine(int aHour, std::string_view aYourName, std::string_view aPortfolio)
{
    return "Good " + std::string(PartOfDay(aHour)) + " " + std::string(aYourName) + ", you are now viewing "
           + std::string(aPortfolio);
}

} // namespace perennia
