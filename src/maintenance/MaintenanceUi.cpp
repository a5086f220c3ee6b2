/*
 * Shared building blocks for the maintenance dialogs: factories for a progress bar, a note label
 * and a right-aligned button row, a layout helper that combines them, a progress callback that
 * keeps the window painted, an RAII guard that disables controls and shows the wait cursor, and
 * wrappers around the main window's page closing and reload that do nothing when there is no main
 * window.
 */
#include "maintenance/MaintenanceUi.h"

#include "app/Application.h"
#include "app/Messages.h"
#include "main/MainFrm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

QProgressBar* MakeProgressBar(QWidget* parent, const QString& name) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    // The 0 to 100 range matches the percentages passed to the callback from ProgressTo.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(true);
    bar->setMinimumHeight(22);
    return bar;
}

QLabel* MakeNote(QWidget* parent, const QString& text, bool warning) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(warning ? QStringLiteral("color: #b3261e; font-weight: bold;")
                             : QStringLiteral("color: #4a5563;"));
    return l;
}

QHBoxLayout* MakeButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setMinimumWidth(96);
        row->addWidget(b);
    }
    return row;
}

void LayOutGroupWindow(QWidget* window, QGroupBox* group, QLayout* controls, const QList<Note>& notes,
                       std::initializer_list<QPushButton*> buttons) {
    auto* inner = new QVBoxLayout(group);
    inner->setSpacing(10);
    inner->addLayout(controls);
    inner->addSpacing(4);
    for (const Note& n : notes)
        inner->addWidget(MakeNote(group, n.text, n.warning));

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(14);
    layout->addWidget(group);
    layout->addLayout(MakeButtonRow(buttons));
}

ProgressFn ProgressTo(QProgressBar* bar) {
    // QPointer makes the callback a no-op once the bar is deleted, even if it outlives it; a
    // repeated percentage skips both the update and the event processing.
    QPointer<QProgressBar> p(bar);
    return [p](int percent) {
        if (!p || p->value() == percent)
            return;
        p->setValue(percent);
        // Paint and timer events are handled so the bar moves, but keys and clicks wait until the
        // work is over.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

BusyWindow::BusyWindow(QWidget* window, std::initializer_list<QWidget*> controls) {
    for (QWidget* w : controls) {
        // Controls are held as QPointer, so the destructor re-enables only those that still exist.
        m_controls.append(w);
        w->setEnabled(false);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Repainting at once shows the disabled state, since the work that follows blocks the event
    // loop.
    if (window)
        window->repaint();
}

BusyWindow::~BusyWindow() {
    QApplication::restoreOverrideCursor();
    for (const QPointer<QWidget>& w : std::as_const(m_controls))
        if (w)
            w->setEnabled(true);
}

bool CloseWorkPages(const QString& refusedText) {
    // With no main window there is no page to close, so the caller may go on.
    if (!frmMain || frmMain->CloseAllPages())
        return true;
    Messages::information(refusedText);
    return false;
}

void ReloadMainWindow() {
    if (!frmMain)
        return;
    try {
        frmMain->ReloadFromDatabase();
    } catch (const std::exception& e) {
        HandleApplicationException(e);
    }
}
