/*
 * A modal dialog that lists operators by code and name and lets the user create, delete and clear
 * passwords. The list comes from the operator table into a RecordSet that the grid displays and
 * that the dialog owns. Each button handler reads the current code through CurrentOperno and acts
 * through the functions from lib/Operators. It then calls Reload with the code that should stay
 * current. Creating runs TfrmOperatorAdd modally, and the close button rejects the dialog.
 */
#include "main/Operator.h"

#include "app/FormRegistry.h"
#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/Query.h"
#include "db/RecordSet.h"
#include "lib/Operators.h"
#include "main/OperatorAdd.h"
#include "widgets/DataGrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmOperator::TfrmOperator(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmOperator"));
    setWindowTitle(QStringLiteral("操作员设置"));

    // The record set has no parent, so the destructor deletes it itself after detaching it from
    // the grid.
    ADOQuery1 = new RecordSet;
    gbList = new QGroupBox(QStringLiteral("操作员列表"), this);
    gbList->setObjectName(QStringLiteral("gbList"));
    grid = new DataGrid(gbList);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns({Column("operno", "编码").withWidth(110), Column("opername", "名称")});
    grid->setColumnsFitWidth(true);
    grid->setRecordSet(ADOQuery1);
    auto* listLayout = new QVBoxLayout(gbList);
    listLayout->setContentsMargins(10, 14, 10, 10);
    listLayout->addWidget(grid);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
        return b;
    };
    btnAppend = button("btnAppend", QStringLiteral("创建"));
    btnDel = button("btnDel", QStringLiteral("删除"));
    btnPwd = button("btnPwd", QStringLiteral("清空密码"));
    btnClose = button("btnClose", QStringLiteral("退出"));
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    buttons->addSpacing(14);
    buttons->addWidget(btnAppend);
    buttons->addWidget(btnDel);
    buttons->addWidget(btnPwd);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(14);
    layout->addWidget(gbList, 1);
    layout->addLayout(buttons);
    resize(470, 400);

    // The chain starts at the grid's view, the widget that takes the focus once the constructor
    // has loaded the list.
    setTabOrder(grid->view(), btnAppend);
    setTabOrder(btnAppend, btnDel);
    setTabOrder(btnDel, btnPwd);
    setTabOrder(btnPwd, btnClose);

    connect(btnAppend, &QPushButton::clicked, this, &TfrmOperator::btnAppendClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmOperator::btnDelClick);
    connect(btnPwd, &QPushButton::clicked, this, &TfrmOperator::btnPwdClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    Reload();
    grid->view()->setFocus();
}

TfrmOperator::~TfrmOperator() {
    // The grid is detached first so it holds no pointer to the record set deleted on the next
    // line.
    grid->setRecordSet(nullptr);
    delete ADOQuery1;
}

void TfrmOperator::Reload(const QString& keepOperno) {
    Query q(dmMain->conn);
    // The password hashes stay in the database.
    q.setSql(QStringLiteral("select operno, opername from operator order by operno"));
    q.open();
    ADOQuery1->load(q);
    // An empty code skips the locate, so callers with nothing to keep leave the position to load.
    if (!keepOperno.isEmpty())
        ADOQuery1->locate(QStringLiteral("operno"), keepOperno);
}

QString TfrmOperator::CurrentOperno() const {
    // An empty list and a list with no current row both give "", which the delete and password
    // handlers take as nothing to act on.
    if (ADOQuery1->isEmpty() || ADOQuery1->recNo() < 0)
        return {};
    return ADOQuery1->fieldText(QStringLiteral("operno"));
}

void TfrmOperator::btnAppendClick() {
    // The code is taken before the add dialog runs, because that dialog may store several
    // operators and Reload would otherwise lose the user's place.
    const QString current = CurrentOperno();
    TfrmOperatorAdd dlg(this);
    dlg.exec();
    Reload(current);
}

void TfrmOperator::btnDelClick() {
    const QString operno = CurrentOperno();
    if (operno.isEmpty())
        return;
    // A non-empty text means the delete is refused; it is shown as information and nothing is
    // asked or deleted.
    const QString refusal = OperatorDeleteRefusal(operno, ADOQuery1->fieldText(QStringLiteral("opername")));
    if (!refusal.isEmpty()) {
        Messages::information(refusal);
        return;
    }
    if (!Messages::question(QStringLiteral("确认要删除该操作员吗？")))
        return;
    // The row after it (or before it, for the last) becomes current.
    const int row = ADOQuery1->recNo();
    // With 4 rows and row 3 current (the last), next is 2; with row 1 current, next is 2; with a
    // single row, next is -1 and neighbour stays "". The code is read now because Reload replaces
    // the rows.
    const int next = row + 1 < ADOQuery1->recordCount() ? row + 1 : row - 1;
    const QString neighbour =
        next >= 0 ? ADOQuery1->value(next, ADOQuery1->fieldIndex(QStringLiteral("operno"))).toString() : QString();
    // If the delete fails, it is logged and reported as the operator being in use; the list is not
    // read again.
    try {
        DeleteOperator(operno);
    } catch (const std::exception& e) {
        qWarning("operator not deleted: %s", e.what());
        Messages::error(QStringLiteral("操作员正在使用！"));
        return;
    }
    Reload(neighbour);
}

void TfrmOperator::btnPwdClick() {
    const QString operno = CurrentOperno();
    if (operno.isEmpty())
        return;
    if (!Messages::question(QStringLiteral("确认进行本操作吗？"), QStringLiteral("提示")))
        return;
    ClearOperatorPassword(operno); // an error reaches the application-wide handler
    Messages::information(QStringLiteral("操作成功"));
}

REGISTER_FORM_CLASS(TfrmOperator);
