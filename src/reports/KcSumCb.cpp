/*
 * Adds analysis extras to report windows: a progress row under the filters, driven by the frame's
 * progress callback, and a red notice line refreshed after each query. The stock cost window
 * builds on the stock-cost description, keeps the bar in prg and makes the grid header tall enough
 * for two-line titles.
 */
#include "reports/KcSumCb.h"

#include "app/FormRegistry.h"
#include "reports/StockReports.h"
#include "widgets/DataGrid.h"
#include "widgets/ReportFrame.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

QProgressBar* AddAnalysisProgress(TfrmReport* w) {
    ReportFrame* f = w->frame;
    auto* bar = new QProgressBar(f->gbQuery);
    bar->setObjectName(QStringLiteral("prg"));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(true);
    bar->setFixedHeight(20);
    auto* label = new QLabel(QStringLiteral("进度指示："), f->gbQuery);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Added as a new last row: the label in column 0, the bar across columns 1 to 3.
    if (auto* g = qobject_cast<QGridLayout*>(f->gbQuery->layout())) {
        const int row = g->rowCount();
        g->addWidget(label, row, 0);
        g->addWidget(bar, row, 1, 1, 3);
    }
    // The callback stays in the frame and may outlive the bar; the QPointer makes it do nothing
    // then, and an unchanged percent repaints nothing.
    QPointer<QProgressBar> p(bar);
    f->progress = [p](int percent) {
        if (!p || p->value() == percent)
            return;
        p->setValue(percent);
        // Painted while the work runs; no key or click is taken meanwhile.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    return bar;
}

QLabel* AddAnalysisNotice(TfrmReport* w) {
    ReportFrame* f = w->frame;
    auto* label = new QLabel(f);
    label->setObjectName(QStringLiteral("lblNotice"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b3261e; font-weight: bold; padding: 2px 6px;"));
    label->hide();
    // Inserted at position 1 of the frame's vertical layout, right after its first item.
    if (auto* root = qobject_cast<QVBoxLayout*>(f->layout()))
        root->insertWidget(1, label);
    QObject::connect(f, &ReportFrame::queried, label, [f, label] {
        const QString text = f->def().notice ? f->def().notice(f->params()) : QString();
        label->setText(text);
        label->setVisible(!text.isEmpty());
    });
    return label;
}

TfrmKcSumCb::TfrmKcSumCb(QWidget* parent) : TfrmReport(StockCostReport(), parent) {
    prg = AddAnalysisProgress(this);
    // Two-level titles ("期初" over "数量"): room for both lines.
    QHeaderView* h = grid->view()->horizontalHeader();
    QFont bold = h->font();
    bold.setBold(true);
    // Example: a bold line spacing of 17 px gives a 46 px header.
    h->setFixedHeight(2 * QFontMetrics(bold).lineSpacing() + 12);
}

REGISTER_FORM_CLASS(TfrmKcSumCb);
