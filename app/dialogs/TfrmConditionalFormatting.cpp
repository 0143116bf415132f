/*
 * Edits the colouring rules stored in the workspace's cdsConditionalFormatting dataset and runs
 * the colouring over the lists. Refresh rebuilds the grid from the dataset, giving each record one
 * row with a target combo box, a condition caption with an edit button and a colour swatch. Each
 * row's widgets capture their row number, and every handler moves the dataset to that record
 * position before editing it. Editing a condition and choosing a colour go through the Actions
 * callbacks, while Save && Apply and the "click here" button both call SetupColoring and report
 * its problems through Interaction.
 */
#include "TfrmConditionalFormatting.h"

#include "QtText.h"
#include "WaitCursor.h"

#include <ConditionalFormatting.h>
#include <Dataset.h>
#include <GridStyle.h>
#include <Ports.h>
#include <Workspace.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace perennia {

namespace {

// Gives an invalid QColor when ColouringFill returns no fill for the stored value; Refresh shows
// that case as "(none)".
QColor ColourOf(int64_t aColour)
{
    const std::optional<Rgb> fill = ColouringFill(aColour);
    return fill ? QColor(fill->r, fill->g, fill->b) : QColor();
}

int64_t StoredColour(const QColor &aColour)
{
    // Packs red into the low byte, green into bits 8 to 15 and blue into bits 16 to 23, so
    // QColor(255, 128, 0) is stored as 255 + 128 × 256 = 33023.
    return aColour.red() | (aColour.green() << 8) | (aColour.blue() << 16);
}

} // namespace

TfrmConditionalFormatting *TfrmConditionalFormatting::CreateConditionalFormatting(Workspace &aWorkspace,
                                                                                  Interaction &aInteraction,
                                                                                  Actions aActions,
                                                                                  QWidget *aParent)
{
    return new TfrmConditionalFormatting(aWorkspace, aInteraction, std::move(aActions), aParent);
}

TfrmConditionalFormatting::TfrmConditionalFormatting(Workspace &aWorkspace, Interaction &aInteraction,
                                                     Actions aActions, QWidget *aParent)
    : QDialog(aParent)
    , workspace_(aWorkspace)
    , interaction_(aInteraction)
    , actions_(std::move(aActions))
{
    setObjectName(QStringLiteral("frmConditionalFormatting"));
    setWindowTitle(QStringLiteral("Conditional Formatting"));
    // Qt deletes the dialog when it closes, so the raw pointer from CreateConditionalFormatting
    // must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);

    // The two buttons stand inside the line that explains them.
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Set up the conditions and their colours, then click"), this));
    btnSaveApply_ = new QPushButton(QStringLiteral("Save && Apply"), this);
    btnSaveApply_->setObjectName(QStringLiteral("btnSaveApply"));
    // With auto-default off, pressing Enter inside the dialog does not trigger Save && Apply.
    btnSaveApply_->setAutoDefault(false);
    line->addWidget(btnSaveApply_);
    line->addWidget(new QLabel(QStringLiteral("to colour the lists, or"), this));
    auto *clear = new QPushButton(QStringLiteral("click here"), this);
    clear->setObjectName(QStringLiteral("btnClickHere"));
    clear->setFlat(true);
    clear->setAutoDefault(false);
    clear->setCursor(Qt::PointingHandCursor);
    clear->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; }"));
    line->addWidget(clear);
    line->addWidget(new QLabel(QStringLiteral("to take the colours off."), this));
    line->addStretch(1);
    layout->addLayout(line);

    grid_ = new QTableWidget(0, 3, this);
    grid_->setObjectName(QStringLiteral("grdRules"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("Target"), QStringLiteral("Condition"), QStringLiteral("Color")});
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grid_, 1);

    auto *navigator = new QHBoxLayout;
    const std::pair<const char *, const char *> buttons[] = {
        {"btnAddRule", "Add new condition"},
        {"btnDeleteRule", "Delete selected condition"},
        {"btnSaveRule", "Save condition/color"},
    };
    std::vector<QPushButton *> made;
    for (const auto &[name, caption] : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        navigator->addWidget(button);
        made.push_back(button);
    }
    navigator->addStretch(1);
    layout->addLayout(navigator);

    connect(btnSaveApply_, &QPushButton::clicked, this, &TfrmConditionalFormatting::SaveAndApplyClick);
    connect(clear, &QPushButton::clicked, this, &TfrmConditionalFormatting::ClearClick);
    // The made vector follows the order of the buttons array, so indices 0, 1 and 2 are Add,
    // Delete and Save.
    connect(made[0], &QPushButton::clicked, this, &TfrmConditionalFormatting::AddRuleClick);
    connect(made[1], &QPushButton::clicked, this, &TfrmConditionalFormatting::DeleteRuleClick);
    connect(made[2], &QPushButton::clicked, this, &TfrmConditionalFormatting::SaveRuleClick);
    resize(720, 360);
    Refresh();
}

void TfrmConditionalFormatting::Refresh()
{
    Dataset &rules = workspace_.cdsConditionalFormatting;
    // The selection is read before the rows are rebuilt so it can be restored afterwards.
    const int current = grid_->currentRow();
    grid_->setRowCount(static_cast<int>(rules.RecordCount()));
    for (std::size_t place = 0; place < rules.RecordCount(); ++place) {
        const Dataset::Record &record = rules.RecordAt(place);
        const int row = static_cast<int>(place);
        // A null field reads as an empty string, which the colour step below treats as 0.
        const auto text = [&](std::string_view aField) {
            const Value &value = record[static_cast<std::size_t>(rules.FieldIndex(aField))];
            return IsNull(value) ? std::string() : FormatValue(value);
        };
        auto *target = new QComboBox(grid_);
        target->setObjectName(QStringLiteral("cbTarget"));
        target->addItems(
            {ToQString(RuleTargetCaption(kPortfolioTarget)), ToQString(RuleTargetCaption(kScreenerTarget))});
        // Index 0 is the portfolio target and every other stored value shows as the screener
        // target; TargetChanged uses the same order.
        target->setCurrentIndex(text("target") == kPortfolioTarget ? 0 : 1);
        // The activated signal fires only when the user picks an entry, so the setCurrentIndex
        // call above writes nothing back to the dataset.
        connect(target, &QComboBox::activated, this, [this, row](int aIndex) { TargetChanged(row, aIndex); });
        grid_->setCellWidget(row, 0, target);

        auto *condition = new QWidget(grid_);
        condition->setAutoFillBackground(true);
        auto *conditionLayout = new QHBoxLayout(condition);
        conditionLayout->setContentsMargins(4, 0, 0, 0);
        auto *caption = new QLabel(ToQString(text("FilterCaption")), condition);
        caption->setToolTip(caption->text());
        auto *edit = new QToolButton(condition);
        edit->setObjectName(QStringLiteral("btnCondition"));
        edit->setText(QStringLiteral("..."));
        edit->setToolTip(QStringLiteral("Edit the condition"));
        conditionLayout->addWidget(caption, 1);
        conditionLayout->addWidget(edit);
        connect(edit, &QToolButton::clicked, this, [this, row] { ConditionClick(row); });
        grid_->setCellWidget(row, 1, condition);

        const QColor colour = ColourOf(text("color").empty() ? 0 : std::stoll(text("color")));
        auto *swatch = new QPushButton(grid_);
        swatch->setObjectName(QStringLiteral("btnColor"));
        swatch->setAutoDefault(false);
        swatch->setText(colour.isValid() ? colour.name() : QStringLiteral("(none)"));
        // The caption is black on light swatches (lightness above 128) and white on dark ones, so
        // it stays readable.
        if (colour.isValid())
            swatch->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                      .arg(colour.name(), colour.lightness() > 128
                                                              ? QStringLiteral("black")
                                                              : QStringLiteral("white")));
        connect(swatch, &QPushButton::clicked, this, [this, row] { ColourClick(row); });
        grid_->setCellWidget(row, 2, swatch);
    }
    if (grid_->rowCount() > 0)
        grid_->selectRow(std::clamp(current, 0, grid_->rowCount() - 1));
}

void TfrmConditionalFormatting::AddRuleClick()
{
    Dataset &rules = workspace_.cdsConditionalFormatting;
    // An edit already in progress is posted first, so Append starts from Browse state.
    if (rules.State() != DatasetState::Browse)
        rules.Post();
    rules.Append();
    rules.Set("color", Value(int64_t{0}));
    rules.Post();
    Refresh();
    // This assumes Append placed the new record last, which is where Refresh shows it.
    grid_->selectRow(grid_->rowCount() - 1);
}

void TfrmConditionalFormatting::DeleteRuleClick()
{
    Dataset &rules = workspace_.cdsConditionalFormatting;
    const int row = grid_->currentRow();
    // This does nothing when no row is selected or the grid is out of step with the dataset.
    if (row < 0 || static_cast<std::size_t>(row) >= rules.RecordCount())
        return;
    // Any pending edit is dropped rather than posted before the selected record is deleted.
    rules.Cancel();
    rules.MoveTo(static_cast<std::size_t>(row));
    rules.Delete();
    Refresh();
}

void TfrmConditionalFormatting::SaveRuleClick()
{
    Dataset &rules = workspace_.cdsConditionalFormatting;
    try {
        if (rules.State() != DatasetState::Browse)
            rules.Post();
        // A failed post or save is shown as a message, and the grid is refreshed in either case.
        workspace_.Save(rules);
    } catch (const std::exception &error) {
        interaction_.ShowMessage(error.what());
    }
    Refresh();
}

void TfrmConditionalFormatting::TargetChanged(int aRow, int aTarget)
{
    Dataset &rules = workspace_.cdsConditionalFormatting;
    rules.MoveTo(static_cast<std::size_t>(aRow));
    rules.Edit();
    rules.Set("target", std::string(aTarget == 0 ? kPortfolioTarget : kScreenerTarget));
    // The change is posted straight away; no Refresh is needed because the combo box already shows
    // the choice.
    rules.Post();
}

void TfrmConditionalFormatting::ConditionClick(int aRow)
{
    Dataset &rules = workspace_.cdsConditionalFormatting;
    if (rules.State() != DatasetState::Browse)
        rules.Post();
    // editCondition works on the dataset's current record, so the cursor must be on this row
    // before it is called; the Refresh afterwards shows the new FilterCaption.
    rules.MoveTo(static_cast<std::size_t>(aRow));
    grid_->selectRow(aRow);
    if (actions_.editCondition)
        actions_.editCondition();
    Refresh();
}

void TfrmConditionalFormatting::ColourClick(int aRow)
{
    Dataset &rules = workspace_.cdsConditionalFormatting;
    rules.MoveTo(static_cast<std::size_t>(aRow));
    if (!actions_.chooseColour)
        return;
    const QColor chosen = actions_.chooseColour(ColourOf(rules.AsInteger("color")));
    // An invalid colour means nothing was chosen, and the stored colour stays as it was.
    if (!chosen.isValid())
        return;
    rules.Edit();
    rules.Set("color", StoredColour(chosen));
    rules.Post();
    Refresh();
}

void TfrmConditionalFormatting::SaveAndApplyClick()
{
    Colour(false);
}

void TfrmConditionalFormatting::ClearClick()
{
    Colour(true);
}

// aInitializeOnly is false for Save && Apply and true for "click here"; both paths go through
// SetupColoring.
void TfrmConditionalFormatting::Colour(bool aInitializeOnly)
{
    const WaitCursor wait;
    // Save && Apply stays disabled while the colouring runs, and it is enabled again after an
    // exception as well as after success.
    btnSaveApply_->setEnabled(false);
    try {
        const ColouringOutcome outcome = SetupColoring(workspace_, aInitializeOnly);
        std::string message;
        for (const std::string &problem : outcome.problems)
            message += (message.empty() ? "" : "\n") + problem;
        if (!message.empty())
            interaction_.ShowMessage(message);
    } catch (const std::exception &error) {
        interaction_.ShowMessage(error.what());
    }
    btnSaveApply_->setEnabled(true);
    Refresh();
}

} // namespace perennia
