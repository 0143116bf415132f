#pragma once

#include <QString>

namespace perennia {

class TfrmMain;

// Draws the shown main window, each of its five panels and each dashboard page into PNG files in
// aFolder; returns 0 when every file was written.
int TakeScreenshots(TfrmMain &aWindow, const QString &aFolder);

} // namespace perennia
