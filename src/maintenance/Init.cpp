/*
 * Builds the data-initialisation dialog: six check boxes in a two-column grid, a red warning note,
 * and delete and exit buttons. The bills box is ticked and disabled, and the other five ticks are
 * copied into InitOptions for InitialiseData. Deleting first asks for confirmation, then closes
 * every work page of the main window, then runs the deletion while BusyWindow disables both
 * buttons. On success the main window is reloaded from the database before the success message; an
 * exception is shown as an error and the dialog stays open.
 */
#include "maintenance/Init.h"

#include "app/FormRegistry.h"
#include "app/Messages.h"
#include "db/SqlError.h"
#include "lib/DataInit.h"
#include "maintenance/MaintenanceUi.h"
#include "widgets/KeyNav.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInit::TfrmInit(QWidget* parent) : TfrmModalBase(parent) {
    setObjectName(QStringLiteral("frmInit"));
    setWindowTitle(QStringLiteral("数据初始化"));

    auto* group = new QGroupBox(QStringLiteral("请选择删除项目"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setMinimumWidth(380);
    // Each box gets a tooltip listing what its group covers.
    auto check = [group](const char* name, const QString& caption, const QString& note) {
        auto* c = new QCheckBox(caption, group);
        c->setObjectName(QString::fromLatin1(name));
        c->setToolTip(note);
        return c;
    };
    chkDj = check("chkDj", QStringLiteral("所有单据"), QStringLiteral("单据、库存、成本期间、单据编号、会员积分"));
    chkGoods = check("chkGoods", QStringLiteral("商品目录"), QStringLiteral("商品和商品类别"));
    chkBrand = check("chkBrand", QStringLiteral("品牌信息"), QStringLiteral("品牌；保留的商品不再指向已删除的品牌"));
    chkSeller = check("chkSeller", QStringLiteral("厂商档案"), QStringLiteral("厂商和厂商类别"));
    chkMember = check("chkMember", QStringLiteral("会员信息"), QStringLiteral("会员、会员类型、积分调整"));
    chkOper = check("chkOper", QStringLiteral("操作员信息"), QStringLiteral("权限，以及 admin 以外的操作员"));
    chkDj->setChecked(true);
    // btnDelClick never reads chkDj, so bills are emptied whatever its state; disabling it only
    // shows this.
    chkDj->setEnabled(false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(36);
    grid->setVerticalSpacing(14);
    const QList<QCheckBox*> boxes{chkDj, chkGoods, chkBrand, chkSeller, chkMember, chkOper};
    for (int i = 0; i < boxes.size(); ++i)
        grid->addWidget(boxes[i], i / 2, i % 2);
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(18, 16, 18, 14);
    inner->setSpacing(14);
    inner->addLayout(grid);
    inner->addWidget(MakeNote(group, QStringLiteral("删除的数据不能恢复，请先做好数据备份！"), true));

    btnDel = new QPushButton(QStringLiteral("删除"), this);
    btnDel->setObjectName(QStringLiteral("btnDel"));
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Without auto-default, Enter does not press a button by itself; the key preview below decides
    // what Enter does.
    for (QPushButton* b : {btnDel, btnClose})
        b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(14);
    layout->addWidget(group);
    layout->addLayout(MakeButtonRow({btnDel, btnClose}));

    connect(btnDel, &QPushButton::clicked, this, &TfrmInit::btnDelClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Enter on a check box moves on (Space ticks it); on a button it presses it.
    new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) {
        // Only a plain Enter on a widget of this window is handled; everything else passes
        // through.
        if (!IsPlainEnter(e) || target->window() != this)
            return false;
        if (auto* b = qobject_cast<QPushButton*>(target))
            b->click();
        else
            FocusNextControl(target);
        return true;
    });
    chkGoods->setFocus();
}

void TfrmInit::btnDelClick() {
    // Confirmation comes before closing pages; if a page stays open, CloseWorkPages has already
    // told the user with kInitPagesOpenText and nothing is deleted.
    if (!Messages::question(kInitQuestionText))
        return;
    if (!CloseWorkPages(kInitPagesOpenText))
        return;
    InitOptions o;
    o.goods = chkGoods->isChecked();
    o.brand = chkBrand->isChecked();
    o.seller = chkSeller->isChecked();
    o.member = chkMember->isChecked();
    o.oper = chkOper->isChecked();
    QString error;
    {
        // The busy scope ends before any message, so the buttons are enabled again when the user
        // sees the result.
        BusyWindow busy(this, {btnDel, btnClose});
        try {
            InitialiseData(o);
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
    }
    if (!error.isEmpty()) {
        Messages::error(QStringLiteral("删除失败(") + error + u')', QStringLiteral("错误"));
        btnDel->setFocus();
        return;
    }
    // The reload runs before the success message, and its own failures go to
    // HandleApplicationException rather than to this method's error branch.
    ReloadMainWindow();
    Messages::information(QStringLiteral("删除成功"), QStringLiteral("成功"));
    btnClose->setFocus();
}

REGISTER_FORM_CLASS(TfrmInit);
