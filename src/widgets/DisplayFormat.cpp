/*
 * Parses a display pattern once into a kind (general, number or date-time); a number pattern also
 * yields a prefix, a suffix, minimum and maximum digit counts and a thousands flag. text() picks
 * the path for each value: general text, number(), or Qt date formatting. number() rounds through
 * FormatFixed to the largest decimal count, then trims and pads the digits to the pattern's
 * minimums. A value that does not parse falls back to QVariant's own text.
 */
#include "widgets/DisplayFormat.h"

#include "lib/MyFun.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace {

// Any one of Qt's date and time pattern letters makes a non-numeric pattern a date-time format, so
// even a pattern with only a lone "m" counts.
bool hasDateLetters(const QString& p) {
    for (QChar c : p)
        if (c == u'y' || c == u'M' || c == u'd' || c == u'H' || c == u'h' || c == u'm' || c == u's')
            return true;
    return false;
}

// Native date types are taken directly, with a QDate placed at midnight. Text is tried in the full
// stored form first, then as a date from its first ten characters, so text whose time part is
// broken still yields its date at midnight.
QDateTime readDateTime(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    default:
        break;
    }
    const QString t = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    return dt;
}

// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" by its shape, for the first n characters.
bool isStoredDateTime(const QString& t, int n) {
    // Each 'd' in the shape needs a digit and every other character must match exactly. Only the
    // first n characters are checked, but the whole text must still be 10 or 19 characters long.
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    if (t.size() < n)
        return false;
    for (int i = 0; i < n; ++i) {
        const QChar c = t[i];
        if (shape[i] == 'd' ? !c.isDigit() : c != QLatin1Char(shape[i]))
            return false;
    }
    return t.size() == 10 || t.size() == 19;
}

// A comma goes before each digit that starts a group of three counted from the right: for
// "1234567" (n=7), commas go before i=1 and i=4, giving "1,234,567".
QString groupThousands(const QString& digits) {
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

} // namespace

bool IsNumberVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Zero is handled separately so that -0.0 prints as "0". With 15 significant digits, 'g' drops
// trailing zeros, so 0.1+0.2 prints "0.3".
QString GeneralNumberText(double x) {
    if (x == 0)
        return QStringLiteral("0");
    return QString::number(x, 'g', 15);
}

DisplayFormat::DisplayFormat(const QString& pattern) : m_pattern(pattern) {
    if (pattern.isEmpty())
        return;
    // Any 0 or # makes the pattern numeric, even when date letters appear elsewhere in it.
    const qsizetype first = pattern.indexOf(QRegularExpression(QStringLiteral("[0#]")));
    if (first >= 0) {
        // The number spans from the first digit placeholder to the last
        // placeholder, "." or ",".
        qsizetype last = first;
        for (qsizetype i = first; i < pattern.size(); ++i) {
            const QChar c = pattern[i];
            if (c == u'0' || c == u'#' || c == u'.' || c == u',')
                last = i;
            else
                break;
        }
        // Separators just before the first placeholder join the body. With ".##", the body is
        // ".##" with an empty integer part, which gives m_minInt 0 and m_maxDec 2. With
        // "#,##0.00元", the suffix is "元", m_minInt is 1 and both decimal counts are 2.
        qsizetype start = first;
        while (start > 0 && (pattern[start - 1] == u',' || pattern[start - 1] == u'.'))
            --start;
        const QString body = pattern.mid(start, last - start + 1);
        m_prefix = pattern.left(start);
        m_suffix = pattern.mid(last + 1);
        m_thousands = body.contains(u',');
        const qsizetype dot = body.indexOf(u'.');
        const QString intPart = dot >= 0 ? body.left(dot) : body;
        const QString decPart = dot >= 0 ? body.mid(dot + 1) : QString();
        m_minInt = int(intPart.count(u'0'));
        m_minDec = int(decPart.count(u'0'));
        m_maxDec = m_minDec + int(decPart.count(u'#'));
        m_kind = Kind::Number;
        return;
    }
    if (hasDateLetters(pattern))
        m_kind = Kind::DateTime;
}

QString DisplayFormat::number(double x) const {
    if (m_kind != Kind::Number)
        return GeneralNumberText(x);
    if (!std::isfinite(x))
        return QString::number(x);
    // Rounds to the largest decimal count first, then chops zeros beyond m_minDec: with "0.0#", a
    // text of 2.50 becomes 2.5 and 2.00 becomes 2.0.
    QString t = FormatFixed(x, m_maxDec);
    const bool negative = t.startsWith(u'-');
    if (negative)
        t.remove(0, 1);
    QString intDigits = t;
    QString decDigits;
    const qsizetype dot = t.indexOf(u'.');
    if (dot >= 0) {
        intDigits = t.left(dot);
        decDigits = t.mid(dot + 1);
    }
    while (decDigits.size() > m_minDec && decDigits.endsWith(u'0'))
        decDigits.chop(1);
    // A pattern with no integer zero, such as "#.00", drops a lone leading 0, so 0.5 shows as
    // ".50". If the result ends up empty, the check below turns it back into "0".
    if (m_minInt == 0 && intDigits == QLatin1String("0"))
        intDigits.clear();
    while (intDigits.size() < m_minInt)
        intDigits.prepend(u'0');
    if (m_thousands)
        intDigits = groupThousands(intDigits);
    QString out = intDigits;
    if (!decDigits.isEmpty())
        out += u'.' + decDigits;
    if (out.isEmpty())
        out = QStringLiteral("0");
    // The sign goes after grouping but inside the prefix: -1234.5 with "¥#,##0.00" gives
    // "¥-1,234.50".
    if (negative)
        out.prepend(u'-');
    return m_prefix + out + m_suffix;
}

QString DisplayFormat::text(const QVariant& value) const {
    if (!value.isValid() || value.isNull())
        return {};
    switch (m_kind) {
    case Kind::General:
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return GeneralNumberText(value.toDouble());
        return value.toString();
    case Kind::Number: {
        if (IsNumberVariant(value))
            return number(value.toDouble());
        // Text that parses as a number is formatted; any other text is shown unchanged.
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok ? number(d) : value.toString();
    }
    case Kind::DateTime: {
        // The stored text already is in the two usual patterns.
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString();
            if (m_pattern == QLatin1String("yyyy-MM-dd") && isStoredDateTime(t, 10))
                return t.left(10);
            if (m_pattern == QLatin1String("yyyy-MM-dd HH:mm:ss") && isStoredDateTime(t, 19) &&
                t.size() == 19)
                return t;
        }
        const QDateTime dt = readDateTime(value);
        // A value that cannot be read as a date shows its own text rather than nothing.
        return dt.isValid() ? dt.toString(m_pattern) : value.toString();
    }
    }
    return value.toString();
}
