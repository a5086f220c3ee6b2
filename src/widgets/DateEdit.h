#pragma once

// DateEdit: a date box shown as "yyyy-MM-dd" with a calendar, carrying a
// fixed time of day: the start of a report range carries 00:00:00, its end
// 23:59:59, so that the range covers the whole last day. Choosing a date
// keeps the time.
//
// A nullable box (setNullable) can be empty: clearDate() empties it and
// isNull() tells.

#include <QDateEdit>
#include <QDateTime>
#include <QTime>

class DateEdit : public QDateEdit {
    Q_OBJECT
  public:
    explicit DateEdit(QWidget* parent = nullptr);

    void setTimeOfDay(const QTime& t) { m_time = t; }
    QTime timeOfDay() const { return m_time; }

    // The date at the fixed time of day; invalid when the box is empty.
    QDateTime value() const;
    // value() as the database stores it ("yyyy-MM-dd HH:mm:ss"); "" when empty.
    QString dbText() const;

    void setNullable(bool on);
    bool isNullable() const { return m_nullable; }
    bool isNull() const;
    void clearDate();

  private:
    QTime m_time{0, 0, 0};
    bool m_nullable = false;
};
