/*
 * Draws each holding's gain or loss as a stacked bar chart with a caption over each column.
 * Rebuild replaces the whole chart, takes the columns from BuildGainLoss and puts each value into
 * one of three bar sets chosen by its sign, so each column shows only the set of its colour. The
 * captions are scene items owned by the chart rather than part of the series, and PlaceCaptions
 * moves them to the top or bottom of their column, once after the build and again whenever the
 * plot area changes.
 */
#include "GainLossPage.h"

#include "QtText.h"

#include <ComparisonPages.h>
#include <Workspace.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace perennia {

GainLossPage::GainLossPage(Workspace &aWorkspace, QWidget *aParent)
    : QWidget(aParent)
    , workspace_(aWorkspace)
    , chartView_(new QChartView(new QChart, this))
{
    setObjectName(QStringLiteral("GainLossPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(chartView_);
    chartView_->setObjectName(QStringLiteral("chGainLoss"));
    chartView_->setRenderHint(QPainter::Antialiasing);
}

QChart *GainLossPage::Chart() const
{
    return chartView_->chart();
}

std::vector<QString> GainLossPage::Captions() const
{
    std::vector<QString> texts;
    for (const Caption &caption : captions_)
        texts.push_back(caption.item->text());
    return texts;
}

void GainLossPage::Rebuild()
{
    if (!workspace_.HasPortfolio())
        return;
    // A new chart each time, so that no axis or caption of the last build stays behind.
    QChart *old = Chart();
    auto *chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    // The view takes the new chart before the old one is deleted, so it never holds a freed chart.
    chartView_->setChart(chart);
    delete old;
    // The caption items were children of the old chart and were deleted with it, so their pointers
    // are dropped.
    captions_.clear();
    // A resize moves the plot area, and the captions must then be placed again.
    connect(chart, &QChart::plotAreaChanged, this, [this] { PlaceCaptions(); });

    const std::vector<GainLossColumn> columns = BuildGainLoss(workspace_.cds);
    // One set per colour; every column has its value in the set of its colour and 0 in the others.
    auto *gains = new QBarSet(QStringLiteral("Gain/Loss"));
    auto *losses = new QBarSet(QStringLiteral("Gain/Loss"));
    auto *even = new QBarSet(QStringLiteral("Gain/Loss"));
    gains->setColor(QColor(0, 128, 0));
    losses->setColor(QColor(255, 0, 0));
    QStringList symbols;
    // Both limits start at 0, so the value axis always includes zero.
    double lowest = 0;
    double highest = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const GainLossColumn &column = columns[i];
        symbols << ToQString(column.ticker);
        *gains << (column.sign > 0 ? column.percent : 0.0);
        *losses << (column.sign < 0 ? column.percent : 0.0);
        *even << (column.sign == 0 ? column.percent : 0.0);
        lowest = std::min(lowest, column.percent);
        highest = std::max(highest, column.percent);
        auto *caption = new QGraphicsSimpleTextItem(ToQString(column.caption), chart);
        caption->setBrush(Qt::black);
        caption->setZValue(100);
        // Each caption keeps its column's category index and value, the point it is anchored to.
        captions_.push_back({caption, static_cast<int>(i), column.percent});
    }
    auto *series = new QStackedBarSeries;
    series->append(gains);
    series->append(losses);
    series->append(even);
    chart->addSeries(series);
    auto *categories = new QBarCategoryAxis;
    categories->append(symbols);
    categories->setTitleText(QStringLiteral("Symbol"));
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto *values = new QValueAxis;
    // Room above and below the columns for their captions.
    const double room = std::max(1.0, (highest - lowest) / 10);
    // Without a loss the axis starts at 0.
    values->setRange(lowest < 0 ? lowest - room : 0, highest + room);
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%.0f%%"));
    values->setTitleText(QStringLiteral("Gain/Loss"));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    PlaceCaptions();
}

void GainLossPage::PlaceCaptions()
{
    QChart *chart = Chart();
    const QList<QAbstractSeries *> series = chart->series();
    // Before the first build there is no series to map values against.
    if (series.isEmpty())
        return;
    for (const Caption &caption : captions_) {
        const QRectF size = caption.item->boundingRect();
        // mapToPosition turns the column's category index and value into the chart position of the
        // bar's end.
        const QPointF end = chart->mapToPosition(QPointF(caption.index, caption.value), series.front());
        // Above a gain, below a loss.
        const double y = caption.value < 0 ? end.y() + 2 : end.y() - size.height() - 2;
        // The caption is centred horizontally on its column.
        caption.item->setPos(end.x() - size.width() / 2, y);
    }
}

} // namespace perennia
