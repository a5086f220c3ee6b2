/*
 * Routes every message box through one function. It either hands the kind, caption and text to an
 * installed handler, or shows a QMessageBox over the active window. ScopedHandler swaps a handler
 * in for its lifetime and puts the previous one back, so handlers nest. Recorder builds on it for
 * tests: it logs each message and answers questions from a queue. Only a question answered Yes
 * returns true.
 */
#include "app/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace Messages {
namespace {

// Empty until a ScopedHandler installs one; while it is empty, showBox shows a real box.
Handler& currentHandler() {
    static Handler handler;
    return handler;
}

bool showBox(Kind kind, const QString& caption, const QString& text) {
    if (const Handler& h = currentHandler())
        return h(kind, caption, text);

    // Parented to the active window, so the box appears over whatever the user is working in.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (kind) {
    case Kind::Information:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Question:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        // Yes is the default button and Esc answers No.
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
        break;
    }
    // Only the information and error kinds have an Ok button; for questions this lookup finds
    // nothing.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setText(QStringLiteral("确定"));
    const QPointer<QWidget> before = QApplication::activeWindow();
    const int result = box.exec();
    // Shortcuts of the window below work again only once it is active.
    if (before)
        before->activateWindow();
    // Information and error boxes always return false, whatever closed them.
    return kind == Kind::Question && result == QMessageBox::Yes;
}

} // namespace

void information(const QString& text, const QString& caption) {
    showBox(Kind::Information, caption, text);
}

void error(const QString& text, const QString& caption) {
    showBox(Kind::Error, caption, text);
}

bool question(const QString& text, const QString& caption) {
    return showBox(Kind::Question, caption, text);
}

// The previous handler is moved out before the new one goes in, so nested scopes, destroyed in
// reverse order, restore each layer.
ScopedHandler::ScopedHandler(Handler handler) : m_previous(std::move(currentHandler())) {
    currentHandler() = std::move(handler);
}

ScopedHandler::~ScopedHandler() {
    currentHandler() = std::move(m_previous);
}

// m_scope is the last member, so the queue and log the lambda uses exist before the handler is
// installed. On destruction the handler is removed before they are destroyed.
Recorder::Recorder(bool defaultAnswer)
    : m_defaultAnswer(defaultAnswer), m_scope([this](Kind kind, const QString& caption, const QString& text) {
          m_shown.push_back({kind, caption, text});
          if (kind != Kind::Question)
              return false;
          // Once the queued answers run out, every further question gets the default answer.
          if (m_answers.empty())
              return m_defaultAnswer;
          const bool yes = m_answers.front();
          m_answers.pop_front();
          return yes;
      }) {}

std::vector<QString> Recorder::texts() const {
    std::vector<QString> out;
    for (const Shown& s : m_shown)
        out.push_back(s.text);
    return out;
}

} // namespace Messages
