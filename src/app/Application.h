#pragma once

#include <QApplication>
#include <QString>
#include <exception>

// The application-wide error handler: an exception that escapes any event
// handler is shown with the caption "错误" and the program runs on. Texts
// that contain "gdi" are drawing-layer noise and show nothing.
class TalloApplication : public QApplication {
    Q_OBJECT
  public:
    TalloApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What the handler does with one error text.
void HandleApplicationError(const QString& text);
// The same for a caught exception (our own types give their message).
void HandleApplicationException(const std::exception& e);
