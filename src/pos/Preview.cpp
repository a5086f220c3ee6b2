/*
 * Shows receipt lines read-only in a fixed-pitch font and sizes the window to them. btnOk runs the
 * caller's onPrint and then closes with OK; btnCancel and Esc close without printing.
 */
#include "pos/Preview.h"

#include "pos/PrintPos.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TfrmPreview::TfrmPreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    // The text box takes no focus, so keys stay with the buttons and Enter reaches the default
    // btnOk.
    RichEdit1->setFocusPolicy(Qt::NoFocus);
    btnOk = new QPushButton(QStringLiteral("打印(Enter)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(Esc)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    for (QPushButton* b : {btnOk, btnCancel})
        b->setFixedHeight(32);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->addWidget(RichEdit1, 1);
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmPreview::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    btnOk->setFocus();
}

void TfrmPreview::SetLines(const QStringList& lines, int size) {
    m_lines = lines;
    QFont f(kReceiptFontFamily);
    f.setStyleHint(QFont::TypeWriter);
    // A size of 0 or less falls back to 10 points.
    f.setPointSize(size > 0 ? size : 10);
    RichEdit1->setFont(f);
    RichEdit1->setPlainText(lines.join(QLatin1Char('\n')));
    // As wide as the receipt's letters plus room for the margins.
    int width = 0;
    const QFontMetrics fm(f);
    for (const QString& l : lines)
        width = qMax(width, fm.horizontalAdvance(l));
    // Width is the widest line, at least 240, plus 100. Height is the line spacing times the line
    // count plus two, plus 60, kept within 300–720. For example, 20 lines at spacing 18 give
    // 18×22+60 = 456.
    resize(qMax(width, 240) + 100, qBound(300, fm.lineSpacing() * (int(lines.size()) + 2) + 60, 720));
}

void TfrmPreview::btnOkClick() {
    // The window closes with OK even without onPrint; ShowPreview's onPrint reports printing
    // errors itself instead of throwing.
    if (onPrint)
        onPrint();
    accept();
}
