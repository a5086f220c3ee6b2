#pragma once

// Answers the modal dialogs that a test action opens with exec(): each
// expected handler takes the next modal dialog, in order, once it is shown,
// and must close it (it may open further dialogs, which the next handlers
// take). A dialog nobody expected, or of another type, fails the test and
// is rejected, so no test blocks on an invisible dialog. Handlers left over
// when the driver goes out of scope fail the test as well: the dialog they
// waited for never came.

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <typeinfo>

class ModalDriver {
  public:
    ModalDriver() { schedule(); }
    ~ModalDriver() {
        delete m_context; // no further polls
        if (!m_handlers.empty())
            ADD_FAILURE() << m_handlers.size()
                          << " expected dialog(s) never opened, first: " << m_handlers.front().type;
    }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    template <typename D> void expect(std::function<void(D&)> handler) {
        m_handlers.push_back({typeid(D).name(), [handler](QDialog* d) {
                                  auto* typed = dynamic_cast<D*>(d);
                                  if (!typed)
                                      return false;
                                  handler(*typed);
                                  return true;
                              }});
    }
    bool done() const { return m_handlers.empty(); }

  private:
    struct Handler {
        std::string type;
        std::function<bool(QDialog*)> run;
    };

    // A new single-shot timer for every poll: a handler runs inside a poll, and
    // a timer never fires again while its own slot runs, so the dialogs a
    // handler opens are found by the next timer.
    void schedule() {
        QTimer::singleShot(5, m_context, [this] { poll(); });
    }

    void poll() {
        schedule();
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || m_busy.contains(dialog))
            return;
        m_busy.append(dialog);
        if (m_handlers.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog->metaObject()->className() << " \""
                          << dialog->windowTitle().toStdString() << "\"";
            dialog->reject();
            m_busy.removeAll(dialog);
            return;
        }
        Handler h = m_handlers.front();
        m_handlers.pop_front();
        QApplication::setActiveWindow(dialog);
        if (!h.run(dialog)) {
            ADD_FAILURE() << "expected " << h.type << ", got " << dialog->metaObject()->className();
            dialog->reject();
        }
        if (dialog && dialog->isVisible()) {
            // The handler left its dialog open (or the dialog refused to close).
            ADD_FAILURE() << "a handler left " << dialog->metaObject()->className() << " open";
            dialog->reject();
        }
        m_busy.removeAll(dialog);
        m_busy.removeAll(nullptr);
    }

    QObject* m_context = new QObject;
    std::deque<Handler> m_handlers;
    QList<QPointer<QDialog>> m_busy; // dialogs whose handler is running
};
