#pragma once

// Small pieces the maintenance windows share: progress bars that keep the
// window painted during long work, notes, the bottom button row, and a guard
// that keeps the window's controls disabled while the work runs.

#include "lib/Backup.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <initializer_list>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QWidget;

QProgressBar* MakeProgressBar(QWidget* parent, const QString& name);
// A line of explanation; warning ones are shown in red.
QLabel* MakeNote(QWidget* parent, const QString& text, bool warning = false);
// The buttons at the right of a row, all of one width.
QHBoxLayout* MakeButtonRow(std::initializer_list<QPushButton*> buttons);

// A note line: its text, and whether it is a warning.
struct Note {
    QString text;
    bool warning = false;
};
// The window body of the backup and restore windows: the group holding the
// controls' grid and the notes under it, then the button row.
void LayOutGroupWindow(QWidget* window, QGroupBox* group, QLayout* controls, const QList<Note>& notes,
                       std::initializer_list<QPushButton*> buttons);

// Sets the bar and repaints the window, without taking any key or click.
ProgressFn ProgressTo(QProgressBar* bar);

// While it lives: the controls disabled and the busy cursor shown.
class BusyWindow {
  public:
    BusyWindow(QWidget* window, std::initializer_list<QWidget*> controls);
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

  private:
    QList<QPointer<QWidget>> m_controls;
};

// The main window's part in replacing or emptying the database: every work page
// closed first (false when one stayed open, after telling the user why), and
// afterwards the navigation and status bar read again. Without a main window
// (tests of a lone dialog) there is nothing to close.
bool CloseWorkPages(const QString& refusedText);
void ReloadMainWindow();
