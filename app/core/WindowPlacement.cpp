/*
 * Turns the stored window position and the screen size into the placement the main window opens
 * with; a maximised store returns the default, maximised placement untouched.
 */
#include "WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace perennia {
namespace {

// Half the free space, rounded to nearest: a 1920-wide screen and a 1000-wide window give 460; a
// window larger than the screen gives a negative offset, which is raised to 0 later.
int CentredOffset(int aScreen, int aWindow)
{
    return static_cast<int>(std::nearbyint(static_cast<double>(aScreen - aWindow) / 2.0));
}

} // namespace

WindowPlacement RestoreWindowPosition(const WindowPosition &aStored, int aScreenWidth, int aScreenHeight)
{
    WindowPlacement placement;
    if (aStored.maximized)
        return placement;
    placement.maximized = false;
    placement.height = aStored.height;
    placement.width = aStored.width;
    placement.left = aStored.left.value_or(CentredOffset(aScreenWidth, placement.width));
    placement.top = aStored.top.value_or(CentredOffset(aScreenHeight, placement.height));
    if (aScreenWidth < placement.width || aScreenHeight < placement.height) {
        placement.height = 720;
        placement.width = 1000;
    }
    placement.left = std::max(placement.left, 0);
    placement.top = std::max(placement.top, 0);
    return placement;
}

} // namespace perennia
