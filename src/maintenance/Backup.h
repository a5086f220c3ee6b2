#pragma once

// "数据备份": writes a backup archive jxc_ls_yyyyMMdd_HHmmss.bak of the database
// into the directory in edtDir, with a progress bar, while the program (and
// any till) keeps working on the database (lib/Backup.h).

#include "app/ModalBase.h"

#include <functional>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

class TfrmBackup final : public TfrmModalBase {
    Q_OBJECT
  public:
    explicit TfrmBackup(QWidget* parent = nullptr);

    QProgressBar* pbBackup;
    QLineEdit* edtDir;
    QToolButton* btnDir;
    QPushButton* btnBackup;
    QPushButton* btnCancel;

    // The browse button: the directory chooser, and the choice saved as the
    // backup directory.
    void btnDirClick();
    // "备份(&B)".
    void btnBackupClick();

    // The system's directory chooser; tests replace it for the lifetime of the object.
    using DirChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& start)>;
    class ScopedDirChooser {
      public:
        explicit ScopedDirChooser(DirChooser chooser);
        ~ScopedDirChooser();
        ScopedDirChooser(const ScopedDirChooser&) = delete;
        ScopedDirChooser& operator=(const ScopedDirChooser&) = delete;

      private:
        DirChooser m_previous;
    };

  private:
    static DirChooser& Chooser();
};
