#pragma once

// The text of a till receipt ("小票"), apart from printing: BuildReceipt lays a
// sale out as lines of a fixed-pitch receipt whose widths count GBK bytes (a
// Chinese character takes two cells). Printing, the question before it and the
// preview window (PrintReceipt, PreviewReceipt, TfrmPreview) use these lines:
//
//   after a save      ReceiptOfSale(sale, checkout.rows()) — the saved sale
//   checkout's "/"    ReceiptOfSale(sale, checkout.rows()) — the sale in progress
//                     (its received amount and change print as 0.00)
//   reprint (F3)      ReceiptOfStoredBill(pid)
//   then              BuildReceipt(width, data) with width := page width div the
//                     width of "a" in the receipt font at ReceiptSettings::size

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class SaleBill;
struct PaymentRow;

// Section "Print" of jxct.ini as receipt printing reads it.
struct ReceiptSettings {
    QString mode = QStringLiteral("0"); // "0": no receipt after a sale
    bool ask = false;                   // "打印票据吗？" (caption "询问") before printing
    bool preview = false;               // preview window instead of printing directly
    int layout = 0;                     // Temp: 0 one line per item, 1 two lines
    int printer = -1;                   // index in the printer list; -1 the default printer
    QString printerName;                // PrinterName: when set, the printer of this name (wins over the index)
    int size = 10;                      // font size
    bool printsAfterSale() const { return mode != QLatin1String("0"); }
};
ReceiptSettings ReadReceiptSettings();
inline const QString kAskPrintText = QStringLiteral("打印票据吗？");

struct ReceiptItem {
    QString spname;
    double price = 0;
    double sl = 0;
    double je = 0;
};

struct ReceiptPayment {
    QString skname;
    double skje = 0;
};

struct ReceiptData {
    QString psnDj;
    QDateTime djdate;
    double skje = 0; // received, change included
    double zlje = 0; // change
    QList<ReceiptItem> items;
    QList<ReceiptPayment> payments;
    QString qtyText;    // the quantity total as the grid footer shows it ("3", "2.5")
    QString amountText; // the amount total, "0.00"
    // The sale moved cash (a cash or change row that is not 0): printing it after
    // the sale may open the cash drawer. Never set for a stored bill (a reprint).
    bool cashMoved = false;
};

// The sale with the checkout's payment rows.
ReceiptData ReceiptOfSale(const SaleBill& sale, const QList<PaymentRow>& payments);
// A stored bill read back from djm, djd (with the item names) and djsk; an empty
// receipt when the bill does not exist.
ReceiptData ReceiptOfStoredBill(int pid);

// What frames the item part: the layout and the header and footer lines.
struct ReceiptFrame {
    int layout = 0;
    QStringList header; // "票头.txt"
    QStringList footer; // "票尾.txt"
    // Temp of the settings and the two files beside the executable.
    static ReceiptFrame FromSettings();
};

// Lines of a receipt file ("票头.txt", "票尾.txt") beside the executable, in UTF-8
// or the old GBK code page; empty when the file is missing.
QStringList ReadReceiptFile(const QString& fileName);

// The receipt, line by line: header centred; "操作员:", "日期:", an empty line;
// the column header (name width − 19 ... 7, 4, 8) and a "=" line; the items;
// "合计" centred in "="; "数量:" and "金额:" on one line when they fit, else two;
// "收款列表" centred in "=", a line per payment, a "=" line; "收款:" and "找零:"
// by the same rule; the footer centred.
QStringList BuildReceipt(int width, const ReceiptData& data, const ReceiptFrame& frame);
QStringList BuildReceipt(int width, const ReceiptData& data); // frame from the settings
