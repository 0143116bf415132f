/*
 * Shows a dataset as a table with a strip of band captions above and a strip of footer totals
 * below. Both strips paint themselves to line up with the table header's sections. Rows come from
 * a DatasetTableModel through a GridViewProxyModel, which sorts and picks the rows shown. A row
 * with preview text is given two lines: PreviewDelegate keeps each cell's text to the first line,
 * and PreviewTable paints the preview across the whole second line. Column moves are held within
 * their bands. The applying_ flag marks changes made by code, so that only changes by the person
 * emit LayoutChangedByUser. Whenever the proxy refreshes its rows, the footer, the row heights and
 * the sort indicator are brought up to date.
 */
#include "DataGrid.h"

#include "DatasetTableModel.h"
#include "GridViewProxyModel.h"
#include "QtText.h"

#include <AssetTotals.h>
#include <Dataset.h>
#include <GridView.h>
#include <ListColumns.h>

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace perennia {

namespace {

// The height of one line of a row is the font height plus 6 pixels; rows with a preview are twice
// this.
int LineHeight(const QWidget *aWidget)
{
    return aWidget->fontMetrics().height() + 6;
}

// Cells draw their text in the row's first line; the preview line below belongs to the whole row.
class PreviewDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The panel is drawn over the whole cell, both lines, so a selection highlight also covers the
    // preview line. The text is then drawn in the first line only.
    void paint(QPainter *aPainter, const QStyleOptionViewItem &aOption,
               const QModelIndex &aIndex) const override
    {
        QStyleOptionViewItem option = aOption;
        initStyleOption(&option, aIndex);
        const QWidget *widget = option.widget;
        QStyle *style = widget != nullptr ? widget->style() : nullptr;
        if (style != nullptr)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, aPainter, widget);
        QStyleOptionViewItem line = aOption;
        // The min keeps rows shorter than one line from growing past their own rect.
        line.rect.setHeight(std::min(aOption.rect.height(), LineHeight(widget)));
        QStyledItemDelegate::paint(aPainter, line, aIndex);
        aPainter->save();
        aPainter->setPen(aOption.palette.color(QPalette::Midlight));
        // The vertical separator stops at the first line, so the preview line reads as one band
        // across the row.
        aPainter->drawLine(aOption.rect.topRight(), QPoint(aOption.rect.right(), line.rect.bottom()));
        aPainter->drawLine(aOption.rect.bottomLeft(), aOption.rect.bottomRight());
        aPainter->restore();
    }

    // The size hint is always one line high; the real row heights come from UpdatePreviewHeights.
    QSize sizeHint(const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(aOption, aIndex);
        size.setHeight(LineHeight(aOption.widget));
        return size;
    }
};

} // namespace

class DataGrid::PreviewTable : public QTableView
{
public:
    explicit PreviewTable(QWidget *aParent)
        : QTableView(aParent)
    {}

protected:
    void paintEvent(QPaintEvent *aEvent) override
    {
        QTableView::paintEvent(aEvent);
        if (model() == nullptr || model()->rowCount() == 0)
            return;
        QPainter painter(viewport());
        QFont font = painter.font();
        font.setItalic(true);
        painter.setFont(font);
        const int line = LineHeight(this);
        // rowAt gives -1 above the first row and past the last, so first is clamped to row 0 and
        // last falls back to the final row.
        const int first = std::max(rowAt(0), 0);
        int last = rowAt(viewport()->height());
        if (last < 0)
            last = model()->rowCount() - 1;
        for (int row = first; row <= last; ++row) {
            const QString preview = model()->index(row, 0).data(DatasetTableModel::PreviewRole).toString();
            // Rows without preview text, or not taller than one line, have no second line to paint
            // into.
            if (preview.isEmpty() || rowHeight(row) <= line)
                continue;
            // The area starts below the first line and stops 1 pixel short of the bottom
            // separator.
            const QRect area(8, rowViewportPosition(row) + line, viewport()->width() - 16,
                             rowHeight(row) - line - 1);
            const bool selected = selectionModel() != nullptr && selectionModel()->isRowSelected(row, {});
            // A selected row uses the highlighted text colour so that its preview stays readable
            // on the highlight.
            painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
            painter.drawText(
                area, Qt::AlignLeft | Qt::AlignVCenter,
                painter.fontMetrics().elidedText(preview.simplified(), Qt::ElideRight, area.width()));
        }
    }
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

    QSize sizeHint() const override { return {100, grid_.table_->horizontalHeader()->sizeHint().height()}; }

protected:
    // Each band covers the span of its visible sections, taken in the grid's coordinates by adding
    // the viewport's x offset. A band with no visible section keeps its extreme start values and
    // is skipped.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QHeaderView *header = grid_.table_->horizontalHeader();
        const int offset = grid_.table_->viewport()->geometry().x();
        const auto &bands = grid_.List().bands;
        for (size_t band = 0; band < bands.size(); ++band) {
            int left = std::numeric_limits<int>::max();
            int right = std::numeric_limits<int>::min();
            for (int logical = 0; logical < header->count(); ++logical) {
                if (header->isSectionHidden(logical) || grid_.BandOfSection(logical) != band)
                    continue;
                const int x = header->sectionViewportPosition(logical) + offset;
                left = std::min(left, x);
                right = std::max(right, x + header->sectionSize(logical));
            }
            // The caption stays readable while its band is partly scrolled out of sight.
            left = std::max(left, offset);
            right = std::min(right, offset + grid_.table_->viewport()->width());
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
        painter.fillRect(rect(), palette().color(QPalette::Window).darker(104));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(rect().topLeft(), rect().topRight());
        painter.setPen(palette().color(QPalette::WindowText));
        const QHeaderView *header = grid_.table_->horizontalHeader();
        const int offset = grid_.table_->viewport()->geometry().x();
        const auto &footer = grid_.List().footer;
        // Footer entries and their texts are paired by index, and the loop stops at the shorter
        // list.
        for (size_t i = 0; i < footer.size() && i < grid_.footerTexts_.size(); ++i) {
            const int logical = grid_.model_->ColumnOfField(footer[i].field);
            // Totals whose field has no column, or whose column is hidden, are not drawn.
            if (logical < 0 || header->isSectionHidden(logical))
                continue;
            // Totals are inset 3 pixels on each side and right-aligned inside their section.
            const QRect area(header->sectionViewportPosition(logical) + offset + 3, 0,
                             header->sectionSize(logical) - 6, height());
            painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, ToQString(grid_.footerTexts_[i]));
        }
    }

private:
    DataGrid &grid_;
};

DataGrid::DataGrid(Dataset &aDataset, const ListDescription &aList, GridView &aView, QWidget *aParent)
    : QWidget(aParent)
    , model_(new DatasetTableModel(aDataset, aList, this))
    , proxy_(new GridViewProxyModel(aView, *model_, this))
    , table_(new PreviewTable(this))
{
    bands_ = new BandStrip(*this);
    footer_ = new FooterStrip(*this);
    table_->setObjectName(QStringLiteral("Table"));
    table_->setModel(proxy_);
    table_->setItemDelegate(new PreviewDelegate(table_));
    table_->setShowGrid(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Default and minimum row height are both one line; preview rows are made taller afterwards.
    table_->verticalHeader()->setMinimumSectionSize(LineHeight(table_));
    table_->verticalHeader()->setDefaultSectionSize(LineHeight(table_));

    QHeaderView *header = table_->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // A section of -1 shows no indicator until a sort is set.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bands_);
    layout->addWidget(table_, 1);
    layout->addWidget(footer_);

    // A banded list groups its columns by band; within a band they keep the order of the description.
    ApplyLayout(List().DefaultLayout());

    connect(header, &QHeaderView::sectionMoved, this, &DataGrid::SectionMoved);
    // Resizing moves the sections that the strips line up with, so both are repainted. Only
    // resizes not made by ApplyLayout or FitColumnsToContents are reported as user changes.
    connect(header, &QHeaderView::sectionResized, this, [this] {
        bands_->update();
        footer_->update();
        if (!applying_)
            emit LayoutChangedByUser();
    });
    // A click sorts descending only when this column already leads the sort in ascending order;
    // otherwise it sorts ascending. So clicks on one column switch between the two directions.
    connect(header, &QHeaderView::sectionClicked, this, [this](int aLogical) {
        const auto &order = proxy_->View().SortOrder();
        const std::string &field = model_->Columns()[static_cast<size_t>(aLogical)].field;
        const bool descending = !order.empty() && order.front().field == field && !order.front().descending;
        proxy_->sort(aLogical, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        emit LayoutChangedByUser();
    });
    // Horizontal scrolling shifts the sections, so the strips are repainted to follow them.
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        bands_->update();
        footer_->update();
    });
    connect(proxy_, &GridViewProxyModel::RowsRefreshed, this, [this] {
        UpdateFooter();
        UpdatePreviewHeights();
        UpdateSortIndicator();
    });
    UpdateFooter();
    UpdatePreviewHeights();
    UpdateSortIndicator();
    // Bands without captions only group columns; they need no strip of their own.
    bands_->setVisible(std::any_of(List().bands.begin(), List().bands.end(),
                                   [](const ListBand &aBand) { return !aBand.caption.empty(); }));
}

DataGrid::~DataGrid() = default;

QTableView *DataGrid::Table() const
{
    return table_;
}

const ListDescription &DataGrid::List() const
{
    return model_->List();
}

size_t DataGrid::BandOfSection(int aLogical) const
{
    // aLogical must be a valid logical column of the model.
    return model_->Columns()[static_cast<size_t>(aLogical)].band;
}

// The bands are in order when their numbers never decrease from left to right: 0, 0, 1, 2 is in
// order, and 0, 1, 0 is not.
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
    // Moves made while a layout is applied are checked by ApplyLayout itself.
    if (applying_)
        return;
    if (!BandsInOrder()) {
        // A column stays inside its band, and bands do not move.
        QHeaderView *header = table_->horizontalHeader();
        // Signals are blocked so that moving the column back does not reenter SectionMoved.
        const QSignalBlocker blocker(header);
        header->moveSection(aNewVisual, aOldVisual);
        bands_->update();
        footer_->update();
        return;
    }
    bands_->update();
    footer_->update();
    emit LayoutChangedByUser();
}

GridLayout DataGrid::Layout() const
{
    const QHeaderView *header = table_->horizontalHeader();
    GridLayout layout;
    layout.name = List().layoutName;
    std::vector<int> bandWidths(List().bands.size(), 0);
    // Columns are stored in visual order. Hidden columns are stored with width 0, and band widths
    // sum only visible columns.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const bool visible = !header->isSectionHidden(logical);
        const int width = header->sectionSize(logical);
        layout.columns.push_back(ColumnLayout{model_->Columns()[static_cast<size_t>(logical)].field,
                                              visible ? width : 0, visible, -1, false});
        if (visible && BandOfSection(logical) < bandWidths.size())
            bandWidths[BandOfSection(logical)] += width;
    }
    layout.bandWidths = bandWidths;
    layout.SetSortOrder(proxy_->View().SortOrder());
    return layout;
}

void DataGrid::ApplyLayout(const GridLayout &aLayout)
{
    // The flag stays set through every move and resize below, so none of them is undone by
    // SectionMoved or reported as a user change.
    applying_ = true;
    QHeaderView *header = table_->horizontalHeader();
    int place = 0;
    for (const ColumnLayout &column : aLayout.columns) {
        const int logical = model_->ColumnOfField(column.field);
        if (logical < 0)
            continue;
        // Each listed column is moved to the next place, so listed columns come first in stored
        // order and unlisted ones follow. Fields with no column are skipped.
        header->moveSection(header->visualIndex(logical), place++);
        header->setSectionHidden(logical, !column.visible);
        // A stored width of 0, as a hidden column has, keeps the section's current width.
        if (column.width > 0)
            header->resizeSection(logical, column.width);
    }
    // Whatever the stored order says, a column stays inside its band.
    if (!BandsInOrder()) {
        std::vector<int> order;
        for (int visual = 0; visual < header->count(); ++visual)
            order.push_back(header->logicalIndex(visual));
        // The stable sort groups columns by band and keeps their order within each band. Moving
        // each one in turn to its index, from left to right, then rebuilds that order.
        std::stable_sort(order.begin(), order.end(), [this](int aLeft, int aRight) {
            return BandOfSection(aLeft) < BandOfSection(aRight);
        });
        for (size_t visual = 0; visual < order.size(); ++visual)
            header->moveSection(header->visualIndex(order[visual]), static_cast<int>(visual));
    }
    proxy_->View().SetSortOrder(aLayout.SortOrder());
    applying_ = false;
    bands_->update();
    footer_->update();
}

void DataGrid::FitColumnsToContents()
{
    applying_ = true;
    table_->resizeColumnsToContents();
    QHeaderView *header = table_->horizontalHeader();
    // Every section, hidden ones included, is held between 48 and 360 pixels.
    for (int logical = 0; logical < header->count(); ++logical)
        header->resizeSection(logical, std::clamp(header->sectionSize(logical), 48, 360));
    applying_ = false;
    bands_->update();
    footer_->update();
}

std::vector<std::string> DataGrid::ShownCaptions() const
{
    const QHeaderView *header = table_->horizontalHeader();
    std::vector<std::string> captions;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            captions.push_back(model_->Columns()[static_cast<size_t>(logical)].HeaderText());
    }
    return captions;
}

// There is one entry per band in band order, even for a band with no visible column; captions
// follow the visual order.
std::vector<std::pair<std::string, std::vector<std::string>>> DataGrid::ShownBands() const
{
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
    const std::vector<std::size_t> &rows = proxy_->ShownRows();
    // Totals are taken over the rows the proxy shows.
    footerTexts_ = ComputeFooterTotals(List(), model_->Data(), rows).Texts(List());
    footer_->update();
}

void DataGrid::UpdatePreviewHeights()
{
    const int line = LineHeight(table_);
    for (int row = 0; row < proxy_->rowCount(); ++row) {
        const bool preview = !proxy_->index(row, 0).data(DatasetTableModel::PreviewRole).toString().isEmpty();
        // Row indexes are the proxy's, which match the table's rows.
        table_->setRowHeight(row, preview ? 2 * line : line);
    }
}

void DataGrid::UpdateSortIndicator()
{
    QHeaderView *header = table_->horizontalHeader();
    const auto &order = proxy_->View().SortOrder();
    // The indicator marks the first sort field; -1 hides it when there is no sort or the field has
    // no column.
    const int logical = order.empty() ? -1 : model_->ColumnOfField(order.front().field);
    // Signals are blocked so that setting the indicator sends no sortIndicatorChanged back to the
    // view.
    const QSignalBlocker blocker(header);
    header->setSortIndicator(logical, !order.empty() && order.front().descending ? Qt::DescendingOrder
                                                                                 : Qt::AscendingOrder);
}

void DataGrid::FocusFirstRow()
{
    // An empty table keeps the current focus and selection.
    if (proxy_->rowCount() == 0)
        return;
    table_->setFocus();
    table_->selectRow(0);
}

} // namespace perennia
