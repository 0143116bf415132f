#include "Screenshots.h"

#include "DataGrid.h"
#include "DimOverlay.h"
#include "PromptDialog.h"
#include "TfrmMain.h"
#include "TfrmSplash.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPixmap>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace perennia {
namespace {

// Lets the window system and the layouts settle before a picture is taken.
void Settle(int aMilliseconds = 150)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < aMilliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

QString FileName(QString aText)
{
    aText = aText.toLower();
    for (QChar &c : aText) {
        if (!c.isLetterOrNumber())
            c = QLatin1Char('-');
    }
    return aText;
}

class Writer
{
public:
    explicit Writer(const QString &aFolder)
        : folder_(aFolder)
    {}

    void Save(QWidget &aWidget, const QString &aName)
    {
        const QString file = QDir(folder_).filePath(aName + QStringLiteral(".png"));
        if (!aWidget.grab().save(file)) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(file));
            failed_ = true;
        }
    }
    bool Failed() const { return failed_; }

private:
    QString folder_;
    bool failed_ = false;
};

// The overview's second chart and its other lists, which the page's first picture hides behind tabs.
void SaveOverviewTabs(TfrmMain &aWindow, Writer &aWriter)
{
    aWindow.ShowPanel(TfrmMain::Panel::Portfolio);
    aWindow.Dashboard().setCurrentIndex(0);
    auto *charts = aWindow.Dashboard().widget(0)->findChild<QTabWidget *>(QStringLiteral("pcCharts"));
    auto *lists = aWindow.Dashboard().widget(0)->findChild<QTabWidget *>(QStringLiteral("pcWarnings"));
    if (charts == nullptr || lists == nullptr)
        return;
    charts->setCurrentIndex(1);
    lists->setCurrentIndex(1);
    Settle();
    aWriter.Save(aWindow, QStringLiteral("03-page-0-overview-projection"));
    charts->setCurrentIndex(0);
    lists->setCurrentIndex(0);
}

} // namespace

int TakeScreenshots(TfrmMain &aWindow, const QString &aFolder)
{
    if (!QDir().mkpath(aFolder)) {
        std::fprintf(stderr, "Cannot create %s\n", qPrintable(aFolder));
        return 1;
    }
    Writer writer(aFolder);
    aWindow.setWindowState(Qt::WindowNoState);
    aWindow.resize(1400, 880);
    aWindow.show();
    Settle(400);
    writer.Save(aWindow, QStringLiteral("01-main-window"));

    const std::pair<TfrmMain::Panel, const char *> panels[] = {
        {TfrmMain::Panel::Portfolio, "portfolio"},  {TfrmMain::Panel::List, "screener"},
        {TfrmMain::Panel::Settings, "settings"},    {TfrmMain::Panel::Information, "information"},
        {TfrmMain::Panel::ChangeLog, "change-log"},
    };
    for (const auto &[panel, name] : panels) {
        aWindow.ShowPanel(panel);
        Settle();
        writer.Save(aWindow, QStringLiteral("02-panel-") + QString::fromLatin1(name));
    }

    // The settings page opens on the portfolio's tab; the general settings are on the first.
    aWindow.ShowPanel(TfrmMain::Panel::Settings);
    if (auto *tabs = aWindow.findChild<QTabWidget *>(QStringLiteral("pcPortfolios"))) {
        const int shown = tabs->currentIndex();
        tabs->setCurrentIndex(0);
        Settle();
        writer.Save(aWindow, QStringLiteral("02-panel-settings-general"));
        tabs->setCurrentIndex(shown);
    }
    // The screener scrolled sideways: the Main band stays where it is.
    aWindow.ShowPanel(TfrmMain::Panel::List);
    QScrollBar *sideways = aWindow.ScreenerGrid().Table()->horizontalScrollBar();
    sideways->setValue(sideways->maximum());
    Settle();
    writer.Save(aWindow, QStringLiteral("02-panel-screener-scrolled"));
    sideways->setValue(0);

    aWindow.ShowPanel(TfrmMain::Panel::Portfolio);
    QTabWidget &dashboard = aWindow.Dashboard();
    for (int page = 0; page < dashboard.count(); ++page) {
        if (!dashboard.isTabVisible(page))
            continue;
        dashboard.setCurrentIndex(page);
        Settle();
        writer.Save(aWindow, QStringLiteral("03-page-%1-").arg(page) + FileName(dashboard.tabText(page)));
    }
    SaveOverviewTabs(aWindow, writer);
    aWindow.ShowPanel(TfrmMain::Panel::List);

    TfrmSplash progress;
    progress.ShowWithText(QStringLiteral("Loading screener..."), false);
    progress.SetBar(40, 100);
    Settle();
    writer.Save(progress, QStringLiteral("04-progress-window"));
    progress.hide();

    // A modal window dims the main window behind it.
    PromptDialog prompt("Perennia", {"Enter new name:"}, {"Portfolio"}, &aWindow);
    prompt.open();
    Settle(300);
    writer.Save(aWindow, QStringLiteral("05-dimmed-main-window"));
    writer.Save(prompt, QStringLiteral("06-prompt-dialog"));
    prompt.reject();
    Settle();

    QTextStream(stdout) << "Screenshots written to " << aFolder << Qt::endl;
    return writer.Failed() ? 1 : 0;
}

} // namespace perennia
