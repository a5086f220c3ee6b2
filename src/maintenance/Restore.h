#pragma once

// "数据恢复": puts the database of a backup archive in place of the current one.
// The archive is checked before anything changes (lib/Backup.h); then every
// work page is closed, the connection closed, the checked file put in place and
// the database opened again as at start-up. A refusal leaves the current data
// and the open pages as they were.

#include "app/ModalBase.h"

#include <functional>

class QProgressBar;
class QPushButton;

class TfrmRestore final : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmRestore(QWidget* parent = nullptr);

    QProgressBar* pbRestore;
    QPushButton* btnRestore;
    QPushButton* btnCancel;

    // "恢复(&R)".
    void btnRestoreClick();

    // The system's file-open dialog; tests replace it for the lifetime of the object.
    using FileChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                                              const QString& filter)>;
    class ScopedFileChooser {
      public:
        explicit ScopedFileChooser(FileChooser chooser);
        ~ScopedFileChooser();
        ScopedFileChooser(const ScopedFileChooser&) = delete;
        ScopedFileChooser& operator=(const ScopedFileChooser&) = delete;

      private:
        FileChooser m_previous;
    };

  private:
    static FileChooser& Chooser();
};

// Shown when a page could not be closed before a restore.
inline const QString kRestorePagesOpenText = QStringLiteral("还有页面没有关闭，恢复没有进行，当前数据没有改变");
