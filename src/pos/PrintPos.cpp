/*
 * Turns a receipt or hand-over slip into printed output. Show reads the settings once and takes
 * one of two paths. ESC/POS builds the lines at the configured width and sends bytes. The driver
 * path gets a QPrinter from a replaceable factory, derives the width from page and font, and
 * paints the lines. Either path may go through the preview window, whose print callback keeps the
 * lines it was opened with. Failures travel as ReceiptPrintError.
 */
#include "pos/PrintPos.h"

#include "app/Messages.h"
#include "pos/EscPos.h"
#include "pos/HandOver.h"
#include "pos/Preview.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

ReceiptPrinterFactory& Factory() {
    // A function-local static, so the default factory exists before any ScopedReceiptPrinter swaps
    // it.
    static ReceiptPrinterFactory f = SystemReceiptPrinter;
    return f;
}

QFont ReceiptFont(int size, QPaintDevice* device) {
    QFont f(kReceiptFontFamily, size > 0 ? size : 10);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // Tying the font to the printer makes metrics and drawing use the printer's pixels.
    return device ? QFont(f, device) : f;
}

} // namespace

QString ReceiptPrintFailedText(const QString& error) {
    return QStringLiteral("打印小票失败(") + error + QStringLiteral(")，本单已保存");
}

std::unique_ptr<QPrinter> SystemReceiptPrinter(int printerIndex) {
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty())
        throw ReceiptPrintError("没有安装打印机");
    QPrinterInfo info;
    // A negative index means the system default, or the first installed printer when none is the
    // default. An index past the list throws with the index in the text.
    if (printerIndex < 0) {
        info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            info = printers.first();
    } else if (printerIndex < printers.size()) {
        info = printers.at(printerIndex);
    } else {
        throw ReceiptPrintError(QStringLiteral("打印机%1不存在").arg(printerIndex).toStdString());
    }
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// Nested scopes restore in reverse order as each destructor puts back its saved factory.
ScopedReceiptPrinter::ScopedReceiptPrinter(ReceiptPrinterFactory f) : m_previous(Factory()) {
    Factory() = std::move(f);
}

ScopedReceiptPrinter::~ScopedReceiptPrinter() {
    Factory() = std::move(m_previous);
}

std::unique_ptr<QPrinter> MakeReceiptPrinter(int printerIndex) {
    std::unique_ptr<QPrinter> p = Factory()(printerIndex);
    // A factory that returns null raises the same error type as a missing printer.
    if (!p)
        throw ReceiptPrintError("没有可用的打印机");
    return p;
}

int ReceiptPrinterIndex(const ReceiptSettings& s) {
    // An empty name keeps the stored index, including -1. A name is looked up in the current list,
    // so the index follows that printer.
    if (s.printerName.isEmpty())
        return s.printer;
    const int index = int(QPrinterInfo::availablePrinterNames().indexOf(s.printerName));
    if (index < 0)
        throw ReceiptPrintError(QStringLiteral("打印机“%1”不存在").arg(s.printerName).toStdString());
    return index;
}

int ReceiptWidth(QPrinter& printer, int size) {
    const QFontMetricsF fm(ReceiptFont(size, &printer), &printer);
    const double a = fm.horizontalAdvance(QLatin1Char('a'));
    const double page = printer.pageLayout().paintRectPixels(printer.resolution()).width();
    // For example, a 2400 px paint rect with an "a" 60 px wide gives 40 characters; a zero advance
    // gives 0.
    return a > 0 ? int(page / a) : 0;
}

void PrintReceiptLines(QPrinter& printer, const QStringList& lines, int size) {
    printer.setDocName(QString());
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReceiptPrintError("打印机无法开始打印");
    const QFont font = ReceiptFont(size, &printer);
    painter.setFont(font);
    const QFontMetricsF fm(font, &printer);
    const double pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    double y = fm.ascent();
    for (const QString& line : lines) {
        // A line moves to a new page when its descent would pass the paint rect's bottom; y
        // restarts at the ascent so the glyph tops stay inside.
        if (y + fm.descent() > pageHeight) {
            if (!printer.newPage()) {
                painter.end();
                throw ReceiptPrintError("打印机无法换页");
            }
            y = fm.ascent();
        }
        painter.drawText(QPointF(0, y), line);
        y += fm.lineSpacing();
    }
    if (!painter.end())
        throw ReceiptPrintError("打印失败");
}

namespace {

// What a printout is: its lines for a width, and whether its printing may pulse
// the cash drawer (ESC/POS printers, with "打印时弹出钱箱" set).
struct Slip {
    std::function<QStringList(int width)> build;
    bool drawer = false;
};

// Sends the lines as ESC/POS bytes; printing errors as ReceiptPrintError.
void SendEscPosLines(const QStringList& lines, const EscPosSettings& e, bool drawer) {
    try {
        // The drawer pulses only when both the slip and the setting allow it. EscPosError is
        // rethrown as ReceiptPrintError so callers catch one type.
        SendEscPos(EscPosDocument(lines, e.cut, drawer && e.drawer), e);
    } catch (const EscPosError& err) {
        throw ReceiptPrintError(err.what());
    }
}

void ShowPreview(const QStringList& lines, int size, QWidget* parent, std::function<void()> print) {
    TfrmPreview preview(parent);
    preview.SetLines(lines, size);
    // A ReceiptPrintError from print is shown here, so it never leaves ShowPreview.
    preview.onPrint = [print] {
        try {
            print();
        } catch (const ReceiptPrintError& e) {
            Messages::error(QStringLiteral("打印小票失败(") + QString::fromUtf8(e.what()) + QStringLiteral(")"),
                            QStringLiteral("错误"));
        }
    };
    preview.exec();
}

void Show(const Slip& slip, QWidget* parent, bool alwaysPreview) {
    const ReceiptSettings s = ReadReceiptSettings();
    if (s.mode == kEscPosMode) {
        // A thermal printer spoken to directly: its width is a setting.
        const EscPosSettings e = ReadEscPosSettings();
        const QStringList lines = slip.build(e.width);
        // A forced preview never pulses the drawer, even when its print button sends the bytes.
        const bool drawer = slip.drawer && !alwaysPreview;
        if (alwaysPreview || s.preview)
            ShowPreview(lines, s.size, parent, [lines, e, drawer] { SendEscPosLines(lines, e, drawer); });
        else
            SendEscPosLines(lines, e, drawer);
        return;
    }
    std::unique_ptr<QPrinter> printer;
    QString printerError;
    try {
        printer = MakeReceiptPrinter(ReceiptPrinterIndex(s));
    } catch (const ReceiptPrintError& e) {
        // The cashier may still look at the receipt; printing it reports the error.
        if (!alwaysPreview)
            throw;
        // Kept for the preview's print button, which throws it when there is no printer.
        printerError = QString::fromUtf8(e.what());
    }
    const int width = printer ? ReceiptWidth(*printer, s.size) : kReceiptWidthWithoutPrinter;
    const QStringList lines = slip.build(width);
    if (alwaysPreview || s.preview) {
        // Valid while preview.exec runs, since printer lives until Show returns.
        QPrinter* p = printer.get();
        const int size = s.size;
        ShowPreview(lines, size, parent, [p, lines, size, printerError] {
            if (!p)
                throw ReceiptPrintError(printerError.toStdString());
            PrintReceiptLines(*p, lines, size);
        });
        return;
    }
    // printer is non-null here: without alwaysPreview, a failure to get one was rethrown above.
    PrintReceiptLines(*printer, lines, s.size);
}

Slip ReceiptSlip(const ReceiptData& data) {
    const ReceiptFrame frame = ReceiptFrame::FromSettings();
    // The drawer flag is data.cashMoved, so only a sale that moved cash can pulse it. The frame is
    // read from the settings once, when the slip is made.
    return {[data, frame](int width) { return BuildReceipt(width, data, frame); }, data.cashMoved};
}

} // namespace

void PrintReceipt(const ReceiptData& data, QWidget* parent) {
    const ReceiptSettings s = ReadReceiptSettings();
    // Nothing prints when the settings don't print after sales, or when the cashier answers no to
    // the Ask question.
    if (!s.printsAfterSale())
        return;
    if (s.ask && !Messages::question(kAskPrintText))
        return;
    Show(ReceiptSlip(data), parent, false);
}

void PreviewReceipt(const ReceiptData& data, QWidget* parent) {
    // With alwaysPreview, printer errors don't throw here and the drawer stays shut.
    Show(ReceiptSlip(data), parent, true);
}

void PrintHandOverSlip(const HandOverFigures& figures, QWidget* parent, bool openDrawer) {
    const ReceiptSettings s = ReadReceiptSettings();
    // Without a receipt printer after sales the slip is shown, to print from there.
    Show({[figures](int width) { return BuildHandOverSlip(width, figures); }, openDrawer}, parent,
         !s.printsAfterSale());
}
