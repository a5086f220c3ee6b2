/*
 * A one-column tree widget whose items carry a code and a name in item data besides their caption,
 * with a shared folder icon that shows open while selected. Selection changes reach users as
 * nodeChanged only when the selected item differs from the one last reported, which m_last
 * remembers. Counting, indexing and searching walk the whole tree in flat order on every call.
 */
#include "widgets/CodeTree.h"

#include <QHeaderView>

namespace {

// Code and name are kept in column 0 under these two roles.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

QIcon folderIcon() {
    // Built on the first call and shared by every node afterwards.
    static const QIcon icon = [] {
        QIcon i;
        i.addFile(QStringLiteral(":/widgets/icons/folder.svg"), QSize(), QIcon::Normal);
        i.addFile(QStringLiteral(":/widgets/icons/folder-open.svg"), QSize(), QIcon::Selected);
        return i;
    }();
    return icon;
}

// Visits a node before its children, giving the flat order used by every index lookup.
void collect(QTreeWidgetItem* node, QList<QTreeWidgetItem*>& out) {
    out << node;
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), out);
}

QList<QTreeWidgetItem*> flatNodes(const QTreeWidget* tv) {
    QList<QTreeWidgetItem*> out;
    for (int i = 0; i < tv->topLevelItemCount(); ++i)
        collect(tv->topLevelItem(i), out);
    return out;
}

} // namespace

CodeTree::CodeTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("tv"));
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setIndentation(18);
    setAnimated(false);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CodeTree::selectionMoved);
}

QString CodeTree::NodeCaption(const QString& code, const QString& name) {
    return u'[' + code + u']' + name;
}

QTreeWidgetItem* CodeTree::addNode(QTreeWidgetItem* parent, const QString& caption, const QString& code,
                                   const QString& name) {
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    node->setText(0, caption);
    node->setData(0, kCodeRole, code);
    node->setData(0, kNameRole, name);
    node->setIcon(0, folderIcon());
    return node;
}

void CodeTree::clearNodes() {
    const bool hadSelection = m_last != nullptr;
    // Clearing m_last first means that any selection signal during clear() compares against
    // nullptr rather than a deleted item, so nodeChanged(nullptr) is emitted once, below, and only
    // when something was selected.
    m_last = nullptr; // about to be deleted: never compared again
    clear();
    m_last = nullptr;
    if (hadSelection)
        emit nodeChanged(nullptr);
}

QString CodeTree::nodeCode(const QTreeWidgetItem* node) {
    return node ? node->data(0, kCodeRole).toString() : QString();
}

QString CodeTree::nodeName(const QTreeWidgetItem* node) {
    return node ? node->data(0, kNameRole).toString() : QString();
}

QTreeWidgetItem* CodeTree::selectedNode() const {
    const QList<QTreeWidgetItem*> sel = selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

void CodeTree::selectNode(QTreeWidgetItem* node) {
    if (!node) {
        clearSelection();
        return;
    }
    setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
    scrollToItem(node);
}

void CodeTree::selectionMoved() {
    QTreeWidgetItem* now = selectedNode();
    // Repeated selection signals for the same item stay silent.
    if (now == m_last)
        return;
    m_last = now;
    emit nodeChanged(now);
}

int CodeTree::nodeCount() const {
    return int(flatNodes(this).size());
}

QTreeWidgetItem* CodeTree::nodeAt(int flatIndex) const {
    // An index out of range gives nullptr.
    return flatNodes(this).value(flatIndex, nullptr);
}

// A node not in this tree gives -1.
int CodeTree::indexOfNode(const QTreeWidgetItem* node) const {
    return int(flatNodes(this).indexOf(const_cast<QTreeWidgetItem*>(node)));
}

QTreeWidgetItem* CodeTree::findNode(const QString& code) const {
    for (QTreeWidgetItem* n : flatNodes(this))
        if (nodeCode(n) == code)
            return n;
    return nullptr;
}

// The same walk as findNode, returning the flat index; an empty code matches a category root.
int FindNodeByCode(const CodeTree* tv, const QString& code) {
    const QList<QTreeWidgetItem*> nodes = flatNodes(tv);
    for (int i = 0; i < nodes.size(); ++i)
        if (CodeTree::nodeCode(nodes[i]) == code)
            return i;
    return -1;
}
