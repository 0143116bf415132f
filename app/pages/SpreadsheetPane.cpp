/*
 * Makes a QTableWidget behave as a small spreadsheet that is never smaller than 100 rows by 26
 * lettered columns. Grid reads every item's text back into a SheetGrid through SheetCellFromText,
 * and ShowGrid does the reverse through SheetCellText, growing the table to fit. A right click
 * opens a menu whose Load and Save entries ask the Interaction for a file name and hand it to
 * LoadFile or SaveFile. Those wrap the core's LoadSheetFile and SaveSheetFile and turn a
 * SheetFileError into a message.
 */
#include "SpreadsheetPane.h"

#include "QtText.h"

#include <Ports.h>

#include <QHeaderView>
#include <QMenu>

#include <algorithm>

namespace perennia {
namespace {

// An empty sheet still offers this many rows and columns to type into.
constexpr int kEmptyRows = 100;
constexpr int kEmptyColumns = 26;

// Pairs of a caption and its ';'-separated patterns, split on '|'; saving offers no XLS.
constexpr std::string_view kLoadChoices = "CSV|*.csv;*.CSV|XLS|*.xls;*.XLS|XLSX|*.xlsx;*.XLSX";
constexpr std::string_view kSaveChoices = "CSV|*.csv;*.CSV|XLSX|*.xlsx;*.XLSX";

// Column captions as spreadsheets show them: A to Z, then AA, AB and so on.
QStringList ColumnLetters(int aCount)
{
    // Bijective base 26: for column 27, rest 28 gives 'B', then rest (28-1)/26 = 1 gives 'A' in
    // front, making "AB"; column 25 gives only "Z".
    QStringList letters;
    for (int column = 0; column < aCount; ++column) {
        QString name;
        for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26)
            name.prepend(QChar(u'A' + (rest - 1) % 26));
        letters << name;
    }
    return letters;
}

} // namespace

SpreadsheetPane::SpreadsheetPane(Interaction &aInteraction, QWidget *aParent)
    : QTableWidget(kEmptyRows, kEmptyColumns, aParent)
    , interaction_(aInteraction)
{
    setObjectName(QStringLiteral("ssSpreadsheet"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Fixed width in pixels for every column, and rows just two pixels above their minimum, so the
    // grid stays compact.
    horizontalHeader()->setDefaultSectionSize(90);
    setHorizontalHeaderLabels(ColumnLetters(kEmptyColumns));
    verticalHeader()->setDefaultSectionSize(verticalHeader()->minimumSectionSize() + 2);
    connect(this, &QWidget::customContextMenuRequested, this, &SpreadsheetPane::ShowContextMenu);
}

SheetGrid SpreadsheetPane::Grid() const
{
    SheetGrid grid;
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            const QTableWidgetItem *cell = item(r, c);
            // Cells never typed into have no item at all.
            if (cell == nullptr)
                continue;
            CellValue value = SheetCellFromText(ToStdString(cell->text()));
            // Text that yields no value is left out, so the grid holds only cells that say
            // something.
            if (!std::holds_alternative<std::monostate>(value))
                grid.Set(static_cast<std::size_t>(r), static_cast<std::size_t>(c), std::move(value));
        }
    }
    return grid;
}

void SpreadsheetPane::ShowGrid(const SheetGrid &aGrid)
{
    // Deletes the old items but keeps the size, which the next two lines then set.
    clearContents();
    // Grows to fit the grid but never below the empty size: a 3-row sheet still shows 100 rows,
    // and 40 columns get captions up to "AN".
    setRowCount(std::max(kEmptyRows, static_cast<int>(aGrid.RowCount())));
    setColumnCount(std::max(kEmptyColumns, static_cast<int>(aGrid.ColumnCount())));
    setHorizontalHeaderLabels(ColumnLetters(columnCount()));
    for (std::size_t r = 0; r < aGrid.RowCount(); ++r) {
        // Each row is walked only to its own length, since rows may differ in length.
        for (std::size_t c = 0; c < aGrid.Rows()[r].size(); ++c) {
            const CellValue &value = aGrid.At(r, c);
            if (std::holds_alternative<std::monostate>(value))
                continue;
            auto *cell = new QTableWidgetItem(ToQString(SheetCellText(value)));
            // Numbers line up on the right, as a spreadsheet shows them.
            if (std::holds_alternative<double>(value))
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(static_cast<int>(r), static_cast<int>(c), cell);
        }
    }
}

void SpreadsheetPane::LoadFile(const std::string &aFile)
{
    try {
        // ShowGrid is reached only after the load returns, so a failed load leaves the shown cells
        // as they were.
        ShowGrid(LoadSheetFile(aFile));
    } catch (const SheetFileError &error) {
        interaction_.ShowMessage(error.what());
    }
}

void SpreadsheetPane::SaveFile(const std::string &aFile)
{
    try {
        SaveSheetFile(aFile, Grid());
    } catch (const SheetFileError &error) {
        interaction_.ShowMessage(error.what());
    }
}

void SpreadsheetPane::ShowContextMenu(const QPoint &aAt)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pmSpreadsheet"));
    connect(menu.addAction(QStringLiteral("Load file")), &QAction::triggered, this,
            &SpreadsheetPane::LoadFileClick);
    connect(menu.addAction(QStringLiteral("Save file")), &QAction::triggered, this,
            &SpreadsheetPane::SaveFileClick);
    // The requested point is in viewport coordinates, hence the mapping from the viewport; exec
    // blocks until an entry is chosen or the menu is dismissed.
    menu.exec(viewport()->mapToGlobal(aAt));
}

void SpreadsheetPane::LoadFileClick()
{
    // A cancelled choice yields nullopt and nothing is loaded.
    if (const std::optional<std::string> file = interaction_.ChooseOpenFile(kLoadChoices))
        LoadFile(*file);
}

void SpreadsheetPane::SaveFileClick()
{
    // Proposes "Sheet.xlsx" as the name to save under.
    if (const std::optional<std::string> file = interaction_.ChooseSaveFile(kSaveChoices, "Sheet.xlsx"))
        SaveFile(*file);
}

} // namespace perennia
