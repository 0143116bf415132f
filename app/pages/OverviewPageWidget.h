#pragma once

#include <ActivityCards.h>
#include <ActivityReport.h>
#include <DividendHistory.h>
#include <OverviewPage.h>

#include <QWidget>

#include <array>
#include <vector>

class QAction;
class QBarSet;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QGraphicsSimpleTextItem;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTabWidget;

namespace perennia {

class Clock;
class DividendIndex;
class TransactionIndex;
class GridView;
class Interaction;
class MoneyGauge;
class Workspace;

// The dashboard's first page: the four income gauges, the investments chart, the ten-year projection, the
// Warnings/Increases/Expected lists, the activity cards of the last 30 days with their "Report" button, the
// import buttons, the page's currency picker and "Gross" box, and the boxes it is given. It draws what
// BuildOverviewPage fills and decides nothing itself.
class OverviewPageWidget : public QWidget
{
    Q_OBJECT

public:
    OverviewPageWidget(Workspace &aWorkspace, const Clock &aClock, const GridView &aMyAssets,
                       const std::vector<QWidget *> &aSideBoxes, QWidget *aParent = nullptr);
    ~OverviewPageWidget() override;

    // Dollars into the page's currency; without one amounts stay in dollars.
    void SetConverter(AmountConverter aConvert) { convert_ = std::move(aConvert); }
    // The history by symbol the program keeps, so that a build does not index it again.
    void SetDividendIndex(DividendIndex *aDividends) { dividends_ = aDividends; }
    void SetTransactionIndex(TransactionIndex *aTransactions) { transactions_ = aTransactions; }
    // The progress window of a build and the messages of the import buttons; without one a build shows
    // no progress and the buttons say nothing.
    void SetInteraction(Interaction *aInteraction) { interaction_ = aInteraction; }
    // In the All Portfolios view an existing portfolio cannot be imported.
    void SetAllPortfoliosShown(bool aShown);
    // The portfolio's currency and "Gross" into the editors, writing nothing back.
    void LoadSettings();
    // Builds the page from the datasets and draws it.
    void Rebuild();
    // The activity report window in the page's currency. Closing it lists the last 30 days again, and the
    // cards show them.
    void ShowActivityReport();
    // The cards from cdsActivityReport as it is now.
    void DrawActivityCards();

    const OverviewPage &Shown() const { return page_; }
    QString GaugeText(int aGauge) const;
    QString ProjectionTabCaption() const;
    // The captions drawn on the investments chart, in its column order, and on the projection chart.
    std::vector<QString> InvestmentCaptions() const;
    std::vector<QString> ProjectionCaptions() const;

signals:
    // A line of a list was double-clicked: its symbol's stock is to be opened.
    void OpenStockRequested(const QString &aSymbol);
    // "Import portfolio" or "Import existing portfolio": the import window is wanted.
    void ImportPortfolioRequested();
    // "Re-check": the dividend history of these symbols is to be downloaded again, then the page rebuilt.
    void RecheckRequested(const QStringList &aSymbols);
    // "Import Corvin list" (aAutomatic) or "Import Corvin screener sheet file (CSV)": the champions list is
    // to be imported into the screener.
    void ImportListRequested(bool aAutomatic);

private:
    struct Caption
    {
        QGraphicsSimpleTextItem *item;
        QBarSet *set;
        int index;
        double base; // where the caption's part of the column starts
        double top;  // and ends
        bool above;  // over the column, else at the bottom of its part
    };

    void DrawGauges();
    void DrawLists();
    void DrawInvestments();
    void DrawProjection();
    QChart *FreshChart(QChartView *aView, std::vector<Caption> &aCaptions);
    void PlaceCaptions(QChart *aChart, std::vector<Caption> &aCaptions);
    void UpdateRecheckVisibility();
    void ListLineDoubleClicked(QListWidgetItem *aItem);
    void CardDoubleClicked(QListWidgetItem *aItem);
    ActivityCurrency PageActivityCurrency() const;
    void CurrencyChanged(int aIndex);
    void GrossToggled(bool aChecked);
    int Currency() const;
    bool HideCents() const;

    Workspace &workspace_;
    const Clock &clock_;
    const GridView &myAssets_;
    AmountConverter convert_;
    DividendIndex *dividends_ = nullptr;
    TransactionIndex *transactions_ = nullptr;
    Interaction *interaction_ = nullptr;
    OverviewPage page_;
    std::vector<ActivityCard> cards_;

    QComboBox *icbDashboardCurrency_;
    QCheckBox *cbDashboardGross_;
    std::array<MoneyGauge *, 4> gauges_{};
    QTabWidget *charts_;
    QChartView *investmentsView_;
    QChartView *projectionView_;
    std::vector<Caption> investmentCaptions_;
    std::vector<Caption> projectionCaptions_;
    QTabWidget *lists_;
    QListWidget *lbWarnings_;
    QListWidget *lbIncreases_;
    QListWidget *lbExpected_;
    QLabel *lblEverythingsFine_;
    QPushButton *btnCheckWarnings_;
    QListWidget *cvActivity_;
    QPushButton *btnActivityReport_;
    QPushButton *btnImportCorvin_;
    QPushButton *btnMoreOptions_;
    QMenu *pmMoreOptions_;
    QAction *actImportExisting_;
    QPushButton *btnImportPortfolio_;
    QLabel *lblLastImport_;
};

} // namespace perennia
