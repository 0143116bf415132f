#pragma once

#include <Backups.h>

#include <QGroupBox>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace perennia {

class Clock;
class Interaction;
class Workspace;

// "Backup Management": the current portfolio's backups (`lbBackups`, several may be selected) with "Backup
// Now", "Delete" and "Restore", the interval of the automatic backups (`seAutoBackup`, written at once) and
// "Data folder backup:" with the folder the data folder is copied into when the program closes.
class BackupBox : public QGroupBox
{
    Q_OBJECT

public:
    BackupBox(Workspace &aWorkspace, Interaction &aInteraction, const Clock &aClock,
              QWidget *aParent = nullptr);

    // Whether a batch runs: a restore is refused meanwhile.
    void SetProcessing(std::function<bool()> aProcessing) { processing_ = std::move(aProcessing); }
    // How a folder is picked: a folder dialog unless a test gives its own; nullopt when cancelled.
    void SetFolderChooser(std::function<std::optional<QString>(const QString &)> aChooser)
    {
        chooseFolder_ = std::move(aChooser);
    }

    // The stored folder into the picker and the check box, then the folder check once.
    void LoadSettings();
    // The current portfolio's interval into the spin box and its backups into the list.
    void LoadPortfolioSettings();
    // RefreshBackupList: the list and the title afresh; files that form no backup are deleted.
    void RefreshBackupList();

signals:
    // A backup was restored: cds and cdsPurchaseHistory hold it now.
    void Restored();

private:
    void ShowList();
    void UpdateButtons();
    std::vector<Date> SelectedDays() const;
    void btnBackupNowClick();
    void btnDeleteBackupClick();
    void btnRestoreClick();
    void CheckBackupFolder();
    void PickFolder();
    // Runs a command; what it raises is shown as a message, the list left as the files are.
    void Guarded(const std::function<void()> &aCommand);

    Workspace &workspace_;
    Interaction &interaction_;
    const Clock &clock_;
    std::function<bool()> processing_;
    std::function<std::optional<QString>(const QString &)> chooseFolder_;
    BackupList list_;
    QListWidget *lbBackups_ = nullptr;
    QPushButton *btnBackupNow_ = nullptr;
    QPushButton *btnDeleteBackup_ = nullptr;
    QPushButton *btnRestore_ = nullptr;
    QSpinBox *seAutoBackup_ = nullptr;
    QCheckBox *cbDataFolderBackup_ = nullptr;
    QLineEdit *edBackupFolder_ = nullptr;
    QToolButton *btnBackupFolder_ = nullptr;
};

} // namespace perennia
