#pragma once

#include <QIcon>
#include <QScrollArea>
#include <QVector>

class QAbstractButton;
class QToolButton;
class QVBoxLayout;

// Navigation bar: a column of collapsible groups, each a header button over
// a list of item buttons. Items are numbered across the whole bar in the
// order they are added (the bar's item collection), groups likewise.
class NavBar final : public QScrollArea {
    Q_OBJECT
  public:
    explicit NavBar(QWidget* parent = nullptr);

    void clear();
    int addGroup(const QString& caption, const QIcon& icon = {});
    // Adds an item to the group; returns its index in the bar.
    int addItem(int group, const QString& caption, const QIcon& icon = {});

    int groupCount() const { return int(m_groups.size()); }
    int itemCount() const { return int(m_items.size()); }
    QString groupCaption(int group) const;
    QString itemCaption(int item) const;
    int itemGroup(int item) const;
    QVector<int> groupItems(int group) const;

    // A hidden group is not shown whatever its expanded state.
    void setGroupVisible(int group, bool visible);
    bool isGroupVisible(int group) const;
    void setGroupExpanded(int group, bool expanded);
    bool isGroupExpanded(int group) const;
    void collapseAll();
    // Index of the first expanded group, -1 when none is.
    int firstExpandedGroup() const;
    // When on, expanding a group collapses every other group.
    void setSingleExpand(bool on) { m_singleExpand = on; }

    QAbstractButton* groupButton(int group) const;
    QToolButton* itemButton(int item) const;

  signals:
    void itemClicked(int item);
    void groupExpanded(int group);

  private:
    struct Group {
        QString caption;
        QAbstractButton* header = nullptr;
        QWidget* body = nullptr;
        QVBoxLayout* bodyLayout = nullptr;
        QVector<int> items;
        bool visible = true;
        bool expanded = false;
    };
    struct Item {
        QString caption;
        int group = -1;
        QToolButton* button = nullptr;
    };

    void refreshGroup(int group);
    void headerClicked(int group);

    QWidget* m_content = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QVector<Group> m_groups;
    QVector<Item> m_items;
    bool m_singleExpand = true;
};
