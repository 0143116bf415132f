#pragma once

#include <Settings.h>

namespace perennia {

// Where the main window opens: maximised, or at a place and size.
struct WindowPlacement
{
    bool maximized = true;
    int left = 0;
    int top = 0;
    int width = 1000;
    int height = 720;
    friend bool operator==(const WindowPlacement &, const WindowPlacement &) = default;
};

// RestoreWindowPosition's rule on the stored position and the screen's size: a stored size larger than the
// screen gives way to 1000 × 720, an absent left or top centres the window, a negative one becomes 0.
WindowPlacement RestoreWindowPosition(const WindowPosition &aStored, int aScreenWidth, int aScreenHeight);

} // namespace perennia
