/*
 * Shows one stock's window: transaction and dividend history tables, a dividend line chart, a
 * projection bar chart and property editors, backed by a StockWindow object that holds the stock's
 * rules. Most actions call the matching StockWindow method inside a try block, report any
 * std::exception through the services' interaction, then redraw the affected views and reapply
 * ApplyEnabled. The tables read the workspace datasets cdsPurchaseHistory and cdsDividendHistory
 * directly. The editors are copied into StockWindow's fields only in done, just before it saves
 * and closes. Each chart redraw first clears the old series and axes.
 */
#include "TfrmAddStock.h"

#include "QtText.h"

#include <Calendar.h>
#include <Dataset.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Settings.h>
#include <Workspace.h>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

namespace perennia {
namespace {

// Each caption carries its payments per year as item data, with N/A carrying 0; ReadEditors and
// ShowInfo work with these numbers, not with the captions.
constexpr std::pair<const char *, int64_t> kFrequencies[]
    = {{"N/A", 0}, {"Annually", 1}, {"Semi-Annually", 2}, {"Quarterly", 4}, {"Monthly", 12}};

// Builds a QDateTime from the day part and the milliseconds within that day; a remainder of
// 43,200,000 ms, for example, gives 12:00 on that day.
QDateTime ToQDateTime(DateTime aWhen)
{
    const CivilDate day = CivilFromDate(DateOf(aWhen));
    const auto msecs = static_cast<int>(aWhen.msecs % kMsecsPerDay);
    return QDateTime(QDate(day.year, day.month, day.day), QTime::fromMSecsSinceStartOfDay(msecs));
}

// Cells are selectable but not editable; numbers are right-aligned and text keeps the default
// alignment.
QTableWidgetItem *Cell(const std::string &aText, bool aNumber = true)
{
    auto *item = new QTableWidgetItem(ToQString(aText));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (aNumber)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// One column per caption, starting with no rows; single-row selection, no editing and no row
// numbers.
QTableWidget *MakeGrid(const QStringList &aCaptions, QWidget *aParent)
{
    auto *grid = new QTableWidget(0, static_cast<int>(aCaptions.size()), aParent);
    grid->setHorizontalHeaderLabels(aCaptions);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// The view takes the new chart; the legend is hidden because each chart holds a single series.
QChartView *MakeChartView(QWidget *aParent)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto *view = new QChartView(chart, aParent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(170);
    return view;
}

// Runs before each redraw adds its series and axes, so repeated redraws do not stack them.
void ReplaceSeries(QChart &aChart)
{
    aChart.removeAllSeries();
    for (QAbstractAxis *axis : aChart.axes())
        aChart.removeAxis(axis);
}

} // namespace

std::unique_ptr<TfrmAddStock> TfrmAddStock::CreateID(const StockWindowServices &aServices,
                                                     const std::string &aSymbol, QWidget *aParent)
{
    return std::unique_ptr<TfrmAddStock>(new TfrmAddStock(aServices, aSymbol, aParent));
}

// The StockWindow is created before any widget, because BuildLayout reads its symbol, company and
// basis index. The four Show methods then fill the views, and ApplyEnabled comes last, since it
// touches buttons that BuildLayout creates.
TfrmAddStock::TfrmAddStock(const StockWindowServices &aServices, const std::string &aSymbol, QWidget *aParent)
    : QDialog(aParent)
    , services_(aServices)
    , rules_(std::make_unique<StockWindow>(aServices.core, aSymbol))
{
    setObjectName(QStringLiteral("TfrmAddStock"));
    setWindowTitle(QStringLiteral("Stock's Properties"));
    BuildLayout();
    ShowTransactions();
    ShowDividends();
    ShowProjection();
    ShowInfo();
    ApplyEnabled();
}

TfrmAddStock::~TfrmAddStock() = default;

// Builds the title row, a 3:2 split with the history boxes on the left and the projection and
// property tabs on the right, and the Save button; change/split starts disabled until ApplyEnabled
// finds a handler.
void TfrmAddStock::BuildLayout()
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QHBoxLayout;
    lblTicker_ = new QLabel(ToQString(rules_->Symbol()), this);
    lblTicker_->setObjectName(QStringLiteral("lblTicker"));
    QFont large = lblTicker_->font();
    // Doubles the label font's point size for the ticker and makes it bold.
    large.setPointSizeF(large.pointSizeF() * 2);
    large.setBold(true);
    lblTicker_->setFont(large);
    lblCompany_ = new QLabel(ToQString(rules_->CompanyName()), this);
    lblCompany_->setObjectName(QStringLiteral("lblCompany"));
    title->addWidget(lblTicker_);
    title->addWidget(lblCompany_, 1);
    btnChangeSymbol_ = new QPushButton(QStringLiteral("Change/split"), this);
    btnChangeSymbol_->setObjectName(QStringLiteral("btnChangeSymbol"));
    btnChangeSymbol_->setToolTip(
        QStringLiteral("Change/split ticker: Click here if this symbol was changed or had a split"));
    btnChangeSymbol_->setEnabled(false);
    connect(btnChangeSymbol_, &QPushButton::clicked, this, &TfrmAddStock::btnChangeSymbolClick);
    title->addWidget(btnChangeSymbol_);
    layout->addLayout(title);

    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(BuildTransactionsBox(), 1);
    left->addWidget(BuildDividendsBox(), 1);
    auto *right = new QVBoxLayout;
    right->addWidget(BuildProjectionBox(), 1);
    right->addWidget(BuildPropertiesTabs(), 1);
    body->addLayout(left, 3);
    body->addLayout(right, 2);
    layout->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // "&&" shows a literal ampersand; a single "&" would mark a keyboard mnemonic.
    btnSave_ = new QPushButton(QStringLiteral("Save && Close"), this);
    btnSave_->setObjectName(QStringLiteral("btnSave"));
    btnSave_->setDefault(true);
    connect(btnSave_, &QPushButton::clicked, this, &TfrmAddStock::btnSaveClick);
    buttons->addWidget(btnSave_);
    layout->addLayout(buttons);
    resize(1100, 720);
}

QWidget *TfrmAddStock::BuildTransactionsBox()
{
    auto *box = new QGroupBox(QStringLiteral("Transactions history"), this);
    auto *layout = new QVBoxLayout(box);
    grdTransactions_ = MakeGrid({QStringLiteral("When"), QStringLiteral("Shares"),
                                 QStringLiteral("Total Price"), QStringLiteral("Share Price"),
                                 QStringLiteral("Commissions"), QStringLiteral("Portfolio")},
                                box);
    grdTransactions_->setObjectName(QStringLiteral("grdTransactions"));
    // Only the row is passed on; the clicked column makes no difference.
    connect(grdTransactions_, &QTableWidget::cellDoubleClicked, this,
            [this](int aRow, int) { grdTransactionsDblClick(aRow); });
    layout->addWidget(grdTransactions_, 1);
    auto *footers = new QHBoxLayout;
    lblSharesFooter_ = new QLabel(box);
    lblSharesFooter_->setObjectName(QStringLiteral("lblSharesFooter"));
    lblTotalFooter_ = new QLabel(box);
    lblTotalFooter_->setObjectName(QStringLiteral("lblTotalFooter"));
    lblCommissionsFooter_ = new QLabel(box);
    lblCommissionsFooter_->setObjectName(QStringLiteral("lblCommissionsFooter"));
    // The three footers share the width equally, right-aligned under the table.
    for (QLabel *footer : {lblSharesFooter_, lblTotalFooter_, lblCommissionsFooter_}) {
        footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        footers->addWidget(footer, 1);
    }
    layout->addLayout(footers);
    auto *buttons = new QHBoxLayout;
    lblPortfolioLine_ = new QLabel(box);
    lblPortfolioLine_->setObjectName(QStringLiteral("lblPortfolioLine"));
    buttons->addWidget(lblPortfolioLine_, 1);
    btnAddTransaction_ = new QPushButton(QStringLiteral("Add transaction"), box);
    btnAddTransaction_->setObjectName(QStringLiteral("btnAddTransaction"));
    btnDeleteTransaction_ = new QPushButton(QStringLiteral("Delete transaction"), box);
    btnDeleteTransaction_->setObjectName(QStringLiteral("btnDeleteTransaction"));
    connect(btnAddTransaction_, &QPushButton::clicked, this, &TfrmAddStock::btnAddTransactionClick);
    connect(btnDeleteTransaction_, &QPushButton::clicked, this, &TfrmAddStock::btnDeleteTransactionClick);
    buttons->addWidget(btnAddTransaction_);
    buttons->addWidget(btnDeleteTransaction_);
    layout->addLayout(buttons);
    return box;
}

QWidget *TfrmAddStock::BuildDividendsBox()
{
    auto *box = new QGroupBox(QStringLiteral("Dividends history"), this);
    auto *layout = new QHBoxLayout(box);
    auto *column = new QVBoxLayout;
    grdDividends_ = MakeGrid({QStringLiteral("When"), QStringLiteral("Amount"), QStringLiteral("Special"),
                              QStringLiteral("Increase")},
                             box);
    grdDividends_->setObjectName(QStringLiteral("grdDividends"));
    column->addWidget(grdDividends_, 1);
    btnRetrieveHistory_ = new QPushButton(QStringLiteral("Retrieve History"), box);
    btnRetrieveHistory_->setObjectName(QStringLiteral("btnRetrieveHistory"));
    btnRetrieveHistory_->setToolTip(QStringLiteral("Retrieve dividend history"));
    connect(btnRetrieveHistory_, &QPushButton::clicked, this, &TfrmAddStock::btnRetrieveHistoryClick);
    column->addWidget(btnRetrieveHistory_);
    layout->addLayout(column, 2);
    chDividends_ = MakeChartView(box);
    chDividends_->setObjectName(QStringLiteral("chDividends"));
    layout->addWidget(chDividends_, 3);
    return box;
}

QWidget *TfrmAddStock::BuildProjectionBox()
{
    auto *box = new QGroupBox(QStringLiteral("Dividends projection"), this);
    auto *layout = new QVBoxLayout(box);
    chProjection_ = MakeChartView(box);
    chProjection_->setObjectName(QStringLiteral("chProjection"));
    layout->addWidget(chProjection_, 1);
    auto *line = new QHBoxLayout;
    lblProjection_ = new QLabel(box);
    lblProjection_->setObjectName(QStringLiteral("lblProjection"));
    lblProjection_->setWordWrap(true);
    // Entries run 10, 5, 3; the combo index is what BasisIndex and ChooseBasis exchange, not the
    // year count.
    cbYearsGrowth_ = new QComboBox(box);
    cbYearsGrowth_->setObjectName(QStringLiteral("cbYearsGrowthStockWindow"));
    cbYearsGrowth_->addItems({QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("3")});
    cbYearsGrowth_->setCurrentIndex(rules_->BasisIndex());
    // activated fires only on a user choice, so setCurrentIndex in ShowProjection does not call
    // cbBasisChange back.
    connect(cbYearsGrowth_, &QComboBox::activated, this, &TfrmAddStock::cbBasisChange);
    line->addWidget(lblProjection_, 1);
    line->addWidget(cbYearsGrowth_);
    layout->addLayout(line);
    return box;
}

QWidget *TfrmAddStock::BuildPropertiesTabs()
{
    tabs_ = new QTabWidget(this);
    auto *info = new QWidget(tabs_);
    auto *form = new QFormLayout(info);
    cbFrequency_ = new QComboBox(info);
    cbFrequency_->setObjectName(QStringLiteral("cbFrequency"));
    for (const auto &[caption, code] : kFrequencies)
        cbFrequency_->addItem(QString::fromLatin1(caption),
                              QVariant::fromValue(static_cast<qlonglong>(code)));
    seRating_ = new QDoubleSpinBox(info);
    seRating_->setObjectName(QStringLiteral("seRating"));
    // Rating is a whole percentage from 0 to 1000.
    seRating_->setRange(0, 1000);
    seRating_->setDecimals(0);
    seRating_->setSuffix(QStringLiteral("%"));
    cbTag_ = new QComboBox(info);
    cbTag_->setObjectName(QStringLiteral("cbTag"));
    cbTag_->setEditable(true);
    cbSector_ = new QComboBox(info);
    cbSector_->setObjectName(QStringLiteral("cbSector"));
    cbSector_->setEditable(true);
    seTax_ = new QDoubleSpinBox(info);
    seTax_->setObjectName(QStringLiteral("seTax"));
    seTax_->setRange(0, 100);
    seTax_->setDecimals(2);
    seTax_->setSuffix(QStringLiteral("%"));
    lblIncome_ = new QLabel(info);
    lblIncome_->setObjectName(QStringLiteral("lblIncome"));
    lblTotalReturn_ = new QLabel(info);
    lblTotalReturn_->setObjectName(QStringLiteral("lblTotalReturn"));
    lblTotalReturn_->setToolTip(QStringLiteral("Total Return"));
    form->addRow(QStringLiteral("Div frequency:"), cbFrequency_);
    form->addRow(QStringLiteral("Rating:"), seRating_);
    form->addRow(QStringLiteral("Tag:"), cbTag_);
    form->addRow(QStringLiteral("Sector:"), cbSector_);
    form->addRow(QStringLiteral("Tax:"), seTax_);
    form->addRow(QStringLiteral("Income:"), lblIncome_);
    form->addRow(QStringLiteral("T/R:"), lblTotalReturn_);
    tabs_->addTab(info, QStringLiteral("Info"));
    memNotes_ = new QPlainTextEdit(tabs_);
    memNotes_->setObjectName(QStringLiteral("memNotes"));
    tabs_->addTab(memNotes_, QStringLiteral("Notes"));
    return tabs_;
}

// A transactionDialog set in the services replaces the modal TfrmPurchaseDetails; cancelling the
// real dialog yields nullopt.
std::optional<TransactionValues> TfrmAddStock::RunTransactionDialog(const PurchaseDetailsInput &aInput)
{
    if (services_.transactionDialog)
        return services_.transactionDialog(aInput);
    const std::unique_ptr<TfrmPurchaseDetails> dialog = TfrmPurchaseDetails::CreateTransaction(
        services_.purchase, aInput.symbol, aInput.shares, aInput.sharePrice, aInput.transactionDate,
        aInput.totalShares, aInput.commissions, this);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->Values();
}

void TfrmAddStock::Report(const std::exception &aError)
{
    services_.interaction.ShowMessage(aError.what());
}

void TfrmAddStock::btnAddTransactionClick()
{
    // The views are redrawn even after an exception, so the table shows whatever state StockWindow
    // was left in.
    try {
        rules_->AddTransaction(
            [this](const PurchaseDetailsInput &aInput) { return RunTransactionDialog(aInput); });
    } catch (const std::exception &error) {
        Report(error);
    }
    ShowTransactions();
    ApplyEnabled();
}

void TfrmAddStock::grdTransactionsDblClick(int aRow)
{
    // A read-only window ignores double-clicks; a negative row means no cell was hit.
    if (!rules_->Editable() || aRow < 0)
        return;
    try {
        rules_->EditTransaction(static_cast<size_t>(aRow), [this](const PurchaseDetailsInput &aInput) {
            return RunTransactionDialog(aInput);
        });
    } catch (const std::exception &error) {
        Report(error);
    }
    ShowTransactions();
    ApplyEnabled();
}

void TfrmAddStock::btnDeleteTransactionClick()
{
    // Table rows follow the dataset's record order (see ShowTransactions), so the current row is
    // passed straight through as the record index.
    const int row = grdTransactions_->currentRow();
    if (row < 0)
        return;
    try {
        rules_->DeleteTransaction(static_cast<size_t>(row), services_.interaction);
    } catch (const std::exception &error) {
        Report(error);
    }
    ShowTransactions();
    ApplyEnabled();
}

void TfrmAddStock::btnRetrieveHistoryClick()
{
    // Disabling the whole window during the download keeps other actions from running meanwhile;
    // it is re-enabled after any std::exception, because the catch does not leave the method.
    setEnabled(false);
    try {
        rules_->RetrieveHistory(services_.download, services_.interaction);
    } catch (const std::exception &error) {
        Report(error);
    }
    setEnabled(true);
    // Only the dividend table, the dividend chart and the projection are redrawn; the transaction
    // table stays as drawn.
    ShowDividends();
    ShowProjection();
}

void TfrmAddStock::cbBasisChange(int aIndex)
{
    rules_->ChooseBasis(aIndex);
    ShowProjection();
}

void TfrmAddStock::btnSaveClick()
{
    // accept goes through done, where the reading and saving happen.
    accept();
}

// Save, Esc and window close all end here. The editors are copied into the rules, a save happens
// only when the window is editable and not yet saved, and then Close runs. An error is reported,
// and the dialog still closes.
void TfrmAddStock::done(int aResult)
{
    try {
        ReadEditors();
        if (rules_->Editable() && !rules_->Saved())
            rules_->Save();
        rules_->Close();
    } catch (const std::exception &error) {
        Report(error);
    }
    QDialog::done(aResult);
}

// Calls QDialog::done directly, skipping this class's done, so the editors are neither read nor
// saved.
void TfrmAddStock::CloseWithoutSaving()
{
    rules_->CloseWithoutSaving();
    QDialog::done(QDialog::Rejected);
}

void TfrmAddStock::ReadEditors()
{
    StockWindow &rules = *rules_;
    // Takes the payments-per-year number from the item data, not from the caption.
    rules.frequency = cbFrequency_->currentData().toLongLong();
    rules.rating = seRating_->value();
    // Tag and sector are trimmed, so a value of only spaces is stored as empty.
    rules.tag = ToStdString(cbTag_->currentText().trimmed());
    rules.sector = ToStdString(cbSector_->currentText().trimmed());
    rules.tax = seTax_->value();
    rules.notes = ToStdString(memNotes_->toPlainText());
}

void TfrmAddStock::ShowTransactions()
{
    const Dataset &history = services_.core.workspace.cdsPurchaseHistory;
    grdTransactions_->setRowCount(static_cast<int>(history.RecordCount()));
    const auto place = [&history](const char *aField) {
        return static_cast<size_t>(history.FieldIndex(aField));
    };
    // Any value that is not a double, such as null, shows as 0.
    const auto number = [](const Value &aValue) {
        const auto *value = std::get_if<double>(&aValue);
        return value != nullptr ? *value : 0.0;
    };
    const int dateFormat = services_.core.workspace.Settings().DateFormat();
    for (size_t i = 0; i < history.RecordCount(); ++i) {
        const Dataset::Record &row = history.RecordAt(i);
        const auto *when = std::get_if<DateTime>(&row[place("buy_date")]);
        const auto *portfolio = std::get_if<TextValue>(&row[place("portfolio")]);
        const int r = static_cast<int>(i);
        grdTransactions_->setItem(
            r, 0, Cell(when != nullptr ? FormatShortDate(DateOf(*when), dateFormat) : "", false));
        grdTransactions_->setItem(r, 1, Cell(FloatToStr(number(row[place("shares")]))));
        grdTransactions_->setItem(r, 2, Cell(FormatFloat("$,0.00", number(row[place("total_price")]))));
        grdTransactions_->setItem(r, 3, Cell(FormatFloat("$,0.00", number(row[place("share_price")]))));
        grdTransactions_->setItem(r, 4, Cell(FormatFloat("$,0.000", number(row[place("commissions")]))));
        grdTransactions_->setItem(r, 5, Cell(portfolio != nullptr ? portfolio->Str() : std::string(), false));
    }
    // The portfolio column is hidden or shown on each redraw according to StockWindow.
    grdTransactions_->setColumnHidden(5, !rules_->PortfolioColumnVisible());
    // Each footer is optional; an absent one blanks its label.
    const TransactionFooters footers = rules_->Footers();
    lblSharesFooter_->setText(footers.shares ? ToQString(FormatFloat(",0", *footers.shares)) : QString());
    lblTotalFooter_->setText(footers.totalPrice ? ToQString(FormatFloat("$,0.00", *footers.totalPrice))
                                                : QString());
    lblCommissionsFooter_->setText(
        footers.commissions ? ToQString(FormatFloat("$,0.000", *footers.commissions)) : QString());
    lblPortfolioLine_->setText(ToQString(rules_->PortfolioLine()));
}

void TfrmAddStock::ShowDividends()
{
    const Dataset &history = services_.core.workspace.cdsDividendHistory;
    const auto place = [&history](const char *aField) {
        return static_cast<size_t>(history.FieldIndex(aField));
    };
    // DividendCuts returns one flag per dataset row, indexed like the rows; a flagged row is
    // painted red in every column.
    const std::vector<bool> cuts = DividendCuts(history);
    const int dateFormat = services_.core.workspace.Settings().DateFormat();
    grdDividends_->setRowCount(static_cast<int>(history.RecordCount()));
    auto *line = new QLineSeries;
    for (size_t i = 0; i < history.RecordCount(); ++i) {
        const Dataset::Record &row = history.RecordAt(i);
        const auto *pay = std::get_if<Date>(&row[place("pay_day")]);
        const auto *amount = std::get_if<double>(&row[place("amount")]);
        const auto *special = std::get_if<bool>(&row[place("special")]);
        const auto *increase = std::get_if<double>(&row[place("increase")]);
        const int r = static_cast<int>(i);
        grdDividends_->setItem(r, 0, Cell(pay != nullptr ? FormatShortDate(*pay, dateFormat) : "", false));
        grdDividends_->setItem(r, 1, Cell(FormatFloat("$,0.000", amount != nullptr ? *amount : 0)));
        grdDividends_->setItem(r, 2, Cell(special != nullptr && *special ? "Yes" : "", false));
        grdDividends_->setItem(r, 3, Cell(increase != nullptr ? FormatFloat(",0.00%", *increase) : ""));
        if (cuts[i])
            for (int c = 0; c < grdDividends_->columnCount(); ++c)
                grdDividends_->item(r, c)->setForeground(Qt::red);
        // Only rows with both a pay day and an amount become chart points, so the line can have
        // fewer points than the table has rows.
        if (pay != nullptr && amount != nullptr)
            line->append(static_cast<qreal>(ToQDateTime(MakeDateTime(*pay)).toMSecsSinceEpoch()), *amount);
    }
    if (history.RecordCount() > 0)
        grdDividends_->selectRow(0);
    // The points were added newest first; the line runs from left to right.
    QList<QPointF> points = line->points();
    std::reverse(points.begin(), points.end());
    line->replace(points);
    // The tooltip turns the point's x, epoch milliseconds stored as a qreal, back into a civil
    // date for DividendPointHint.
    connect(line, &QLineSeries::hovered, this, [](const QPointF &aPoint, bool aState) {
        if (!aState)
            return;
        const QDate day = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(aPoint.x())).date();
        QToolTip::showText(
            QCursor::pos(),
            ToQString(DividendPointHint(DateFromCivil(day.year(), day.month(), day.day()), aPoint.y())));
    });
    QChart &chart = *chDividends_->chart();
    ReplaceSeries(chart);
    chart.addSeries(line);
    // The bottom axis shows month and year, and the left axis shows dollars with two decimals.
    auto *days = new QDateTimeAxis;
    days->setFormat(QStringLiteral("MM/yyyy"));
    auto *amounts = new QValueAxis;
    amounts->setLabelFormat(QStringLiteral("$%.2f"));
    chart.addAxis(days, Qt::AlignBottom);
    chart.addAxis(amounts, Qt::AlignLeft);
    line->attachAxis(days);
    line->attachAxis(amounts);
}

void TfrmAddStock::ShowProjection()
{
    const DividendProjection &projection = rules_->Projection();
    lblProjection_->setText(ToQString(projection.line));
    cbYearsGrowth_->setVisible(projection.basisVisible);
    // Reselecting the basis here raises no activated signal.
    cbYearsGrowth_->setCurrentIndex(rules_->BasisIndex());
    auto *values = new QBarSet(QStringLiteral("Projection"));
    QStringList years;
    for (const ProjectedYear &year : projection.years) {
        *values << year.divValue;
        years << QString::number(CivilFromDate(DateOf(year.divDate)).year);
    }
    // Uses the screener's "stocks" field for this ticker, or 0 when the ticker is not found.
    const double stocks = [this] {
        Dataset &screener = services_.core.workspace.cdsScreener;
        return screener.Locate("ticker", Value(rules_->Symbol())) ? screener.AsFloat("stocks") : 0.0;
    }();
    const bool hideCents = services_.hideCents;
    // The lambda captures a copy of the projection, so hover hints use the years drawn now; the
    // index is checked against that copy.
    connect(values, &QBarSet::hovered, this, [projection, stocks, hideCents](bool aState, int aIndex) {
        if (!aState || aIndex < 0 || static_cast<size_t>(aIndex) >= projection.years.size())
            return;
        QToolTip::showText(
            QCursor::pos(),
            ToQString(ProjectionHint(projection.years[static_cast<size_t>(aIndex)], stocks, hideCents)));
    });
    auto *series = new QBarSeries;
    series->append(values);
    series->setLabelsVisible(true);
    // "$@value" puts a dollar sign before each bar's value label.
    series->setLabelsFormat(QStringLiteral("$@value"));
    QChart &chart = *chProjection_->chart();
    ReplaceSeries(chart);
    chart.addSeries(series);
    auto *axis = new QBarCategoryAxis;
    axis->setTruncateLabels(false);
    axis->append(years);
    chart.addAxis(axis, Qt::AlignBottom);
    series->attachAxis(axis);
    auto *amounts = new QValueAxis;
    amounts->setLabelFormat(QStringLiteral("$%.2f"));
    chart.addAxis(amounts, Qt::AlignLeft);
    series->attachAxis(amounts);
}

void TfrmAddStock::ShowInfo()
{
    const StockWindow &rules = *rules_;
    // Selects the entry whose item data equals the stored frequency; if none matches, the combo
    // keeps its current entry.
    for (int i = 0; i < cbFrequency_->count(); ++i)
        if (cbFrequency_->itemData(i).toLongLong() == rules.frequency)
            cbFrequency_->setCurrentIndex(i);
    seRating_->setValue(rules.rating);
    cbTag_->clear();
    for (const std::string &tag : rules.Tags())
        cbTag_->addItem(ToQString(tag));
    // The combos are editable, so the stored tag or sector shows even when it is not in the
    // refilled list.
    cbTag_->setCurrentText(ToQString(rules.tag));
    cbSector_->clear();
    for (const std::string &sector : rules.Sectors())
        cbSector_->addItem(ToQString(sector));
    cbSector_->setCurrentText(ToQString(rules.sector));
    seTax_->setValue(rules.tax);
    memNotes_->setPlainText(ToQString(rules.notes));
    lblIncome_->setText(ToQString(rules.IncomeText()));
    lblTotalReturn_->setText(ToQString(rules.TotalReturnText()));
    const int sign = rules.TotalReturnSign();
    // Red for a negative total return, green for a positive one, black for zero.
    lblTotalReturn_->setStyleSheet(sign < 0   ? QStringLiteral("color: red")
                                   : sign > 0 ? QStringLiteral("color: green")
                                              : QStringLiteral("color: black"));
}

// Setting a handler makes change/split usable when the window is editable; an empty handler
// disables the button again.
void TfrmAddStock::SetSymbolChange(SymbolChangeWindow aWindow)
{
    symbolChange_ = std::move(aWindow);
    ApplyEnabled();
}

void TfrmAddStock::btnChangeSymbolClick()
{
    if (!symbolChange_ || !rules_->Editable())
        return;
    // nullopt means the user gave up, and nothing changes.
    const std::optional<SymbolChangeOutcome> outcome = symbolChange_(rules_->Symbol());
    if (!outcome)
        return;
    try {
        rules_->FollowSymbolChange(outcome->newSymbol, outcome->identity.name, outcome->identity.industry,
                                   outcome->split);
    } catch (const std::exception &error) {
        Report(error);
    }
    // Every view is rebuilt, even after an error, because the symbol, company, transactions and
    // dividends may all have changed.
    lblTicker_->setText(ToQString(rules_->Symbol()));
    lblCompany_->setText(ToQString(rules_->CompanyName()));
    ShowTransactions();
    ShowDividends();
    ShowProjection();
    ShowInfo();
    ApplyEnabled();
}

// Editable gates Save, Add and most property editors; Delete and Sector follow their own
// StockWindow rules, and change/split also needs a handler.
void TfrmAddStock::ApplyEnabled()
{
    const bool editable = rules_->Editable();
    btnChangeSymbol_->setEnabled(editable && symbolChange_ != nullptr);
    for (QWidget *editor : std::initializer_list<QWidget *>{btnSave_, btnAddTransaction_, cbFrequency_,
                                                            memNotes_, seRating_, cbTag_, seTax_})
        editor->setEnabled(editable);
    btnDeleteTransaction_->setEnabled(rules_->DeleteTransactionEnabled());
    cbSector_->setEnabled(rules_->SectorEnabled());
}

} // namespace perennia
