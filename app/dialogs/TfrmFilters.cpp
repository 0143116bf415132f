/*
 * Drives the screener views window. The list mirrors ScreenerViews::List, and choosing a row
 * copies its name and hint into the boxes; NameChanged then decides which buttons apply. Renames
 * and deletions go straight to ScreenerViews. Creating runs the screener list's filter window
 * through the Actions callbacks and recognises a new view by the list growing. After each change
 * the list is rebuilt with its signals blocked, a row is selected explicitly so the boxes follow,
 * and viewsChanged lets other panes update. A ViewError is shown as a message instead of being
 * passed on.
 */
#include "TfrmFilters.h"

#include "QtText.h"

#include <Ports.h>
#include <SavedViews.h>
#include <Text.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace perennia {

TfrmFilters *TfrmFilters::CreateFilters(ScreenerViews &aViews, Interaction &aInteraction, Actions aActions,
                                        QWidget *aParent)
{
    return new TfrmFilters(aViews, aInteraction, std::move(aActions), aParent);
}

TfrmFilters::TfrmFilters(ScreenerViews &aViews, Interaction &aInteraction, Actions aActions, QWidget *aParent)
    : QDialog(aParent)
    , views_(aViews)
    , interaction_(aInteraction)
    , actions_(std::move(aActions))
{
    setObjectName(QStringLiteral("frmFilters"));
    setWindowTitle(QStringLiteral("Screeners"));
    auto *layout = new QHBoxLayout(this);
    lbFilters_ = new QListWidget(this);
    lbFilters_->setObjectName(QStringLiteral("lbFilters"));
    layout->addWidget(lbFilters_, 1);

    auto *right = new QVBoxLayout;
    auto *nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    edtName_ = new QLineEdit(this);
    edtName_->setObjectName(QStringLiteral("edtName"));
    edtName_->setMaxLength(static_cast<int>(kMaxViewNameLength));
    nameLabel->setBuddy(edtName_);
    memDescription_ = new QPlainTextEdit(this);
    memDescription_->setObjectName(QStringLiteral("memDescription"));
    memDescription_->setReadOnly(true);
    memDescription_->setTabChangesFocus(true);
    btnUpdate_ = new QPushButton(QStringLiteral("Update filter name"), this);
    btnUpdate_->setObjectName(QStringLiteral("btnUpdate"));
    btnCreate_ = new QToolButton(this);
    btnCreate_->setObjectName(QStringLiteral("btnCreate"));
    btnCreate_->setText(QStringLiteral("Create a new filter"));
    btnCreate_->setPopupMode(QToolButton::MenuButtonPopup);
    btnCreate_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnCreate_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *createMenu = new QMenu(btnCreate_);
    actEdit_ = createMenu->addAction(QStringLiteral("Edit"));
    actEdit_->setObjectName(QStringLiteral("actEdit"));
    btnCreate_->setMenu(createMenu);
    btnDelete_ = new QPushButton(QStringLiteral("Delete selected filter"), this);
    btnDelete_->setObjectName(QStringLiteral("btnDelete"));
    btnCopy_ = new QPushButton(QStringLiteral("Copy filter text"), this);
    btnCopy_->setObjectName(QStringLiteral("btnCopy"));
    for (QPushButton *button : {btnUpdate_, btnDelete_, btnCopy_})
        button->setAutoDefault(false);
    right->addWidget(nameLabel);
    right->addWidget(edtName_);
    right->addWidget(memDescription_, 1);
    right->addWidget(btnUpdate_);
    right->addWidget(btnCreate_);
    right->addWidget(btnDelete_);
    right->addWidget(btnCopy_);
    layout->addLayout(right, 2);

    connect(lbFilters_, &QListWidget::currentRowChanged, this, &TfrmFilters::ListSelectionChanged);
    connect(edtName_, &QLineEdit::textChanged, this, &TfrmFilters::NameChanged);
    connect(btnUpdate_, &QPushButton::clicked, this, &TfrmFilters::btnUpdateClick);
    connect(btnCreate_, &QToolButton::clicked, this, [this] { btnCreateClick(false); });
    connect(actEdit_, &QAction::triggered, this, [this] { btnCreateClick(true); });
    connect(btnDelete_, &QPushButton::clicked, this, &TfrmFilters::btnDeleteClick);
    connect(btnCopy_, &QPushButton::clicked, this, &TfrmFilters::btnCopyClick);

    // FillList blocks the list's signals, so the first row is selected by hand and the boxes are
    // filled before the buttons are set.
    FillList();
    SelectRow(0);
    NameChanged();
    resize(560, 300);
}

void TfrmFilters::FillList()
{
    // Without the blocker, clearing and refilling would fire currentRowChanged at every step and
    // rewrite the name box in the middle of the rebuild.
    const QSignalBlocker blocker(lbFilters_);
    lbFilters_->clear();
    for (const ViewEntry &view : views_.List())
        lbFilters_->addItem(ToQString(view.name));
    // Edit needs a view to replace, so it is offered only when at least one view exists.
    actEdit_->setEnabled(lbFilters_->count() > 0);
}

void TfrmFilters::SelectRow(int aRow)
{
    // An out-of-range row, such as -1 or the count, keeps whatever row is current. The boxes and
    // buttons are synced either way.
    if (aRow >= 0 && aRow < lbFilters_->count())
        lbFilters_->setCurrentRow(aRow);
    ListSelectionChanged();
}

std::string TfrmFilters::SelectedName() const
{
    const QListWidgetItem *item = lbFilters_->currentItem();
    return item != nullptr ? ToStdString(item->text()) : std::string();
}

void TfrmFilters::ListSelectionChanged()
{
    const std::string name = SelectedName();
    // With no selection, the name and description keep their old text; only Copy is switched off.
    if (!name.empty()) {
        edtName_->setText(ToQString(name));
        memDescription_->setPlainText(ToQString(views_.Hint(name).value_or(std::string())));
    }
    btnCopy_->setEnabled(!name.empty());
    NameChanged();
}

void TfrmFilters::NameChanged()
{
    const std::string typed = ToStdString(edtName_->text());
    const std::string selected = SelectedName();
    // The typed name counts only when it is non-blank after trimming and is not the default view
    // in any letter case.
    const bool named = !Trim(typed).empty() && !EqualsNoCase(Trim(typed), kDefaultView);
    // Update needs three things: a selection, a trimmed name that differs from it, and no problem
    // reported by NameProblem. NameProblem's text also becomes the tooltip, which is empty when
    // there is no problem.
    btnUpdate_->setEnabled(!selected.empty() && std::string(Trim(typed)) != selected
                           && !views_.NameProblem(typed, selected));
    btnUpdate_->setToolTip(ToQString(views_.NameProblem(typed, selected).value_or(std::string())));
    btnDelete_->setEnabled(named && !selected.empty());
}

void TfrmFilters::btnUpdateClick()
{
    const std::string selected = SelectedName();
    if (selected.empty())
        return;
    try {
        const std::string name = views_.Rename(selected, ToStdString(edtName_->text()));
        // The list item takes the name that Rename returns, not the typed text.
        lbFilters_->currentItem()->setText(ToQString(name));
        if (actions_.viewsChanged)
            actions_.viewsChanged();
    } catch (const ViewError &error) {
        interaction_.ShowMessage(error.what());
    }
    NameChanged();
}

void TfrmFilters::btnCreateClick(bool aEdit)
{
    const int row = lbFilters_->currentRow();
    const std::string selected = SelectedName();
    // The row and the count are taken before the filter window runs, so the code can tell
    // afterwards whether a view was added.
    const int count = lbFilters_->count();
    if (actions_.applyView)
        actions_.applyView(selected.empty() ? std::string(kDefaultView) : selected);
    if (actions_.runFilterDialog)
        actions_.runFilterDialog();
    FillList();
    // An unchanged count means no view was created. The old row is restored and viewsChanged is
    // not called.
    if (lbFilters_->count() == count) {
        SelectRow(row);
        return;
    }
    // Edit replaces the selected view with the new one: the old view is deleted, the last row is
    // taken as the new view, and that view is renamed to the old name. With views A, B and C,
    // editing B deletes B, selects the last row and renames it B.
    if (aEdit && !selected.empty()) {
        try {
            views_.Delete(selected);
            FillList();
            SelectRow(lbFilters_->count() - 1);
            const std::string made = SelectedName();
            views_.Rename(made, selected);
            FillList();
        } catch (const ViewError &error) {
            interaction_.ShowMessage(error.what());
        }
    }
    SelectRow(lbFilters_->count() - 1);
    if (actions_.viewsChanged)
        actions_.viewsChanged();
}

void TfrmFilters::btnDeleteClick()
{
    const std::string name = SelectedName();
    // Nothing is deleted without a selection or without a yes to the question.
    if (name.empty() || !interaction_.AskYesNo("Are you sure you want to delete\r\n" + name + " ?"))
        return;
    edtName_->clear();
    memDescription_->clear();
    try {
        views_.Delete(name);
    } catch (const ViewError &error) {
        interaction_.ShowMessage(error.what());
    }
    // The list is rebuilt and viewsChanged is called even when Delete threw, so the window matches
    // whatever the views now hold.
    FillList();
    SelectRow(0);
    if (actions_.viewsChanged)
        actions_.viewsChanged();
}

void TfrmFilters::btnCopyClick()
{
    interaction_.SetClipboardText(ToStdString(memDescription_->toPlainText()));
}

} // namespace perennia
