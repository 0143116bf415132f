/*
 * Shows a grid of dividends per holding and month below a MonthlyLegend, with a footer of
 * per-month totals. Rebuild runs BuildPaymentMatrix with the legend's choices to fill the
 * workspace's cdsMatrix and cdsMatrixColoring datasets. Draw then rewrites every grid cell from
 * cdsMatrix and styles each month cell with the look of its matching coloring cell under the
 * legend's visibility. A double click on a month column opens a modal month view built from the
 * same coloring data.
 */
#include "PaymentMatrixPage.h"

#include "MonthlyLegend.h"
#include "QtText.h"
#include "TfrmDivInsideMonthView.h"

#include <Currencies.h>
#include <Dataset.h>
#include <NumberFormat.h>
#include <PaymentMatrix.h>
#include <Ports.h>
#include <Settings.h>
#include <Workspace.h>

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace perennia {
namespace {

// The grid's columns: symbol, name, the twelve months, the total, next year's January and February.
constexpr int kFirstMonthColumn = 2;
// Columns 2 to 13 are January to December, 14 is the total, and 15 and 16 are next year's January
// and February.
constexpr int kTotalColumn = 14;

// Maps a grid column to a month number from 1 to 14: column 2 gives 1, column 13 gives 12, column
// 15 gives 15 - 14 + 12 = 13, and column 16 gives 14. Symbol, name and total columns give 0.
int MonthOfColumn(int aColumn)
{
    if (aColumn >= kFirstMonthColumn && aColumn < kTotalColumn)
        return aColumn - kFirstMonthColumn + 1;
    if (aColumn == kTotalColumn + 1 || aColumn == kTotalColumn + 2)
        return aColumn - kTotalColumn + 12;
    return 0;
}

std::string SignOf(const std::string &aCode)
{
    const int index = CurrencyIndex(aCode);
    // A currency code missing from kCurrencies falls back to "$".
    return index < 0 ? std::string("$") : std::string(kCurrencies[static_cast<size_t>(index)].sign);
}

} // namespace

PaymentMatrixPage::PaymentMatrixPage(Workspace &aWorkspace, const Clock &aClock, AmountConverter aConvert,
                                     QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , clock_(aClock)
    , convert_(std::move(aConvert))
    , legend_(new MonthlyLegend(aWorkspace, true, this))
    , grid_(new QTableWidget(this))
    , footer_(new QLabel(this))
{
    setObjectName(QStringLiteral("PaymentMatrixPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(legend_);
    layout->addWidget(grid_, 1);
    layout->addWidget(footer_);
    grid_->setObjectName(QStringLiteral("grdMatrix"));
    footer_->setObjectName(QStringLiteral("lblMatrixFooter"));
    footer_->setWordWrap(true);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->setVisible(false);
    QStringList captions = {QStringLiteral("Symbol"), QStringLiteral("Company Name")};
    // Two fixed captions plus these fifteen give 17 columns, in the order the column constants
    // above assume.
    for (const char *month : {"January", "February", "March", "April", "May", "June", "July", "August",
                              "September", "October", "November", "December", "Total", "January", "February"})
        captions << QString::fromLatin1(month);
    grid_->setColumnCount(static_cast<int>(captions.size()));
    grid_->setHorizontalHeaderLabels(captions);
    connect(legend_, &MonthlyLegend::Changed, this, &PaymentMatrixPage::Rebuild);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int aColumn) {
        // Double clicks on the symbol, name or total column are ignored.
        if (MonthOfColumn(aColumn) != 0)
            OpenMonthView(aColumn);
    });
}

void PaymentMatrixPage::Rebuild()
{
    if (!workspace_.HasPortfolio())
        return;
    legend_->LoadSettings();
    BuildPaymentMatrix(
        {workspace_, clock_, convert_, legend_->Currency(), legend_->Gross(), legend_->ExDay()});
    Draw();
}

void PaymentMatrixPage::Draw()
{
    const Dataset &matrix = workspace_.cdsMatrix;
    const MatrixCells cells(workspace_.cdsMatrixColoring);
    const MatrixVisibility visibility = legend_->Visibility();
    const Date today = clock_.Today();
    const bool hideCents = workspace_.Portfolio().HideTotalsCents();
    const std::string sign = SignOf(legend_->Currency());
    const NumberFormat money(",0.00");
    const int ticker = matrix.FieldIndex("ticker");
    const int company = matrix.FieldIndex("company_name");
    const int total = matrix.FieldIndex("total_div");
    QFont font = grid_->font();
    font.setBold(true);
    font.setPointSize(10);
    // Every cell is replaced on each draw; setItem hands the new item to the grid in place of the
    // old one.
    grid_->setRowCount(static_cast<int>(matrix.RecordCount()));
    for (size_t row = 0; row < matrix.RecordCount(); ++row) {
        const Dataset::Record &record = matrix.RecordAt(row);
        const auto *symbolText = std::get_if<std::string>(&record[static_cast<size_t>(ticker)]);
        const std::string symbol = symbolText != nullptr ? *symbolText : std::string();
        const auto *nameText = std::get_if<std::string>(&record[static_cast<size_t>(company)]);
        // Every cell gets a bold 10-point font on white. When the look hides text, the cell stays
        // blank but keeps its colour and underline.
        const auto put = [&](int aColumn, const QString &aText, const MatrixCellLook &aLook) {
            auto *item = new QTableWidgetItem(aLook.showText ? aText : QString());
            QFont cellFont = font;
            cellFont.setUnderline(aLook.underlined);
            item->setFont(cellFont);
            item->setForeground(QColor(aLook.colour[0], aLook.colour[1], aLook.colour[2]));
            item->setBackground(Qt::white);
            grid_->setItem(static_cast<int>(row), aColumn, item);
        };
        put(0, ToQString(symbol), {});
        put(1, nameText != nullptr ? ToQString(*nameText) : QString(), {});
        // Runs to the last grid column, so the months after the total (13 and 14) are drawn too.
        for (int column = kFirstMonthColumn; column < grid_->columnCount(); ++column) {
            // The total column shows total_div with the default look and no tooltip.
            if (column == kTotalColumn) {
                put(column, ToQString(money.Format(NumberOf(record[static_cast<size_t>(total)]))), {});
                continue;
            }
            const int monthOf = MonthOfColumn(column);
            const int field = matrix.FieldIndex(MatrixMonthField(monthOf));
            const Value &value = record[static_cast<size_t>(field)];
            // A coloring cell is found by the row's symbol and the month; it may be absent, and
            // the look and hint functions take the optional as is.
            const std::optional<MatrixCell> cell = cells.Find(symbol, monthOf);
            // A null month value shows as empty text instead of a formatted zero.
            put(column, IsNull(value) ? QString() : ToQString(money.Format(NumberOf(value))),
                MatrixCellLookOf(cell, today, visibility));
            // The tooltip is attached to the item that put just stored, and only when IncreaseHint
            // returns text.
            if (const auto hint = IncreaseHint(cell))
                grid_->item(static_cast<int>(row), column)
                    ->setToolTip(QStringLiteral("Increased by\n") + ToQString(*hint));
        }
    }
    grid_->resizeColumnsToContents();

    const MatrixFooter footer = MatrixFooterTotals(matrix, cells, visibility);
    QStringList parts;
    // The footer follows the grid's order: months 1 to 12, then the total, then months 13 and 14.
    for (int month = 1; month <= 14; ++month) {
        if (month == 13)
            parts << ToQString(MatrixFooterText(0, footer.total, hideCents, sign));
        parts << ToQString(
            MatrixFooterText(month, footer.months[static_cast<size_t>(month - 1)], hideCents, sign));
    }
    parts << ToQString(MatrixCompaniesText(footer.companies));
    footer_->setText(parts.join(QStringLiteral("   ")));
    // The footer's tooltip carries the current-month hint, computed from today's date.
    footer_->setToolTip(ToQString(CurrentMonthHint(cells, today, hideCents, sign)));
    // Focus moves to the grid and row 0 is selected only when there are rows.
    if (grid_->rowCount() > 0) {
        grid_->setFocus();
        grid_->selectRow(0);
    }
}

void PaymentMatrixPage::OpenMonthView(int aColumn)
{
    // A new MatrixCells is built from the current coloring dataset, and exec runs the month view
    // as a modal dialog.
    const MatrixCells cells(workspace_.cdsMatrixColoring);
    TfrmDivInsideMonthView view(cells, MonthViewNumber(MonthOfColumn(aColumn)), clock_.Today(),
                                legend_->Visibility(), workspace_.Portfolio().HideTotalsCents(),
                                SignOf(legend_->Currency()), this);
    view.exec();
}

} // namespace perennia
