/*
 * Builds a read-only calendar dialog for one month of the payment matrix. MonthViewPeriodOf turns
 * the month number and today into a year, a month and a caption. MonthViewEvents supplies the
 * dated payment texts with their colours. The constructor lays these out as one label per day in a
 * seven-column grid whose weeks start on Monday. Only the table is kept, and the dialog is filled
 * once and never refreshed.
 */
#include "TfrmDivInsideMonthView.h"

#include "QtText.h"

#include <Calendar.h>

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace perennia {

TfrmDivInsideMonthView::TfrmDivInsideMonthView(const MatrixCells &aCells, int aMonthNumber, Date aToday,
                                               const MatrixVisibility &aVisibility, bool aHideCents,
                                               const std::string &aSign, QWidget *aParent)
    : QDialog(aParent)
    , calendar_(new QTableWidget(this))
{
    const MonthViewPeriod period = MonthViewPeriodOf(aMonthNumber, aToday);
    setObjectName(QStringLiteral("TfrmDivInsideMonthView"));
    setWindowTitle(ToQString(period.caption));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(calendar_);
    calendar_->setObjectName(QStringLiteral("calMonth"));
    calendar_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    calendar_->setSelectionMode(QAbstractItemView::NoSelection);
    calendar_->setFocusPolicy(Qt::NoFocus);
    calendar_->setColumnCount(7);
    calendar_->setHorizontalHeaderLabels({QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                                          QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                          QStringLiteral("Friday"), QStringLiteral("Saturday"),
                                          QStringLiteral("Sunday")});
    calendar_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    calendar_->verticalHeader()->setVisible(false);
    // A month outside 1 to 12 leaves the table with its weekday header and no rows.
    if (period.month < 1 || period.month > 12)
        return;
    const Date first = DateFromCivil(period.year, period.month, 1);
    const int days = DaysInMonth(period.year, period.month);
    // Monday opens each week; 1 January 2024 was one.
    const int lead = static_cast<int>(((first.day - DateFromCivil(2024, 1, 1).day) % 7 + 7) % 7);
    // The row count rounds up to whole weeks: a lead of 2 and 31 days give (2 + 31 + 6) / 7 = 5
    // rows.
    calendar_->setRowCount((lead + days + 6) / 7);
    const std::vector<MonthViewEvent> events
        = MonthViewEvents(aCells, period, aToday, aVisibility, aHideCents, aSign);
    for (int day = 1; day <= days; ++day) {
        const int place = lead + day - 1;
        QString html = QStringLiteral("<b>%1</b>").arg(day);
        for (const MonthViewEvent &event : events) {
            // Each day scans the whole event list and keeps only the events whose day of the month
            // matches.
            if (CivilFromDate(event.day).day != day)
                continue;
            const auto &[red, green, blue] = event.look.colour;
            html += QStringLiteral("<br><span style=\"color: rgb(%1,%2,%3); font-weight: bold\">%4</span>")
                        .arg(red)
                        .arg(green)
                        .arg(blue)
                        .arg(ToQString(event.text).toHtmlEscaped());
        }
        auto *cell = new QLabel(html);
        cell->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        calendar_->setCellWidget(place / 7, place % 7, cell);
    }
    calendar_->resizeRowsToContents();
    resize(900, 600);
}

} // namespace perennia
