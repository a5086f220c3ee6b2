// "tallo-admin sql": one statement in the dialect the program's own
// statements use, with named parameters bound as text.

#include "admin/AdminCommands.h"

#include "app/MainDM.h"
#include "db/JetSql.h"
#include "db/Query.h"

namespace {

// One row per line: tabs and line breaks inside a value are written as escapes.
QString CellText(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    QString s = v.toString();
    s.replace(u'\t', QLatin1String("\\t"));
    s.replace(u'\n', QLatin1String("\\n"));
    s.replace(u'\r', QLatin1String("\\r"));
    return s;
}

} // namespace

int AdminSql(TdmMain& dm, const QString& statement, const SqlBinds& binds, QTextStream& out,
             QTextStream& err) {
    Query q(dm.conn);
    q.setSql(statement);
    // bind() refuses a name the statement does not have; a parameter left
    // unbound is refused when the statement runs.
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    if (!JetSql::returnsRows(dm.conn.translate(statement))) {
        q.exec();
        out << QStringLiteral("%1 行受影响").arg(q.numRowsAffected()) << Qt::endl;
        return 0;
    }
    q.open();
    out << q.fieldNames().join(u'\t') << u'\n';
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells << CellText(q.field(c));
        out << cells.join(u'\t') << u'\n';
    }
    out.flush();
    return 0;
}
