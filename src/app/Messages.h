#pragma once

// Every message box of the program goes through here, so that the captions
// and texts a user sees are the system's own and tests can read them.
//
// Kinds: information ("提示", information icon, OK), error (error icon, OK;
// the system uses the caption "提示" or "错误") and question ("询问",
// question icon, Yes/No, true only for Yes).

#include <QString>
#include <deque>
#include <functional>
#include <vector>

namespace Messages {

enum class Kind { Information, Error, Question };

void information(const QString& text, const QString& caption = QStringLiteral("提示"));
void error(const QString& text, const QString& caption = QStringLiteral("提示"));
bool question(const QString& text, const QString& caption = QStringLiteral("询问"));

// A handler takes the place of the message box: it gets what the user would
// see and, for questions, returns the answer (ignored for the other kinds).
using Handler = std::function<bool(Kind kind, const QString& caption, const QString& text)>;

// Installs a handler for its lifetime and puts the previous one back.
class ScopedHandler {
  public:
    explicit ScopedHandler(Handler handler);
    ~ScopedHandler();
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

  private:
    Handler m_previous;
};

struct Shown {
    Kind kind;
    QString caption;
    QString text;
    bool operator==(const Shown&) const = default;
};

// For tests: records every message shown while it lives and answers questions
// from a queue of answers, then with the default answer.
class Recorder {
  public:
    explicit Recorder(bool defaultAnswer = true);
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The answer to the next question not yet answered.
    void answerNext(bool yes) { m_answers.push_back(yes); }
    const std::vector<Shown>& shown() const { return m_shown; }
    // The texts only, in the order shown.
    std::vector<QString> texts() const;
    void clear() { m_shown.clear(); }

  private:
    bool m_defaultAnswer;
    std::deque<bool> m_answers;
    std::vector<Shown> m_shown;
    ScopedHandler m_scope;
};

} // namespace Messages
