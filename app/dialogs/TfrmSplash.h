#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace perennia {

// The progress window: the product name in large letters, a one-line status text, a progress bar and a
// Cancel button that only the operations that can stop show.
class TfrmSplash : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmSplash(QWidget *aParent = nullptr);

    // While the program starts the window has a taskbar entry of its own; later it belongs to the main
    // window.
    void SetOwnTaskbarEntry(bool aOwn);
    void ShowWithText(const QString &aText, bool aCancellable);
    void SetText(const QString &aText);
    void SetBar(int aPosition, int aMaximum);
    bool Cancelled() const { return cancelled_; }
    QString Text() const;

    // Runs when Cancel is pressed.
    std::function<void()> OnCancel;

private:
    void CentreOnScreen();

    QLabel *product_;
    QLabel *status_;
    QProgressBar *bar_;
    QPushButton *cancel_;
    bool cancelled_ = false;
};

} // namespace perennia
