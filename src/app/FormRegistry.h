#pragma once

// Window classes by name: every window the navigation may open registers its
// class under its class name (REGISTER_FORM_CLASS in its .cpp), and the
// navigation opens it by that name as a tab page or as a modal dialog.

#include <QString>
#include <QStringList>
#include <functional>

class QTabWidget;
class QWidget;

using FormFactory = std::function<QWidget*()>;

void RegisterFormClass(const QString& className, FormFactory factory);
void UnregisterFormClass(const QString& className);
bool IsFormClassRegistered(const QString& className);
// The factory registered under the name; empty when there is none.
FormFactory FindFormClass(const QString& className);
QStringList RegisteredFormClasses();
// A new window of the class, without parent; nullptr when the name is not registered.
QWidget* CreateForm(const QString& className);

// The page control in which OpenPageForm opens its pages: the main window's
// pager1 (tests may set their own). nullptr: pages cannot be opened.
void SetPageControl(QTabWidget* pager);
QTabWidget* PageControl();

// Opens the window of a registered class in a new tab page captioned caption
// and makes the page current; tag is the menu id of the item that opened it
// (TfrmInBase::tag(), and the "tag" property of any window). Returns the new
// window, or nullptr when the class is not registered or when a page with
// exactly this caption is already open (that page only becomes current).
QWidget* OpenPageForm(const QString& className, const QString& caption, int tag);

// Creates a window of a registered class without owner, shows it modally and
// frees it when it closes. Unregistered names do nothing.
void ShowModalForm(const QString& className);

// The window a page of the page control holds (nullptr for pages that hold
// none, such as the home page).
QWidget* PageWindow(QWidget* page);

// Registers a class for the lifetime of the program (or of the object).
class FormRegistrar {
  public:
    FormRegistrar(const char* className, FormFactory factory);
    ~FormRegistrar();
    FormRegistrar(const FormRegistrar&) = delete;
    FormRegistrar& operator=(const FormRegistrar&) = delete;

  private:
    QString m_className;
};

// In the .cpp of a window: REGISTER_FORM_CLASS(TfrmKcQry);
#define REGISTER_FORM_CLASS(Cls)                                                                             \
    static const FormRegistrar formRegistrar_##Cls(#Cls, []() -> QWidget* { return new Cls(); })
