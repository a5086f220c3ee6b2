/*
 * Tests the Messages helpers. While a Recorder is installed, every information, question and error
 * call is stored as a Shown entry (kind, caption, text) instead of displaying a box. Questions are
 * answered first from a queue and then from a default. Recorders and ScopedHandlers nest, and each
 * one restores the previous handler when it goes out of scope. Installing an empty Handler brings
 * back the real QMessageBox, which the tests inspect and answer from a zero-delay timer running
 * inside its modal loop.
 */
#include "app/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using Messages::Kind;

TEST(Messages, RecorderRecordsWhatTheUserSeesAndAnswersQuestionsInOrder) {
    // The default answer applies once the queue of answers is used up.
    Messages::Recorder rec(/*defaultAnswer=*/true);
    // Queued answers are used in order, so the first question gets false.
    rec.answerNext(false);
    Messages::information(QStringLiteral("整理成功"));
    EXPECT_FALSE(Messages::question(QStringLiteral("确认要退出吗？")));
    EXPECT_TRUE(Messages::question(QStringLiteral("确认要退出吗？"))); // queue empty: the default
    // The caption is given explicitly here; in line with the last test, an error without one is
    // captioned "提示".
    Messages::error(QStringLiteral("编码不存在！"), QStringLiteral("错误"));

    const std::vector<Messages::Shown> expected{
        {Kind::Information, QStringLiteral("提示"), QStringLiteral("整理成功")},
        {Kind::Question, QStringLiteral("询问"), QStringLiteral("确认要退出吗？")},
        {Kind::Question, QStringLiteral("询问"), QStringLiteral("确认要退出吗？")},
        {Kind::Error, QStringLiteral("错误"), QStringLiteral("编码不存在！")},
    };
    // Information defaults to the caption "提示" and questions to "询问".
    EXPECT_EQ(rec.shown(), expected);
}

TEST(Messages, ScopedHandlersNestAndRestoreTheOuterOne) {
    Messages::Recorder outer;
    {
        // While the inner recorder exists it takes every message, so the outer one sees only what
        // comes after.
        Messages::Recorder inner;
        Messages::information(QStringLiteral("内"));
        EXPECT_EQ(inner.shown().size(), 1u);
    }
    Messages::information(QStringLiteral("外"));
    ASSERT_EQ(outer.shown().size(), 1u);
    EXPECT_EQ(outer.shown()[0].text, QStringLiteral("外"));
}

// Without a handler the real message box appears: caption, icon, buttons.
struct BoxCase {
    const char* button; // "yes", "no" or "esc"
    bool expected;
};

class MessagesRealBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessagesRealBox, QuestionIsAYesNoBoxAndOnlyYesProceeds) {
    // An empty Handler overrides any recorder installed elsewhere, so the real box is shown.
    Messages::ScopedHandler none{Messages::Handler{}};
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    const std::string which = GetParam().button;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        if (which == "yes")
            box->button(QMessageBox::Yes)->click();
        else if (which == "no")
            box->button(QMessageBox::No)->click();
        else
            box->reject();
    });
    EXPECT_EQ(Messages::question(QStringLiteral("确认要进行库存整理吗？")), GetParam().expected);
    EXPECT_EQ(title, QStringLiteral("询问"));
    EXPECT_EQ(text, QStringLiteral("确认要进行库存整理吗？"));
    EXPECT_EQ(icon, QMessageBox::Question);
    // Sorting makes the comparison independent of how the style orders the buttons.
    buttons.sort();
    // The button texts are localised and carry accelerators, &N for No and &Y for Yes.
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}));
}

INSTANTIATE_TEST_SUITE_P(Answers, MessagesRealBox,
                         ::testing::Values(BoxCase{"yes", true}, BoxCase{"no", false},
                                           BoxCase{"esc", false}));

TEST(Messages, ErrorIsARealBoxWithTheErrorIconAndTheGivenCaption) {
    Messages::ScopedHandler none{Messages::Handler{}};
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    Messages::error(QStringLiteral("密码不正确"));
    EXPECT_EQ(title, QStringLiteral("提示"));
    EXPECT_EQ(icon, QMessageBox::Critical);
}
