#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace perennia {

class TfrmMain;

// The menu of the screener list ("pmScreener"): the screener's batch updates, the imports of symbol
// lists, the history re-download and the stock commands. It opens by hand, and stays shut over an empty
// list. Each entry routes to a core operation through the main window.
class ScreenerListMenu : public QObject
{
    Q_OBJECT

public:
    ScreenerListMenu(TfrmMain &aMain, QWidget *aParent);

    QMenu *Menu() const { return menu_; }
    // The entries that start a batch; they are disabled while one runs.
    const std::vector<QAction *> &BatchActions() const { return batchActions_; }
    // Opens the menu under aButton when the core lets it open.
    void Popup(QWidget *aButton);
    // The import of the champions list: downloaded when its address is set (aAutomatic), else from a file.
    void ImportListClick(bool aAutomatic);
    // The sub-menu "Import/Export/Filter".
    QMenu *ImportExportFilterMenu() const { return importExportFilter_; }

private:
    void ImportSymbolListClick(bool aCsv);
    void RedownloadHistoryClick();
    void FilterFromFileClick(bool aCsv);
    void FilterFromClipboardClick(bool aCsv);
    void CopyListedClick(bool aCsv);
    // Runs a command of the menu, sending what escapes it to the error report.
    void Guarded(const std::function<void()> &aCommand);

    TfrmMain &main_;
    QMenu *menu_;
    QMenu *importExportFilter_;
    std::vector<QAction *> batchActions_;
};

} // namespace perennia
