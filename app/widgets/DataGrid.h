#pragma once

#include <GridLayout.h>

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QHeaderView;
class QKeyEvent;
class QLabel;
class QModelIndex;
class QTableView;

namespace perennia {

class Dataset;
class DatasetTableModel;
class FilterDialog;
class GridView;
class GridViewProxyModel;
struct ListDescription;

// A banded list: a strip with the band captions above the column headers, the rows of the list's grid view
// with the preview field as a line of its own under each row, and a footer with the list's totals. It
// keeps its columns inside their bands and reports every change a person makes to its layout. Its current
// row is the dataset's current record and its selection the grid view's, both ways and across every
// refresh of the rows. The leading
// bands that are fixed at the left stay in place while the others scroll sideways: a second table over the
// same rows shows their columns above the main table's, in step with it for rows, selection and scrolling.
class DataGrid : public QWidget
{
    Q_OBJECT

public:
    DataGrid(Dataset &aDataset, const ListDescription &aList, GridView &aView, QWidget *aParent = nullptr);
    ~DataGrid() override;

    QTableView *Table() const;
    // The table of the bands fixed at the left; null when the list has none. It shows the same columns as
    // Table() with the same widths and order, the others hidden.
    QTableView *FrozenTable() const;
    // How wide the fixed bands are together, in pixels; 0 without them.
    int FrozenWidth() const;
    DatasetTableModel &Model() const { return *model_; }
    GridViewProxyModel &Proxy() const { return *proxy_; }
    const ListDescription &List() const;

    // The layout a person sees: columns in display order with width, visibility and sorting, band widths.
    // A fit waiting for the list to be shown is made first.
    GridLayout Layout();
    // Shows the columns in the layout's order with its widths, visibility and sorting.
    void ApplyLayout(const GridLayout &aLayout);
    void FitColumnsToContents();
    // FitColumnsToContents now if the list is on screen, else when it is first shown (or its Layout() is
    // read): measuring the cells of long lists nobody looks at yet would only delay the start. A layout
    // applied meanwhile takes its place, and so does a column moved or resized meanwhile.
    void FitColumnsWhenShown();

    // The header captions of the shown columns, in display order.
    std::vector<std::string> ShownCaptions() const;
    // Per band, the captions of its shown columns in display order.
    std::vector<std::pair<std::string, std::vector<std::string>>> ShownBands() const;
    // The footer's texts, in the order of the list's footer.
    std::vector<std::string> FooterTexts() const;
    // The band whose captions lie over a column's section (an index into the list's bands).
    size_t BandOfSection(int aLogical) const;
    bool IsFrozenSection(int aLogical) const;

    void FocusFirstRow();
    // The list's own keys: Home and End, and a typed character that goes to the first row whose symbol
    // starts with it. Returns whether the key was the list's; the table handles the others.
    bool HandleKey(const QKeyEvent &aEvent);
    // Shows the dataset's current record as the current row and the grid view's selection as the selected
    // rows. Every refresh of the rows does it; a rule that moved only the cursor, which sends no change
    // notification, calls it to have the list follow.
    void ShowCurrentAndSelection();
    // The strip under the list that names the filter in force, switches it off and on and clears it; shown
    // only while the list has a filter.

    // The list's filter window over its grid view's filter; OK puts the filter in force (the grid view's
    // filter change follows). aColumnField: a column's own filter, a condition on that column added.
    // Returns whether OK ended it.
    bool RunFilterDialog(const std::optional<std::string> &aColumnField = {});
    // Whether the column headers offer their own filters (the right-click menu of a header).
    void SetColumnFiltering(bool aOn);
    bool ColumnFiltering() const { return columnFiltering_; }
    // The strip under the rows that shows the filter in force with its "Clear" button.
    QWidget *FilterStrip() const;
    // Replaces the modal filter window (tests): it gets the window before it would be run and returns
    // whether it was accepted.
    void SetFilterDialogRunner(std::function<bool(class FilterDialog &)> aRunner);

signals:
    // A column was moved or resized or the sorting changed by the person using the list.
    void LayoutChangedByUser();

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    class BandStrip;
    class FooterStrip;
    class PreviewTable;

    // Makes a shown row current, and the only selected row when aSelect.
    void GoToRow(int aRow, bool aSelect);
    void CurrentRowChanged(const QModelIndex &aCurrent);
    void SelectionChanged();
    bool DatasetIsBeingChanged() const;
    int FirstShownColumn() const;
    void SectionMoved(int aLogical, int aOldVisual, int aNewVisual);
    void SectionClicked(int aLogical);
    void UpdateFooter();
    void UpdatePreviewHeights();
    void UpdateSortIndicator();
    bool BandsInOrder() const;
    // A band shares aWidth among its columns; in a band of a set width each is at least as wide as
    // ReadableWidth, and when those do not fit, the band is as wide as they are together.
    void FitBandToWidth(size_t aBand, int aWidth);
    // The width that shows a column's caption and its total whole.
    int ReadableWidth(int aLogical) const;
    void MakeFrozenTable();
    // The fixed bands' table takes the main table's column order, widths and visibility.
    void SyncFrozenColumns();
    void PlaceFrozenTable();
    // Where a shown column begins, in the main table's viewport: the fixed bands' columns never scroll.
    int SectionLeft(int aLogical) const;
    void RepaintStrips();
    void ShowFilterStrip();
    void HeaderMenu(const QPoint &aAt);

    DatasetTableModel *model_;
    GridViewProxyModel *proxy_;
    PreviewTable *table_;
    PreviewTable *frozen_ = nullptr;
    size_t frozenBands_ = 0;
    bool syncing_ = false;
    BandStrip *bands_;
    FooterStrip *footer_;
    std::vector<std::string> footerTexts_;
    bool applying_ = false;
    bool fitWhenShown_ = false;
    // While the list itself sets its current row and selection, which is no person's move.
    bool showingMarks_ = false;
    int viewObserver_ = 0;
    bool columnFiltering_ = true;
    QWidget *filterStrip_ = nullptr;
    QCheckBox *filterActive_ = nullptr;
    std::function<bool(FilterDialog &)> filterRunner_;
};

} // namespace perennia
