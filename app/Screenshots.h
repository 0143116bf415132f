#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace perennia {

class LocalWebServer;
class TfrmMain;

// Points every [Sources] address of the data folder's settings at aAddress (the screenshot run's local
// server), before the program starts on it, so that nothing of the run reaches the internet.
void PointSourcesAt(const std::filesystem::path &aDataFolder, const std::filesystem::path &aProgramFolder,
                    const std::string &aAddress);

// Draws the shown main window, each of its five panels and each dashboard page into PNG files in
// aFolder; with aWeb, the server the sources point at, also the navigation pane's "Processing (N)..."
// entry while a batch over the screener counts down against it (the batch is then cancelled, so nothing
// it fetched is kept). Returns 0 when every file was written.
int TakeScreenshots(TfrmMain &aWindow, const QString &aFolder, LocalWebServer *aWeb = nullptr);

} // namespace perennia
