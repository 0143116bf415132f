/*
 * A dialog for changing one symbol into another or for recording a split. The rules and lookups
 * live in form_, which is built from services.identify. Widget edits are passed to it as they
 * happen, and leaving a field runs its lookup with the busy indicator on. ShowForm then copies
 * form_'s symbols, details, split state and enabled fields back into the widgets. Continue hands
 * the form to ContinueSymbolChange; only when that returns a result is the outcome stored and the
 * dialog accepted.
 */
#include "TfrmSymbolChange.h"

#include "QtText.h"

#include <Dataset.h>
#include <Ports.h>
#include <Schema.h>
#include <Workspace.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace perennia {
namespace {

// A framed, top-left aligned label for a symbol's details, selectable with the mouse so its text
// can be copied.
QLabel *DetailsLabel(const char *aName, QWidget *aParent)
{
    auto *label = new QLabel(aParent);
    label->setObjectName(QString::fromLatin1(aName));
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumSize(260, 64);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A ratio box with one decimal, running from 0 to kLargestSplitRatio and starting at 1, so a fresh
// ratio reads 1 / 1.
QDoubleSpinBox *RatioBox(const char *aName, QWidget *aParent)
{
    auto *box = new QDoubleSpinBox(aParent);
    box->setObjectName(QString::fromLatin1(aName));
    box->setDecimals(1);
    box->setRange(0, kLargestSplitRatio);
    box->setValue(1);
    box->setAlignment(Qt::AlignRight);
    return box;
}

} // namespace

std::unique_ptr<TfrmSymbolChange> TfrmSymbolChange::CreateSymbolChange(const SymbolChangeServices &aServices,
                                                                       const std::string &aFromSymbol,
                                                                       bool aFetchAtOnce, QWidget *aParent)
{
    std::unique_ptr<TfrmSymbolChange> window(new TfrmSymbolChange(aServices, aParent));
    // An empty aFromSymbol leaves the dialog blank. Otherwise the symbol is put in the form; with
    // aFetchAtOnce its lookup also runs at once, as if the field had been left, and ShowForm shows
    // the result.
    if (!aFromSymbol.empty()) {
        window->form_.FromSymbolEdited(aFromSymbol);
        if (aFetchAtOnce)
            window->form_.FromSymbolLeft();
        window->ShowForm();
    }
    return window;
}

TfrmSymbolChange::TfrmSymbolChange(const SymbolChangeServices &aServices, QWidget *aParent)
    : QDialog(aParent)
    , services_(aServices)
    , form_(aServices.identify)
{
    setObjectName(QStringLiteral("TfrmSymbolChange"));
    setWindowTitle(QStringLiteral("Symbol Change/Split"));
    auto *layout = new QVBoxLayout(this);
    auto *symbols = new QGridLayout;
    symbols->addWidget(new QLabel(QStringLiteral("Symbol to change:"), this), 0, 0);
    symbols->addWidget(new QLabel(QStringLiteral("New symbol:"), this), 0, 1);
    cbFromSymbol_ = new QComboBox(this);
    cbFromSymbol_->setObjectName(QStringLiteral("cbFromSymbol"));
    cbFromSymbol_->setEditable(true);
    cbFromSymbol_->setInsertPolicy(QComboBox::NoInsert);
    // The current portfolio's tickers; any other can be typed.
    const Dataset &holdings = aServices.workspace.cds;
    // A dataset without a ticker column adds nothing, because the loop condition stops at once.
    const int ticker = holdings.FieldIndex("ticker");
    const int kind = holdings.FieldIndex("stock_type");
    for (size_t i = 0; ticker >= 0 && i < holdings.RecordCount(); ++i) {
        const Dataset::Record &row = holdings.RecordAt(i);
        // Rows whose stock_type is an integer equal to CASH are left out. Rows without an integer
        // type are kept, and rows whose ticker is not text are skipped.
        const auto *type = std::get_if<int64_t>(&row[static_cast<size_t>(kind)]);
        if (const auto *text = std::get_if<TextValue>(&row[static_cast<size_t>(ticker)]);
            text != nullptr && (type == nullptr || *type != CASH))
            cbFromSymbol_->addItem(ToQString(*text));
    }
    // No row is selected, so the box starts empty even when tickers were added.
    cbFromSymbol_->setCurrentIndex(-1);
    symbols->addWidget(cbFromSymbol_, 1, 0);
    teToSymbol_ = new QLineEdit(this);
    teToSymbol_->setObjectName(QStringLiteral("teToSymbol"));
    symbols->addWidget(teToSymbol_, 1, 1);
    lblFromDetails_ = DetailsLabel("lblFromDetails", this);
    lblToDetails_ = DetailsLabel("lblToDetails", this);
    symbols->addWidget(lblFromDetails_, 2, 0);
    symbols->addWidget(lblToDetails_, 2, 1);
    layout->addLayout(symbols);

    auto *split = new QHBoxLayout;
    cbSplit_ = new QCheckBox(QStringLiteral("Split"), this);
    cbSplit_->setObjectName(QStringLiteral("cbSplit"));
    split->addWidget(cbSplit_);
    split->addSpacing(16);
    split->addWidget(new QLabel(QStringLiteral("Ratio:"), this));
    seRatioFrom_ = RatioBox("seRatioFrom", this);
    split->addWidget(seRatioFrom_);
    split->addWidget(new QLabel(QStringLiteral("/"), this));
    seRatioTo_ = RatioBox("seRatioTo", this);
    split->addWidget(seRatioTo_);
    split->addStretch(1);
    layout->addLayout(split);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnContinue_ = new QPushButton(QStringLiteral("Continue >"), this);
    btnContinue_->setObjectName(QStringLiteral("btnContinue"));
    btnContinue_->setDefault(true);
    buttons->addWidget(btnContinue_);
    layout->addLayout(buttons);

    // textEdited fires only on typing and just records the text. Choosing a list entry
    // (textActivated) records it and runs the lookup at once, and editingFinished runs the lookup
    // on Enter or focus loss.
    connect(cbFromSymbol_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &aText) { form_.FromSymbolEdited(ToStdString(aText)); });
    connect(cbFromSymbol_, &QComboBox::textActivated, this, [this](const QString &aText) {
        form_.FromSymbolEdited(ToStdString(aText));
        cbFromSymbolExit();
    });
    connect(cbFromSymbol_->lineEdit(), &QLineEdit::editingFinished, this,
            &TfrmSymbolChange::cbFromSymbolExit);
    connect(teToSymbol_, &QLineEdit::textEdited, this,
            [this](const QString &aText) { form_.ToSymbolEdited(ToStdString(aText)); });
    connect(teToSymbol_, &QLineEdit::editingFinished, this, &TfrmSymbolChange::teToSymbolExit);
    connect(cbSplit_, &QCheckBox::clicked, this, &TfrmSymbolChange::cbSplitClick);
    // The ratios are written straight into form_'s public fields, with no lookup or redisplay.
    connect(seRatioFrom_, &QDoubleSpinBox::valueChanged, this,
            [this](double aValue) { form_.ratioFrom = aValue; });
    connect(seRatioTo_, &QDoubleSpinBox::valueChanged, this,
            [this](double aValue) { form_.ratioTo = aValue; });
    connect(btnContinue_, &QPushButton::clicked, this, &TfrmSymbolChange::btnContinueClick);
    // Shows the form's initial state, including which fields start enabled.
    ShowForm();
}

TfrmSymbolChange::~TfrmSymbolChange() = default;

void TfrmSymbolChange::cbFromSymbolExit()
{
    // The box's current text is recorded again first, so the lookup uses what the box shows even
    // if no textEdited came before it.
    form_.FromSymbolEdited(ToStdString(cbFromSymbol_->currentText()));
    services_.interaction.SetBusy(true);
    form_.FromSymbolLeft();
    services_.interaction.SetBusy(false);
    ShowForm();
}

void TfrmSymbolChange::teToSymbolExit()
{
    services_.interaction.SetBusy(true);
    form_.ToSymbolLeft();
    services_.interaction.SetBusy(false);
    ShowForm();
}

void TfrmSymbolChange::cbSplitClick(bool aChecked)
{
    services_.interaction.SetBusy(true);
    form_.SplitClicked(aChecked);
    services_.interaction.SetBusy(false);
    ShowForm();
    if (!aChecked)
        teToSymbol_->setFocus();
}

void TfrmSymbolChange::btnContinueClick()
{
    const std::optional<std::vector<RewrittenFile>> written
        = ContinueSymbolChange(services_.workspace, services_.interaction, form_, services_.price,
                               services_.batchRunning && services_.batchRunning(), services_.clock.Today());
    // On nullopt the handler stops here, with the dialog still open and outcome_ unchanged.
    if (!written)
        return;
    // The outcome is taken from form_ after ContinueSymbolChange, so the caller gets the new
    // symbol, identity and split state as that call left them.
    outcome_ = SymbolChangeOutcome{form_.ToSymbol(), form_.NewIdentity(), form_.Split()};
    accept();
}

void TfrmSymbolChange::ShowForm()
{
    // Signals from the four widgets are blocked for the whole update, so setting their text and
    // check state here sends nothing back into the handlers that feed form_.
    const QSignalBlocker fromBlocker(cbFromSymbol_);
    const QSignalBlocker fromEditBlocker(cbFromSymbol_->lineEdit());
    const QSignalBlocker toBlocker(teToSymbol_);
    const QSignalBlocker splitBlocker(cbSplit_);
    // Text is replaced only when it differs from the form, so a box that already matches keeps its
    // cursor and selection.
    if (ToStdString(cbFromSymbol_->currentText()) != form_.FromSymbol())
        cbFromSymbol_->setEditText(ToQString(form_.FromSymbol()));
    if (ToStdString(teToSymbol_->text()) != form_.ToSymbol())
        teToSymbol_->setText(ToQString(form_.ToSymbol()));
    lblFromDetails_->setText(ToQString(form_.FromDetails()));
    lblToDetails_->setText(ToQString(form_.ToDetails()));
    cbSplit_->setChecked(form_.Split());
    teToSymbol_->setEnabled(form_.ToSymbolEnabled());
    seRatioFrom_->setEnabled(form_.RatioEnabled());
    seRatioTo_->setEnabled(form_.RatioEnabled());
}

} // namespace perennia
