#pragma once

#include <string>
#include <string_view>

namespace perennia {

// "morning" from 8 to 11 o'clock, "afternoon" 12-17, "evening" 18-21, "night" otherwise.
std::string_view PartOfDay(int aHour);

// The line above the dashboard: "Good evening Dana, you are now viewing Portfolio".
std::string GreetingLine(int aHour, std::string_view aYourName, std::string_view aPortfolio);

} // namespace perennia
