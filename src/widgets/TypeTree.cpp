/*
 * Fills the category and brand trees from the database through the shared query dmMain->qryExec.
 * Both loaders turn off painting and block the tree's signals while they clear the tree and add
 * the nodes again. A scope guard closes the shared query on every exit, including when an
 * exception is thrown. The category loader selects a node only after the signal blocker has gone
 * out of scope, so the tree's selection signal fires only for that final choice.
 */
#include "widgets/TypeTree.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "widgets/CodeTree.h"

#include <QHash>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace {

// Closes the shared query however the loading ends.
struct CloseQuery {
    // The guard holds a reference, so the query must outlive it; each loader declares the guard
    // inside the block that uses the query.
    Query& q;
    ~CloseQuery() { q.close(); }
};

// The table name is pasted into the SQL text rather than bound as a parameter, so only a plain
// identifier is accepted. Anything else throws SqlError before the tree is touched.
void requireTable(const QString& table) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!re.match(table).hasMatch())
        throw SqlError(QStringLiteral("无效的表名：%1").arg(table));
}

} // namespace

void LoadTypeTree(CodeTree* tv, const QString& table, const CodeRule& rule, const QString& rootCaption,
                  TreeSelect select) {
    requireTable(table);
    tv->setUpdatesEnabled(false);
    QTreeWidgetItem* root = nullptr;
    {
        const QSignalBlocker quiet(tv);
        tv->clearNodes();
        root = tv->addNode(nullptr, rootCaption, {}, {});

        Query& q = dmMain->qryExec;
        CloseQuery guard{q};
        q.setSql(QStringLiteral("select * from %1 order by typeno").arg(table));
        try {
            // If the open fails, painting is switched back on before the rethrow. The guard and
            // the blocker still unwind, but the tree is left cleared, holding only its root.
            q.open();
        } catch (...) {
            tv->setUpdatesEnabled(true);
            throw;
        }
        // Codes are unique, so the node of a code is found by a hash rather
        // than by walking the tree for every row.
        QHash<QString, QTreeWidgetItem*> byCode;
        const int codeCol = q.fieldIndex(QStringLiteral("typeno"));
        const int nameCol = q.fieldIndex(QStringLiteral("typename"));
        // Rows arrive in typeno order, so a parent's code sorts before its children's codes and
        // the parent is already in byCode when they come. When a row is skipped, its children are
        // skipped too, because their parent lookup then fails.
        for (const auto& row : q.rows()) {
            const QString code = row[codeCol].toString();
            const QString name = row[nameCol].toString();
            const int level = CodeLevel(code, rule);
            QTreeWidgetItem* parent = nullptr;
            if (level == 0)
                continue;
            if (level == 1) {
                parent = root;
            } else {
                parent = byCode.value(ParentCode(code, rule), nullptr);
                if (!parent)
                    continue;
            }
            // A repeated code keeps its first node; later rows with the same code add nothing.
            if (!byCode.contains(code))
                byCode.insert(code, tv->addNode(parent, CodeTree::NodeCaption(code, name), code, name));
        }
        root->setExpanded(true);
    }
    tv->setUpdatesEnabled(true);
    switch (select) {
    case TreeSelect::FirstCategory:
        // When no row made it into the tree, the root itself is selected.
        tv->selectNode(root->childCount() > 0 ? root->child(0) : root);
        break;
    case TreeSelect::Root:
        tv->selectNode(root);
        break;
    case TreeSelect::Keep:
        break;
    }
}

void LoadBrandTree(CodeTree* tv) {
    tv->setUpdatesEnabled(false);
    {
        const QSignalBlocker quiet(tv);
        tv->clearNodes();
        Query& q = dmMain->qryExec;
        CloseQuery guard{q};
        q.setSql(QStringLiteral("select * from brand order by brandno"));
        try {
            q.open();
        } catch (...) {
            tv->setUpdatesEnabled(true);
            throw;
        }
        const int codeCol = q.fieldIndex(QStringLiteral("brandno"));
        const int nameCol = q.fieldIndex(QStringLiteral("brandname"));
        for (const auto& row : q.rows()) {
            const QString code = row[codeCol].toString();
            const QString name = row[nameCol].toString();
            // Every brand becomes a top-level node, in brandno order, with no code-rule check.
            tv->addNode(nullptr, CodeTree::NodeCaption(code, name), code, name);
        }
    }
    tv->setUpdatesEnabled(true);
}
