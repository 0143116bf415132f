/*
 * Builds the navigation pane as a scroll area whose content widget stacks groups in a vertical
 * layout ending in a stretch. Each group holds a checkable header button and a body widget, and
 * toggling the header shows or hides the body. Links are checkable tool buttons in the body, all
 * placed in one exclusive button group, so checking one unchecks the rest. Later lookups find a
 * group's header and body by object name: the group's name plus "Header" or "Links". AddGroup must
 * therefore have made a group before AddLink, AddSeparator or AddWidget is called on it.
 */
#include "NavigationPane.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace perennia {
namespace {

const char *const kGroupBody = "navigationGroupBody";
const char *const kGroupHeader = "navigationGroupHeader";

} // namespace

QIcon ThemeIcon(const QString &aName, int aStandardPixmap)
{
    // When the desktop theme has no icon under aName, the style's standard icon of that number is
    // used instead.
    return QIcon::fromTheme(
        aName, QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(aStandardPixmap)));
}

NavigationPane::NavigationPane(QWidget *aParent)
    : QScrollArea(aParent)
    , content_(new QWidget(this))
    , groups_(new QVBoxLayout(content_))
    , selection_(new QButtonGroup(this))
{
    selection_->setExclusive(true);
    groups_->setContentsMargins(4, 4, 4, 4);
    groups_->setSpacing(6);
    // The stretch stays last and takes the spare height, keeping the groups packed at the top.
    groups_->addStretch(1);
    setWidget(content_);
    // The content follows the viewport's width, and with the horizontal bar off, only vertical
    // scrolling is offered.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(190);
    content_->setBackgroundRole(QPalette::Base);
    content_->setAutoFillBackground(true);
}

QWidget *NavigationPane::AddGroup(const QString &aObjectName, const QString &aCaption)
{
    auto *group = new QWidget(content_);
    group->setObjectName(aObjectName);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QToolButton(group);
    // BodyLayout and GroupCaption search for these name suffixes, so changing them here breaks
    // those lookups.
    header->setObjectName(aObjectName + QStringLiteral("Header"));
    header->setProperty(kGroupHeader, true);
    header->setText(aCaption);
    header->setCheckable(true);
    header->setChecked(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setArrowType(Qt::DownArrow);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setAutoRaise(true);

    auto *body = new QWidget(group);
    body->setObjectName(aObjectName + QStringLiteral("Links"));
    body->setProperty(kGroupBody, true);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(10, 2, 2, 4);
    bodyLayout->setSpacing(1);
    layout->addWidget(header);
    layout->addWidget(body);

    // With the body as context object, the connection ends when the body is destroyed.
    connect(header, &QToolButton::toggled, body, [header, body](bool aOpen) {
        body->setVisible(aOpen);
        header->setArrowType(aOpen ? Qt::DownArrow : Qt::RightArrow);
    });
    // Inserting at count() - 1 keeps the stretch last: with two groups plus the stretch, the new
    // group goes to index 2.
    groups_->insertWidget(groups_->count() - 1, group);
    return group;
}

static QVBoxLayout *BodyLayout(const QWidget *aGroup)
{
    // Only a direct child with exactly this name matches; a body whose layout is not a vertical
    // box also gives null.
    const auto *body = aGroup->findChild<QWidget *>(aGroup->objectName() + QStringLiteral("Links"),
                                                    Qt::FindDirectChildrenOnly);
    return body != nullptr ? qobject_cast<QVBoxLayout *>(body->layout()) : nullptr;
}

QToolButton *NavigationPane::AddLink(QWidget *aGroup, const QString &aObjectName, const QString &aCaption,
                                     const QString &aHint, const QIcon &aIcon)
{
    QVBoxLayout *layout = BodyLayout(aGroup);
    auto *link = new QToolButton(layout->parentWidget());
    link->setObjectName(aObjectName);
    link->setText(aCaption);
    link->setToolTip(aHint);
    link->setIcon(aIcon);
    link->setIconSize(QSize(16, 16));
    link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    link->setAutoRaise(true);
    link->setCheckable(true);
    link->setFocusPolicy(Qt::StrongFocus);
    link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(link);
    selection_->addButton(link);
    // clicked comes only from presses, so LinkClicked follows a press, while Select called from
    // code stays silent.
    connect(link, &QToolButton::clicked, this, [this, link] {
        Select(link);
        emit LinkClicked(link);
    });
    return link;
}

void NavigationPane::AddSeparator(QWidget *aGroup, const QString &aObjectName)
{
    QVBoxLayout *layout = BodyLayout(aGroup);
    auto *line = new QFrame(layout->parentWidget());
    line->setObjectName(aObjectName);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
}

void NavigationPane::AddWidget(QWidget *aGroup, QWidget *aWidget)
{
    QVBoxLayout *layout = BodyLayout(aGroup);
    aWidget->setParent(layout->parentWidget());
    layout->addWidget(aWidget);
}

void NavigationPane::RemoveLink(QToolButton *aLink)
{
    // Taken out of the button group before deletion, so the group keeps no pointer to it.
    selection_->removeButton(aLink);
    delete aLink;
}

std::vector<QWidget *> NavigationPane::Groups() const
{
    std::vector<QWidget *> groups;
    for (int i = 0; i < groups_->count(); ++i) {
        // The stretch item has no widget and is skipped, so only groups are returned.
        if (QWidget *widget = groups_->itemAt(i)->widget())
            groups.push_back(widget);
    }
    return groups;
}

QString NavigationPane::GroupCaption(const QWidget *aGroup) const
{
    const auto *header = aGroup->findChild<QToolButton *>(aGroup->objectName() + QStringLiteral("Header"),
                                                          Qt::FindDirectChildrenOnly);
    return header != nullptr ? header->text() : QString();
}

std::vector<QWidget *> NavigationPane::Entries(const QWidget *aGroup) const
{
    std::vector<QWidget *> entries;
    const QVBoxLayout *layout = BodyLayout(aGroup);
    // A group without a body yields an empty list; separators and widgets added through AddWidget
    // count as entries.
    for (int i = 0; layout != nullptr && i < layout->count(); ++i) {
        if (QWidget *widget = layout->itemAt(i)->widget())
            entries.push_back(widget);
    }
    return entries;
}

void NavigationPane::Select(QToolButton *aLink)
{
    // Checking through the exclusive group clears the previous link and emits no LinkClicked.
    if (aLink != nullptr)
        aLink->setChecked(true);
}

QToolButton *NavigationPane::Selected() const
{
    // Null while no link has been chosen.
    return qobject_cast<QToolButton *>(selection_->checkedButton());
}

} // namespace perennia
