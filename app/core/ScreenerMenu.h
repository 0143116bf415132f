#pragma once

#include <string_view>

namespace perennia {

class Dataset;
class GridView;
class Interaction;

inline constexpr std::string_view kFirstAddToScreener = "First add at least one stock to the screener";

// Whether the screener's menu may open: not over a list that shows no rows, where it says
// kFirstAddToScreener instead.
bool ScreenerMenuMayOpen(const GridView &aShown, const Dataset &aScreener, Interaction &aInteraction);

} // namespace perennia
