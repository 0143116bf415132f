/*
 * Tests the Qt widget helpers against real shown widgets. The dim overlay puts one visible child
 * named "DimOverlay" over each other window while a modal dialog is open. The prompt dialog builds
 * prefilled, optionally masked line edits. The progress window shows a cancel button only on
 * request. QtMainThread runs calls on its context object's thread. The filter helper turns
 * pipe-separated file filters into Qt's form. The pixel and visibility checks depend on a platform
 * that actually draws the windows.
 */
#include <DimOverlay.h>
#include <PromptDialog.h>
#include <QtInteraction.h>
#include <QtMainThread.h>
#include <TfrmSplash.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace perennia {
namespace {

// Counts only direct children named "DimOverlay" that are visible, so a veil that still exists but
// is hidden counts as 0.
int VeilsOver(const QWidget &aWindow)
{
    int veils = 0;
    for (const QWidget *child :
         aWindow.findChildren<QWidget *>(QStringLiteral("DimOverlay"), Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            ++veils;
    }
    return veils;
}

TEST(DimOverlayTest, ModalWindowsDimEveryOtherWindowOnce)
{
    DimOverlay overlay;
    QWidget main;
    main.resize(400, 300);
    main.show();
    QWidget tool;
    tool.resize(200, 100);
    tool.show();

    // The baseline pixel is grabbed before any modal dialog opens; the dimmed pixel below is
    // compared against it.
    const QColor plain = main.grab().toImage().pixelColor(10, 10);
    QDialog first(&main);
    first.setModal(true);
    first.show();
    EXPECT_TRUE(overlay.Dimmed());
    // Every other window gets exactly one veil, including the unrelated "tool" window; the modal
    // dialog itself gets none.
    EXPECT_EQ(VeilsOver(main), 1);
    EXPECT_EQ(VeilsOver(tool), 1);
    EXPECT_EQ(VeilsOver(first), 0);
    const QWidget *veil = main.findChild<QWidget *>(QStringLiteral("DimOverlay"));
    EXPECT_EQ(veil->geometry(), main.rect());
    // Black at 150 of 255 over the window leaves 105/255 of each colour.
    const QColor dimmed = main.grab().toImage().pixelColor(10, 10);
    // A tolerance of 2 covers rounding: a plain red of 240 should come out near 240 * 105 / 255 =
    // 98.
    EXPECT_NEAR(dimmed.red(), plain.red() * 105 / 255, 2);
    EXPECT_NEAR(dimmed.green(), plain.green() * 105 / 255, 2);

    // The veil must follow the window's size after it is shown, not just match it once.
    main.resize(500, 350);
    EXPECT_EQ(veil->geometry(), main.rect());

    QDialog second(&main);
    second.setModal(true);
    // A second modal adds no second veil over main, and the first dialog, now behind it, is still
    // not veiled.
    second.show();
    EXPECT_EQ(VeilsOver(main), 1);
    EXPECT_EQ(VeilsOver(first), 0);

    // Dimming lasts while any modal dialog remains shown; it ends only when the last one hides,
    // and then every veil is hidden.
    second.hide();
    EXPECT_TRUE(overlay.Dimmed());
    first.hide();
    EXPECT_FALSE(overlay.Dimmed());
    EXPECT_EQ(VeilsOver(main), 0);
    EXPECT_EQ(VeilsOver(tool), 0);
}

TEST(PromptDialogTest, PrefillsMasksAndReturnsTheTexts)
{
    // The label beginning with the \x01 character gets a masked box, as the echo mode checks below
    // show; values pair with labels by position.
    PromptDialog dialog("Perennia", {"Enter new name:", "\x01Password:"}, {"Portfolio", "secret"});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Perennia"));
    EXPECT_EQ(dialog.Box(0)->text(), QStringLiteral("Portfolio"));
    EXPECT_EQ(dialog.Box(0)->maxLength(), 255);
    EXPECT_EQ(dialog.Box(0)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog.Box(1)->echoMode(), QLineEdit::Password);
    dialog.show();
    // Once shown, the prefilled text of the first box is selected as a whole, so typing replaces
    // it.
    EXPECT_TRUE(dialog.Box(0)->hasSelectedText());
    EXPECT_EQ(dialog.Box(0)->selectedText(), QStringLiteral("Portfolio"));
    dialog.Box(0)->setText(QStringLiteral("Income"));
    // Values reads the boxes' current text, so the edit made just before shows up in the result.
    EXPECT_EQ(dialog.Values(), (std::vector<std::string>{"Income", "secret"}));
    // A different number of labels and values is refused when the dialog is constructed.
    EXPECT_THROW(PromptDialog("Perennia", {"A", "B"}, {"a"}), std::invalid_argument);
}

TEST(ProgressWindowTest, CancelIsShownOnlyWhenAskedAndReportsThePress)
{
    TfrmSplash progress;
    bool cancelled = false;
    progress.OnCancel = [&cancelled] {
        cancelled = true;
    };
    auto *cancel = progress.findChild<QPushButton *>(QStringLiteral("btnCancel"));
    // The second argument decides whether the cancel button is visible.
    progress.ShowWithText(QStringLiteral("Starting..."), false);
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(progress.Text(), QStringLiteral("Starting..."));
    progress.ShowWithText(QStringLiteral("Calculating..."), true);
    EXPECT_TRUE(cancel->isVisible());
    // A real click fires OnCancel and also sets the window's own Cancelled flag.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(progress.Cancelled());
    // Each new ShowWithText clears the flag left by an earlier press.
    progress.ShowWithText(QStringLiteral("Again"), true);
    EXPECT_FALSE(progress.Cancelled());
}

TEST(QtMainThreadTest, RunsOnTheContextsThreadAndDropsCallsOnceItIsGone)
{
    auto context = std::make_unique<QObject>();
    QtMainThread mainThread(context.get());

    QThread *ranOn = nullptr;
    // Called from the context's own thread, the function has already run by the time RunAndWait
    // returns.
    mainThread.RunAndWait([&ranOn] { ranOn = QThread::currentThread(); });
    EXPECT_EQ(ranOn, QThread::currentThread());

    ranOn = nullptr;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        mainThread.RunAndWait([&ranOn] { ranOn = QThread::currentThread(); });
        done = true;
    });
    // The worker blocks inside RunAndWait until the context's thread runs the call. qWaitFor
    // processes this thread's events while it waits, for up to 5000 ms, and only then is the
    // worker joined.
    EXPECT_TRUE(QTest::qWaitFor([&done] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(ranOn, QApplication::instance()->thread());

    // With the context destroyed, RunAndWait returns without running the function, so the late
    // thread can still be joined.
    context.reset();
    bool ran = false;
    std::thread late([&] { mainThread.RunAndWait([&ran] { ran = true; }); });
    late.join();
    EXPECT_FALSE(ran);
}

// Each "description|patterns" pair becomes "description (patterns)", ";" inside the patterns
// becomes a space, and pairs are joined by ";;".
TEST(FileDialogFilterTest, TurnsTheFilterIntoQtsForm)
{
    EXPECT_EQ(FileDialogFilter("CSV|*.csv|Workbooks|*.xls;*.xlsx"),
              QStringLiteral("CSV (*.csv);;Workbooks (*.xls *.xlsx)"));
}

} // namespace
} // namespace perennia
