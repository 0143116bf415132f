/*
 * Shows a Dataset as a list. DatasetTableModel supplies the columns a ListDescription defines,
 * GridViewProxyModel orders and filters the rows through a GridView, and a PreviewTable shows them
 * with a strip of band captions above and a strip of totals below. When the leading bands are
 * fixedLeft, a second PreviewTable lies over the main table's left edge and shares its model,
 * selection and vertical scrolling; SyncFrozenColumns copies the main header's order, hidden state
 * and widths to it. Layouts are read and applied as GridLayout, and applying_ keeps the grid's own
 * resizes and moves from counting as a person's. Selection and current row are mirrored both ways
 * between the selection model and the GridView, with showingMarks_ stopping the echo.
 */
#include "DataGrid.h"

#include "DatasetTableModel.h"
#include "FilterDialog.h"
#include "GridViewProxyModel.h"
#include "QtText.h"

#include <AssetTotals.h>
#include <Dataset.h>
#include <GridStyle.h>
#include <GridView.h>
#include <ListColumns.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace perennia {

namespace {

int LineHeight(const QWidget *aWidget)
{
    // Rows are 6 px taller than the font, e.g. a 14 px font gives 20 px rows; rows with a preview
    // are twice that.
    return aWidget->fontMetrics().height() + 6;
}

// Both tables of a list scroll by pixels, keep one text line per row and hide the row numbers.
void ConfigureRows(QTableView *aTable, int aLineHeight)
{
    aTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    aTable->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    aTable->setWordWrap(false);
    aTable->verticalHeader()->hide();
    // The minimum and the default are both one line, so a row can never be shorter than its text.
    aTable->verticalHeader()->setMinimumSectionSize(aLineHeight);
    aTable->verticalHeader()->setDefaultSectionSize(aLineHeight);
}

// The narrowest a column of a band with a set width is made to share it.
constexpr int kNarrowestColumn = 20;
// The room a total leaves at the two sides of its column.
constexpr int kFooterPadding = 6;
// How many cells of a column, those with the longest texts, are measured when its width is fitted.
constexpr int kMeasuredCells = 24;

// Columns can be moved and sorted by a click; captions sit on the left.
void ConfigureHeader(QHeaderView *aHeader)
{
    aHeader->setMinimumSectionSize(kNarrowestColumn);
    aHeader->setSectionsMovable(true);
    aHeader->setSectionsClickable(true);
    aHeader->setSortIndicatorShown(true);
    // Section -1 shows no sort column until UpdateSortIndicator sets one.
    aHeader->setSortIndicator(-1, Qt::AscendingOrder);
    aHeader->setHighlightSections(false);
    aHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    aHeader->setStretchLastSection(false);
}

// Cells draw their text in the row's first line; the preview line below belongs to the whole row.
class PreviewDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *aPainter, const QStyleOptionViewItem &aOption,
               const QModelIndex &aIndex) const override
    {
        QStyleOptionViewItem base = aOption;
        // A row's own colour is painted over a selected cell as over any other.
        if (base.state.testFlag(QStyle::State_Selected)
            && aIndex.data(DatasetTableModel::SelectedBackgroundRole).isValid())
            base.state &= ~QStyle::State_Selected;
        // option takes the item's own data for the panel, while base stays uninitialised for the
        // text pass, which initialises itself.
        QStyleOptionViewItem option = base;
        initStyleOption(&option, aIndex);
        const QWidget *widget = option.widget;
        QStyle *style = widget != nullptr ? widget->style() : nullptr;
        // The panel fills the whole cell rect, preview line included, so the row's colour spans
        // both lines.
        if (style != nullptr)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, aPainter, widget);
        QStyleOptionViewItem line = base;
        // Text and strike-out are confined to the first line; the cell rect is used as is when it
        // is shorter than one line.
        line.rect.setHeight(std::min(aOption.rect.height(), LineHeight(widget)));
        // Texts on the list's own light cell colours are black whatever the desktop's palette says.
        if (option.backgroundBrush.style() != Qt::NoBrush)
            line.palette.setColor(QPalette::Text, Qt::black);
        QStyledItemDelegate::paint(aPainter, line, aIndex);
        aPainter->save();
        // The strike-out crosses the middle of the first line only.
        if (aIndex.data(DatasetTableModel::StrikeOutRole).toBool()) {
            aPainter->setPen(QPen(Qt::black, 1));
            const int middle = line.rect.center().y();
            aPainter->drawLine(line.rect.left(), middle, line.rect.right(), middle);
        }
        aPainter->setPen(aOption.palette.color(QPalette::Midlight));
        // The right separator stops at the first line, so the preview text that the table draws
        // across columns is not cut by cell borders. The bottom line closes the whole row.
        aPainter->drawLine(aOption.rect.topRight(), QPoint(aOption.rect.right(), line.rect.bottom()));
        aPainter->drawLine(aOption.rect.bottomLeft(), aOption.rect.bottomRight());
        aPainter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(aOption, aIndex);
        // The hint is always one line high; the actual row heights come from UpdatePreviewHeights.
        size.setHeight(LineHeight(aOption.widget));
        return size;
    }
};

// Shares aWidth among columns in proportion to the widths they want, none narrower than its own narrowest
// width; a column the proportion would make narrower gets its narrowest and the others share what is left.
// When even the narrowest widths do not fit, each column gets its narrowest: the band grows rather than
// cut its captions.
std::vector<int> ShareWidth(const std::vector<int> &aWanted, int aWidth, const std::vector<int> &aNarrowest)
{
    // Example: wanted {100,300,20}, width 300, narrowest {20,20,50}. The first pass gives shares
    // 71.4, 214.3 and 14.3; the third is below 50, so it is pinned. The second pass shares 250
    // between 400 wanted pixels, giving 62 and 187. The leftover 1 px goes to the widest column,
    // so the result is {62,188,50}.
    const size_t count = aWanted.size();
    std::vector<int> widths = aNarrowest;
    std::vector<bool> atNarrowest(count, false);
    int narrowestTotal = 0;
    for (const int width : aNarrowest)
        narrowestTotal += width;
    // The narrowest widths are returned as they are, even when their sum exceeds aWidth.
    if (aWidth <= narrowestTotal)
        return widths;
    // Pinning a column lowers what the others share and may push another below its narrowest, so
    // passes repeat. Each pass either pins at least one more column or settles, so the loop ends
    // within count+1 passes.
    for (bool settled = false; !settled;) {
        settled = true;
        long long wantedTotal = 0;
        int left = aWidth;
        for (size_t i = 0; i < count; ++i) {
            if (atNarrowest[i])
                left -= aNarrowest[i];
            else
                wantedTotal += std::max(aWanted[i], 1);
        }
        for (size_t i = 0; i < count; ++i) {
            if (atNarrowest[i])
                continue;
            const double share
                = static_cast<double>(left) * std::max(aWanted[i], 1) / static_cast<double>(wantedTotal);
            if (share < aNarrowest[i]) {
                atNarrowest[i] = true;
                settled = false;
            }
            // Widths are truncated here; the remainder is given back below.
            widths[i] = std::max(static_cast<int>(share), aNarrowest[i]);
        }
    }
    // The pixels the rounding down left over go to the widest column, where they show least.
    int given = 0;
    for (const int width : widths)
        given += width;
    const auto widest = std::max_element(widths.begin(), widths.end());
    *widest += aWidth - given;
    return widths;
}

} // namespace

// The rows of the list with the preview line under each. The main table keeps every column; the table of
// the fixed bands lies over its left edge and paints the preview line where the main table does, so the
// line reads on across both.
class DataGrid::PreviewTable : public QTableView
{
public:
    // aFrozen marks the overlay table of the fixed bands; the main table passes false.
    PreviewTable(DataGrid &aGrid, QWidget *aParent, bool aFrozen)
        : QTableView(aParent)
        , grid_(aGrid)
        , frozen_(aFrozen)
    {}

    void scrollTo(const QModelIndex &aIndex, ScrollHint aHint = EnsureVisible) override
    {
        // The overlay itself, and a main table with no overlay, scroll in the normal way.
        if (frozen_ || grid_.frozen_ == nullptr || !aIndex.isValid()) {
            QTableView::scrollTo(aIndex, aHint);
            return;
        }
        // A cell must not end up under the fixed bands, and theirs never scroll sideways.
        QScrollBar *sideways = horizontalScrollBar();
        // Fixed columns are always in sight, so scrolling to one of them restores the sideways
        // position it had.
        const int before = sideways->value();
        QTableView::scrollTo(aIndex, aHint);
        if (grid_.IsFrozenSection(aIndex.column())) {
            sideways->setValue(before);
            return;
        }
        // hidden is how much of the column's left part lies under the overlay, e.g. a FrozenWidth
        // of 200 with the column at 150 scrolls back 50.
        const int hidden = grid_.FrozenWidth() - horizontalHeader()->sectionViewportPosition(aIndex.column());
        if (hidden > 0)
            sideways->setValue(sideways->value() - hidden);
    }

    // The width a column's contents need, as QTableView measures it, over the cells that can need the most:
    // measuring every cell of a long list through the style took a large part of a first start. A cell's
    // text grows wider with its length (digits are equally wide), so the widest cells are among those with
    // the longest texts; only those are measured.
    int sizeHintForColumn(int aColumn) const override
    {
        const QAbstractItemModel *items = model();
        if (items == nullptr)
            return -1;
        const int rows = items->rowCount(rootIndex());
        // Small lists are measured cell by cell by the base class.
        if (rows <= kMeasuredCells)
            return QTableView::sizeHintForColumn(aColumn);
        ensurePolished();
        std::vector<std::pair<qsizetype, int>> lengths; // (length of the text, row)
        lengths.reserve(static_cast<size_t>(rows));
        for (int row = 0; row < rows; ++row) {
            // Hidden rows are not measured.
            if (!isRowHidden(row))
                lengths.emplace_back(
                    -items->index(row, aColumn, rootIndex()).data(Qt::DisplayRole).toString().size(), row);
        }
        // At most kMeasuredCells cells are measured, e.g. 24 out of 1000 rows.
        const auto measured = lengths.begin() + std::min<std::ptrdiff_t>(kMeasuredCells, std::ssize(lengths));
        std::partial_sort(lengths.begin(), measured, lengths.end());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        int hint = 0;
        for (auto cell = lengths.begin(); cell != measured; ++cell) {
            const QModelIndex index = items->index(cell->second, aColumn, rootIndex());
            hint = std::max(hint, itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
        // One pixel is added for the grid line when the grid is shown.
        return showGrid() ? hint + 1 : hint;
    }

protected:
    void keyPressEvent(QKeyEvent *aEvent) override
    {
        // The grid's own keys come first; anything HandleKey leaves goes to the table.
        if (!grid_.HandleKey(*aEvent))
            QTableView::keyPressEvent(aEvent);
    }

    void resizeEvent(QResizeEvent *aEvent) override
    {
        QTableView::resizeEvent(aEvent);
        // Only the main table's changes move the overlay, since PlaceFrozenTable sets the
        // overlay's own geometry.
        if (!frozen_)
            grid_.PlaceFrozenTable();
    }

    void updateGeometries() override
    {
        QTableView::updateGeometries();
        if (!frozen_)
            grid_.PlaceFrozenTable();
    }

    void paintEvent(QPaintEvent *aEvent) override
    {
        QTableView::paintEvent(aEvent);
        QPainter painter(viewport());
        if (frozen_) {
            // The overlay draws a dark line on its right edge, between the fixed and the scrolling
            // columns.
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawLine(viewport()->width() - 1, 0, viewport()->width() - 1, viewport()->height());
        }
        if (model() == nullptr || model()->rowCount() == 0)
            return;
        QFont font = painter.font();
        font.setItalic(true);
        painter.setFont(font);
        const int line = LineHeight(this);
        // The preview spans the main viewport's width in both tables. The overlay starts where
        // that viewport does, so its copy of the line covers the main one's exactly.
        const int width = grid_.table_->viewport()->width();
        const int first = std::max(rowAt(0), 0);
        // rowAt gives -1 below the last row; painting then runs to the last row.
        int last = rowAt(viewport()->height());
        if (last < 0)
            last = model()->rowCount() - 1;
        for (int row = first; row <= last; ++row) {
            const QString preview = model()->index(row, 0).data(DatasetTableModel::PreviewRole).toString();
            // Rows without a preview, or only one line high, are skipped.
            if (preview.isEmpty() || rowHeight(row) <= line)
                continue;
            // The preview area lies below the first line, inset 8 px on each side and one pixel
            // above the row's bottom border.
            const QRect area(8, rowViewportPosition(row) + line, width - 16, rowHeight(row) - line - 1);
            // Selected rows draw their preview in the highlighted text colour so it reads on the
            // selection.
            const bool selected = selectionModel() != nullptr && selectionModel()->isRowSelected(row, {});
            painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
            painter.drawText(
                area, Qt::AlignLeft | Qt::AlignVCenter,
                painter.fontMetrics().elidedText(preview.simplified(), Qt::ElideRight, area.width()));
        }
    }

private:
    DataGrid &grid_;
    bool frozen_;
};

// The band captions, each over the columns of its band.
class DataGrid::BandStrip : public QWidget
{
public:
    explicit BandStrip(DataGrid &aGrid)
        : QWidget(&aGrid)
        , grid_(aGrid)
    {
        setObjectName(QStringLiteral("BandStrip"));
    }

    // The strip is as tall as the main table's column header.
    QSize sizeHint() const override { return {100, grid_.table_->horizontalHeader()->sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QHeaderView *header = grid_.table_->horizontalHeader();
        // Section positions are measured from the viewport, whose left edge is shifted by the
        // table's frame.
        const int offset = grid_.table_->viewport()->geometry().x();
        const int frozenWidth = grid_.FrozenWidth();
        const auto &bands = grid_.List().bands;
        for (size_t band = 0; band < bands.size(); ++band) {
            int left = std::numeric_limits<int>::max();
            int right = std::numeric_limits<int>::min();
            // A band spans from its leftmost to its rightmost visible column.
            for (int logical = 0; logical < header->count(); ++logical) {
                if (header->isSectionHidden(logical) || grid_.BandOfSection(logical) != band)
                    continue;
                const int x = grid_.SectionLeft(logical) + offset;
                left = std::min(left, x);
                right = std::max(right, x + header->sectionSize(logical));
            }
            // The caption stays readable while its band is partly scrolled out of sight, which for a band
            // that scrolls means out of sight under the fixed bands too.
            left = std::max(left, offset + (band < grid_.frozenBands_ ? 0 : frozenWidth));
            right = std::min(right, offset + grid_.table_->viewport()->width());
            // This skips a band with no visible column (left stays at the maximum) and one
            // scrolled fully out of sight.
            if (left >= right)
                continue;
            QStyleOptionHeader option;
            option.initFrom(this);
            option.rect = QRect(left, 0, right - left, height());
            option.text = ToQString(bands[band].caption);
            option.textAlignment = Qt::AlignCenter;
            option.position = QStyleOptionHeader::Middle;
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }

private:
    DataGrid &grid_;
};

// The totals, each under the column of its field.
class DataGrid::FooterStrip : public QWidget
{
public:
    explicit FooterStrip(DataGrid &aGrid)
        : QWidget(&aGrid)
        , grid_(aGrid)
    {
        setObjectName(QStringLiteral("Footer"));
    }

    QSize sizeHint() const override { return {100, fontMetrics().height() + 10}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The footer is painted slightly darker than the window, with a dividing line on top.
        painter.fillRect(rect(), palette().color(QPalette::Window).darker(104));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(rect().topLeft(), rect().topRight());
        painter.setPen(palette().color(QPalette::WindowText));
        const QHeaderView *header = grid_.table_->horizontalHeader();
        const int offset = grid_.table_->viewport()->geometry().x();
        const int frozenWidth = grid_.FrozenWidth();
        // Totals of scrolling columns are clipped to the area right of the overlay, so they never
        // paint over the fixed columns.
        const QRect scrolling(offset + frozenWidth, 0, grid_.table_->viewport()->width() - frozenWidth,
                              height());
        const auto &footer = grid_.List().footer;
        // Both the footer description and the computed texts bound the loop.
        for (size_t i = 0; i < footer.size() && i < grid_.footerTexts_.size(); ++i) {
            const int logical = grid_.model_->ColumnOfField(footer[i].field);
            if (logical < 0 || header->isSectionHidden(logical))
                continue;
            // Each total is right-aligned within its column, inset by half the padding on each
            // side.
            const QRect area(grid_.SectionLeft(logical) + offset + kFooterPadding / 2, 0,
                             header->sectionSize(logical) - kFooterPadding, height());
            painter.save();
            if (!grid_.IsFrozenSection(logical))
                painter.setClipRect(scrolling);
            // FooterTotalColour may give a colour for the total; otherwise the window text colour
            // stays.
            if (const auto colour = FooterTotalColour(grid_.model_->Kind(), footer[i], grid_.footerTexts_[i]))
                painter.setPen(QColor(colour->r, colour->g, colour->b));
            painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, ToQString(grid_.footerTexts_[i]));
            painter.restore();
        }
    }

private:
    DataGrid &grid_;
};

DataGrid::DataGrid(Dataset &aDataset, const ListDescription &aList, GridView &aView, QWidget *aParent)
    : QWidget(aParent)
    , model_(new DatasetTableModel(aDataset, aList, this))
    , proxy_(new GridViewProxyModel(aView, *model_, this))
    , table_(new PreviewTable(*this, this, false))
{
    bands_ = new BandStrip(*this);
    footer_ = new FooterStrip(*this);
    table_->setObjectName(QStringLiteral("Table"));
    table_->setModel(proxy_);
    // The delegate is owned by the table it paints.
    table_->setItemDelegate(new PreviewDelegate(table_));
    table_->setShowGrid(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ConfigureRows(table_, LineHeight(table_));

    QHeaderView *header = table_->horizontalHeader();
    ConfigureHeader(header);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bands_);
    layout->addWidget(table_, 1);
    filterStrip_ = new QWidget(this);
    filterStrip_->setObjectName(QStringLiteral("pnlFilter"));
    auto *strip = new QHBoxLayout(filterStrip_);
    strip->setContentsMargins(4, 2, 4, 2);
    // The filter in force, named; unticked, the list shows every row until it is ticked again.
    filterActive_ = new QCheckBox(filterStrip_);
    filterActive_->setObjectName(QStringLiteral("cbFilterActive"));
    auto *edit = new QPushButton(QStringLiteral("Filter..."), filterStrip_);
    edit->setObjectName(QStringLiteral("btnFilter"));
    auto *clear = new QPushButton(QStringLiteral("Clear"), filterStrip_);
    clear->setObjectName(QStringLiteral("btnClearFilter"));
    strip->addWidget(filterActive_, 1);
    strip->addWidget(edit);
    strip->addWidget(clear);
    connect(edit, &QPushButton::clicked, this, [this] { RunFilterDialog(); });
    // Clearing goes through the GridView, whose observer then refreshes the filter strip.
    connect(clear, &QPushButton::clicked, this, [this] { proxy_->View().ClearFilter(); });
    connect(filterActive_, &QCheckBox::toggled, this,
            [this](bool aOn) { proxy_->View().SetFilterActive(aOn); });
    layout->addWidget(filterStrip_);
    layout->addWidget(footer_);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &DataGrid::HeaderMenu);

    // Only a leading run of fixedLeft bands is fixed, e.g. fixed, fixed, free, fixed gives 2.
    while (frozenBands_ < List().bands.size() && List().bands[frozenBands_].fixedLeft)
        ++frozenBands_;
    // The overlay exists only when at least one band is fixed. Elsewhere, frozen_ being null means
    // there is no overlay.
    if (frozenBands_ > 0)
        MakeFrozenTable();

    // A banded list groups its columns by band; within a band they keep the order of the description.
    ApplyLayout(List().DefaultLayout());

    // The move and resize handlers are connected after the default layout is applied, so that
    // layout is not reported as a person's change.
    connect(header, &QHeaderView::sectionMoved, this, &DataGrid::SectionMoved);
    connect(header, &QHeaderView::sectionResized, this, [this] {
        // The overlay and strips follow every resize, including the grid's own; only a person's
        // resizes go further.
        SyncFrozenColumns();
        RepaintStrips();
        if (applying_)
            return;
        // The widths a person set are not fitted over afterwards.
        fitWhenShown_ = false;
        emit LayoutChangedByUser();
    });
    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::SectionClicked);
    // A new money display or date format changes the totals' texts as well as the cells'.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] {
        UpdateFooter();
        footer_->update();
    });
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::RepaintStrips);
    // Each refresh of the rows recomputes the totals, row heights, sort indicator and marks for
    // the new row set.
    connect(proxy_, &GridViewProxyModel::RowsRefreshed, this, [this] {
        UpdateFooter();
        UpdatePreviewHeights();
        UpdateSortIndicator();
        ShowCurrentAndSelection();
    });
    QItemSelectionModel *selection = table_->selectionModel();
    connect(selection, &QItemSelectionModel::currentRowChanged, this, &DataGrid::CurrentRowChanged);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &DataGrid::SelectionChanged);
    // The handle is kept so the destructor can remove the observer.
    viewObserver_ = aView.AddObserver([this](ViewChange aChange) {
        // A selection change redraws the marks; any other view change only concerns the filter
        // strip.
        if (aChange == ViewChange::Selection)
            ShowCurrentAndSelection();
        else
            ShowFilterStrip();
    });
    ShowFilterStrip();
    UpdateFooter();
    UpdatePreviewHeights();
    UpdateSortIndicator();
    ShowCurrentAndSelection();
    // Bands without captions only group columns; they need no strip of their own.
    bands_->setVisible(std::any_of(List().bands.begin(), List().bands.end(),
                                   [](const ListBand &aBand) { return !aBand.caption.empty(); }));
}

DataGrid::~DataGrid()
{
    // Without this removal, the GridView could call into a destroyed grid.
    proxy_->View().RemoveObserver(viewObserver_);
}

void DataGrid::MakeFrozenTable()
{
    // The overlay is a child of the main table, placed in its coordinates by PlaceFrozenTable.
    frozen_ = new PreviewTable(*this, table_, true);
    frozen_->setObjectName(QStringLiteral("FrozenTable"));
    frozen_->setModel(proxy_);
    // One selection for both tables, so a row is chosen and shown chosen across the whole list.
    QItemSelectionModel *own = frozen_->selectionModel();
    frozen_->setSelectionModel(table_->selectionModel());
    // setSelectionModel does not delete the model it replaces, so the overlay's own model is
    // deleted here.
    delete own;
    frozen_->setItemDelegate(new PreviewDelegate(frozen_));
    frozen_->setShowGrid(false);
    frozen_->setSelectionBehavior(QAbstractItemView::SelectRows);
    frozen_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The overlay takes its line height from the main table so the rows of both line up.
    ConfigureRows(frozen_, LineHeight(table_));
    // The overlay has no scroll bars; it follows the main table's.
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setFrameShape(QFrame::NoFrame);
    // The keyboard stays with the main table, which moves through every column.
    frozen_->setFocusProxy(table_);
    // A double click is the list's wherever it lands.
    connect(frozen_, &QAbstractItemView::doubleClicked, table_, &QAbstractItemView::doubleClicked);

    QHeaderView *header = frozen_->horizontalHeader();
    ConfigureHeader(header);
    connect(header, &QHeaderView::sectionResized, this, [this](int aLogical, int, int aSize) {
        // A fixed column resized in the overlay's header is resized in the main one. syncing_
        // stops the echo while SyncFrozenColumns pushes the main widths back.
        if (!syncing_)
            table_->horizontalHeader()->resizeSection(aLogical, aSize);
    });
    // Both headers keep the same order, so a move among the fixed columns is the same move in the main one,
    // which keeps the columns inside their bands.
    connect(header, &QHeaderView::sectionMoved, this, [this](int, int aOldVisual, int aNewVisual) {
        if (syncing_)
            return;
        table_->horizontalHeader()->moveSection(aOldVisual, aNewVisual);
        SyncFrozenColumns();
    });
    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::SectionClicked);

    // The scroll bars are linked both ways. setValue with an unchanged value emits nothing, which
    // ends the round trip.
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, table_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(),
            &QScrollBar::setValue);
    // The main viewport goes under the overlay so the fixed columns are drawn on top.
    table_->viewport()->stackUnder(frozen_);
}

void DataGrid::SyncFrozenColumns()
{
    // syncing_ also stops the overlay header's signals from calling back in while its sections are
    // changed.
    if (frozen_ == nullptr || syncing_)
        return;
    syncing_ = true;
    const QHeaderView *source = table_->horizontalHeader();
    QHeaderView *target = frozen_->horizontalHeader();
    for (int visual = 0; visual < source->count(); ++visual) {
        const int logical = source->logicalIndex(visual);
        // Sections are placed left to right, so once visual position i is done, positions 0 to i
        // match the main header.
        if (target->visualIndex(logical) != visual)
            target->moveSection(target->visualIndex(logical), visual);
        // The overlay shows only the fixed columns, and among them only those the main table
        // shows.
        target->setSectionHidden(logical, !IsFrozenSection(logical) || source->isSectionHidden(logical));
        target->resizeSection(logical, source->sectionSize(logical));
    }
    syncing_ = false;
    PlaceFrozenTable();
}

void DataGrid::PlaceFrozenTable()
{
    if (frozen_ == nullptr)
        return;
    const QRect header = table_->horizontalHeader()->geometry();
    const QRect rows = table_->viewport()->geometry();
    frozen_->horizontalHeader()->setFixedHeight(header.height());
    // The overlay starts at the header's top, covering header and rows, and is no wider than the
    // viewport even when the fixed columns are.
    frozen_->setGeometry(rows.x(), header.y(), std::min(FrozenWidth(), rows.width()),
                         rows.bottom() - header.y() + 1);
    // When every fixed column is hidden, the width is 0 and the overlay is hidden.
    frozen_->setVisible(FrozenWidth() > 0);
    // A newly placed overlay takes the main table's vertical position.
    frozen_->verticalScrollBar()->setValue(table_->verticalScrollBar()->value());
}

int DataGrid::FrozenWidth() const
{
    // With no overlay, nothing is fixed and the width is 0.
    if (frozen_ == nullptr)
        return 0;
    const QHeaderView *header = table_->horizontalHeader();
    int width = 0;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (IsFrozenSection(logical) && !header->isSectionHidden(logical))
            width += header->sectionSize(logical);
    }
    return width;
}

int DataGrid::SectionLeft(int aLogical) const
{
    const QHeaderView *header = table_->horizontalHeader();
    // Fixed columns do not scroll, so their position ignores the horizontal offset; the others
    // take their scrolled position in the viewport.
    return IsFrozenSection(aLogical) ? header->sectionPosition(aLogical)
                                     : header->sectionViewportPosition(aLogical);
}

void DataGrid::RepaintStrips()
{
    bands_->update();
    footer_->update();
}

QTableView *DataGrid::Table() const
{
    return table_;
}

QTableView *DataGrid::FrozenTable() const
{
    return frozen_;
}

const ListDescription &DataGrid::List() const
{
    return model_->List();
}

size_t DataGrid::BandOfSection(int aLogical) const
{
    // aLogical must be a valid column index; it is not checked.
    return model_->Columns()[static_cast<size_t>(aLogical)].band;
}

bool DataGrid::IsFrozenSection(int aLogical) const
{
    return frozen_ != nullptr && BandOfSection(aLogical) < frozenBands_;
}

// The bands are in order when band numbers never decrease from left to right: 0,0,1,2 passes and
// 0,1,0 fails.
bool DataGrid::BandsInOrder() const
{
    const QHeaderView *header = table_->horizontalHeader();
    size_t band = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const size_t current = BandOfSection(header->logicalIndex(visual));
        if (current < band)
            return false;
        band = current;
    }
    return true;
}

void DataGrid::SectionMoved(int, int aOldVisual, int aNewVisual)
{
    // Moves the grid makes itself, while applying a layout, are not a person's.
    if (applying_)
        return;
    // Any pending fit is dropped once a person moves a column.
    fitWhenShown_ = false;
    if (!BandsInOrder()) {
        // A column stays inside its band, and bands do not move.
        QHeaderView *header = table_->horizontalHeader();
        // Blocked so that moving the column back does not re-enter this handler.
        const QSignalBlocker blocker(header);
        header->moveSection(aNewVisual, aOldVisual);
        SyncFrozenColumns();
        RepaintStrips();
        return;
    }
    SyncFrozenColumns();
    RepaintStrips();
    emit LayoutChangedByUser();
}

void DataGrid::SectionClicked(int aLogical)
{
    const auto &order = proxy_->View().SortOrder();
    const std::string &field = model_->Columns()[static_cast<size_t>(aLogical)].field;
    // Clicking the column the list is already sorted by in ascending order sorts it descending.
    // Any other click, including one on a column sorted descending, sorts ascending.
    const bool descending = !order.empty() && order.front().field == field && !order.front().descending;
    proxy_->sort(aLogical, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    emit LayoutChangedByUser();
}

GridLayout DataGrid::Layout()
{
    // A pending fit is done first, so the widths returned are the fitted ones.
    if (std::exchange(fitWhenShown_, false))
        FitColumnsToContents();
    const QHeaderView *header = table_->horizontalHeader();
    GridLayout layout;
    layout.name = List().layoutName;
    std::vector<int> bandWidths(List().bands.size(), 0);
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const bool visible = !header->isSectionHidden(logical);
        const int width = header->sectionSize(logical);
        // Hidden columns are stored with width 0.
        layout.columns.push_back(ColumnLayout{model_->Columns()[static_cast<size_t>(logical)].field,
                                              visible ? width : 0, visible, -1, false});
        // A band's width is the sum of the widths of its visible columns.
        if (visible && BandOfSection(logical) < bandWidths.size())
            bandWidths[BandOfSection(logical)] += width;
    }
    layout.bandWidths = bandWidths;
    layout.SetSortOrder(proxy_->View().SortOrder());
    return layout;
}

void DataGrid::ApplyLayout(const GridLayout &aLayout)
{
    fitWhenShown_ = false;
    // applying_ keeps the resize and move handlers from treating these changes as a person's.
    applying_ = true;
    QHeaderView *header = table_->horizontalHeader();
    int place = 0;
    for (const ColumnLayout &column : aLayout.columns) {
        // Fields that are no longer columns are skipped. Columns missing from the layout end up
        // after the placed ones, in their current order.
        const int logical = model_->ColumnOfField(column.field);
        if (logical < 0)
            continue;
        header->moveSection(header->visualIndex(logical), place++);
        header->setSectionHidden(logical, !column.visible);
        // A width of 0 keeps the column's current width.
        if (column.width > 0)
            header->resizeSection(logical, column.width);
    }
    // Whatever the stored order says, a column stays inside its band.
    if (!BandsInOrder()) {
        std::vector<int> order;
        for (int visual = 0; visual < header->count(); ++visual)
            order.push_back(header->logicalIndex(visual));
        // The sort is stable, so columns keep the stored order within their band.
        std::stable_sort(order.begin(), order.end(), [this](int aLeft, int aRight) {
            return BandOfSection(aLeft) < BandOfSection(aRight);
        });
        for (size_t visual = 0; visual < order.size(); ++visual)
            header->moveSection(header->visualIndex(order[visual]), static_cast<int>(visual));
    }
    // A band of a given width shares it among its columns.
    for (size_t band = 0; band < aLayout.bandWidths.size() && band < List().bands.size(); ++band)
        FitBandToWidth(band, aLayout.bandWidths[band]);
    proxy_->View().SetSortOrder(aLayout.SortOrder());
    applying_ = false;
    SyncFrozenColumns();
    RepaintStrips();
}

int DataGrid::ReadableWidth(int aLogical) const
{
    const QHeaderView *header = table_->horizontalHeader();
    // The width is the largest of 20 px, the header minimum and the column's size hint. For
    // example, a total 80 px wide raises it to 86.
    int width = std::max({kNarrowestColumn, header->minimumSectionSize(), header->sectionSizeHint(aLogical)});
    // The total under a column is read as much as its caption (the screener's count of companies).
    const auto &footer = List().footer;
    const std::string &field = model_->Columns()[static_cast<size_t>(aLogical)].field;
    for (size_t i = 0; i < footer.size() && i < footerTexts_.size(); ++i) {
        if (footer[i].field == field)
            width = std::max(width, footer_->fontMetrics().horizontalAdvance(ToQString(footerTexts_[i]))
                                        + kFooterPadding);
    }
    return width;
}

void DataGrid::FitBandToWidth(size_t aBand, int aWidth)
{
    QHeaderView *header = table_->horizontalHeader();
    std::vector<int> columns;
    std::vector<int> wanted;
    std::vector<int> narrowest;
    // setWidth is true when the list gives the band a width of its own.
    const bool setWidth = aBand < List().bands.size() && List().bands[aBand].width > 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (BandOfSection(logical) == aBand && !header->isSectionHidden(logical)) {
            columns.push_back(logical);
            // Current widths are the wanted ones, so columns keep their proportions.
            wanted.push_back(header->sectionSize(logical));
            // A band of a set width is the list's own; within a free band the person's widths stand.
            narrowest.push_back(setWidth ? ReadableWidth(logical) : kNarrowestColumn);
        }
    }
    // A band with no width, e.g. a free band during FitColumnsToContents, or a band with no
    // visible column, is left as it is.
    if (aWidth <= 0 || columns.empty())
        return;
    const std::vector<int> widths = ShareWidth(wanted, aWidth, narrowest);
    for (size_t i = 0; i < columns.size(); ++i)
        header->resizeSection(columns[i], widths[i]);
}

void DataGrid::FitColumnsWhenShown()
{
    // A hidden grid defers the fit to showEvent or Layout, so it measures once it has a size.
    if (isVisible())
        FitColumnsToContents();
    else
        fitWhenShown_ = true;
}

void DataGrid::showEvent(QShowEvent *aEvent)
{
    QWidget::showEvent(aEvent);
    // The flag is cleared as it is read, so one request fits once.
    if (std::exchange(fitWhenShown_, false))
        FitColumnsToContents();
}

void DataGrid::FitColumnsToContents()
{
    fitWhenShown_ = false;
    applying_ = true;
    // This measures through PreviewTable::sizeHintForColumn, so long lists only measure their
    // longest texts.
    table_->resizeColumnsToContents();
    QHeaderView *header = table_->horizontalHeader();
    // Fitted widths are kept between 48 and 360 px, e.g. 500 becomes 360 and 30 becomes 48.
    for (int logical = 0; logical < header->count(); ++logical)
        header->resizeSection(logical, std::clamp(header->sectionSize(logical), 48, 360));
    // A band of a set width keeps it, its columns sharing it by what their contents need: fitted, the
    // fixed Main band of the screener would otherwise take most of the window from the columns that scroll.
    for (size_t band = 0; band < List().bands.size(); ++band)
        FitBandToWidth(band, List().bands[band].width);
    applying_ = false;
    // Each total still fits its column, whenever the fit is made.
    UpdateFooter();
    SyncFrozenColumns();
    RepaintStrips();
}

std::vector<std::string> DataGrid::ShownCaptions() const
{
    // The captions come in visual order, hidden columns left out.
    const QHeaderView *header = table_->horizontalHeader();
    std::vector<std::string> captions;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            captions.push_back(model_->Columns()[static_cast<size_t>(logical)].HeaderText());
    }
    return captions;
}

std::vector<std::pair<std::string, std::vector<std::string>>> DataGrid::ShownBands() const
{
    // There is one entry per band, in description order, even for a band with no visible column.
    std::vector<std::pair<std::string, std::vector<std::string>>> bands;
    for (const ListBand &band : List().bands)
        bands.emplace_back(band.caption, std::vector<std::string>{});
    const QHeaderView *header = table_->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical) && BandOfSection(logical) < bands.size())
            bands[BandOfSection(logical)].second.push_back(
                model_->Columns()[static_cast<size_t>(logical)].HeaderText());
    }
    return bands;
}

std::vector<std::string> DataGrid::FooterTexts() const
{
    return footerTexts_;
}

void DataGrid::UpdateFooter()
{
    // Totals are over the rows the proxy shows, so a filter changes them.
    const std::vector<std::size_t> &rows = proxy_->ShownRows();
    footerTexts_ = ComputeFooterTotals(List(), model_->Data(), rows).Texts(List());
    const std::optional<MoneyDisplay> &money = model_->HoldingsMoney();
    for (size_t i = 0; i < List().footer.size() && i < footerTexts_.size(); ++i)
        footerTexts_[i]
            = FooterTotalText(model_->Kind(), List().footer[i], footerTexts_[i], money ? &*money : nullptr);
    // A total that outgrew its column (more companies, a larger sum, a currency sign) widens that column:
    // the footer draws each total inside its column, and a cut total would lose its sign.
    QHeaderView *header = table_->horizontalHeader();
    // applying_ is saved and restored, so this works inside ApplyLayout or FitColumnsToContents,
    // and widening never emits LayoutChangedByUser.
    const bool applying = std::exchange(applying_, true);
    for (const FooterSummary &item : List().footer) {
        const int logical = model_->ColumnOfField(item.field);
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        // Columns are only widened here, never narrowed.
        if (const int readable = ReadableWidth(logical); header->sectionSize(logical) < readable)
            header->resizeSection(logical, readable);
    }
    applying_ = applying;
    footer_->update();
}

void DataGrid::UpdatePreviewHeights()
{
    const int line = LineHeight(table_);
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const bool preview = !proxy_->index(row, 0).data(DatasetTableModel::PreviewRole).toString().isEmpty();
        // Both tables get the same heights so their rows stay aligned.
        table_->setRowHeight(row, preview ? 2 * line : line);
        if (frozen_ != nullptr)
            frozen_->setRowHeight(row, preview ? 2 * line : line);
    }
}

void DataGrid::UpdateSortIndicator()
{
    const auto &order = proxy_->View().SortOrder();
    // No sort order, or a sort field that is not a column, gives -1, which shows no indicator.
    const int logical = order.empty() ? -1 : model_->ColumnOfField(order.front().field);
    const Qt::SortOrder direction
        = !order.empty() && order.front().descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    for (QTableView *table : {static_cast<QTableView *>(table_), static_cast<QTableView *>(frozen_)}) {
        if (table == nullptr)
            continue;
        QHeaderView *header = table->horizontalHeader();
        // The indicators are set with the headers' signals blocked.
        const QSignalBlocker blocker(header);
        header->setSortIndicator(logical, direction);
    }
}

bool DataGrid::DatasetIsBeingChanged() const
{
    // Any state other than Browse counts as a change in progress.
    return model_->Data().State() != DatasetState::Browse;
}

int DataGrid::FirstShownColumn() const
{
    const QHeaderView *header = table_->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    // If every column is hidden, column 0 is used.
    return 0;
}

void DataGrid::CurrentRowChanged(const QModelIndex &aCurrent)
{
    // Changes the grid makes itself, or that happen while the proxy refreshes, are not passed on;
    // only a person's moves reach the GridView.
    if (showingMarks_ || proxy_->Refreshing() || !aCurrent.isValid())
        return;
    const std::optional<int64_t> id = proxy_->IdAt(aCurrent.row());
    // Refused while a record of the dataset is being changed: the list goes back to that record.
    if (!id || !proxy_->View().MakeCurrent(model_->Data(), *id))
        ShowCurrentAndSelection();
}

void DataGrid::SelectionChanged()
{
    if (showingMarks_ || proxy_->Refreshing())
        return;
    // A person's click selects and moves in one; while a record is being changed neither happens.
    if (DatasetIsBeingChanged()) {
        ShowCurrentAndSelection();
        return;
    }
    std::vector<int64_t> ids;
    for (const QModelIndex &row : table_->selectionModel()->selectedRows()) {
        if (const std::optional<int64_t> id = proxy_->IdAt(row.row()))
            ids.push_back(*id);
    }
    // showingMarks_ makes ShowCurrentAndSelection return at once if SetSelection notifies the
    // observer, so the selection a person made is not redrawn under them.
    showingMarks_ = true;
    proxy_->View().SetSelection(std::move(ids));
    showingMarks_ = false;
}

void DataGrid::ShowCurrentAndSelection()
{
    if (showingMarks_)
        return;
    showingMarks_ = true;
    const ListMarks marks = proxy_->View().Marks(model_->Data(), proxy_->ShownRows());
    QItemSelection selection;
    const int lastColumn = proxy_->columnCount() - 1;
    // Consecutive rows are joined into one range, e.g. selected {2,3,4,7} gives ranges 2–4 and 7.
    for (size_t first = 0; first < marks.selected.size();) {
        size_t last = first;
        while (last + 1 < marks.selected.size() && marks.selected[last + 1] == marks.selected[last] + 1)
            ++last;
        selection.select(proxy_->index(static_cast<int>(marks.selected[first]), 0),
                         proxy_->index(static_cast<int>(marks.selected[last]), lastColumn));
        first = last + 1;
    }
    QItemSelectionModel *model = table_->selectionModel();
    // The selection is replaced only when it differs, which spares a needless selectionChanged.
    if (selection != model->selection())
        model->select(selection, QItemSelectionModel::ClearAndSelect);
    const QModelIndex before = model->currentIndex();
    // The current cell keeps its column; with none, the first visible column is used.
    const int column = before.isValid() ? before.column() : FirstShownColumn();
    const QModelIndex current
        = marks.current ? proxy_->index(static_cast<int>(*marks.current), column) : QModelIndex();
    // NoUpdate moves the current cell without touching the selection.
    if (current != before)
        model->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    showingMarks_ = false;
}

bool DataGrid::HandleKey(const QKeyEvent &aEvent)
{
    const GridKeys keys = KeysOf(model_->Kind());
    const int rows = proxy_->rowCount();
    // The keypad modifier is ignored, so keypad Home and End act as the others do.
    const Qt::KeyboardModifiers modifiers = aEvent.modifiers() & ~Qt::KeypadModifier;
    if (keys.homeEndSelect && modifiers == Qt::NoModifier
        && (aEvent.key() == Qt::Key_Home || aEvent.key() == Qt::Key_End)) {
        // Home and End are consumed even on an empty list.
        if (rows > 0)
            GoToRow(aEvent.key() == Qt::Key_Home ? 0 : rows - 1, true);
        return true;
    }
    // Combinations with Ctrl, Alt or Meta are left to the table.
    if (!keys.typeToJump || modifiers.testAnyFlags(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = aEvent.text();
    // Keys with no printable text, such as arrows, or a space go to the table.
    if (typed.isEmpty() || !typed.front().isPrint() || typed.front().isSpace())
        return false;
    // Without a ticker column, typed keys are not handled.
    const int symbolColumn = model_->ColumnOfField("ticker");
    if (symbolColumn < 0)
        return false;
    std::vector<std::string> symbols;
    symbols.reserve(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row)
        symbols.push_back(proxy_->index(row, symbolColumn).data().toString().toStdString());
    // A typed key is consumed even when no symbol starts with it.
    if (const auto row = RowStartingWith(typed.toStdString(), symbols))
        GoToRow(static_cast<int>(*row), keys.jumpSelects);
    return true;
}

void DataGrid::GoToRow(int aRow, bool aSelect)
{
    const QModelIndex before = table_->currentIndex();
    const QModelIndex target = proxy_->index(aRow, before.isValid() ? before.column() : FirstShownColumn());
    // When selecting, the whole target row replaces the selection; otherwise only the current cell
    // moves.
    table_->selectionModel()->setCurrentIndex(
        target, aSelect ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                        : QItemSelectionModel::SelectionFlags(QItemSelectionModel::NoUpdate));
    // This goes through PreviewTable::scrollTo, which keeps the target clear of the overlay.
    table_->scrollTo(target);
}

void DataGrid::FocusFirstRow()
{
    if (proxy_->rowCount() == 0)
        return;
    table_->setFocus();
    table_->selectRow(0);
}

bool DataGrid::RunFilterDialog(const std::optional<std::string> &aColumnField)
{
    GridView &view = proxy_->View();
    // The dialog starts from the current filter only when that filter is active; otherwise it
    // starts empty.
    FilterDialog dialog(List(), model_->Data().Fields(),
                        view.FilterActive() ? view.Filter() : FilterCriteria{}, aColumnField, this);
    // A set filterRunner_ takes the place of the modal exec.
    const bool accepted = filterRunner_ ? filterRunner_(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return false;
    const std::optional<FilterCriteria> criteria = dialog.Criteria();
    // A dialog accepted without criteria leaves the filter unchanged.
    if (!criteria)
        return false;
    view.SetFilter(*criteria);
    // A newly set filter is always switched on.
    view.SetFilterActive(true);
    return true;
}

void DataGrid::SetColumnFiltering(bool aOn)
{
    columnFiltering_ = aOn;
}

QWidget *DataGrid::FilterStrip() const
{
    return filterStrip_;
}

void DataGrid::SetFilterDialogRunner(std::function<bool(FilterDialog &)> aRunner)
{
    filterRunner_ = std::move(aRunner);
}

void DataGrid::ShowFilterStrip()
{
    const GridView &view = proxy_->View();
    const std::string caption = view.FilterCaption();
    // Blocked so that setChecked does not call SetFilterActive back.
    const QSignalBlocker quiet(filterActive_);
    filterActive_->setText(ToQString(caption));
    filterActive_->setToolTip(ToQString(caption));
    filterActive_->setChecked(view.FilterActive());
    // The strip shows when there is a filter or a caption to name.
    filterStrip_->setVisible(!view.Filter().IsEmpty() || !caption.empty());
}

void DataGrid::HeaderMenu(const QPoint &aAt)
{
    QHeaderView *header = table_->horizontalHeader();
    const int logical = header->logicalIndexAt(aAt);
    QMenu menu(this);
    // logicalIndexAt gives -1 outside the sections; only the general entries are offered then.
    if (logical >= 0 && static_cast<size_t>(logical) < model_->Columns().size()) {
        const ListColumn &column = model_->Columns()[static_cast<size_t>(logical)];
        QAction *own = menu.addAction(QStringLiteral("Filter by \"") + ToQString(column.HeaderText())
                                      + QStringLiteral("\"..."));
        // Filtering by this column needs column filtering switched on and a column field that the
        // dataset has.
        own->setEnabled(columnFiltering_ && model_->Data().FieldIndex(column.field) >= 0);
        // The field is captured by value, so the action does not depend on the column entry.
        connect(own, &QAction::triggered, this, [this, field = column.field] { RunFilterDialog(field); });
    }
    connect(menu.addAction(QStringLiteral("Filter...")), &QAction::triggered, this,
            [this] { RunFilterDialog(); });
    QAction *clear = menu.addAction(QStringLiteral("Clear filter"));
    clear->setEnabled(!proxy_->View().Filter().IsEmpty());
    connect(clear, &QAction::triggered, this, [this] { proxy_->View().ClearFilter(); });
    // exec blocks until the menu closes; the menu and its actions are destroyed on return.
    menu.exec(header->mapToGlobal(aAt));
}

} // namespace perennia
