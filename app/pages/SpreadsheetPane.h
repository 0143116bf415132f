#pragma once

#include <SheetFile.h>

#include <QTableWidget>

#include <string>

namespace perennia {

class Interaction;

// The Financial group's "Spreadsheet" pane: a plain sheet of cells whose context menu loads a CSV, XLS or
// XLSX file and saves the sheet as CSV or XLSX. The files are read and written by the core's sheet files;
// this widget only shows the cells and lets the user type into them.
class SpreadsheetPane : public QTableWidget
{
    Q_OBJECT

public:
    explicit SpreadsheetPane(Interaction &aInteraction, QWidget *aParent = nullptr);

    // The cells as typed and loaded.
    SheetGrid Grid() const;
    void ShowGrid(const SheetGrid &aGrid);

    // "Load file" and "Save file" with a file already chosen; a refusal or a failure is said in a message.
    void LoadFile(const std::string &aFile);
    void SaveFile(const std::string &aFile);

private:
    void ShowContextMenu(const QPoint &aAt);
    void LoadFileClick();
    void SaveFileClick();

    Interaction &interaction_;
};

} // namespace perennia
