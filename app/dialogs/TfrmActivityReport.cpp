/*
 * Shows a dialog listing the current portfolio's activity between two dates, grouped by day, with
 * tax and commission totals and purchase, sales and dividend summary lines. GenerateActivityReport
 * fills the workspace's cdsActivityReport dataset, and ShowReport then reads it, sorts it by day
 * and turns it into tree rows. FromChanged and ToChanged keep the two date editors consistent by
 * writing back through SetPeriod with signals blocked. Closing regenerates a rolling 30-day report
 * into the same shared dataset, because other views read it after the dialog is gone.
 */
#include "TfrmActivityReport.h"

#include "QtDates.h"
#include "QtText.h"

#include <ActivityCards.h>
#include <Calendar.h>
#include <Dataset.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Settings.h>
#include <Workspace.h>

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace perennia {
// Lays out the period row, the tree, the footer and the summaries box, then sets a period ending
// today and builds the first report before the dialog is ever shown.
TfrmActivityReport::TfrmActivityReport(Workspace &aWorkspace, const Clock &aClock, ActivityCurrency aCurrency,
                                       QWidget *aParent)
    : QDialog(aParent)
    , workspace_(aWorkspace)
    , clock_(aClock)
    , currency_(std::move(aCurrency))
    , from_(new QDateEdit(this))
    , to_(new QDateEdit(this))
    , grid_(new QTreeWidget(this))
    , purchases_(new QLabel(this))
    , sales_(new QLabel(this))
    , dividends_(new QLabel(this))
    , footer_(new QLabel(this))
{
    setObjectName(QStringLiteral("TfrmActivityReport"));
    setWindowTitle(QStringLiteral("Activity Report - cash updates, transactions and dividends ex/pay days"));
    auto *layout = new QVBoxLayout(this);
    auto *period = new QHBoxLayout;
    from_->setObjectName(QStringLiteral("dtFrom"));
    to_->setObjectName(QStringLiteral("dtTo"));
    from_->setCalendarPopup(true);
    to_->setCalendarPopup(true);
    // Both editors use the display pattern of the workspace's date-format setting, the same
    // setting ShowReport uses for the day headings.
    const QString dateFormat = DateDisplayFormat(aWorkspace.Settings().DateFormat());
    from_->setDisplayFormat(dateFormat);
    to_->setDisplayFormat(dateFormat);
    auto *show = new QPushButton(QStringLiteral("Show Report"), this);
    show->setObjectName(QStringLiteral("btnShowReport"));
    period->addWidget(new QLabel(QStringLiteral("From:"), this));
    period->addWidget(from_);
    period->addWidget(new QLabel(QStringLiteral("To:"), this));
    period->addWidget(to_);
    period->addWidget(show);
    period->addStretch(1);
    layout->addLayout(period);
    grid_->setObjectName(QStringLiteral("grdActivity"));
    grid_->setColumnCount(5);
    grid_->setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Activity"), QStringLiteral("Amount"),
                            QStringLiteral("Tax"), QStringLiteral("commissions")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setRootIsDecorated(true);
    grid_->header()->setStretchLastSection(true);
    layout->addWidget(grid_, 1);
    footer_->setObjectName(QStringLiteral("lblActivityFooter"));
    footer_->setAlignment(Qt::AlignRight);
    layout->addWidget(footer_);
    // Heading rows have no parent and are skipped; for child rows ActivityRowOpensStock decides
    // from the first column's text whether the row stands for a stock.
    connect(grid_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *aItem, int) {
        // A day's heading has no symbol of its own.
        if (aItem != nullptr && aItem->parent() != nullptr
            && ActivityRowOpensStock(ToStdString(aItem->text(0))))
            emit OpenStockRequested(aItem->text(0));
    });
    auto *summaries = new QGroupBox(QStringLiteral("Summaries"), this);
    auto *summaryLayout = new QVBoxLayout(summaries);
    purchases_->setObjectName(QStringLiteral("lblPurchases"));
    sales_->setObjectName(QStringLiteral("lblSales"));
    dividends_->setObjectName(QStringLiteral("lblDividends"));
    summaryLayout->addWidget(purchases_);
    summaryLayout->addWidget(sales_);
    summaryLayout->addWidget(dividends_);
    layout->addWidget(summaries);
    // The button is the only path that rebuilds the report after construction; editing a date only
    // adjusts the period.
    connect(show, &QPushButton::clicked, this, &TfrmActivityReport::ShowReport);
    // dateChanged fires on every edit; each handler passes the current period and the edited date
    // to a free function and writes the result back to both editors.
    connect(from_, &QDateEdit::dateChanged, this, &TfrmActivityReport::FromChanged);
    connect(to_, &QDateEdit::dateChanged, this, &TfrmActivityReport::ToChanged);
    const Date today = clock_.Today();
    // Date arithmetic on the day count: 30 days before today up to today.
    SetPeriod(Date{today.day - 30}, today);
    ShowReport();
    resize(800, 600);
}

// The blockers stop setDate from re-entering FromChanged or ToChanged; they release both editors
// when the method returns.
void TfrmActivityReport::SetPeriod(Date aFrom, Date aTo)
{
    const QSignalBlocker blockFrom(from_);
    const QSignalBlocker blockTo(to_);
    from_->setDate(ToQDate(aFrom));
    to_->setDate(ToQDate(aTo));
}

void TfrmActivityReport::FromChanged()
{
    // The perennia:: prefix makes the call reach the free function, not this member of the same
    // name.
    const ActivityPeriod period
        = perennia::FromChanged({FromQDate(from_->date()), FromQDate(to_->date())}, FromQDate(from_->date()));
    SetPeriod(period.from, period.to);
}

void TfrmActivityReport::ToChanged()
{
    const ActivityPeriod period
        = perennia::ToChanged({FromQDate(from_->date()), FromQDate(to_->date())}, FromQDate(to_->date()));
    SetPeriod(period.from, period.to);
}

void TfrmActivityReport::ShowReport()
{
    // GenerateActivityReport fills summaries as an out-parameter; it is used only for the three
    // summary lines at the end.
    TSummaries summaries;
    GenerateActivityReport(workspace_, currency_, MakeDateTime(FromQDate(from_->date())),
                           MakeDateTime(FromQDate(to_->date())), summaries);
    // Without an open portfolio, cents are never hidden.
    const bool hideCents = workspace_.HasPortfolio() && workspace_.Portfolio().HideTotalsCents();
    const Dataset &report = workspace_.cdsActivityReport;
    // Newest day first, as the list groups them.
    std::vector<size_t> order(report.RecordCount());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const int date = report.FieldIndex("ActivityDate");
    std::stable_sort(order.begin(), order.end(), [&](size_t aLeft, size_t aRight) {
        const auto day = [&](size_t aRow) {
            const auto *when = std::get_if<DateTime>(&report.RecordAt(aRow)[static_cast<size_t>(date)]);
            // A row whose date field is not a DateTime compares as day 0.
            return when != nullptr ? DateOf(*when).day : 0;
        };
        return day(aLeft) > day(aRight);
    });
    // The fixed money pattern is used for tax, commissions and the footer; only the amount column
    // follows the hide-cents choice.
    const NumberFormat money("$,0.00");
    const int dateFormat = workspace_.Settings().DateFormat();
    grid_->clear();
    // One group per day of the activity, each heading its rows.
    QTreeWidgetItem *group = nullptr;
    std::optional<Date> groupDay;
    for (const size_t row : order) {
        const Dataset::Record &record = report.RecordAt(row);
        const auto text = [&](const char *aField) {
            const auto *value
                = std::get_if<TextValue>(&record[static_cast<size_t>(report.FieldIndex(aField))]);
            return value != nullptr ? value->Str() : std::string();
        };
        const auto number = [&](const char *aField) -> QString {
            const Value &value = record[static_cast<size_t>(report.FieldIndex(aField))];
            // A null tax or commission leaves its cell empty instead of showing $0.00.
            return IsNull(value) ? QString() : ToQString(money.Format(NumberOf(value)));
        };
        const auto *when = std::get_if<DateTime>(&record[static_cast<size_t>(date)]);
        const std::optional<Date> day = when != nullptr ? std::optional(DateOf(*when)) : std::nullopt;
        // A new heading starts whenever a row's day differs from the previous row's. Because the
        // rows are sorted by day, each dated day gets exactly one heading, and consecutive undated
        // rows share one heading with empty text.
        if (group == nullptr || day != groupDay) {
            group = new QTreeWidgetItem(grid_);
            group->setText(0, day ? ToQString(FormatShortDate(*day, dateFormat)) : QString());
            // The heading's date spans all five columns.
            group->setFirstColumnSpanned(true);
            groupDay = day;
        }
        const std::string symbol = text("Symbol");
        auto *item = new QTreeWidgetItem(group);
        item->setText(0, ToQString(symbol));
        item->setText(1, ToQString(text("Activity")));
        // The amount goes through ActivityAmountText with the row's symbol and the hide-cents
        // choice.
        item->setText(
            2, ToQString(ActivityAmountText(
                   symbol, NumberOf(record[static_cast<size_t>(report.FieldIndex("Amount"))]), hideCents)));
        item->setText(3, number("tax"));
        item->setText(4, number("commissions"));
    }
    // Columns are sized with every group expanded so child rows count toward the widths; then
    // everything collapses so only the day headings show.
    grid_->expandAll();
    for (int column = 0; column < grid_->columnCount(); ++column)
        grid_->resizeColumnToContents(column);
    grid_->collapseAll();
    // The sums cover every record in the dataset, not just the rows that were drawn.
    const ActivityReportSums sums = SumActivityReport(report);
    footer_->setText(QStringLiteral("Tax: %1    commissions: %2")
                         .arg(ToQString(money.Format(sums.tax)), ToQString(money.Format(sums.commissions))));
    const std::vector<std::string> lines = ActivitySummaryLines(summaries, hideCents);
    purchases_->setText(ToQString(lines[0]));
    sales_->setText(ToQString(lines[1]));
    dividends_->setText(ToQString(lines[2]));
    // Selects the newest day's heading when there is one.
    if (grid_->topLevelItemCount() > 0)
        grid_->setCurrentItem(grid_->topLevelItem(0));
}

// Accept, reject and Esc all pass through done, so the shared dataset is always refilled before
// the dialog closes; these summaries are thrown away.
void TfrmActivityReport::done(int aResult)
{
    // The overview's activity cards show the last 30 days again.
    const DateTime now = clock_.NowLocal();
    TSummaries summaries;
    // This window runs a rolling 30 × kMsecsPerDay back from the local time now, unlike the
    // opening period, which is built from whole days.
    GenerateActivityReport(workspace_, currency_, DateTime{now.msecs - 30 * kMsecsPerDay}, now, summaries);
    QDialog::done(aResult);
}

} // namespace perennia
