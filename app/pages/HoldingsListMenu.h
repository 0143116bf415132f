#pragma once

#include <QObject>

#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace perennia {

class TfrmMain;

// The menu of the My Assets list ("pmHoldings"): the portfolio's batch updates, the dividend history
// entries, the stock commands and "Move to" / "Copy to" the other portfolios. Each entry routes to a core
// operation through the main window; the menu holds no rule of its own.
class HoldingsListMenu : public QObject
{
    Q_OBJECT

public:
    HoldingsListMenu(TfrmMain &aMain, QWidget *aParent);

    QMenu *Menu() const { return menu_; }
    // The entries that start a batch; they are disabled while one runs.
    const std::vector<QAction *> &BatchActions() const { return batchActions_; }

private:
    void ExportCalendarClick();
    void RedownloadHistoryClick();
    void DeleteHistoryClick();
    void DeletePortfolioHistoryClick();
    void RefillPortfolioLists();
    void CopyOrMove(const std::string &aTarget, bool aMove);

    TfrmMain &main_;
    QMenu *menu_;
    QMenu *moveTo_ = nullptr;
    QMenu *copyTo_ = nullptr;
    std::vector<QAction *> batchActions_;
};

} // namespace perennia
