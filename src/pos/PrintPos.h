#pragma once

// Printing a till receipt: the section "Print" of jxct.ini decides whether it
// prints after a sale (Mode), asks first (Ask) and shows the preview window
// first (Preview). Mode "2" sends ESC/POS bytes to a thermal printer (EscPos.h:
// device file or raw CUPS queue, EscWidth characters a line, the cash drawer
// pulsed after a sale that moved cash when Qian is "1"); any other mode but "0"
// prints through the printer driver: the printer is Printer's entry in the
// system's printer list (-1: the default printer); the text is the receipt's
// lines (Receipt.h) in a fixed-pitch CJK font at Size points, as wide as the
// page holds letters "a".

#include "pos/Receipt.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

class QPrinter;
class QWidget;

// A printing failure (no printer installed, no such printer, a job that did not start).
class ReceiptPrintError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The message the sale window shows after a printing error (the sale is saved).
QString ReceiptPrintFailedText(const QString& error);

// The fixed-pitch receipt font.
inline const QString kReceiptFontFamily = QStringLiteral("WenQuanYi Zen Hei Mono");

// The printer of the setting's index (-1 the default one). Throws ReceiptPrintError
// when there is no such printer. Tests replace it (a PDF file) with SetReceiptPrinterFactory.
using ReceiptPrinterFactory = std::function<std::unique_ptr<QPrinter>(int printerIndex)>;
std::unique_ptr<QPrinter> SystemReceiptPrinter(int printerIndex);
// Replaces the factory for the lifetime of the object.
class ScopedReceiptPrinter {
  public:
    explicit ScopedReceiptPrinter(ReceiptPrinterFactory f);
    ~ScopedReceiptPrinter();
    ScopedReceiptPrinter(const ScopedReceiptPrinter&) = delete;
    ScopedReceiptPrinter& operator=(const ScopedReceiptPrinter&) = delete;

  private:
    ReceiptPrinterFactory m_previous;
};
std::unique_ptr<QPrinter> MakeReceiptPrinter(int printerIndex);
// The index of the receipt printer the settings name: the printer remembered by
// name when there is one (a printer added or removed moves no receipt to another
// one; a printer that is gone throws ReceiptPrintError), else the index.
int ReceiptPrinterIndex(const ReceiptSettings& s);

// Characters per line of the checkout preview when no printer is installed (a 58 mm roll).
inline constexpr int kReceiptWidthWithoutPrinter = 32;
// Characters per line: page width div the width of "a" in the receipt font at size.
int ReceiptWidth(QPrinter& printer, int size);
// Prints the lines as one job, a new page when one is full. Throws ReceiptPrintError.
void PrintReceiptLines(QPrinter& printer, const QStringList& lines, int size);

// After a sale and for a reprint: as the settings say (nothing with Mode "0").
void PrintReceipt(const ReceiptData& data, QWidget* parent = nullptr);
// Checkout's preview of the sale in progress: always the preview window (its
// printing never opens the cash drawer).
void PreviewReceipt(const ReceiptData& data, QWidget* parent = nullptr);

struct HandOverFigures;
// The shift hand-over slip on the receipt printer (ESC/POS: with openDrawer the
// drawer opens for counting when Qian is "1"); with Mode "0" it is shown in the
// preview window, to print from there. Throws ReceiptPrintError.
void PrintHandOverSlip(const HandOverFigures& figures, QWidget* parent = nullptr, bool openDrawer = true);
