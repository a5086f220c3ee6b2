#pragma once

// Display formats of grid columns, footers and number boxes, parsed once and
// applied per value (cheap enough for every painted cell).
//
//   ""            as the value is: numbers with up to 15 significant digits
//   "0.00"        fixed decimals, rounded as RoundFixed rounds (halves away from 0)
//   "#,##0.00"    with thousands separators
//   "0.##"        up to two decimals, trailing zeros dropped
//   "0"           whole numbers
//   "0.00元"      text before and after the number is kept
//   "yyyy-MM-dd"  dates and times (Qt's pattern letters); the stored text
//                 "yyyy-MM-dd HH:mm:ss" and QDate/QDateTime values are read
//
// Null shows as "". A value that does not fit the format shows as it is.

#include <QString>
#include <QVariant>

class DisplayFormat final {
  public:
    DisplayFormat() = default;
    explicit DisplayFormat(const QString& pattern);

    QString pattern() const { return m_pattern; }
    bool isEmpty() const { return m_pattern.isEmpty(); }
    bool isNumeric() const { return m_kind == Kind::Number; }
    bool isDateTime() const { return m_kind == Kind::DateTime; }

    QString text(const QVariant& value) const;
    QString number(double x) const;

  private:
    enum class Kind { General, Number, DateTime };
    Kind m_kind = Kind::General;
    QString m_pattern;
    QString m_prefix;
    QString m_suffix;
    int m_minInt = 1;
    int m_minDec = 0;
    int m_maxDec = 0;
    bool m_thousands = false;
};

// A number as "" format shows it: up to 15 significant digits, no exponent
// for ordinary amounts, never "-0".
QString GeneralNumberText(double x);
// True for the number types a QVariant may hold (not text).
bool IsNumberVariant(const QVariant& v);
