#include "lib/MyFun.h"

#include "db/SqlError.h"

int TrimStrToInt(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' 不是有效的整数").arg(t));
    return v;
}

QString ZeroPadInt(qint64 n, int width) {
    const QString s = QString::number(n);
    return s.size() >= width ? s : QString(width - s.size(), u'0') + s;
}

int BillNoToNumber(const QString& billNo, const QString& prefix) {
    return TrimStrToInt(billNo.mid(prefix.size()));
}
