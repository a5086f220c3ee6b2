/*
 * Keeps a process-wide table of window factories keyed by class name, and opens the windows they
 * build either as embedded tab pages of one shared page control or as modal windows. FormRegistrar
 * objects fill the table during static initialisation and remove their entry when destroyed;
 * CreateForm looks a name up and calls its factory. OpenPageForm needs SetPageControl to have been
 * called first. It records the embedded window on its page under a dynamic property, so PageWindow
 * can find it later. ShowModalForm runs a dialog's own exec, or a local event loop for a plain
 * widget, and deletes the window afterwards.
 */
#include "app/FormRegistry.h"

#include "app/InBase.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// A function-local static, so the table exists before the first REGISTER_FORM_CLASS object
// registers, whatever order the translation units initialise in.
QHash<QString, FormFactory>& registry() {
    static QHash<QString, FormFactory> classes;
    return classes;
}

// QPointer becomes null when the pager is destroyed, so PageControl then returns nullptr instead
// of a dangling pointer.
QPointer<QTabWidget>& pageControl() {
    static QPointer<QTabWidget> pager;
    return pager;
}

// Dynamic property on a page widget: OpenPageForm stores the embedded window under it, and
// PageWindow reads it back.
constexpr const char* kPageWindowProperty = "talloPageWindow";

// Ends a local event loop when the watched (non-dialog) window closes.
class CloseWatcher final : public QObject {
  public:
    explicit CloseWatcher(QEventLoop& loop) : m_loop(loop) {}

  protected:
    // Close and Hide both end the loop, so a window that only hides itself also returns control to
    // ShowModalForm. The event is passed on to the base, never swallowed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close || event->type() == QEvent::Hide)
            m_loop.quit();
        return QObject::eventFilter(watched, event);
    }

  private:
    QEventLoop& m_loop;
};

} // namespace

void RegisterFormClass(const QString& className, FormFactory factory) {
    // insert replaces any factory already under the same name, so the last registration wins.
    registry().insert(className, std::move(factory));
}

void UnregisterFormClass(const QString& className) {
    registry().remove(className);
}

bool IsFormClassRegistered(const QString& className) {
    return registry().contains(className);
}

FormFactory FindFormClass(const QString& className) {
    return registry().value(className);
}

QStringList RegisteredFormClasses() {
    // Hash keys come in no fixed order; sorting gives callers a stable, alphabetical list.
    QStringList names = registry().keys();
    names.sort();
    return names;
}

QWidget* CreateForm(const QString& className) {
    const auto it = registry().constFind(className);
    // A name registered with an empty std::function counts as unregistered here, so an empty
    // factory is never called.
    if (it == registry().constEnd() || !*it)
        return nullptr;
    return (*it)();
}

void SetPageControl(QTabWidget* pager) {
    pageControl() = pager;
}

QTabWidget* PageControl() {
    return pageControl();
}

QWidget* PageWindow(QWidget* page) {
    if (!page)
        return nullptr;
    return page->property(kPageWindowProperty).value<QWidget*>();
}

QWidget* OpenPageForm(const QString& className, const QString& caption, int tag) {
    if (!IsFormClassRegistered(className))
        return nullptr;
    QTabWidget* pager = PageControl();
    if (!pager)
        return nullptr;
    // The caption must match exactly, case included. An already open page becomes current and
    // nullptr is returned, the same result as for an unregistered class.
    for (int i = 0; i < pager->count(); ++i) {
        if (pager->tabText(i) == caption) {
            pager->setCurrentIndex(i);
            return nullptr;
        }
    }

    // The window is built before its page is added, so a window whose
    // construction fails leaves no empty page behind.
    std::unique_ptr<QWidget> window(CreateForm(className));
    if (!window)
        return nullptr;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page_") + className);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Ownership moves from the unique_ptr to the page through setParent. The Qt::Widget flag turns
    // the parentless top-level window into a child widget.
    QWidget* w = window.release();
    w->setParent(page, Qt::Widget); // owned by the page, embedded without a border
    w->setProperty("tag", tag);
    // Windows derived from TfrmInBase also get the tag through setTag, as well as through the
    // generic "tag" property.
    if (auto* inBase = qobject_cast<TfrmInBase*>(w))
        inBase->setTag(tag);
    layout->addWidget(w);
    // Lets PageWindow find the window later from the page alone.
    page->setProperty(kPageWindowProperty, QVariant::fromValue(w));

    // addTab makes the pager the owner of the page; the window is only shown after it is in place.
    const int index = pager->addTab(page, caption);
    pager->setCurrentIndex(index);
    w->show();
    w->setFocus(Qt::OtherFocusReason);
    return w;
}

void ShowModalForm(const QString& className) {
    std::unique_ptr<QWidget> window(CreateForm(className));
    if (!window)
        return;
    // Remembered before the window opens, because the active window changes while it is up.
    const QPointer<QWidget> before = QApplication::activeWindow();
    if (auto* dialog = qobject_cast<QDialog*>(window.get())) {
        dialog->exec();
    } else {
        window->setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        CloseWatcher watcher(loop);
        window->installEventFilter(&watcher);
        window->show();
        // Blocks in DialogExec mode until CloseWatcher quits the loop. The filter is installed
        // only while the loop runs.
        loop.exec(QEventLoop::DialogExec);
        window->removeEventFilter(&watcher);
    }
    // The window is deleted here for both branches, once its loop or exec has returned, not by
    // closing it.
    window.reset();
    // Shortcuts of the window below work again only once it is active.
    if (before)
        before->activateWindow();
}

// For REGISTER_FORM_CLASS objects this runs during static initialisation. The name comes from the
// class identifier, so Latin-1 is enough.
FormRegistrar::FormRegistrar(const char* className, FormFactory factory)
    : m_className(QString::fromLatin1(className)) {
    RegisterFormClass(m_className, std::move(factory));
}

// Unregisters by name when the registrar dies; for static registrars that is at program exit.
FormRegistrar::~FormRegistrar() {
    UnregisterFormClass(m_className);
}
