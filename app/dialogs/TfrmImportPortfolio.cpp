/*
 * Holds the import window: a text box of transaction lines and a date-format choice whose position
 * maps onto ImportDateFormat. The text can be typed or loaded from a chosen CSV file. Changing the
 * format validates the text again at once. Import passes the text, the format and the batch state
 * to ImportPortfolio along with the services, and keeps its outcome. The window accepts itself
 * only when that outcome is set, so a caller reads Outcome after the dialog closes.
 */
#include "TfrmImportPortfolio.h"

#include "QtText.h"

#include <AtomicFile.h>
#include <Ports.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace perennia {

std::unique_ptr<TfrmImportPortfolio> TfrmImportPortfolio::CreateImport(ImportServices aServices,
                                                                       Interaction &aInteraction,
                                                                       std::function<bool()> aBatchRunning,
                                                                       QWidget *aParent)
{
    // The constructor is private, so the pointer is made with new here instead of
    // std::make_unique.
    return std::unique_ptr<TfrmImportPortfolio>(
        new TfrmImportPortfolio(std::move(aServices), aInteraction, std::move(aBatchRunning), aParent));
}

TfrmImportPortfolio::TfrmImportPortfolio(ImportServices aServices, Interaction &aInteraction,
                                         std::function<bool()> aBatchRunning, QWidget *aParent)
    : QDialog(aParent)
    , services_(std::move(aServices))
    , interaction_(aInteraction)
    , batchRunning_(std::move(aBatchRunning))
    , memPortfolio_(new QPlainTextEdit(this))
    , cbDateFormat_(new QComboBox(this))
{
    setObjectName(QStringLiteral("TfrmImportPortfolio"));
    setWindowTitle(ToQString(kImportCaption));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    const char *lines[] = {
        "Load a file with the following format: ticker, shares, total cost basis, date",
        "Example: MMM,1,166,13/01/2016",
        "Short/sell: Negative shares",
        "Commissions are calculated automatically based on your settings. They can be changed later in the "
        "stock's window",
    };
    for (const char *line : lines) {
        auto *label = new QLabel(QString::fromUtf8(line), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    memPortfolio_->setObjectName(QStringLiteral("memPortfolio"));
    memPortfolio_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memPortfolio_->setPlaceholderText(QStringLiteral("MMM,1,166,13/01/2016"));
    // A monospace font keeps the comma-separated columns of the lines aligned.
    QFont fixed = memPortfolio_->font();
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFamily(QStringLiteral("monospace"));
    memPortfolio_->setFont(fixed);
    layout->addWidget(memPortfolio_, 1);

    auto *bottom = new QHBoxLayout;
    auto *formatLabel = new QLabel(QStringLiteral("Date format:"), this);
    cbDateFormat_->setObjectName(QStringLiteral("cbDateFormat"));
    // Items are added in kImportDateFormats order, and ChosenFormat depends on that order matching
    // ImportDateFormat.
    for (const std::string_view format : kImportDateFormats)
        cbDateFormat_->addItem(ToQString(format));
    cbDateFormat_->setCurrentIndex(0);
    formatLabel->setBuddy(cbDateFormat_);
    auto *load = new QPushButton(QStringLiteral("Load File"), this);
    load->setObjectName(QStringLiteral("btnLoadFile"));
    auto *import = new QPushButton(QStringLiteral("Import"), this);
    import->setObjectName(QStringLiteral("btnImport"));
    import->setDefault(true);
    bottom->addWidget(formatLabel);
    bottom->addWidget(cbDateFormat_);
    bottom->addStretch(1);
    bottom->addWidget(load);
    bottom->addWidget(import);
    layout->addLayout(bottom);
    connect(load, &QPushButton::clicked, this, &TfrmImportPortfolio::btnLoadFileClick);
    connect(import, &QPushButton::clicked, this, &TfrmImportPortfolio::btnImportClick);
    connect(cbDateFormat_, &QComboBox::currentIndexChanged, this, &TfrmImportPortfolio::cbDateFormatChange);
    resize(560, 420);
}

ImportDateFormat TfrmImportPortfolio::ChosenFormat() const
{
    const int index = cbDateFormat_->currentIndex();
    // An index of -1, as on an empty combo, or one past the list falls back to DayMonthYear.
    return index >= 0 && index < static_cast<int>(kImportDateFormats.size())
               ? static_cast<ImportDateFormat>(index)
               : ImportDateFormat::DayMonthYear;
}

void TfrmImportPortfolio::btnLoadFileClick()
{
    const std::optional<std::string> file = interaction_.ChooseOpenFile("CSV|*.csv");
    // A cancelled or empty choice leaves the text as it is.
    if (!file || file->empty())
        return;
    try {
        // The text is replaced only when the whole file was read. On a read error the message is
        // shown and the old text stays.
        memPortfolio_->setPlainText(ToQString(ReadWholeFile(*file)));
    } catch (const std::exception &error) {
        interaction_.ShowMessage(error.what());
    }
}

void TfrmImportPortfolio::cbDateFormatChange()
{
    // A text to check is checked again in the new order; an empty one is not yet worth a message.
    const std::string text = ToStdString(memPortfolio_->toPlainText());
    const ImportValidation validation = ValidateImportText(text, ChosenFormat());
    if (validation.error && validation.error != kPortfolioDataMissing)
        interaction_.ShowMessage(*validation.error);
}

void TfrmImportPortfolio::btnImportClick()
{
    // The window is disabled while ImportPortfolio runs, so nothing can be edited or pressed
    // twice. Every path enables it again.
    setEnabled(false);
    try {
        // A missing batch callback counts as no batch running.
        outcome_ = ImportPortfolio(services_, interaction_, batchRunning_ && batchRunning_(),
                                   ToStdString(memPortfolio_->toPlainText()), ChosenFormat());
    } catch (const std::exception &error) {
        setEnabled(true);
        interaction_.ShowMessage(error.what());
        return;
    }
    setEnabled(true);
    // An import that produced no outcome leaves the window open for another try.
    if (outcome_)
        accept();
}

} // namespace perennia
