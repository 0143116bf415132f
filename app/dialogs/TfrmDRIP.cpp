/*
 * Lists the recent dividends of each stock for reinvestment and records the purchases the user
 * confirms. The constructor fills a dataset made by MakeDripDataset through BuildDripList for
 * today's date, then ShowList groups its records under two section headings. Double-clicking a
 * record row builds a purchase from the current price and the commission box, runs the transaction
 * dialog and records the result. The commission box writes straight to the portfolio, and
 * "Finished DRIPing" marks today and closes the dialog.
 */
#include "TfrmDRIP.h"

#include "QtText.h"

#include <Calendar.h>
#include <Dataset.h>
#include <Drip.h>
#include <NumberFormat.h>
#include <Ports.h>
#include <Settings.h>
#include <Workspace.h>

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace perennia {
namespace {

// Each record row stores its dataset record index under this role; group headings have none, so
// double-clicking a heading does nothing.
constexpr int kRecordRole = Qt::UserRole + 1;

} // namespace

std::unique_ptr<TfrmDRIP> TfrmDRIP::CreateDRIP(const DripServices &aServices, QWidget *aParent)
{
    return std::unique_ptr<TfrmDRIP>(new TfrmDRIP(aServices, aParent));
}

TfrmDRIP::TfrmDRIP(const DripServices &aServices, QWidget *aParent)
    : QDialog(aParent)
    , services_(aServices)
    , drip_(MakeDripDataset())
{
    setObjectName(QStringLiteral("TfrmDRIP"));
    setWindowTitle(QStringLiteral("DRIP"));
    resize(620, 460);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Showing stocks with dividends in the last year"), this));
    grid_ = new QTreeWidget(this);
    grid_->setObjectName(QStringLiteral("grdDRIP"));
    grid_->setColumnCount(4);
    grid_->setHeaderLabels(
        {QStringLiteral("Symbol"), QStringLiteral("Name"), QStringLiteral("Date"), QStringLiteral("Amount")});
    grid_->setRootIsDecorated(true);
    grid_->setUniformRowHeights(true);
    grid_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->header()->setStretchLastSection(false);
    layout->addWidget(grid_, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("DRIP commissions:"), this));
    seCommissions_ = new QDoubleSpinBox(this);
    seCommissions_->setObjectName(QStringLiteral("seDRIPCommissions"));
    seCommissions_->setDecimals(2);
    seCommissions_->setRange(0, 1e6);
    seCommissions_->setAlignment(Qt::AlignRight);
    bottom->addWidget(seCommissions_);
    bottom->addStretch(1);
    bottom->addWidget(new QLabel(QStringLiteral("Clicking here will set today as last DRIP day ->"), this));
    btnFinished_ = new QPushButton(QStringLiteral("Finished DRIPing"), this);
    btnFinished_->setObjectName(QStringLiteral("btnFinishedDRIPing"));
    bottom->addWidget(btnFinished_);
    layout->addLayout(bottom);

    services_.interaction.SetBusy(true);
    try {
        BuildDripList(services_.workspace, services_.calculator, services_.clock.Today(), *drip_);
    } catch (...) {
        // The busy state is cleared before the exception is passed on, so a failed build does not
        // leave it switched on.
        services_.interaction.SetBusy(false);
        throw;
    }
    ShowList();
    {
        const QSignalBlocker quiet(seCommissions_);
        // With no portfolio the box starts at 0.
        seCommissions_->setValue(
            services_.workspace.HasPortfolio() ? DripCommission(services_.workspace.Portfolio()) : 0.0);
    }
    services_.interaction.SetBusy(false);

    connect(grid_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *aItem) {
        const QVariant record = aItem->data(0, kRecordRole);
        if (record.isValid())
            ReinvestRow(record.toULongLong());
    });
    connect(seCommissions_, &QDoubleSpinBox::valueChanged, this, &TfrmDRIP::seCommissionsChange);
    connect(btnFinished_, &QPushButton::clicked, this, &TfrmDRIP::btnFinishedClick);
}

TfrmDRIP::~TfrmDRIP() = default;

void TfrmDRIP::ShowList()
{
    grid_->clear();
    const int dateFormat = services_.workspace.Settings().DateFormat();
    QTreeWidgetItem *first = nullptr;
    // Each section makes a full pass over the dataset, so the rows of kSinceLastDrip come before
    // those of kAlreadyDriped, and a heading with no matching record is deleted.
    for (const std::string_view section : {kSinceLastDrip, kAlreadyDriped}) {
        auto *group = new QTreeWidgetItem(grid_, {ToQString(section)});
        group->setFirstColumnSpanned(true);
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        for (size_t i = 0; i < drip_->RecordCount(); ++i) {
            drip_->MoveTo(i);
            if (drip_->AsString("section") != section)
                continue;
            auto *row = new QTreeWidgetItem(
                group, {ToQString(drip_->AsString("symbol")), ToQString(drip_->AsString("company")),
                        ToQString(FormatShortDate(drip_->AsDate("DivDate"), dateFormat)),
                        ToQString(FormatFloat("$,0.000", drip_->AsFloat("Amount")))});
            row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
            row->setData(0, kRecordRole, QVariant::fromValue<qulonglong>(i));
            if (first == nullptr)
                first = row;
        }
        group->setExpanded(true);
        if (group->childCount() == 0)
            delete group;
    }
    grid_->resizeColumnToContents(0);
    grid_->resizeColumnToContents(2);
    grid_->resizeColumnToContents(3);
    // The first record row in display order becomes current, so it starts out under the first
    // non-empty heading.
    if (first != nullptr)
        grid_->setCurrentItem(first);
}

void TfrmDRIP::ReinvestRow(size_t aRecord)
{
    if (aRecord >= drip_->RecordCount())
        return;
    drip_->MoveTo(aRecord);
    services_.interaction.SetBusy(true);
    // Without a price service the price is 0, and DripPurchaseInput decides whether a purchase can
    // still be built.
    const double price = services_.price ? services_.price(drip_->AsString("symbol")) : 0.0;
    services_.interaction.SetBusy(false);
    const std::optional<PurchaseDetailsInput> input
        = DripPurchaseInput(*drip_, price, seCommissions_->value());
    if (!input) {
        services_.interaction.ShowMessage(kNoPriceFound);
        return;
    }
    // Without a transaction dialog nothing is recorded, and cancelling the dialog has the same
    // effect.
    if (!services_.transactionDialog)
        return;
    const std::optional<TransactionValues> values = services_.transactionDialog(*input);
    if (!values)
        return;
    try {
        RecordDripPurchase(services_.workspace, services_.clock, *values);
    } catch (const std::invalid_argument &error) {
        services_.interaction.ShowMessage(error.what());
    }
}

void TfrmDRIP::seCommissionsChange(double aValue)
{
    // Each change is stored in the portfolio at once, and without a portfolio it is not kept
    // anywhere.
    if (services_.workspace.HasPortfolio())
        services_.workspace.Portfolio().SetDRIPCommissions(aValue);
}

void TfrmDRIP::btnFinishedClick()
{
    FinishDriping(services_.workspace, services_.clock.Today());
    accept();
}

} // namespace perennia
