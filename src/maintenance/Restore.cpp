/*
 * Builds the restore dialog and runs a restore in two phases. First a RestoreJob checks the chosen
 * archive (Prepare) while the window is busy. Only if that succeeds and every work page closes is
 * the connection closed, the file installed and the database reopened through dmMain->Connect. The
 * file dialog is reached through a replaceable FileChooser kept in a function-local static, which
 * ScopedFileChooser swaps and puts back when it is destroyed. A failure in either phase is
 * gathered into one error message, and the progress bar goes back to 0 whenever the restore fails
 * or is refused.
 */
#include "maintenance/Restore.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/SqlError.h"
#include "lib/Backup.h"
#include "maintenance/MaintenanceUi.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The chooser is a function-local static, so it is built on first use and every ScopedFileChooser
// swaps this one object.
TfrmRestore::FileChooser& TfrmRestore::Chooser() {
    static FileChooser chooser = [](QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    };
    return chooser;
}

// The current chooser is saved before it is replaced, so nested scopes unwind in reverse order as
// each destructor puts back the one it saved.
TfrmRestore::ScopedFileChooser::ScopedFileChooser(FileChooser chooser) : m_previous(Chooser()) {
    Chooser() = std::move(chooser);
}

TfrmRestore::ScopedFileChooser::~ScopedFileChooser() {
    Chooser() = std::move(m_previous);
}

TfrmRestore::TfrmRestore(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmRestore"));
    setWindowTitle(QStringLiteral("数据恢复"));

    auto* group = new QGroupBox(QStringLiteral("提示"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    pbRestore = MakeProgressBar(group, QStringLiteral("pbRestore"));
    pbRestore->setMinimumWidth(340);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(new QLabel(QStringLiteral("恢复进度"), group), 0, 0);
    grid->addWidget(pbRestore, 0, 1);
    grid->setColumnStretch(1, 1);

    btnRestore = new QPushButton(QStringLiteral("恢复(&R)"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnRestore->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    LayOutGroupWindow(this, group, grid,
                      {{QStringLiteral("恢复数据之前要慎重！"), true},
                       {QStringLiteral("恢复数据后，系统当前的数据将被取代")},
                       {QStringLiteral("恢复数据时，应选择最后一次生成的最新备份文件")}},
                      {btnRestore, btnCancel});

    connect(btnRestore, &QPushButton::clicked, this, &TfrmRestore::btnRestoreClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    btnRestore->setFocus();
}

void TfrmRestore::btnRestoreClick() {
    const QString file = Chooser()(this, QStringLiteral("选择备份文件"), SavedBackupDir(),
                                   QStringLiteral("backup files(*.bak)"));
    // An empty name means the dialog was cancelled, so nothing is checked or changed.
    if (file.isEmpty())
        return;
    if (!QFileInfo(file).isFile()) {
        Messages::error(QStringLiteral("文件不存在"));
        return;
    }
    if (!Messages::question(RestoreQuestionText(file)))
        return;

    // The path is read while the connection is still open; the reopen lambda below uses this same
    // path after the connection is closed.
    const QString dbPath = dmMain->conn.path();
    RestoreJob job(file, dbPath);
    QString error;
    {
        BusyWindow busy(this, {btnRestore, btnCancel});
        pbRestore->setValue(0);
        try {
            // The archive and its database are checked before anything changes.
            job.Prepare(ProgressTo(pbRestore));
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
    }
    // No page may keep working on the database that goes away.
    if (error.isEmpty() && CloseWorkPages(kRestorePagesOpenText)) {
        BusyWindow busy(this, {btnRestore, btnCancel});
        // The connection is closed before Install, which then runs the lambda to open the database
        // again.
        dmMain->conn.close();
        try {
            // Opened again as at start-up: an older database is brought up to date.
            job.Install([dbPath] { dmMain->Connect(dbPath); });
            pbRestore->setValue(100);
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        // The main window is reloaded whether Install succeeded or threw, because the connection
        // was closed in either case.
        ReloadMainWindow();
    } else if (error.isEmpty()) {
        // A page stayed open: this path shows no error message, leaves the bar at 0 and puts focus
        // back on 恢复.
        pbRestore->setValue(0);
        btnRestore->setFocus();
        return;
    }
    if (!error.isEmpty()) {
        // A failure in either phase ends here, with the bar reset and focus back on 恢复 for another
        // try.
        pbRestore->setValue(0);
        Messages::error(QStringLiteral("恢复失败(") + error + QStringLiteral(")，当前数据没有改变"),
                        QStringLiteral("错误"));
        btnRestore->setFocus();
        return;
    }
    Messages::information(kRestoreDoneText);
    // After a success, focus moves to 取消 so that Enter does not start a second restore.
    btnCancel->setFocus();
}

REGISTER_FORM_CLASS(TfrmRestore);
