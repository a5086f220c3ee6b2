/*
 * The login dialog looks up the operator when the code box loses focus and checks the password
 * when OK is pressed. edtCodeExit keeps the found code, name and stored password in members.
 * btnOkClick verifies the typed password against them, re-stores old clear text as a hash, and
 * sets CurOperNo and CurOperName before accepting. The window is frameless and translucent, so
 * LoginPicture paints its rounded shape, and the event filter on the picture moves or resizes the
 * window by mouse.
 */
#include "main/Login.h"

#include "app/MainDM.h"
#include "app/Messages.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "lib/Password.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int kBrandWidth = 230;
constexpr qreal kRadius = 10;

// The background picture: a drawn brand panel on the left, a white panel
// for the form on the right, rounded corners (outside them the window is
// transparent).
class LoginPicture final : public QWidget {
  public:
    explicit LoginPicture(QWidget* parent) : QWidget(parent), m_svg(QStringLiteral(":/tallo/login.svg")) {
        setObjectName(QStringLiteral("Image1"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel border stroke on pixel centres, so it is not cut
        // at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, kRadius, kRadius);
        p.fillPath(shape, QColor(0xfb, 0xfc, 0xfe));
        p.save();
        // Clipping keeps the SVG and texts inside the rounded corners, since outside them the
        // window is transparent.
        p.setClipPath(shape);
        m_svg.render(&p, QRectF(0, 0, kBrandWidth, height()));

        // Brand texts on the picture.
        QFont f = font();
        f.setPixelSize(26);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(24, 36, kBrandWidth - 30, 36), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Tallo进销存"));
        f.setPixelSize(17);
        f.setBold(false);
        p.setFont(f);
        p.drawText(QRect(25, 74, kBrandWidth - 30, 26), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("管理系统"));
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(QRect(25, 104, kBrandWidth - 30, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("V9.1.3 标准版"));
        p.drawText(QRect(25, 128, kBrandWidth - 30, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("简单、好用的进销存软件！"));

        // Title of the form panel.
        f.setPixelSize(22);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x1f, 0x3b, 0x57));
        p.drawText(QRect(kBrandWidth + 34, 26, width() - kBrandWidth - 60, 40),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("系统登陆"));
        p.fillRect(QRect(kBrandWidth + 36, 68, 36, 3), QColor(0x2b, 0x7f, 0xc7));
        // The clip is dropped before the border is stroked, so the outline is drawn whole.
        p.restore();
        p.setPen(QPen(QColor(0x15, 0x5a, 0x9c, 120), 1));
        p.drawPath(shape);
    }

  private:
    QSvgRenderer m_svg;
};

} // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("系统登陆"));
    // Together with the frameless flag, this lets the area outside LoginPicture's rounded shape
    // show through.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    resize(600, 360);
    setMinimumSize(540, 330);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Image1 = new LoginPicture(this);
    outer->addWidget(Image1);
    Image1->installEventFilter(this);

    auto* row = new QHBoxLayout(Image1);
    // The left margin starts the form 34 pixels right of the brand panel. The top margin of 88
    // puts it below the title and the bar painted at y 68.
    row->setContentsMargins(kBrandWidth + 34, 88, 36, 22);

    auto* form = new QVBoxLayout;
    form->setSpacing(10);
    row->addLayout(form);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, Image1);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    edtCode = new QLineEdit(Image1);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    // The limits 50 and 18 equal kOperNoMaxLength and kPasswordMaxLength in Operators.h.
    edtCode->setMaxLength(50);
    edtPwd = new QLineEdit(Image1);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setMaxLength(18);
    edtPwd->setEchoMode(QLineEdit::Password);
    edtName = new QLineEdit(Image1);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setReadOnly(true);
    // Being read-only and without focus, the name box is skipped by both Tab and Enter navigation.
    edtName->setFocusPolicy(Qt::NoFocus);
    for (QLineEdit* e : {edtCode, edtPwd, edtName})
        e->setMinimumHeight(30);
    grid->addWidget(label(QStringLiteral("操作员编码：")), 0, 0);
    grid->addWidget(edtCode, 0, 1);
    grid->addWidget(label(QStringLiteral("密  码：")), 1, 0);
    grid->addWidget(edtPwd, 1, 1);
    grid->addWidget(label(QStringLiteral("姓名：")), 2, 0);
    grid->addWidget(edtName, 2, 1);
    form->addLayout(grid);

    lblHint = new QLabel(QStringLiteral("默认编码 001，密码空"), Image1);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    form->addWidget(lblHint, 0, Qt::AlignRight);
    form->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("登 录"), Image1);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取 消"), Image1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnOk, btnCancel}) {
        b->setMinimumSize(96, 34);
        b->setAutoDefault(true);
        // No button is the default, so Enter in a line edit does not log in; keyPressEvent moves
        // the focus instead.
        b->setDefault(false);
        buttons->addWidget(b);
    }
    form->addLayout(buttons);

    setTabOrder(edtCode, edtPwd);
    setTabOrder(edtPwd, btnOk);
    setTabOrder(btnOk, btnCancel);

    edtCode->installEventFilter(this);
    connect(btnOk, &QPushButton::clicked, this, &TfrmLogin::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtCode->setFocus();
}

Qt::Edges TfrmLogin::DragEdges(const QPoint& pos, const QSize& size) {
    // pos is in Image1's coordinates. A press within 5 pixels of the left or right edge resizes
    // from that side and the top together; for example, x 597 in a 600-wide window gives the
    // top-right corner. A press within 3 pixels of the top resizes upward, and an empty result
    // means move.
    if (pos.x() < 5)
        return Qt::TopEdge | Qt::LeftEdge;
    if (pos.x() > size.width() - 5)
        return Qt::TopEdge | Qt::RightEdge;
    if (pos.y() < 3)
        return Qt::TopEdge;
    return {};
}

void TfrmLogin::edtCodeExit() {
    const QString code = edtCode->text();
    // An empty code returns without touching the operator already found.
    if (code.isEmpty())
        return;
    // dmMain's shared qryExec is used here and closed again on both paths.
    Query& q = dmMain->qryExec;
    q.setSql(QStringLiteral("select * from operator where operno=:operno"));
    q.bind(QStringLiteral("operno"), code);
    q.open();
    if (q.isEmpty()) {
        q.close();
        m_operNo.clear();
        m_operName.clear();
        // Clearing everything makes a later OK click ask for a code instead of using the previous
        // operator.
        m_pwd = QVariant();
        edtCode->clear();
        edtName->clear();
        Messages::error(QStringLiteral("编码不存在！"), QStringLiteral("错误"));
        edtCode->setFocus();
        return;
    }
    m_operNo = code;
    m_operName = q.field(QStringLiteral("opername")).toString();
    // The stored password is kept as read, Null included, and it is compared only at OK.
    m_pwd = q.field(QStringLiteral("pwd"));
    edtName->setText(m_operName);
    q.close();
}

void TfrmLogin::btnOkClick() {
    // m_operNo is set only by a successful lookup in edtCodeExit, which runs when the code box
    // loses focus, for example to the OK button.
    if (m_operNo.isEmpty()) {
        Messages::error(QStringLiteral("请输入操作员编码"), QStringLiteral("提示"));
        edtCode->setFocus();
        return;
    }
    const QString typed = edtPwd->text();
    if (!VerifyPassword(typed, m_pwd)) {
        Messages::error(QStringLiteral("密码不正确"), QStringLiteral("提示"));
        return;
    }
    if (PasswordNeedsUpgrade(m_pwd)) {
        // Clear text left by an older version: store it hashed from now on.
        // A database that cannot be written still lets the operator in; the
        // hash is written at a later login.
        try {
            Query& q = dmMain->qryExec;
            q.setSql(QStringLiteral("update operator set pwd=:pwd where operno=:operno"));
            q.bind(QStringLiteral("pwd"), HashPassword(typed));
            q.bind(QStringLiteral("operno"), m_operNo);
            q.exec();
            q.close();
        } catch (const std::exception& e) {
            qWarning("password not re-stored as a hash: %s", e.what());
        }
    }
    // The logged-in operator is published only after the password has matched.
    CurOperNo = m_operNo;
    CurOperName = m_operName;
    accept();
}

void TfrmLogin::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Enter moves to the next control; on a button it presses it.
        if (!qobject_cast<QPushButton*>(focusWidget())) {
            focusNextChild();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtCode && event->type() == QEvent::FocusOut) {
        // Runs after the focus has left, like the exit of the code box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Losing focus by switching windows or by opening a popup does not count as leaving the
        // box, so neither causes a lookup or an error message.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            edtCodeExit();
        // Returning false lets the line edit handle its own focus-out.
        return false;
    }
    if (watched == Image1) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::LeftButton)
                break;
            const Qt::Edges edges = DragEdges(me->position().toPoint(), Image1->size());
            QWindow* w = windowHandle();
            // The system resize or move is tried first. When a move is refused, it falls back to
            // manual dragging by the offset from the window's top-left; a refused resize does
            // nothing.
            const bool started = w && (edges ? w->startSystemResize(edges) : w->startSystemMove());
            if (!started && !edges) {
                m_dragging = true;
                m_dragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
            }
            // The press is consumed either way, so the picture does nothing else with it.
            return true;
        }
        case QEvent::MouseMove:
            if (m_dragging) {
                move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_dragOffset);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // The release is not consumed; it only ends a manual drag.
            m_dragging = false;
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
