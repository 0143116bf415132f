/*
 * Builds the backup group box and wires its controls to the core's backup functions. Each command
 * runs inside Guarded, which turns a thrown exception into a message; ShowList then redraws the
 * list and the title from list_. That list is the shared state: it is refreshed from the portfolio
 * folder, replaced by BackupNow and handed to DeleteSelectedBackups. Loading methods set widgets
 * with their signals blocked, so loading never writes a value back. The list's selection decides
 * which buttons are enabled.
 */
#include "BackupBox.h"

#include "QtText.h"

#include <Ports.h>
#include <Settings.h>
#include <Workspace.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <exception>

namespace perennia {

// The title shows a total of 0 until a list is shown, and until SetProcessing is called no batch
// counts as running.
BackupBox::BackupBox(Workspace &aWorkspace, Interaction &aInteraction, const Clock &aClock, QWidget *aParent)
    : QGroupBox(ToQString(BackupBoxTitle(0)), aParent)
    , workspace_(aWorkspace)
    , interaction_(aInteraction)
    , clock_(aClock)
    , processing_([] { return false; })
{
    setObjectName(QStringLiteral("gbBackups"));
    // The default chooser starts at the given folder; the dialog gives an empty name when
    // cancelled.
    chooseFolder_ = [this](const QString &aStart) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), aStart);
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    };
    auto *layout = new QGridLayout(this);

    lbBackups_ = new QListWidget(this);
    lbBackups_->setObjectName(QStringLiteral("lbBackups"));
    lbBackups_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbBackups_->setMaximumHeight(110);
    // The list spans the three button rows in column 0, with the buttons beside it in column 1.
    layout->addWidget(lbBackups_, 0, 0, 3, 1);
    connect(lbBackups_, &QListWidget::itemSelectionChanged, this, &BackupBox::UpdateButtons);

    // Creates a named push button with a tooltip in column 1 of the given row.
    const auto button
        = [this, layout](const char *aName, const QString &aCaption, const QString &aHint, int aRow) {
              auto *pushButton = new QPushButton(aCaption, this);
              pushButton->setObjectName(QString::fromLatin1(aName));
              pushButton->setToolTip(aHint);
              layout->addWidget(pushButton, aRow, 1);
              return pushButton;
          };
    btnBackupNow_ = button("btnBackupNow", QStringLiteral("Backup Now"),
                           QStringLiteral("Back up the portfolio's holdings and transactions now"), 0);
    btnDeleteBackup_ = button("btnDeleteBackup", QStringLiteral("Delete"),
                              QStringLiteral("Delete the selected backups"), 1);
    btnRestore_ = button(
        "btnRestore", QStringLiteral("Restore"),
        QStringLiteral("Put the selected backup in place of the portfolio's holdings and transactions"), 2);
    connect(btnBackupNow_, &QPushButton::clicked, this, &BackupBox::btnBackupNowClick);
    connect(btnDeleteBackup_, &QPushButton::clicked, this, &BackupBox::btnDeleteBackupClick);
    connect(btnRestore_, &QPushButton::clicked, this, &BackupBox::btnRestoreClick);

    auto *interval = new QHBoxLayout;
    interval->addWidget(new QLabel(QStringLiteral("Backup portfolio every"), this));
    seAutoBackup_ = new QSpinBox(this);
    seAutoBackup_->setObjectName(QStringLiteral("seAutoBackup"));
    // 0 turns automatic backup off, as the label says; 10 stays only until a portfolio's own value
    // is loaded.
    seAutoBackup_->setRange(0, 365);
    seAutoBackup_->setValue(10);
    seAutoBackup_->setAlignment(Qt::AlignRight);
    interval->addWidget(seAutoBackup_);
    interval->addWidget(new QLabel(QStringLiteral("days (0=No backup)"), this));
    interval->addStretch(1);
    layout->addLayout(interval, 3, 0, 1, 2);
    connect(seAutoBackup_, &QSpinBox::valueChanged, this, [this](int aDays) {
        // Written at once, but not while settings are being loaded or when there is no portfolio
        // to hold the value.
        if (!workspace_.LoadingSettings && workspace_.HasPortfolio())
            Guarded([this, aDays] { workspace_.Portfolio().SetAutoBackupPortfolio(aDays); });
    });

    auto *dataFolder = new QHBoxLayout;
    cbDataFolderBackup_ = new QCheckBox(QStringLiteral("Data folder backup:"), this);
    cbDataFolderBackup_->setObjectName(QStringLiteral("cbDataFolderBackup"));
    cbDataFolderBackup_->setToolTip(ToQString(kDataFolderBackupHint));
    edBackupFolder_ = new QLineEdit(this);
    edBackupFolder_->setObjectName(QStringLiteral("edBackupFolder"));
    // Changed only through the "..." picker, so every change passes the folder check.
    edBackupFolder_->setReadOnly(true);
    btnBackupFolder_ = new QToolButton(this);
    btnBackupFolder_->setObjectName(QStringLiteral("btnBackupFolder"));
    btnBackupFolder_->setText(QStringLiteral("..."));
    btnBackupFolder_->setToolTip(QStringLiteral("Choose the folder the data folder is copied into"));
    dataFolder->addWidget(cbDataFolderBackup_);
    dataFolder->addWidget(edBackupFolder_, 1);
    dataFolder->addWidget(btnBackupFolder_);
    layout->addLayout(dataFolder, 4, 0, 1, 2);
    // clicked fires only on a user's click, not on the setChecked calls made while loading or
    // checking.
    connect(cbDataFolderBackup_, &QCheckBox::clicked, this,
            [this] { Guarded([this] { CheckBackupFolder(); }); });
    connect(btnBackupFolder_, &QToolButton::clicked, this, &BackupBox::PickFolder);
    layout->setColumnStretch(0, 1);
    UpdateButtons();
}

void BackupBox::LoadSettings()
{
    const GlobalSettings &settings = workspace_.Settings();
    {
        // Blocked so that loading the stored value runs no handler.
        const QSignalBlocker quiet(cbDataFolderBackup_);
        cbDataFolderBackup_->setChecked(settings.DataFolderBackup());
    }
    edBackupFolder_->setText(ToQString(settings.DataFolderBackupFolder()));
    // The check may turn the box off again when the stored folder does not pass.
    Guarded([this] { CheckBackupFolder(); });
}

void BackupBox::LoadPortfolioSettings()
{
    if (!workspace_.HasPortfolio())
        return;
    {
        const QSignalBlocker quiet(seAutoBackup_);
        // Blocked so the loaded value is not written straight back to the portfolio by the
        // valueChanged handler.
        seAutoBackup_->setValue(workspace_.Portfolio().AutoBackupPortfolio());
    }
    RefreshBackupList();
}

void BackupBox::RefreshBackupList()
{
    // Emptied first, so a portfolio without a folder or a failed refresh shows an empty list.
    list_ = {};
    if (!workspace_.PortfolioFolder().empty()) {
        // Guarded catches any failure, so the cursor is always handed back.
        interaction_.SetBusy(true);
        Guarded([this] { list_ = perennia::RefreshBackupList(workspace_.PortfolioFolder()); });
        interaction_.SetBusy(false);
    }
    ShowList();
}

void BackupBox::ShowList()
{
    lbBackups_->clear();
    for (const Date day : list_.days)
        lbBackups_->addItem(ToQString(BackupEntryText(day)));
    setTitle(ToQString(BackupBoxTitle(list_.totalBytes)));
    UpdateButtons();
}

void BackupBox::UpdateButtons()
{
    const auto selected = lbBackups_->selectedItems().size();
    // Delete takes one or more backups; Restore exactly one.
    btnDeleteBackup_->setEnabled(selected >= 1);
    btnRestore_->setEnabled(selected == 1);
}

std::vector<Date> BackupBox::SelectedDays() const
{
    std::vector<Date> days;
    for (int row = 0; row < lbBackups_->count(); ++row) {
        // The dates are read back from the item texts; a row whose text does not parse is skipped.
        if (lbBackups_->item(row)->isSelected())
            if (const auto day = ParseBackupDay(ToStdString(lbBackups_->item(row)->text())))
                days.push_back(*day);
    }
    return days;
}

void BackupBox::btnBackupNowClick()
{
    // If BackupNow throws, list_ keeps its old value and ShowList redraws that.
    Guarded([this] { list_ = BackupNow(workspace_, interaction_, clock_.Today()); });
    ShowList();
}

void BackupBox::btnDeleteBackupClick()
{
    Guarded([this] { DeleteSelectedBackups(workspace_, interaction_, SelectedDays(), list_); });
    ShowList();
}

void BackupBox::btnRestoreClick()
{
    const std::vector<Date> days = SelectedDays();
    // A second check, since the button is disabled unless exactly one backup is selected.
    if (days.size() != 1)
        return;
    bool restored = false;
    Guarded([this, &days, &restored] {
        // The whole window is disabled during the restore; Enable's destructor enables it again
        // even when the restore throws, since it runs before Guarded catches.
        window()->setEnabled(false);
        struct Enable
        {
            QWidget *window;
            ~Enable() { window->setEnabled(true); }
        } enable{window()};
        // Passes whether a batch is running, so the core can refuse the restore.
        restored = RestoreSelectedBackup(workspace_, interaction_, processing_(), days.front());
    });
    // Restored is emitted only when the core reports success, not after a refusal or an exception.
    if (restored)
        emit Restored();
}

void BackupBox::CheckBackupFolder()
{
    const QString folder = edBackupFolder_->text();
    // The tooltip shows the full path in case the field is too narrow to show it.
    edBackupFolder_->setToolTip(folder);
    // The core decides whether the backup stays on for this folder, and its answer is written back
    // to the box with signals blocked.
    const bool on = CheckDataFolderBackupFolder(workspace_, interaction_, ToStdString(folder),
                                                cbDataFolderBackup_->isChecked());
    const QSignalBlocker quiet(cbDataFolderBackup_);
    cbDataFolderBackup_->setChecked(on);
}

void BackupBox::PickFolder()
{
    const std::optional<QString> folder = chooseFolder_(edBackupFolder_->text());
    if (!folder)
        return;
    // Set before the check, because CheckBackupFolder reads the folder from the field.
    edBackupFolder_->setText(*folder);
    Guarded([this] { CheckBackupFolder(); });
}

void BackupBox::Guarded(const std::function<void()> &aCommand)
{
    try {
        aCommand();
    } catch (const std::exception &error) {
        interaction_.ShowMessage(error.what());
    }
}

} // namespace perennia
