/*
 * Draws the monthly dividends chart. Rebuild loads the legend from the settings, runs the core
 * builder with the legend's choices, and redraws from the columns in cdsDivMonthlyGraph. Each
 * month becomes one stacked column of received, to-receive and projected amounts, with a text
 * caption showing its total above it. The captions are children of the chart, kept in captions_
 * with their totals, and PlaceCaptions moves them whenever the plot area changes. Any edit in the
 * legend runs Rebuild again through its Changed signal.
 */
#include "MonthlyDividendsPage.h"

#include "MoneyAxis.h"
#include "MonthlyLegend.h"
#include "QtText.h"

#include <Currencies.h>
#include <MonthlyPage.h>
#include <Settings.h>
#include <ValueDisplay.h>
#include <Workspace.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QStackedBarSeries>
#include <QVBoxLayout>

#include <algorithm>

namespace perennia {
namespace {

// Turns the core's Rgb into an opaque QColor.
QColor ColourOf(const Rgb &aColour)
{
    return QColor(aColour.r, aColour.g, aColour.b);
}

} // namespace

MonthlyDividendsPage::MonthlyDividendsPage(Workspace &aWorkspace, const Clock &aClock,
                                           AmountConverter aConvert, QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , clock_(aClock)
    , convert_(std::move(aConvert))
    , legend_(new MonthlyLegend(aWorkspace, false, this))
    , chartView_(new QChartView(new QChart, this))
{
    setObjectName(QStringLiteral("MonthlyDividendsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(legend_);
    layout->addWidget(chartView_, 1);
    chartView_->setObjectName(QStringLiteral("chMonthlyDividends"));
    // Each legend edit redraws the page with the new currency, "Gross" or "Ex Day".
    connect(legend_, &MonthlyLegend::Changed, this, &MonthlyDividendsPage::Rebuild);
    // The plot area moves on a resize and when the axes change, so the captions are placed again
    // to stay over their columns.
    connect(Chart(), &QChart::plotAreaChanged, this, &MonthlyDividendsPage::PlaceCaptions);
}

QChart *MonthlyDividendsPage::Chart() const
{
    return chartView_->chart();
}

MonthlySources MonthlyDividendsPage::Sources()
{
    // Made anew on each call, so it carries the legend's choices as they are at that moment.
    return {workspace_, clock_, convert_, legend_->Currency(), legend_->Gross(), legend_->ExDay()};
}

void MonthlyDividendsPage::Rebuild()
{
    if (!workspace_.HasPortfolio())
        return;
    // This comes before the builder so that Sources reads the stored choices. It blocks the
    // picker's signal, and setChecked does not emit clicked, so loading never sends Changed back
    // into Rebuild.
    legend_->LoadSettings();
    BuildMonthlyPage(Sources());

    QChart *chart = Chart();
    // The captions are graphics items owned by the chart, not by a series, so removeAllSeries
    // leaves them; they are deleted here or the old totals would stay on screen.
    for (const auto &[caption, top] : captions_)
        delete caption;
    captions_.clear();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    auto *received = new QBarSet(QStringLiteral("Income Received"));
    auto *toReceive = new QBarSet(QStringLiteral("Income to Receive"));
    auto *projected = new QBarSet(QStringLiteral("Projected Income"));
    received->setColor(ColourOf(DisplayColours::kReceived));
    toReceive->setColor(ColourOf(DisplayColours::kToReceive));
    projected->setColor(ColourOf(DisplayColours::kProjected));
    // A negative result from CurrencyIndex falls back to the first currency.
    const int currency = std::max(0, CurrencyIndex(legend_->Currency()));
    const bool whole = workspace_.Portfolio().HideTotalsCents();
    QStringList categories;
    double highest = 0;
    for (const MonthlyColumn &column : MonthlyChartColumns(workspace_.cdsDivMonthlyGraph)) {
        categories << ToQString(MonthCategory(column.month));
        *received << column.paid;
        *toReceive << column.toPay;
        *projected << column.projected;
        // The column's full height. For example, paid 12.50 + to pay 3.00 + projected 4.50 gives
        // 20.00 for both the caption and the axis range.
        const double top = column.paid + column.toPay + column.projected;
        highest = std::max(highest, top);
        auto *caption = new QGraphicsSimpleTextItem(ToQString(MoneyCaption(top, whole, currency)), chart);
        caption->setBrush(ColourOf(DisplayColours::kBlack));
        // Puts the caption above the bars.
        caption->setZValue(10);
        captions_.emplace_back(caption, top);
    }
    auto *series = new QStackedBarSeries;
    series->append(received);
    series->append(toReceive);
    series->append(projected);
    chart->addSeries(series);
    auto *months = new QBarCategoryAxis;
    months->append(categories);
    chart->addAxis(months, Qt::AlignBottom);
    series->attachAxis(months);
    // Room above the highest column for its caption; the labels carry the currency's sign.
    QAbstractAxis *amounts = MakeMoneyAxis(0, highest > 0 ? highest * 1.1 : 1.0, currency);
    chart->addAxis(amounts, Qt::AlignLeft);
    series->attachAxis(amounts);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Placed now as well, since plotAreaChanged fires only when the area actually moves.
    PlaceCaptions();
}

void MonthlyDividendsPage::PlaceCaptions()
{
    const QList<QAbstractSeries *> series = Chart()->series();
    // mapToPosition needs a series. Before the first rebuild there is none, and no captions
    // either.
    if (series.isEmpty())
        return;
    for (size_t i = 0; i < captions_.size(); ++i) {
        const auto &[caption, top] = captions_[i];
        const QRectF size = caption->boundingRect();
        // On a category axis, month i sits at x = i, so the point is the top of that month's
        // column in the chart's coordinates.
        const QPointF point = Chart()->mapToPosition(QPointF(static_cast<double>(i), top), series.front());
        // Centred over the column, with its bottom edge 2 px above the top.
        caption->setPos(point.x() - size.width() / 2, point.y() - size.height() - 2);
    }
}

std::vector<QString> MonthlyDividendsPage::Captions() const
{
    std::vector<QString> texts;
    // The texts come in the order the captions were made, which is the builder's column order.
    for (const auto &[caption, top] : captions_)
        texts.push_back(caption->text());
    return texts;
}

} // namespace perennia
