#pragma once

#include <QScrollArea>

#include <vector>

class QButtonGroup;
class QToolButton;
class QVBoxLayout;

namespace perennia {

// The pane at the left of the main window: groups with a caption that fold open and shut, each holding
// links (and separators) in order. A chosen link stays marked until another one is chosen. Every link is
// reachable with Tab and pressed with Space.
class NavigationPane : public QScrollArea
{
    Q_OBJECT

public:
    explicit NavigationPane(QWidget *aParent = nullptr);

    // A new group at the end; returns the widget that holds its links.
    QWidget *AddGroup(const QString &aObjectName, const QString &aCaption);
    // Captions with "&&" show one ampersand.
    QToolButton *AddLink(QWidget *aGroup, const QString &aObjectName, const QString &aCaption,
                         const QString &aHint = {}, const QIcon &aIcon = {});
    void AddSeparator(QWidget *aGroup, const QString &aObjectName);
    // Any widget in a group's place of links (the contact box).
    void AddWidget(QWidget *aGroup, QWidget *aWidget);
    void RemoveLink(QToolButton *aLink);

    // The groups in order, and the entries of one group (links and separators) in order.
    std::vector<QWidget *> Groups() const;
    QString GroupCaption(const QWidget *aGroup) const;
    std::vector<QWidget *> Entries(const QWidget *aGroup) const;

    void Select(QToolButton *aLink);
    QToolButton *Selected() const;

signals:
    void LinkClicked(QToolButton *aLink);

private:
    QWidget *content_;
    QVBoxLayout *groups_;
    QButtonGroup *selection_;
};

// A theme icon with a stand-in from the style when the desktop theme has none.
QIcon ThemeIcon(const QString &aName, int aStandardPixmap);

} // namespace perennia
