/*
 * Checks what happens when an exception escapes an event handler during
 * QCoreApplication::sendEvent. It must not propagate to the caller. It is reported once through
 * Messages as an error captioned "错误" and carrying the exception's text, or "未知错误" for a
 * non-exception value. The one exception to this is a std::runtime_error whose text contains
 * lower-case "gdi", which shows nothing. A Messages::Recorder captures what would be shown, and
 * each parameter case throws from a Failing object.
 */
#include "app/Application.h"
#include "app/Messages.h"
#include "db/SqlError.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// An object whose event handler fails, as a button handler may.
class Failing final : public QObject {
  public:
    explicit Failing(std::function<void()> thrower) : m_thrower(std::move(thrower)) {}
    // Only QEvent::User runs the thrower, so construction, destruction and other events reach
    // QObject untouched.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            m_thrower();
        return QObject::event(e);
    }

  private:
    std::function<void()> m_thrower;
};

struct ErrorCase {
    const char* name;
    std::function<void()> thrower;
    // When set, this is compared with the recorded text after a UTF-8 conversion, so the
    // expectations can hold Chinese literals.
    const char* shown; // nullptr: nothing is shown
};

class ApplicationErrors : public ::testing::TestWithParam<ErrorCase> {};

} // namespace

TEST_P(ApplicationErrors, EscapedErrorsShowWithCaptionErrorExceptGdi) {
    Messages::Recorder rec;
    Failing target(GetParam().thrower);
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&target, &e); // must not throw through

    if (GetParam().shown == nullptr) {
        // A swallowed "gdi" error leaves the recorder empty, not even an entry of another kind.
        EXPECT_TRUE(rec.shown().empty());
    } else {
        ASSERT_EQ(rec.shown().size(), 1u);
        EXPECT_EQ(rec.shown()[0].kind, Messages::Kind::Error);
        EXPECT_EQ(rec.shown()[0].caption, QStringLiteral("错误"));
        EXPECT_EQ(rec.shown()[0].text, QString::fromUtf8(GetParam().shown));
    }
    // The program runs on: the next event is handled normally.
    QObject after;
    QEvent again(QEvent::User);
    // A plain QObject receiving the same event type shows that the failed delivery left no lasting
    // state behind.
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&after, &again));
}

// The last lambda names each instance after ErrorCase::name, so names must stay unique and valid
// in test names.
INSTANTIATE_TEST_SUITE_P(
    Texts, ApplicationErrors,
    ::testing::Values(
        ErrorCase{"DatabaseError", [] { throw SqlError(QStringLiteral("no such table: goodz"), "select 1"); },
                  "no such table: goodz"},
        ErrorCase{"ConversionError", [] { throw ConvertError(QStringLiteral("'abc' 不是有效的整数")); },
                  "'abc' 不是有效的整数"},
        ErrorCase{"GdiAnywhere", [] { throw std::runtime_error("Out of system resources (gdi)"); }, nullptr},
        ErrorCase{"GdiInAWord", [] { throw std::runtime_error("Win32 gdiplus failure"); }, nullptr},
        // The filter looks for the lower-case text only.
        ErrorCase{"UpperCaseGdi", [] { throw std::runtime_error("GDI error"); }, "GDI error"},
        ErrorCase{"Unknown", [] { throw 42; }, "未知错误"}),
    [](const auto& info) { return std::string(info.param.name); });
