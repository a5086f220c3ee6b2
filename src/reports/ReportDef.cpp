/*
 * Implements the helpers of the report description: the stored forms of the day range, filter and
 * column lookup, the default start day, the print lines, LIKE prefix escaping and the payment-type
 * list read from table sktype. OpenReport and ReportFields only forward to the description's open
 * and columns.
 */
#include "reports/ReportDef.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "widgets/DisplayFormat.h"

QString ReportParams::sdt() const {
    return DateToDb(from);
}

QString ReportParams::edt() const {
    return DateEndToDb(to);
}

const ReportFilter* ReportDef::filter(const QString& name) const {
    for (const ReportFilter& f : filters)
        if (f.name == name)
            return &f;
    return nullptr;
}

int ReportDef::columnOf(const QString& field) const {
    // The match ignores case; the result is -1 when no column has the field.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QDate ReportDef::defaultFrom(const QDate& today) const {
    // Example: the 15th of a month gives the 1st of that month with monthToDate, else the 15th
    // itself.
    return monthToDate ? QDate(today.year(), today.month(), 1) : today;
}

QStringList ReportDef::printText(const ReportParams& p) const {
    // Without printValues the only value is the date range line, so only %[v1] is filled.
    const QStringList values = printValues ? printValues(p) : QStringList{DateRangeLine(p)};
    QStringList out;
    for (const QString& line : printLines)
        out << SubstitutePrintVariables(line, values);
    return out;
}

QString DateRangeLine(const ReportParams& p) {
    const QString f = QStringLiteral("yyyy-MM-dd");
    return QStringLiteral("日期：") + p.from.toString(f) + QStringLiteral(" 至 ") + p.to.toString(f);
}

QString SubstitutePrintVariables(const QString& line, const QStringList& values) {
    QString out = line;
    for (int i = 0; i < values.size(); ++i)
        out.replace(QStringLiteral("%[v%1]").arg(i + 1), values[i]);
    return out;
}

QString PrefixLike(const QString& prefix) {
    QString escaped;
    escaped.reserve(prefix.size() + 4);
    for (const QChar c : prefix) {
        // Example: "A_1" becomes "A\_1%", so the underscore matches only itself.
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return escaped + u'%';
}

void OpenReport(const ReportDef& def, Query& q, const ReportParams& p) {
    def.open(q, p);
}

QStringList ReportFields(const ReportDef& def) {
    QStringList out;
    for (const ReportColumn& c : def.columns)
        out << c.field;
    return out;
}

QString ReportCellText(const ReportColumn& column, const QVariant& value) {
    return DisplayFormat(column.format).text(value);
}

QList<QPair<QString, QString>> PayTypeChoices() {
    QList<QPair<QString, QString>> out;
    Query q(dmMain->conn);
    // Ordered by skno; each pair is the code and the name as text.
    q.setSql(QStringLiteral("select skno, skname from sktype order by skno"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        out.append({q.fieldText(QStringLiteral("skno")), q.fieldText(QStringLiteral("skname"))});
    return out;
}
