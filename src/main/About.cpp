/*
 * The About dialog shows a fixed-size painted picture above a single OK button. AboutPicture draws
 * everything in paintEvent, and the dialog lays it out edge to edge and sizes itself to its
 * contents.
 */
#include "main/About.h"

#include "app/FormRegistry.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

REGISTER_FORM_CLASS(TfrmAbout);

namespace {

class AboutPicture final : public QWidget {
  public:
    explicit AboutPicture(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("Image1"));
        // This fixed size, together with SetFixedSize on the dialog's layout, keeps the whole
        // dialog at one size.
        setFixedSize(440, 230);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0x2f, 0x8f, 0xdc));
        g.setColorAt(1, QColor(0x15, 0x5a, 0x9c));
        p.fillRect(rect(), g);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 16));
        // Both circles are centred near corners and drawn in faint white, so only parts of them
        // show over the gradient.
        p.drawEllipse(QPoint(width() - 40, 30), 110, 110);
        p.drawEllipse(QPoint(30, height()), 90, 90);

        // The icon is drawn at 72 by 72 on the left, and the texts start at x 124, to its right.
        QIcon(QStringLiteral(":/tallo/icons/app.svg")).paint(&p, QRect(32, 40, 72, 72));

        QFont f = font();
        f.setPixelSize(26);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(124, 38, width() - 140, 40), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Tallo进销存管理系统"));
        f.setPixelSize(14);
        f.setBold(false);
        p.setFont(f);
        p.drawText(QRect(126, 80, width() - 140, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("【V9.1.3】（Build 20141201）  标准版"));
        p.setPen(QColor(255, 255, 255, 210));
        p.drawText(QRect(32, 140, width() - 64, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("简单、好用的进销存软件！"));
        p.drawText(QRect(32, 168, width() - 64, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("前台销售 · 进货 · 盘点 · 库存 · 成本 · 报表"));
    }
};

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于..."));
    auto* layout = new QVBoxLayout(this);
    // There is no margin except at the bottom, so the picture reaches the dialog's edges and 12
    // pixels remain under the button.
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(12);
    layout->addWidget(new AboutPicture(this));
    auto* btnOk = new QPushButton(QStringLiteral("确 定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setMinimumSize(96, 32);
    // As the default button it is pressed by Enter, which accepts the dialog.
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(btnOk, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
