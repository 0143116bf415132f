/*
 * Builds a modal form of labelled one-line boxes from a prompt list and a value list. When shown,
 * it centres itself on the primary screen and focuses and selects the first box. Ask runs it and
 * returns the boxes' texts only after OK.
 */
#include "PromptDialog.h"

#include "QtText.h"

#include <PromptFields.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace perennia {

PromptDialog::PromptDialog(const std::string &aTitle, const std::vector<std::string> &aPrompts,
                           const std::vector<std::string> &aValues, QWidget *aParent)
    : QDialog(aParent)
{
    // Runs before any box is made, so a rejected prompt list leaves no half-built form; every
    // later use of boxes_.front() relies on at least one field coming back.
    const std::vector<PromptField> fields = MakePromptFields(aPrompts, aValues);
    setObjectName(QStringLiteral("PromptDialog"));
    setWindowTitle(ToQString(aTitle));
    setModal(true);

    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    for (size_t i = 0; i < fields.size(); ++i) {
        auto *box = new QLineEdit(ToQString(fields[i].value), this);
        // Names run edtValue0, edtValue1, … in prompt order, the same order that Values and Box
        // use.
        box->setObjectName(QStringLiteral("edtValue%1").arg(i));
        // Each box's length cap is kPromptMaxLength; anything typed or pasted beyond it is cut off
        // by QLineEdit itself.
        box->setMaxLength(kPromptMaxLength);
        box->setMinimumWidth(260);
        if (fields[i].masked)
            box->setEchoMode(QLineEdit::Password);
        auto *label = new QLabel(ToQString(fields[i].label), this);
        label->setBuddy(box);
        form->addRow(label, box);
        // boxes_ keeps the display order; the dialog, as each box's parent, owns the widgets.
        boxes_.push_back(box);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

std::vector<std::string> PromptDialog::Values() const
{
    std::vector<std::string> values;
    for (const QLineEdit *box : boxes_)
        values.push_back(ToStdString(box->text()));
    return values;
}

void PromptDialog::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // Centring runs after the base showEvent, so frameGeometry already includes the window frame;
    // with no primary screen the dialog stays where the platform placed it.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect area = frameGeometry();
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
    boxes_.front()->setFocus();
    boxes_.front()->selectAll();
}

std::optional<std::vector<std::string>> PromptDialog::Ask(const std::string &aTitle,
                                                          const std::vector<std::string> &aPrompts,
                                                          const std::vector<std::string> &aValues,
                                                          QWidget *aParent)
{
    // The dialog lives on the stack, so Values is read after exec returns but before the dialog is
    // destroyed.
    PromptDialog dialog(aTitle, aPrompts, aValues, aParent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Values();
}

} // namespace perennia
