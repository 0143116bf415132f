/*
 * Draws the ROI page from results the core computes. Rebuild runs the page builder, reads the
 * chart columns from the workspace's total-returns data and collects the position histories, then
 * redraws the stacked chart and refills the returns grid. columns_ and positions_ keep those
 * results between calls, so hovering a column or changing the period picker works from them
 * without another rebuild. The picker's index selects a ReturnPeriod from kReturnPeriods, and each
 * change recomputes only the grid.
 */
#include "RoiPageWidget.h"

#include "CategoryChartView.h"
#include "QtText.h"
#include "WaitCursor.h"

#include <NumberFormat.h>
#include <Ports.h>
#include <Rounding.h>
#include <SymbolIndexes.h>
#include <Workspace.h>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPercentBarSeries>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

namespace perennia {
namespace {

// How many columns the chart view is given to show at once; it is passed to CategoryChartView when
// the page is built.
constexpr int kColumnsShown = 20;

// Category names must differ from each other; a symbol the list shows twice gets a number.
QStringList UniqueCategories(const std::vector<QString> &aNames)
{
    // Each name is checked against the categories already taken, and the first free suffix from 2
    // upward is added: {"ABC", "ABC", "ABC"} gives "ABC", "ABC (2)", "ABC (3)".
    QStringList categories;
    for (const QString &name : aNames) {
        QString category = name;
        for (int n = 2; categories.contains(category); ++n)
            category = name + QStringLiteral(" (%1)").arg(n);
        categories << category;
    }
    return categories;
}

// Builds one cell of the returns grid, right aligned; the grid takes ownership of the item once it
// is set.
QTableWidgetItem *ReturnItem(const std::optional<double> &aValue)
{
    auto *item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // An empty value shows a grey caption with an explaining tooltip instead of a number.
    if (!aValue) {
        item->setText(QStringLiteral("No result"));
        item->setToolTip(QStringLiteral("No return can be measured over this period: nothing was held in "
                                        "it, its money went only one way, or there is no price today."));
        item->setForeground(QColor(128, 128, 128));
        return item;
    }
    item->setText(ToQString(FormatNumber(*aValue, 2) + "%"));
    // Gains are green and losses red, while exactly zero keeps the default colour.
    if (*aValue > 0)
        item->setForeground(QColor(0, 128, 0));
    else if (*aValue < 0)
        item->setForeground(QColor(255, 0, 0));
    return item;
}

} // namespace

RoiPageWidget::RoiPageWidget(Workspace &aWorkspace, const Clock &aClock, GridView &aMyAssets,
                             QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , clock_(aClock)
    , myAssets_(aMyAssets)
    , chartView_(new CategoryChartView(kColumnsShown, this))
    , cbReturnsPeriod_(new QComboBox(this))
    , grdReturns_(new QTableWidget(0, 3, this))
{
    setObjectName(QStringLiteral("RoiPage"));
    chartView_->setObjectName(QStringLiteral("chROI"));
    cbReturnsPeriod_->setObjectName(QStringLiteral("cbReturnsPeriod"));
    grdReturns_->setObjectName(QStringLiteral("grdReturns"));
    // The picker's entries follow kReturnPeriods, so an entry's index is its index in that array,
    // which ShowReturns relies on.
    for (const ReturnPeriod period : kReturnPeriods)
        cbReturnsPeriod_->addItem(ToQString(PeriodCaption(period)));
    // Chooses the All entry by the enum's value, which matches only while All's value equals its
    // place in kReturnPeriods.
    cbReturnsPeriod_->setCurrentIndex(static_cast<int>(ReturnPeriod::All));

    grdReturns_->setHorizontalHeaderLabels({QStringLiteral("Symbol"),
                                            QStringLiteral("Money-weighted (a year)"),
                                            QStringLiteral("Time-weighted (period)")});
    grdReturns_->horizontalHeaderItem(1)->setToolTip(
        QStringLiteral("The yearly rate that every purchase, sale, dividend received and today's value earn "
                       "on their own dates, commissions and withheld tax included"));
    grdReturns_->horizontalHeaderItem(2)->setToolTip(
        QStringLiteral("The growth over the period with the periods between transactions chained, so money "
                       "put in or taken out does not change it"));
    // The three columns share the width, cells cannot be edited, and a click selects the whole
    // row.
    grdReturns_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdReturns_->verticalHeader()->setVisible(false);
    grdReturns_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdReturns_->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto *note = new QLabel(
        QStringLiteral("Values at the start of a period are estimated from the prices of the recorded "
                       "transactions and today's price."),
        this);
    note->setWordWrap(true);
    auto *picker = new QHBoxLayout;
    auto *pickerLabel = new QLabel(QStringLiteral("&Returns over:"), this);
    pickerLabel->setBuddy(cbReturnsPeriod_);
    picker->addWidget(pickerLabel);
    picker->addWidget(cbReturnsPeriod_);
    picker->addWidget(note, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    // The chart gets three parts of the height to the grid's two.
    layout->addWidget(chartView_, 3);
    layout->addLayout(picker);
    layout->addWidget(grdReturns_, 2);
    // Connected after the initial index is set, so building the page does not fill the grid before
    // Rebuild has collected any positions.
    connect(cbReturnsPeriod_, &QComboBox::currentIndexChanged, this, &RoiPageWidget::ShowReturns);
}

QChart *RoiPageWidget::Chart() const
{
    return chartView_->chart();
}

QString RoiPageWidget::HintOf(int aColumn) const
{
    // aColumn comes from the hover signal as a category index; anything outside columns_ gives an
    // empty hint, and an empty text shows no tooltip.
    if (aColumn < 0 || aColumn >= static_cast<int>(columns_.size()))
        return {};
    const RoiColumn &column = columns_[static_cast<size_t>(aColumn)];
    return ToQString(
        RoiHint(column.income, column.invested, column.earliestDividend, column.frequency, clock_.Today()));
}

void RoiPageWidget::Rebuild()
{
    // Without a portfolio the page keeps what it drew last.
    if (!workspace_.HasPortfolio())
        return;
    // The busy cursor lasts until the function returns.
    const WaitCursor busy;
    // The dividend index is the one set through SetDividendIndex, or one built from
    // cdsDividendHistory for this rebuild when none is set.
    const KeptDividendIndex dividends(dividends_, workspace_.cdsDividendHistory);
    // The builder runs first because the chart columns are read from cdsTotalReturns, which this
    // rebuild builds.
    BuildRoiPage({workspace_, myAssets_, clock_, dividends.get()});
    columns_ = RoiChartColumns(workspace_.cdsTotalReturns);
    // Positions are collected once per rebuild, so switching the period only recomputes returns
    // from them.
    positions_ = CollectPositions(workspace_, myAssets_, *dividends);
    DrawChart();
    ShowReturns();
}

void RoiPageWidget::DrawChart()
{
    QChart *chart = Chart();
    // Clearing the old series and axes first keeps repeated rebuilds from stacking them on the
    // chart.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    auto *income = new QBarSet(QStringLiteral("Income (dividends)"));
    auto *invested = new QBarSet(QStringLiteral("Invested"));
    income->setLabelColor(Qt::black);
    // Only the income is captioned.
    invested->setLabelColor(Qt::transparent);
    std::vector<QString> names;
    for (const RoiColumn &column : columns_) {
        names.push_back(ToQString(column.symbol));
        // The captions show cents; the hint works from the amounts as they are.
        *income << RoundToCents(column.income);
        *invested << RoundToCents(column.invested);
    }
    // A percent bar series fills each column by shares of its sum: 30 of income and 70 invested
    // take 30 % and 70 % of the column.
    auto *series = new QPercentBarSeries;
    series->append(income);
    series->append(invested);
    series->setLabelsVisible(true);
    // The captions show the amount with a dollar sign, not the percentage the bar height stands
    // for.
    series->setLabelsFormat(QStringLiteral("$@value"));
    chart->addSeries(series);
    auto *symbols = new QBarCategoryAxis;
    // Repeated symbols are numbered so each column keeps its own category; the same list goes to
    // the axis and to the chart view.
    const QStringList categories = UniqueCategories(names);
    symbols->append(categories);
    chart->addAxis(symbols, Qt::AlignBottom);
    series->attachAxis(symbols);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chartView_->SetCategories(symbols, categories);
    // The hovered index is the category, which is the position in columns_, so HintOf finds that
    // column's figures; leaving a column hides the tip.
    connect(series, &QPercentBarSeries::hovered, this, [this](bool aStatus, int aIndex, QBarSet *) {
        if (aStatus)
            QToolTip::showText(QCursor::pos(), HintOf(aIndex), chartView_);
        else
            QToolTip::hideText();
    });
}

void RoiPageWidget::ShowReturns()
{
    // currentIndex is -1 when nothing is selected; clamping to 0 picks the first period instead of
    // reading before the array.
    const int index = std::max(0, cbReturnsPeriod_->currentIndex());
    const ReturnPeriod period = kReturnPeriods[static_cast<size_t>(index)];
    const ReturnsTable table = ComputeReturns(positions_, period, clock_.Today());
    grdReturns_->setRowCount(static_cast<int>(table.rows.size()));
    for (size_t i = 0; i < table.rows.size(); ++i) {
        const ScopeReturns &row = table.rows[i];
        const int r = static_cast<int>(i);
        // The first row is the whole portfolio, captioned and bolded as such whatever its scope
        // holds; the others show their holding's scope name.
        auto *scope = new QTableWidgetItem(i == 0 ? QStringLiteral("Portfolio") : ToQString(row.scope));
        if (i == 0) {
            QFont bold = scope->font();
            bold.setBold(true);
            scope->setFont(bold);
        }
        // setRowCount drops rows beyond the new table, and setItem replaces any cell left from the
        // previous period.
        grdReturns_->setItem(r, 0, scope);
        grdReturns_->setItem(r, 1, ReturnItem(row.mwr));
        grdReturns_->setItem(r, 2, ReturnItem(row.twr));
    }
}

} // namespace perennia
