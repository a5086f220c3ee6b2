#pragma once

// CodeTree: the tree of a classification (goods and supplier categories,
// brands). Every node carries a code and a name besides its caption; the
// root of a category tree has an empty code and name. "Selected" means
// the highlighted node (none right after loading unless the window selects
// one); nodeChanged() fires whenever that changes.
//
// Nodes are numbered in flat order (a node, then its sub-tree, then the next
// sibling), the order FindNodeByCode and nodeAt() use.

#include <QTreeWidget>

class CodeTree : public QTreeWidget {
    Q_OBJECT
  public:
    explicit CodeTree(QWidget* parent = nullptr);

    // Adds a node under parent (nullptr: at the top level) with image 0
    // (closed folder) and, while selected, image 1 (open folder).
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& caption, const QString& code,
                             const QString& name);
    // Removes every node (nodeChanged fires once if a node was selected).
    void clearNodes();

    static QString nodeCode(const QTreeWidgetItem* node);
    static QString nodeName(const QTreeWidgetItem* node);

    QTreeWidgetItem* selectedNode() const;
    QString selectedCode() const { return nodeCode(selectedNode()); }
    QString selectedName() const { return nodeName(selectedNode()); }
    // Makes the node current and selected and shows it (nullptr clears the selection).
    void selectNode(QTreeWidgetItem* node);

    int nodeCount() const;
    QTreeWidgetItem* nodeAt(int flatIndex) const;
    int indexOfNode(const QTreeWidgetItem* node) const;
    // The first node in flat order with this code; nullptr when none.
    QTreeWidgetItem* findNode(const QString& code) const;

    // "[" + code + "]" + name, the caption of a category node.
    static QString NodeCaption(const QString& code, const QString& name);

  signals:
    void nodeChanged(QTreeWidgetItem* node);

  private:
    void selectionMoved();
    QTreeWidgetItem* m_last = nullptr;
};

// Flat index of the first node whose code equals code; -1 when none.
int FindNodeByCode(const CodeTree* tv, const QString& code);
