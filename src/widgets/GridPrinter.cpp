/*
 * Prints a DataGrid's visible columns, as shown, onto a QPrinter. Each page gets a title and a
 * shaded header row; the first page also gets the optional text lines. The data rows follow, the
 * footer row comes after the last row, and every page carries a page number. Column widths keep
 * the grid's proportions, scaled to the page width, and everything is laid out in 96-dpi logical
 * units scaled by the painter. preview() opens a Qt print-preview dialog whose repaints call
 * print() again, unless a function installed through ScopedPreview takes over.
 */
#include "widgets/GridPrinter.h"

#include "db/RecordSet.h"
#include "widgets/DataGrid.h"
#include "widgets/DisplayFormat.h"
#include "widgets/RecordSetModel.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

// 宋体 where it is installed; elsewhere a CJK font whose text PDF readers can extract.
QFont PrintFont(int pixelSize, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Zen Hei"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Empty by default, so preview() opens the real dialog.
GridPrinter::PreviewFunc& CurrentPreview() {
    static GridPrinter::PreviewFunc f;
    return f;
}

// Sizes in logical units: pixels of a 96 dpi screen, scaled onto the page.
constexpr int kTitleSize = 20;
constexpr int kLineSize = 15; // 11 pt
constexpr int kCellSize = 12; // 9 pt
constexpr int kRowHeight = 22;
constexpr int kPad = 4;

} // namespace

GridPrinter::GridPrinter(const DataGrid* grid) : m_grid(grid) {}

// Each "%[vN]" in a text line is replaced by the N-th value, counting from 1: with values
// {"A","B"}, "from %[v1] to %[v2]" prints "from A to B". A placeholder with no matching value
// stays as written.
QStringList GridPrinter::printedLines() const {
    QStringList out;
    for (QString line : m_lines) {
        for (int i = 0; i < m_values.size(); ++i)
            line.replace(QStringLiteral("%[v%1]").arg(i + 1), m_values[i]);
        out << line;
    }
    return out;
}

int GridPrinter::print(QPrinter* printer) const {
    printer->setFullPage(false);
    printer->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);

    const QVector<int> cols = m_grid->visibleColumns();
    QVector<double> widths;
    double total = 0;
    for (int c : cols) {
        // A column narrower than 40 logical units counts as 40 before the proportions are
        // computed.
        const double w = std::max(40, m_grid->columnWidth(c));
        widths << w;
        total += w;
    }

    QPainter p;
    if (!p.begin(printer))
        return 0;
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    // Converts logical units to device pixels; at 1200 dpi, one unit is 12.5 device pixels.
    const double dpiScale = printer->resolution() / 96.0;
    // Fit to the page width: the whole grid shrinks when it is wider than the page.
    double scale = dpiScale;
    // For example, a grid 1200 units wide at 12.5 gives 15000 px. On a 9000 px page, scale becomes
    // 7.5, so pageW is 1200 units and the grid fills the page exactly.
    if (total * dpiScale > page.width() && total > 0)
        scale = page.width() / total;
    p.scale(scale, scale);
    const double pageW = page.width() / scale;
    const double pageH = page.height() / scale;
    // The columns share the page's width in the grid's proportions.
    if (total > 0)
        for (double& w : widths)
            w *= pageW / total;

    const QStringList lines = printedLines();
    const QFont titleFont = PrintFont(kTitleSize, true);
    const QFont lineFont = PrintFont(kLineSize);
    const QFont cellFont = PrintFont(kCellSize);
    const QFont headFont = PrintFont(kCellSize, true);
    const double titleH = QFontMetrics(titleFont).height() + 12;
    const double lineH = QFontMetrics(lineFont).height() + 4;
    const double pageNoH = QFontMetrics(cellFont).height() + 8;
    const bool footer = m_grid->isFooterVisible();
    const int rows = m_grid->rowCount();

    // Rows per page: the first page also carries the text lines.
    const double firstBody = pageH - titleH - lines.size() * lineH - 6 - kRowHeight - pageNoH;
    const double otherBody = pageH - titleH - kRowHeight - pageNoH;
    // At least one row fits on each page, even when the title and lines fill it, so the row loop
    // always advances.
    const int firstRows = std::max(1, int(firstBody / kRowHeight));
    const int otherRows = std::max(1, int(otherBody / kRowHeight));
    // The footer row needs room under the last row.
    const int needed = rows + (footer ? 1 : 0);
    int pages = 1;
    if (needed > firstRows)
        pages += (needed - firstRows + otherRows - 1) / otherRows;

    const QColor line(0x80, 0x80, 0x80);
    // Uses the column's own horizontal alignment when it has one; otherwise the value's type
    // decides, with numbers set right.
    auto alignmentOf = [&](int c, const QVariant& v) -> Qt::Alignment {
        const Qt::Alignment a = m_grid->column(c).alignment & Qt::AlignHorizontal_Mask;
        if (a)
            return a;
        return IsNumberVariant(v) ? Qt::AlignRight : Qt::AlignLeft;
    };
    auto drawRow = [&](double y, const std::function<QString(int)>& text,
                       const std::function<Qt::Alignment(int)>& align, const QFont& font, bool shade) {
        double x = 0;
        p.setFont(font);
        for (int i = 0; i < cols.size(); ++i) {
            const QRectF cell(x, y, widths[i], kRowHeight);
            if (shade)
                p.fillRect(cell, QColor(0xee, 0xee, 0xee));
            p.setPen(line);
            p.drawRect(cell);
            p.setPen(Qt::black);
            const QRectF inner = cell.adjusted(kPad, 0, -kPad, 0);
            // Text wider than the padded cell is cut with an ellipsis rather than running into the
            // next column.
            const QString t = QFontMetrics(font).elidedText(text(i), Qt::ElideRight, int(inner.width()));
            p.drawText(inner, int(align(i) | Qt::AlignVCenter), t);
            x += widths[i];
        }
    };

    // row and footerDone carry across pages, so each page continues where the previous one
    // stopped.
    int row = 0;
    bool footerDone = !footer;
    for (int pg = 1; pg <= pages; ++pg) {
        if (pg > 1)
            printer->newPage();
        double y = 0;
        p.setFont(titleFont);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y, pageW, titleH), int(Qt::AlignHCenter | Qt::AlignVCenter), m_title);
        y += titleH;
        if (pg == 1) {
            p.setFont(lineFont);
            for (const QString& l : lines) {
                p.drawText(QRectF(0, y, pageW, lineH), int(Qt::AlignLeft | Qt::AlignVCenter), l);
                y += lineH;
            }
            y += 6;
        }
        drawRow(
            y, [&](int i) { return m_grid->titleText(cols[i]).replace(u'|', u' '); },
            [](int) { return Qt::AlignHCenter; }, headFont, true);
        y += kRowHeight;
        const int capacity = pg == 1 ? firstRows : otherRows;
        int used = 0;
        for (; row < rows && used < capacity; ++row, ++used) {
            drawRow(
                y, [&](int i) { return m_grid->cellText(row, cols[i]); },
                [&](int i) { return alignmentOf(cols[i], m_grid->model()->value(row, cols[i])); }, cellFont, false);
            y += kRowHeight;
        }
        // The footer prints only on the page where the rows end, and only if that page still has a
        // free slot. The +1 in needed guarantees such a slot on the last page.
        if (row >= rows && !footerDone && used < capacity) {
            drawRow(
                y, [&](int i) { return m_grid->footerText(cols[i]); },
                [&](int i) {
                    const GridColumn& col = m_grid->column(cols[i]);
                    // Sums and counts always stand right. A footer text uses its own alignment,
                    // then the column's, then left.
                    if (col.footer.kind == GridFooter::Kind::Sum || col.footer.kind == GridFooter::Kind::Count)
                        return Qt::Alignment(Qt::AlignRight);
                    if (col.footer.alignment & Qt::AlignHorizontal_Mask)
                        return col.footer.alignment & Qt::AlignHorizontal_Mask;
                    const Qt::Alignment a = col.alignment & Qt::AlignHorizontal_Mask;
                    return a ? a : Qt::Alignment(Qt::AlignLeft);
                },
                headFont, false);
            footerDone = true;
        }
        p.setFont(cellFont);
        p.setPen(Qt::black);
        // The page number sits at the bottom of the paint area, in the strip that pageNoH
        // reserves.
        p.drawText(QRectF(0, pageH - pageNoH, pageW, pageNoH), int(Qt::AlignHCenter | Qt::AlignBottom),
                   QStringLiteral("第 %1 页  共 %2 页").arg(pg).arg(pages));
    }
    p.end();
    return pages;
}

QWidget* GridPrinter::createPreviewDialog(QPrinter* printer, QWidget* parent) const {
    auto* dlg = new QPrintPreviewDialog(printer, parent);
    dlg->setObjectName(QStringLiteral("dlgPreview"));
    dlg->setWindowTitle(QStringLiteral("打印预览 - ") + m_title);
    // The dialog repaints by calling print() through a lambda that captures this, so the
    // GridPrinter must stay alive while the dialog is open.
    QObject::connect(dlg, &QPrintPreviewDialog::paintRequested, dlg, [this](QPrinter* pr) { print(pr); });
    return dlg;
}

void GridPrinter::preview(QWidget* parent) const {
    // An installed preview function replaces the dialog entirely, and no window opens.
    if (const PreviewFunc& f = CurrentPreview()) {
        f(*this, parent);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The unique_ptr deletes the dialog on return. exec() blocks until the dialog closes, and the
    // printer on the stack outlives the dialog.
    std::unique_ptr<QWidget> dlg(createPreviewDialog(&printer, parent));
    dlg->resize(1000, 720);
    static_cast<QPrintPreviewDialog*>(dlg.get())->exec();
}

// Saves the current preview function before installing f; the destructor restores the saved one.
GridPrinter::ScopedPreview::ScopedPreview(PreviewFunc f) : m_previous(CurrentPreview()) {
    CurrentPreview() = std::move(f);
}

GridPrinter::ScopedPreview::~ScopedPreview() {
    CurrentPreview() = std::move(m_previous);
}
