#pragma once

#include <ActivityReport.h>

#include <QDialog>

class QDateEdit;
class QString;
class QLabel;
class QTreeWidget;

namespace perennia {

class Clock;
class Workspace;

// The activity report window: the period's transactions, cash updates and dividend dates of the current
// portfolio with the sums of purchases, sales and dividends. Opening it shows the last 30 days; closing
// it lists the last 30 days again for the overview's activity cards. Esc closes it.
class TfrmActivityReport : public QDialog
{
    Q_OBJECT

public:
    TfrmActivityReport(Workspace &aWorkspace, const Clock &aClock, ActivityCurrency aCurrency,
                       QWidget *aParent = nullptr);

    // "Show Report": the list and the summaries of the period the two dates give.
    void ShowReport();
    void SetPeriod(Date aFrom, Date aTo);
    // The list: one heading per day, newest first, with the day's rows under it.
    QTreeWidget *Grid() const { return grid_; }

signals:
    // A row of a stock (not a cash update) was double-clicked: its stock window is wanted.
    void OpenStockRequested(const QString &aSymbol);

protected:
    void done(int aResult) override;

private:
    void FromChanged();
    void ToChanged();

    Workspace &workspace_;
    const Clock &clock_;
    ActivityCurrency currency_;
    QDateEdit *from_;
    QDateEdit *to_;
    QTreeWidget *grid_;
    QLabel *purchases_;
    QLabel *sales_;
    QLabel *dividends_;
    QLabel *footer_;
};

} // namespace perennia
