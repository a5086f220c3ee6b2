/*
 * Keeps a QDateEdit's date together with a separately held time of day. When the box is nullable,
 * the lowest allowed date, 1900-01-01, stands for an empty box; value() and dbText() then return
 * empty results.
 */
#include "widgets/DateEdit.h"

namespace {
const QDate kNullDate(1900, 1, 1);
}

DateEdit::DateEdit(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    setMinimumDate(kNullDate);
    setDate(QDate::currentDate());
}

QDateTime DateEdit::value() const {
    if (isNull())
        return {};
    return QDateTime(date(), m_time);
}

QString DateEdit::dbText() const {
    const QDateTime dt = value();
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

void DateEdit::setNullable(bool on) {
    m_nullable = on;
    // The lowest date stands for "no date" and shows as an empty box.
    setSpecialValueText(on ? QStringLiteral(" ") : QString());
}

bool DateEdit::isNull() const {
    // A box that is not nullable never reports empty, even when it shows 1900-01-01.
    return m_nullable && date() == kNullDate;
}

void DateEdit::clearDate() {
    if (m_nullable)
        setDate(kNullDate);
}
