/*
 * Builds and draws the dashboard page: a bar with the dashboard currency and "Gross", four money
 * gauges, a tab of two charts (investments and dividend projection), a sideways row of activity
 * cards, and a side panel with the warning, increase and expected lists, the import buttons and
 * boxes handed in by the caller. Rebuild runs the core's BuildOverviewPage with the picker's
 * currency and "Gross" and keeps the result in page_. Each Draw method then renders one part from
 * page_ or from the workspace datasets. Charts are replaced whole on each draw, and their captions
 * sit in vectors that PlaceCaptions moves whenever a plot area changes. User actions leave as
 * signals (import, re-check, open stock) for the owner to handle.
 */
#include "OverviewPageWidget.h"

#include <SettingsSwitches.h>

#include "CurrencyPicker.h"
#include "MoneyAxis.h"
#include "MoneyGauge.h"
#include "QtText.h"
#include "TfrmActivityReport.h"

#include <Calendar.h>
#include <Currencies.h>
#include <Dataset.h>
#include <GridView.h>
#include <Ports.h>
#include <Settings.h>
#include <ValueDisplay.h>
#include <Workspace.h>

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace perennia {
namespace {

// Two distinct item data roles on each activity card: its symbol, and whether a double-click on it
// may open the stock.
constexpr int kCardSymbolRole = Qt::UserRole;
constexpr int kCardOpensStockRole = Qt::UserRole + 1;

QColor ToQColor(const Rgb &aColour)
{
    return QColor(aColour.r, aColour.g, aColour.b);
}

QListWidget *MakeList(const QString &aName, QWidget *aParent)
{
    auto *list = new QListWidget(aParent);
    list->setObjectName(aName);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// The legend is hidden; the captions and hover hints name the parts instead.
QChart *MakeChart()
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    return chart;
}

QChartView *MakeChartView(const QString &aName, QWidget *aParent)
{
    auto *view = new QChartView(MakeChart(), aParent);
    view->setObjectName(aName);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(260);
    return view;
}

// The value axis of a money chart: from 0 (or the lowest negative part) to a tenth above the highest
// column, its labels in the currency's money format.
QAbstractAxis *MoneyAxis(double aLowest, double aHighest, int aCurrency)
{
    // For example, lowest -50 and highest 200 give an axis from -55 to 220. A positive lowest
    // still starts at 0, and a highest of 0 or less gives a top of 1.
    return MakeMoneyAxis(std::min(0.0, aLowest * 1.1), aHighest > 0 ? aHighest * 1.1 : 1.0, aCurrency);
}

} // namespace

OverviewPageWidget::OverviewPageWidget(Workspace &aWorkspace, const Clock &aClock, const GridView &aMyAssets,
                                       const std::vector<QWidget *> &aSideBoxes, QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , clock_(aClock)
    , myAssets_(aMyAssets)
{
    setObjectName(QStringLiteral("OverviewPage"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);

    auto *main = new QVBoxLayout;
    auto *bar = new QHBoxLayout;
    icbDashboardCurrency_ = MakeCurrencyPicker(QStringLiteral("icbDashboardCurrency"), this);
    cbDashboardGross_ = new QCheckBox(QStringLiteral("Gross"), this);
    cbDashboardGross_->setObjectName(QStringLiteral("cbDashboardGross"));
    cbDashboardGross_->setToolTip(QStringLiteral("Calculate without taxes"));
    bar->addWidget(icbDashboardCurrency_);
    bar->addWidget(cbDashboardGross_);
    bar->addStretch(1);
    main->addLayout(bar);

    auto *gauges = new QHBoxLayout;
    const char *const captions[]
        = {"In the next 365 days", "Total this year", "Til the end of this year", "Next year"};
    // captions lists four texts, the same as the four figures DrawGauges reads, so gauges_ must
    // hold no more than four.
    for (size_t i = 0; i < gauges_.size(); ++i) {
        gauges_[i] = new MoneyGauge(QString::fromLatin1(captions[i]), this);
        // Named dgGauge1 to dgGauge4, counting from one.
        gauges_[i]->setObjectName(QStringLiteral("dgGauge%1").arg(i + 1));
        gauges->addWidget(gauges_[i]);
    }
    main->addLayout(gauges);

    charts_ = new QTabWidget(this);
    charts_->setObjectName(QStringLiteral("pcCharts"));
    investmentsView_ = MakeChartView(QStringLiteral("chrtInvestments"), charts_);
    projectionView_ = MakeChartView(QStringLiteral("chrtPortfolioGrowth"), charts_);
    charts_->addTab(investmentsView_, QStringLiteral("Investments"));
    charts_->addTab(projectionView_, QStringLiteral("Dividends Projection"));
    main->addWidget(charts_, 1);

    // The activity cards of the last 30 days, one card per activity in a row that scrolls sideways.
    auto *activity = new QHBoxLayout;
    cvActivity_ = new QListWidget(this);
    cvActivity_->setObjectName(QStringLiteral("cvActivity"));
    cvActivity_->setFlow(QListView::LeftToRight);
    cvActivity_->setWrapping(false);
    cvActivity_->setSpacing(3);
    cvActivity_->setSelectionMode(QAbstractItemView::SingleSelection);
    cvActivity_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cvActivity_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Taller than one card (lineSpacing * 4 + 12 in DrawActivityCards) by 22 px, so a single row
    // of cards fits.
    cvActivity_->setFixedHeight(cvActivity_->fontMetrics().lineSpacing() * 4 + 34);
    btnActivityReport_ = new QPushButton(QStringLiteral("Report"), this);
    btnActivityReport_->setObjectName(QStringLiteral("btnActivityReport"));
    btnActivityReport_->setToolTip(
        QStringLiteral("Activity report including cash updates, transactions and dividends ex/pay days"));
    activity->addWidget(cvActivity_, 1);
    activity->addWidget(btnActivityReport_, 0, Qt::AlignTop);
    main->addLayout(activity);
    layout->addLayout(main, 3);

    auto *side = new QVBoxLayout;
    lists_ = new QTabWidget(this);
    lists_->setObjectName(QStringLiteral("pcWarnings"));
    lbWarnings_ = MakeList(QStringLiteral("lbWarnings"), lists_);
    lbIncreases_ = MakeList(QStringLiteral("lbIncreases"), lists_);
    lbExpected_ = MakeList(QStringLiteral("lbExpected"), lists_);
    lists_->addTab(lbWarnings_, QStringLiteral("Warnings"));
    lists_->addTab(lbIncreases_, QStringLiteral("Increases"));
    lists_->addTab(lbExpected_, QStringLiteral("Expected"));
    side->addWidget(lists_, 1);
    auto *status = new QHBoxLayout;
    lblEverythingsFine_ = new QLabel(QStringLiteral("Everything's fine"), this);
    lblEverythingsFine_->setObjectName(QStringLiteral("lblEverythingsFine"));
    btnCheckWarnings_ = new QPushButton(QStringLiteral("Re-check"), this);
    btnCheckWarnings_->setObjectName(QStringLiteral("btnCheckWarnings"));
    btnCheckWarnings_->setToolTip(
        QStringLiteral("This will re-download the dividend history of the relevant symbols"));
    status->addWidget(lblEverythingsFine_);
    status->addStretch(1);
    status->addWidget(btnCheckWarnings_);
    side->addLayout(status);

    auto *imports = new QHBoxLayout;
    btnImportCorvin_ = new QPushButton(QStringLiteral("Import Corvin list"), this);
    btnImportCorvin_->setObjectName(QStringLiteral("btnImportCorvin"));
    btnMoreOptions_ = new QPushButton(QStringLiteral("V"), this);
    btnMoreOptions_->setObjectName(QStringLiteral("btnMoreOptions"));
    btnMoreOptions_->setToolTip(QStringLiteral("More options"));
    // Wide enough for two of the button's letters plus 16 px of padding.
    btnMoreOptions_->setFixedWidth(btnMoreOptions_->fontMetrics().horizontalAdvance(QStringLiteral("VV"))
                                   + 16);
    pmMoreOptions_ = new QMenu(this);
    pmMoreOptions_->setObjectName(QStringLiteral("pmMoreOptions"));
    QAction *importCsv = pmMoreOptions_->addAction(QStringLiteral("Import Corvin screener sheet file (CSV)"));
    actImportExisting_ = pmMoreOptions_->addAction(QStringLiteral("Import existing portfolio"));
    btnImportPortfolio_ = new QPushButton(QStringLiteral("Import portfolio"), this);
    btnImportPortfolio_->setObjectName(QStringLiteral("btnImportPortfolio"));
    imports->addWidget(btnImportCorvin_);
    imports->addWidget(btnMoreOptions_);
    imports->addWidget(btnImportPortfolio_);
    imports->addStretch(1);
    side->addLayout(imports);
    lblLastImport_ = new QLabel(QStringLiteral("This will process the list automatically"), this);
    lblLastImport_->setObjectName(QStringLiteral("lblLastImport"));
    side->addWidget(lblLastImport_);
    // The flag tells the receiver which source was chosen: true from the button, false from the
    // CSV entry of the menu.
    connect(btnImportCorvin_, &QPushButton::clicked, this, [this] { emit ImportListRequested(true); });
    connect(importCsv, &QAction::triggered, this, [this] { emit ImportListRequested(false); });
    connect(actImportExisting_, &QAction::triggered, this, &OverviewPageWidget::ImportPortfolioRequested);
    connect(btnImportPortfolio_, &QPushButton::clicked, this, &OverviewPageWidget::ImportPortfolioRequested);
    connect(btnMoreOptions_, &QPushButton::clicked, this, [this] { pmMoreOptions_->popup(QCursor::pos()); });
    // The entry boxes the main window hands over (stocks, cash) sit below the lists.
    for (QWidget *box : aSideBoxes) {
        // Reparented into this page; the side layout places them below the import row.
        box->setParent(this);
        side->addWidget(box, 0, Qt::AlignTop);
    }
    layout->addLayout(side, 2);

    // All three lists share one handler, which reads the symbol from the line's text.
    for (QListWidget *list : {lbWarnings_, lbIncreases_, lbExpected_})
        connect(list, &QListWidget::itemDoubleClicked, this, &OverviewPageWidget::ListLineDoubleClicked);
    connect(lists_, &QTabWidget::currentChanged, this, &OverviewPageWidget::UpdateRecheckVisibility);
    connect(btnCheckWarnings_, &QPushButton::clicked, this, [this] {
        QStringList symbols;
        // The symbols come from page_, so they are those of the warnings as of the last Rebuild.
        for (const std::string &symbol : WarningSymbols(page_.lists.warnings))
            symbols.append(ToQString(symbol));
        // The downloads run before the signal returns; the button stays off until then.
        btnCheckWarnings_->setEnabled(false);
        emit RecheckRequested(symbols);
        btnCheckWarnings_->setEnabled(true);
    });
    connect(icbDashboardCurrency_, &QComboBox::currentIndexChanged, this,
            &OverviewPageWidget::CurrencyChanged);
    connect(cbDashboardGross_, &QCheckBox::toggled, this, &OverviewPageWidget::GrossToggled);
    connect(cvActivity_, &QListWidget::itemDoubleClicked, this, &OverviewPageWidget::CardDoubleClicked);
    connect(btnActivityReport_, &QPushButton::clicked, this, &OverviewPageWidget::ShowActivityReport);
    // Drawn once with the empty page_, so the gauges and the "Everything's fine" state show before
    // the first Rebuild.
    DrawGauges();
    DrawLists();
}

OverviewPageWidget::~OverviewPageWidget() = default;

void OverviewPageWidget::LoadSettings()
{
    if (!workspace_.HasPortfolio())
        return;
    // While these blockers live, setting the stored values fires neither CurrencyChanged nor
    // GrossToggled, so loading neither writes back nor rebuilds.
    const QSignalBlocker currency(icbDashboardCurrency_);
    const QSignalBlocker gross(cbDashboardGross_);
    const int index = workspace_.Portfolio().DashboardCurrency();
    // A stored index outside the picker falls back to the first currency.
    icbDashboardCurrency_->setCurrentIndex(index >= 0 && index < icbDashboardCurrency_->count() ? index : 0);
    cbDashboardGross_->setChecked(workspace_.Portfolio().DashboardGross());
}

void OverviewPageWidget::CurrencyChanged(int aIndex)
{
    // Ignored while the workspace loads settings, so only a user's choice is stored and rebuilt.
    if (workspace_.LoadingSettings || !workspace_.HasPortfolio())
        return;
    workspace_.Portfolio().SetDashboardCurrency(aIndex);
    Rebuild();
}

void OverviewPageWidget::GrossToggled(bool aChecked)
{
    // Rebuilds only when WriteSettingsSwitch returns true.
    if (WriteSettingsSwitch(workspace_, SettingsSwitch::DashboardGross, aChecked))
        Rebuild();
}

int OverviewPageWidget::Currency() const
{
    // -1, when no row is chosen, becomes 0. Rebuild and PageActivityCurrency use this as an index
    // into kCurrencies.
    return std::max(0, icbDashboardCurrency_->currentIndex());
}

bool OverviewPageWidget::HideCents() const
{
    return workspace_.HasPortfolio() && workspace_.Portfolio().HideTotalsCents();
}

void OverviewPageWidget::Rebuild()
{
    if (!workspace_.HasPortfolio())
        return;
    // The page is built behind the progress window with the program's window disabled; whatever happens
    // on the way, the window is enabled again and the progress window closed.
    QWidget *top = window();
    // interaction_ may be null; the window is still disabled and the cursor still changed.
    if (interaction_ != nullptr)
        interaction_->ShowProgress("");
    top->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Its destructor runs on every way out of Rebuild, an exception included. It puts back the
    // cursor, enables the window and hides the progress window.
    struct Finish
    {
        Interaction *interaction;
        QWidget *top;
        ~Finish()
        {
            if (interaction != nullptr)
                interaction->SetProgressText("Finishing");
            QApplication::restoreOverrideCursor();
            top->setEnabled(true);
            if (interaction != nullptr)
                interaction->HideProgress();
        }
    } finish{interaction_, top};
    if (interaction_ != nullptr)
        interaction_->SetProgressBar(0, 100);
    // The "Import portfolio" button shows only while cds holds no records.
    btnImportPortfolio_->setVisible(workspace_.cds.RecordCount() == 0);

    AmountConverter convert = convert_;
    // With no converter set, amounts pass through unchanged.
    if (!convert)
        convert = [](double aAmount, DateTime, std::string_view, bool) {
            return aAmount;
        };
    OverviewSources sources{workspace_,
                            myAssets_,
                            clock_,
                            convert,
                            std::string(kCurrencies[static_cast<size_t>(Currency())].code),
                            cbDashboardGross_->isChecked(),
                            workspace_.Settings().DateFormat(),
                            0,
                            dividends_};
    if (interaction_ != nullptr)
        sources.progress = [this](std::string_view aText) {
            interaction_->SetProgressText(aText);
        };
    // Held here because the lambda below captures it by reference. The lambda may only run inside
    // BuildOverviewPage, before Rebuild returns.
    const ActivityCurrency activity = PageActivityCurrency();
    sources.generateActivityReport = [this, &activity] {
        const DateTime now = clock_.NowLocal();
        TSummaries summaries;
        // Covers the last 30 days: from now minus 30 * kMsecsPerDay up to now.
        GenerateActivityReport(workspace_, activity, DateTime{now.msecs - 30 * kMsecsPerDay}, now, summaries,
                               dividends_, transactions_);
    };
    sources.transactions = transactions_;
    page_ = BuildOverviewPage(sources);
    lblLastImport_->setText(ToQString(
        LastImportText(workspace_.Settings().LastCorvinImportDate(), workspace_.Settings().DateFormat())));
    // The draws come after the build because they read page_ and the datasets the build fills.
    DrawActivityCards();
    DrawGauges();
    DrawLists();
    DrawInvestments();
    DrawProjection();
}

ActivityCurrency OverviewPageWidget::PageActivityCurrency() const
{
    // The same pass-through fallback and dashboard currency as in Rebuild, so the report dialog
    // shows amounts the same way as the page.
    AmountConverter convert = convert_;
    if (!convert)
        convert = [](double aAmount, DateTime, std::string_view, bool) {
            return aAmount;
        };
    return {convert, std::string(kCurrencies[static_cast<size_t>(Currency())].code)};
}

void OverviewPageWidget::ShowActivityReport()
{
    if (!workspace_.HasPortfolio())
        return;
    // A modal dialog on the stack. Its open-stock request is forwarded as this page's own signal,
    // and the cards are drawn again once it closes.
    TfrmActivityReport report(workspace_, clock_, PageActivityCurrency(), this);
    connect(&report, &TfrmActivityReport::OpenStockRequested, this, &OverviewPageWidget::OpenStockRequested);
    report.exec();
    DrawActivityCards();
}

void OverviewPageWidget::DrawActivityCards()
{
    // Cents are hidden by the portfolio's setting; the amounts are shown in the dashboard
    // currency.
    const MoneyDisplay display{HideCents(), Currency(), {}, {}};
    cards_ = ActivityCards(workspace_.cdsActivityReport, display, workspace_.Settings().DateFormat());
    cvActivity_->setUpdatesEnabled(false);
    cvActivity_->clear();
    // Every card as wide as the widest line of any card, so that no activity text is cut.
    const QFontMetrics metrics = cvActivity_->fontMetrics();
    // At least twenty average characters wide, even for short texts.
    int widest = metrics.averageCharWidth() * 20;
    for (const ActivityCard &entry : cards_)
        for (const std::string *line : {&entry.date, &entry.symbol, &entry.activity, &entry.amount})
            widest = std::max(widest, metrics.horizontalAdvance(ToQString(*line)));
    // For example, a widest line of 180 px gives cards 196 px wide and four lines plus 12 px high.
    const QSize card(widest + 16, metrics.lineSpacing() * 4 + 12);
    for (const ActivityCard &entry : cards_) {
        auto *item = new QListWidgetItem(
            ToQString(entry.date + "\n" + entry.symbol + "\n" + entry.activity + "\n" + entry.amount),
            cvActivity_);
        item->setData(kCardSymbolRole, ToQString(entry.symbol));
        item->setData(kCardOpensStockRole, entry.opensStock);
        item->setBackground(ToQColor(DisplayColours::kActivityCard));
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        item->setSizeHint(card);
    }
    if (cvActivity_->count() > 0)
        cvActivity_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    cvActivity_->setUpdatesEnabled(true);
}

void OverviewPageWidget::CardDoubleClicked(QListWidgetItem *aItem)
{
    // Only cards marked with kCardOpensStockRole open a stock; others ignore the double-click.
    if (aItem != nullptr && aItem->data(kCardOpensStockRole).toBool())
        emit OpenStockRequested(aItem->data(kCardSymbolRole).toString());
}

void OverviewPageWidget::SetAllPortfoliosShown(bool aShown)
{
    // Importing an existing portfolio is off while all portfolios are shown.
    actImportExisting_->setEnabled(!aShown);
}

void OverviewPageWidget::DrawGauges()
{
    // With no portfolio or no row shown in My Assets, every gauge reads "$0", whatever page_
    // holds.
    const bool empty = !workspace_.HasPortfolio() || myAssets_.ShownRows(workspace_.cds).empty();
    const OverviewFigures &f = page_.figures;
    // In the order of the captions in the constructor.
    const double figures[] = {f.next365, f.thisYear, f.tilEoy, f.nextYear};
    for (size_t i = 0; i < gauges_.size(); ++i) {
        gauges_[i]->SetText(ToQString(HandleCurrencyChange(
            Currency(), empty ? std::string("$0") : FormatMoney(figures[i], HideCents()))));
    }
}

void OverviewPageWidget::DrawLists()
{
    // Each list paired with its lines in page_, so one loop refills all three.
    const std::pair<QListWidget *, const std::vector<std::string> *> lists[] = {
        {lbWarnings_, &page_.lists.warnings},
        {lbIncreases_, &page_.lists.increases},
        {lbExpected_, &page_.lists.expected},
    };
    for (const auto &[list, lines] : lists) {
        // Repaints are held off while the list is cleared and refilled, then allowed again.
        list->setUpdatesEnabled(false);
        list->clear();
        for (const std::string &line : *lines)
            list->addItem(ToQString(line));
        list->setUpdatesEnabled(true);
    }
    UpdateRecheckVisibility();
}

void OverviewPageWidget::UpdateRecheckVisibility()
{
    // Both speak of the warnings: they show only while the "Warnings" tab is chosen.
    const bool warningsTab = lists_->currentIndex() == 0;
    lblEverythingsFine_->setVisible(warningsTab && page_.lists.warnings.empty());
    btnCheckWarnings_->setVisible(warningsTab && !page_.lists.warnings.empty());
}

void OverviewPageWidget::ListLineDoubleClicked(QListWidgetItem *aItem)
{
    if (aItem == nullptr)
        return;
    const std::string symbol = SymbolOfListLine(ToStdString(aItem->text()));
    // A line with no symbol opens nothing.
    if (!symbol.empty())
        emit OpenStockRequested(ToQString(symbol));
}

QChart *OverviewPageWidget::FreshChart(QChartView *aView, std::vector<Caption> &aCaptions)
{
    // A new chart each time: one cleared of its series and axes kept drawing the old axes in places.
    aCaptions.clear();
    QChart *old = aView->chart();
    QChart *chart = MakeChart();
    aView->setChart(chart);
    // Deleting the old chart also drops its plotAreaChanged connection.
    delete old;
    connect(chart, &QChart::plotAreaChanged, this,
            [this, chart, &aCaptions] { PlaceCaptions(chart, aCaptions); });
    return chart;
}

void OverviewPageWidget::DrawInvestments()
{
    QChart *chart = FreshChart(investmentsView_, investmentCaptions_);

    Dataset &investments = workspace_.cdsInvestments;
    std::vector<std::pair<std::string, double>> columns;
    double costBasis = 0;
    // Moves the dataset's cursor through every row and leaves it on the last one.
    for (size_t row = 0; row < investments.RecordCount(); ++row) {
        investments.MoveTo(row);
        columns.emplace_back(investments.AsString("amount_name"), investments.AsFloat("amount"));
        // Kept for InvestmentColumn to judge the other columns against; it stays 0 if there is no
        // "Cost Basis" row.
        if (columns.back().first == "Cost Basis")
            costBasis = columns.back().second;
    }
    // The sort is stable, so columns InvestmentColumnBefore ranks equal keep the dataset's order.
    std::stable_sort(columns.begin(), columns.end(), [](const auto &aLeft, const auto &aRight) {
        return InvestmentColumnBefore(aLeft.first, aRight.first);
    });
    // Left as a blank new chart when the dataset is empty.
    if (columns.empty())
        return;

    auto *series = new QStackedBarSeries;
    QStringList names;
    double lowest = 0;
    double highest = 0;
    const int currency = Currency();
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto &[name, amount] = columns[i];
        names.append(ToQString(name));
        // One set per column, so that each column takes its own colour.
        auto *set = new QBarSet(ToQString(name));
        // With three columns a, b and c, the first set is [a, 0, 0] and the second [0, b, 0].
        // Stacked, each category shows only its own set.
        for (size_t j = 0; j < columns.size(); ++j)
            set->append(j == i ? amount : 0.0);
        const InvestmentColumnLook look = InvestmentColumn(name, amount, costBasis, HideCents(), currency);
        if (look.colour)
            set->setColor(ToQColor(*look.colour));
        series->append(set);
        lowest = std::min(lowest, amount);
        highest = std::max(highest, amount);
        auto *caption = new QGraphicsSimpleTextItem(ToQString(look.caption), chart);
        caption->setBrush(Qt::black);
        caption->setZValue(100);
        // Base 0 and top the amount, with the caption above the column's end.
        investmentCaptions_.push_back({caption, set, static_cast<int>(i), 0, amount, true});
    }
    chart->addSeries(series);
    auto *categories = new QBarCategoryAxis;
    categories->setTruncateLabels(false); // "Cost Basis ROI" shows whole
    categories->append(names);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    QAbstractAxis *values = MoneyAxis(lowest, highest, currency);
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    PlaceCaptions(chart, investmentCaptions_);
}

void OverviewPageWidget::DrawProjection()
{
    QChart *chart = FreshChart(projectionView_, projectionCaptions_);
    charts_->setTabText(1, ToQString(page_.projectionCaption));

    struct Column
    {
        int year;
        std::array<double, 4> parts; // received, to receive, projected increase, projected
    };
    std::vector<Column> columns;
    Dataset &growth = workspace_.cdsPortfolioGrowth;
    for (size_t row = 0; row < growth.RecordCount(); ++row) {
        growth.MoveTo(row);
        // Only the year of div_date is kept, as the column's category.
        const Date day = growth.AsDate("div_date");
        columns.push_back({CivilFromDate(day).year,
                           {growth.AsFloat("this_year_received"), growth.AsFloat("this_year_remain"),
                            growth.AsFloat("projected_increase"), growth.AsFloat("projected")}});
    }
    std::stable_sort(columns.begin(), columns.end(),
                     [](const Column &aLeft, const Column &aRight) { return aLeft.year < aRight.year; });
    if (columns.empty())
        return;

    // The current year lets ProjectionCaption and ProjectionHint treat past, current and future
    // columns apart.
    const int currentYear = CivilFromDate(clock_.Today()).year;
    const int currency = Currency();
    const bool whole = HideCents();
    const std::array<GrowthSeries, 4> kinds = {GrowthSeries::Received, GrowthSeries::ToReceive,
                                               GrowthSeries::ProjectedIncrease, GrowthSeries::Projected};
    const std::array<const char *, 4> setNames
        = {"Received", "To receive", "Projected increase", "Projected"};
    auto *series = new QStackedBarSeries;
    std::array<QBarSet *, 4> sets{};
    for (size_t s = 0; s < sets.size(); ++s) {
        sets[s] = new QBarSet(QString::fromLatin1(setNames[s]));
        series->append(sets[s]);
    }
    sets[0]->setColor(ToQColor(DisplayColours::kReceived));
    sets[1]->setColor(ToQColor(DisplayColours::kToReceive));
    // The projected increase set keeps the series' default colour.
    sets[3]->setColor(ToQColor(DisplayColours::kProjected));

    QStringList years;
    double lowest = 0;
    double highest = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column &column = columns[i];
        years.append(QString::number(column.year));
        // The fourth part, "projected", is left out of the total that is passed to
        // ProjectionCaption.
        const double total = column.parts[0] + column.parts[1] + column.parts[2];
        double up = 0;
        double down = 0;
        for (size_t s = 0; s < sets.size(); ++s) {
            const double value = column.parts[s];
            sets[s]->append(value);
            // Stacked parts grow up from 0 when positive and down from 0 when negative.
            const double base = value >= 0 ? up : down;
            (value >= 0 ? up : down) += value;
            const auto text
                = ProjectionCaption(kinds[s], column.year, currentYear, value, total, whole, currency);
            // No caption for a part when ProjectionCaption returns nothing.
            if (!text)
                continue;
            auto *caption = new QGraphicsSimpleTextItem(ToQString(*text), chart);
            caption->setBrush(Qt::black);
            // Upright, a caption is wider than its column once there are thirteen of them.
            caption->setRotation(-90);
            // Over the columns, which the chart draws after its own children.
            caption->setZValue(100);
            // For example, parts 100, 40, -10 and 0 give received 0 to 100, to receive 100 to 140,
            // and increase 0 to -10 below the axis.
            projectionCaptions_.push_back({caption, sets[s], static_cast<int>(i), base, base + value, false});
        }
        // The range covers the deepest negative stack and the tallest positive one.
        lowest = std::min(lowest, down);
        highest = std::max(highest, up);
    }
    connect(
        series, &QStackedBarSeries::hovered, this,
        [this, columns, kinds, sets, currentYear, currency, whole](bool aStatus, int aIndex, QBarSet *aSet) {
            // hovered with false means the pointer left the bar, so the hint is hidden.
            if (!aStatus || aIndex < 0 || static_cast<size_t>(aIndex) >= columns.size()) {
                QToolTip::hideText();
                return;
            }
            const auto found = std::find(sets.begin(), sets.end(), aSet);
            // A set not among the four is ignored.
            if (found == sets.end())
                return;
            const size_t s = static_cast<size_t>(found - sets.begin());
            const Column &column = columns[static_cast<size_t>(aIndex)];
            // Shows a hint only when ProjectionHint gives one for that part.
            if (const auto hint
                = ProjectionHint(kinds[s], column.year, currentYear, column.parts[s], whole, currency))
                QToolTip::showText(QCursor::pos(), ToQString(*hint), projectionView_);
        });
    chart->addSeries(series);
    auto *categories = new QBarCategoryAxis;
    categories->append(years);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    QAbstractAxis *values = MoneyAxis(lowest, highest, currency);
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    PlaceCaptions(chart, projectionCaptions_);
}

void OverviewPageWidget::PlaceCaptions(QChart *aChart, std::vector<Caption> &aCaptions)
{
    const QList<QAbstractSeries *> series = aChart->series();
    // mapToPosition needs a series, and an empty chart has none.
    if (series.isEmpty())
        return;
    for (const Caption &caption : aCaptions) {
        const QRectF size = caption.item->boundingRect();
        if (caption.above) {
            // Above the column: centred over the top value, with its bottom edge 2 px above it.
            const QPointF top = aChart->mapToPosition(QPointF(caption.index, caption.top), series.front());
            caption.item->setPos(top.x() - size.width() / 2, top.y() - size.height() - 2);
        } else {
            // At the bottom of its part of the column (the lower of its two ends on screen), reading upwards.
            const QPointF start = aChart->mapToPosition(QPointF(caption.index, caption.base), series.front());
            const QPointF end = aChart->mapToPosition(QPointF(caption.index, caption.top), series.front());
            // At -90 degrees the text runs upwards from its position and its height lies across
            // the column. Moving x back by half the height centres it, and the lower end minus 3
            // px starts it just inside the part.
            caption.item->setPos(start.x() - size.height() / 2, std::max(start.y(), end.y()) - 3);
        }
    }
}

QString OverviewPageWidget::GaugeText(int aGauge) const
{
    return gauges_.at(static_cast<size_t>(aGauge))->Text();
}

QString OverviewPageWidget::ProjectionTabCaption() const
{
    // Tab 1's text is set by DrawProjection from page_.
    return charts_->tabText(1);
}

std::vector<QString> OverviewPageWidget::InvestmentCaptions() const
{
    std::vector<QString> texts;
    for (const Caption &caption : investmentCaptions_)
        texts.push_back(caption.item->text());
    return texts;
}

std::vector<QString> OverviewPageWidget::ProjectionCaptions() const
{
    std::vector<QString> texts;
    for (const Caption &caption : projectionCaptions_)
        texts.push_back(caption.item->text());
    return texts;
}

} // namespace perennia
