/*
 * Builds the backup dialog: a progress bar, a directory box with a browse button, and backup and
 * cancel buttons, laid out by the shared maintenance helpers. The browse button goes through a
 * replaceable directory chooser kept in a function-local static, which ScopedDirChooser swaps in
 * and later restores; the chosen directory is shown with native separators and saved at once. The
 * backup button checks the typed directory, then calls BackupDatabase on the open connection's
 * file with the current time and a progress callback that drives the bar, while BusyWindow keeps
 * the controls disabled. Failures are caught and only reported after the busy guard has re-enabled
 * the controls.
 */
#include "maintenance/Backup.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/SqlError.h"
#include "lib/Backup.h"
#include "maintenance/MaintenanceUi.h"
#include "widgets/KeyNav.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The static is built on first call with the system dialog, and a reference is returned so
// ScopedDirChooser can assign over it.
TfrmBackup::DirChooser& TfrmBackup::Chooser() {
    static DirChooser chooser = [](QWidget* parent, const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, caption, start);
    };
    return chooser;
}

// The chooser in place at construction is kept and put back by the destructor, so nested scopes
// unwind in reverse order.
TfrmBackup::ScopedDirChooser::ScopedDirChooser(DirChooser chooser) : m_previous(Chooser()) {
    Chooser() = std::move(chooser);
}

TfrmBackup::ScopedDirChooser::~ScopedDirChooser() {
    Chooser() = std::move(m_previous);
}

TfrmBackup::TfrmBackup(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(QStringLiteral("数据备份"));

    auto* group = new QGroupBox(QStringLiteral("提示"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    pbBackup = MakeProgressBar(group, QStringLiteral("pbBackup"));
    edtDir = new QLineEdit(group);
    edtDir->setObjectName(QStringLiteral("edtDir"));
    edtDir->setMinimumWidth(340);
    btnDir = new QToolButton(group);
    btnDir->setObjectName(QStringLiteral("btnDir"));
    btnDir->setText(QStringLiteral("…"));
    btnDir->setToolTip(QStringLiteral("选择目录 (F4)"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    auto* lblProgress = new QLabel(QStringLiteral("备份进度"), group);
    auto* lblDir = new QLabel(QStringLiteral("备份至->"), group);
    lblDir->setBuddy(edtDir);
    grid->addWidget(lblProgress, 0, 0);
    grid->addWidget(pbBackup, 0, 1, 1, 2);
    grid->addWidget(lblDir, 1, 0);
    grid->addWidget(edtDir, 1, 1);
    grid->addWidget(btnDir, 1, 2);
    grid->setColumnStretch(1, 1);

    // As the default button, it is the one Enter presses when no other push button has the focus.
    btnBackup = new QPushButton(QStringLiteral("备份(&B)"), this);
    btnBackup->setObjectName(QStringLiteral("btnBackup"));
    btnBackup->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // The first note is flagged as a warning, so it is shown in red; the other two use the plain
    // style.
    LayOutGroupWindow(this, group, grid,
                      {{QStringLiteral("为安全起见，建议每天备份数据！"), true},
                       {QStringLiteral("备份文件的后缀为 .bak，压缩格式，支持winzip，winrar解压")},
                       {QStringLiteral("备份文件名份格式为：jxc_ls_yyyyMMdd_HHmmss.bak。")}},
                      {btnBackup, btnCancel});

    connect(btnDir, &QToolButton::clicked, this, &TfrmBackup::btnDirClick);
    connect(btnBackup, &QPushButton::clicked, this, &TfrmBackup::btnBackupClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // F4 opens the directory chooser from anywhere in the window.
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) {
        // Only a bare F4 inside this window is taken; returning false lets every other key go on
        // as usual.
        if (target->window() != this || e->key() != Qt::Key_F4 || e->modifiers() != Qt::NoModifier)
            return false;
        btnDir->click();
        return true;
    });

    // Shown: the directory last chosen.
    edtDir->setText(QDir::toNativeSeparators(SavedBackupDir()));
    edtDir->setFocus();
}

void TfrmBackup::btnDirClick() {
    // The dialog opens at whatever is typed in the box; an empty result means it was cancelled,
    // and the box is left untouched.
    const QString chosen = Chooser()(this, QStringLiteral("请选择备份文件存放的目录"), edtDir->text());
    if (chosen.isEmpty())
        return;
    // cleanPath drops doubled and trailing separators before the native form is shown, for example
    // "C:/data//bak/" becomes "C:/data/bak", shown as "C:\data\bak" on Windows.
    const QString dir = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    edtDir->setText(dir);
    edtDir->setCursorPosition(int(dir.size()));
    edtDir->setFocus();
    try {
        // Saved in '/' form, while the box shows native separators; if saving fails the directory
        // stays in the box, so a backup can still be made.
        SaveBackupDir(QDir::cleanPath(chosen));
    } catch (const std::exception& e) {
        Messages::error(QStringLiteral("保存失败(") + ErrorText(e) + u')', QStringLiteral("错误"));
    }
}

void TfrmBackup::btnBackupClick() {
    // The box text is turned back into '/' form and trimmed; BackupDirRefusal returns a non-empty
    // message when the directory cannot be used.
    const QString dir = QDir::fromNativeSeparators(edtDir->text().trimmed());
    const QString refusal = BackupDirRefusal(dir);
    if (!refusal.isEmpty()) {
        Messages::error(refusal);
        edtDir->setFocus();
        return;
    }
    QString archive;
    QString error;
    {
        // The error is only kept in a string inside this scope, so BusyWindow re-enables the
        // controls and restores the cursor before any message box opens.
        BusyWindow busy(this, {btnBackup, btnCancel, btnDir, edtDir});
        pbBackup->setValue(0);
        try {
            archive = BackupDatabase(dmMain->conn.path(), dir, QDateTime::currentDateTime(),
                                     ProgressTo(pbBackup));
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
    }
    if (!error.isEmpty()) {
        // A failed run may have moved the bar part way, so it is reset to 0.
        pbBackup->setValue(0);
        Messages::error(QStringLiteral("备份失败(") + error + u')', QStringLiteral("错误"));
        edtDir->setFocus();
        return;
    }
    Messages::information(QStringLiteral("备份成功，文件名为：\n") + QFileInfo(archive).fileName());
    btnBackup->setFocus();
}

REGISTER_FORM_CLASS(TfrmBackup);
