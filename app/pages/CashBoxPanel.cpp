/*
 * Builds the "Cash" group box and carries its three editors between the user and the core's cash
 * command. The constructor wraps the currency, amount and purpose editors each in an EditorFrame
 * kept in frames_ in CashEditor order, so the CashBox callbacks and Marked can reach a frame by
 * enum value. LoadSettings fills the editors from the portfolio and the settings. "Update", or
 * Return in the amount, packs them into a CashUpdateRequest for UpdateCashBalance, which calls
 * back into this panel through its CashBox side. Choosing a currency reformats the amount and,
 * outside settings loading, lets CashCurrencyChosen pick a purpose.
 */
#include "CashBoxPanel.h"

#include "CurrencyEdit.h"
#include "CurrencyPicker.h"
#include "QtText.h"

#include <Commissions.h>
#include <Currencies.h>
#include <Settings.h>
#include <Workspace.h>

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace perennia {

// Holds one editor with a thin margin around it, drawn red while the editor is marked, so that the editor
// keeps the look of its style.
class CashBoxPanel::EditorFrame : public QWidget
{
public:
    // The layout's margins of kWidth leave a band around the editor, and paintEvent draws its
    // border inside that band, so the editor itself is never painted over.
    EditorFrame(QWidget *aEditor, QWidget *aParent)
        : QWidget(aParent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(kWidth, kWidth, kWidth, kWidth);
        layout->addWidget(aEditor);
    }

    bool Marked() const { return marked_; }
    // update() schedules a repaint, so the border appears or disappears as soon as the mark
    // changes.
    void SetMarked(bool aMarked)
    {
        marked_ = aMarked;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!marked_)
            return;
        QPainter painter(this);
        painter.setPen(QPen(QColor(255, 0, 0), kWidth));
        // The rectangle is inset by one pixel because the two-pixel pen is centred on the outline;
        // with kWidth 2 the stroke then covers pixels 0 and 1 of each side and stays inside the
        // widget.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }

private:
    static constexpr int kWidth = 2;
    bool marked_ = false;
};

CashBoxPanel::CashBoxPanel(Workspace &aWorkspace, const Clock &aClock, Interaction &aInteraction,
                           QWidget *aParent)
    : QGroupBox(QStringLiteral("Cash"), aParent)
    , workspace_(aWorkspace)
    , clock_(aClock)
    , interaction_(aInteraction)
{
    setObjectName(QStringLiteral("gbCash"));
    icbCash_ = MakeCurrencyPicker(QStringLiteral("icbCash"), this);
    // Index -1 leaves no currency chosen until LoadSettings sets the portfolio's one.
    icbCash_->setCurrentIndex(-1);
    cbCashPurpose_ = new QComboBox(this);
    cbCashPurpose_->setObjectName(QStringLiteral("cbCashPurpose"));
    cbCashPurpose_->setEditable(true);
    // Typed purposes are not added to the list; FillPurposes rebuilds the list from the settings
    // after a successful update.
    cbCashPurpose_->setInsertPolicy(QComboBox::NoInsert);
    ceCash_ = new CurrencyEdit(this);
    ceCash_->setObjectName(QStringLiteral("ceCash"));
    btnAddCash_ = new QPushButton(QStringLiteral("Update"), this);
    btnAddCash_->setObjectName(QStringLiteral("btnAddCash"));

    // frames_ is indexed by CashEditor, not by row, so Marked, ResetBorders and MarkInvalid reach
    // the right frame even though the rows below are laid out as currency, purpose, amount.
    frames_[static_cast<size_t>(CashEditor::Currency)] = new EditorFrame(icbCash_, this);
    frames_[static_cast<size_t>(CashEditor::Amount)] = new EditorFrame(ceCash_, this);
    frames_[static_cast<size_t>(CashEditor::Purpose)] = new EditorFrame(cbCashPurpose_, this);
    auto *layout = new QFormLayout(this);
    layout->setVerticalSpacing(0);
    layout->addRow(QStringLiteral("Currency:"), frames_[static_cast<size_t>(CashEditor::Currency)]);
    layout->addRow(QStringLiteral("Purpose:"), frames_[static_cast<size_t>(CashEditor::Purpose)]);
    layout->addRow(QStringLiteral("Amount:"), frames_[static_cast<size_t>(CashEditor::Amount)]);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAddCash_);
    layout->addRow(buttons);
    // Tab moves in the visual order: currency, purpose, amount, then "Update".
    setTabOrder(icbCash_, cbCashPurpose_);
    setTabOrder(cbCashPurpose_, ceCash_);
    setTabOrder(ceCash_, btnAddCash_);

    connect(icbCash_, &QComboBox::activated, this, &CashBoxPanel::icbCashChange);
    connect(btnAddCash_, &QPushButton::clicked, this, &CashBoxPanel::btnAddCashClick);
    // Return in the amount editor runs the same command as the button.
    connect(ceCash_, &QLineEdit::returnPressed, this, &CashBoxPanel::btnAddCashClick);
}

CashBoxPanel::~CashBoxPanel() = default;

void CashBoxPanel::LoadSettings()
{
    const int currency = workspace_.Portfolio().CashCurrency();
    icbCash_->setCurrentIndex(currency);
    ceCash_->SetDisplayFormat(CurrencyAmountFormat(currency));
    QString name;
    // Only an index inside kCurrencies gives a currency name to offer as the selected purpose; a
    // negative or too large index leaves the text empty.
    if (currency >= 0 && static_cast<size_t>(currency) < kCurrencies.size())
        name = ToQString(kCurrencies[static_cast<size_t>(currency)].name);
    FillPurposes(name);
}

bool CashBoxPanel::Marked(CashEditor aEditor) const
{
    return frames_[static_cast<size_t>(aEditor)]->Marked();
}

void CashBoxPanel::ResetBorders()
{
    for (EditorFrame *frame : frames_)
        frame->SetMarked(false);
}

void CashBoxPanel::MarkInvalid(CashEditor aEditor)
{
    EditorFrame *frame = frames_[static_cast<size_t>(aEditor)];
    frame->SetMarked(true);
    // Picks the editor behind the enum; any value other than Currency and Amount falls to the
    // purpose box.
    QWidget *editor = aEditor == CashEditor::Currency ? static_cast<QWidget *>(icbCash_)
                      : aEditor == CashEditor::Amount ? static_cast<QWidget *>(ceCash_)
                                                      : static_cast<QWidget *>(cbCashPurpose_);
    editor->setFocus();
}

void CashBoxPanel::ResetAmount()
{
    ceCash_->SetValue(0);
}

void CashBoxPanel::btnAddCashClick()
{
    CashUpdateRequest request;
    // A currency goes into the request only when one is chosen; index -1 leaves request.currency
    // as it was built.
    if (icbCash_->currentIndex() >= 0)
        request.currency = icbCash_->currentIndex();
    request.amount = ceCash_->Value();
    request.purpose = ToStdString(cbCashPurpose_->currentText());
    // UpdateCashBalance may call ResetBorders, MarkInvalid or ResetAmount on this panel through
    // *this; when it returns false the purpose list stays as it is and CashUpdated is not emitted.
    if (!UpdateCashBalance(workspace_, clock_, convert_, interaction_, *this, request))
        return;
    // Rebuilds the purposes from the settings, which the command may have changed, keeping the
    // typed purpose selected or as edit text.
    FillPurposes(cbCashPurpose_->currentText());
    emit CashUpdated();
}

void CashBoxPanel::icbCashChange(int aIndex)
{
    ceCash_->SetDisplayFormat(CurrencyAmountFormat(aIndex));
    // While settings load only the display format follows the currency, so loading never lets
    // CashCurrencyChosen replace the purpose.
    if (workspace_.LoadingSettings)
        return;
    // CashCurrencyChosen gets the current purpose list and returns the position of the purpose to
    // select, or nothing to leave the box alone.
    if (const auto purpose = CashCurrencyChosen(workspace_, aIndex, Purposes()))
        cbCashPurpose_->setCurrentIndex(static_cast<int>(*purpose));
}

void CashBoxPanel::FillPurposes(const QString &aSelected)
{
    cbCashPurpose_->clear();
    for (const std::string &purpose : workspace_.Settings().CashPurposes())
        cbCashPurpose_->addItem(ToQString(purpose));
    // MatchFixedString compares without regard to case, so "usd" selects an item "USD"; text not
    // in the list is kept as the box's edit text.
    const int found = cbCashPurpose_->findText(aSelected, Qt::MatchFixedString);
    if (found >= 0)
        cbCashPurpose_->setCurrentIndex(found);
    else
        cbCashPurpose_->setEditText(aSelected);
}

std::vector<std::string> CashBoxPanel::Purposes() const
{
    // Reads the items back in list order, which after FillPurposes is the order of the settings'
    // purposes.
    std::vector<std::string> purposes;
    for (int i = 0; i < cbCashPurpose_->count(); ++i)
        purposes.push_back(ToStdString(cbCashPurpose_->itemText(i)));
    return purposes;
}

} // namespace perennia
