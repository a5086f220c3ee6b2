/*
 * Builds NumberEdit on QLineEdit. A regular-expression validator limits what can be typed, value()
 * parses the trimmed text into a double or an invalid QVariant, and setNumber writes a number back
 * in general form or with fixed decimals.
 */
#include "widgets/NumberEdit.h"

#include "widgets/DisplayFormat.h"

#include <QRegularExpressionValidator>
#include <cmath>

NumberEdit::NumberEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setIntegerOnly(false);
}

void NumberEdit::setIntegerOnly(bool on) {
    // Both patterns accept unfinished input such as "", "-" or "." so typing can proceed. value()
    // turns such text into Null.
    static const QRegularExpression floatRe(QStringLiteral("^-?\\d*(\\.\\d*)?$"));
    static const QRegularExpression intRe(QStringLiteral("^-?\\d*$"));
    setValidator(new QRegularExpressionValidator(on ? intRe : floatRe, this));
}

QVariant NumberEdit::value() const {
    const QString t = text().trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    const double d = t.toDouble(&ok);
    // Text that parses to infinity or NaN is also Null.
    if (!ok || !std::isfinite(d))
        return {};
    return d;
}

double NumberEdit::number() const {
    const QVariant v = value();
    return v.isValid() ? v.toDouble() : 0.0;
}

void NumberEdit::setValue(const QVariant& v) {
    // A Null QVariant, or one that does not convert to a double, empties the box.
    if (!v.isValid() || v.isNull()) {
        clear();
        return;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) {
        clear();
        return;
    }
    setNumber(d);
}

void NumberEdit::setNumber(double x) {
    if (m_decimals < 0)
        setText(GeneralNumberText(x));
    else
        setText(DisplayFormat(m_decimals == 0 ? QStringLiteral("0")
                                              : QStringLiteral("0.") + QString(m_decimals, u'0'))
                    .number(x));
}
