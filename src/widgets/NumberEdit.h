#pragma once

// NumberEdit: the number box of prices, quantities and points. Only a
// number can be typed (digits, one ".", a leading "-"). An empty box is Null:
// value() is an invalid QVariant and number() is 0.

#include <QLineEdit>
#include <QVariant>

class NumberEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit NumberEdit(QWidget* parent = nullptr);

    // Decimals shown by setNumber/setValue: -1 (default) as the number is,
    // otherwise fixed ("0.00" for 2), rounded as RoundFixed rounds.
    void setDecimals(int decimals) { m_decimals = decimals; }
    int decimals() const { return m_decimals; }
    // Whole numbers only.
    void setIntegerOnly(bool on);

    QVariant value() const; // Null when empty or when the text is no number ("-", ".")
    double number() const;  // Null as 0
    bool isNull() const { return !value().isValid(); }
    void setValue(const QVariant& v); // Null empties the box
    void setNumber(double x);

  private:
    int m_decimals = -1;
};
