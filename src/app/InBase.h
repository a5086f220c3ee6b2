#pragma once

#include <QWidget>

// Base of every work window that runs inside a tab page of the main window.
// The window is embedded in its page (which owns it and frees it when the
// page closes), so the main window stays the active window while the user
// works in a page.
class TfrmInBase : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmInBase(QWidget* parent = nullptr);

    // Asked by the main window before the page closes: false keeps it open.
    // Overrides may ask to save first; an exception also keeps it open.
    virtual bool CanClosePage();

    // The menu id of the navigation item or button that opened the window;
    // work windows look up their function rights with it.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

  private:
    int m_tag = 0;
};
