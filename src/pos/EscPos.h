#pragma once

// Receipt printers driven by ESC/POS commands (58 mm and 80 mm thermal printers),
// without a printer driver: the receipt's lines become a byte stream
//
//   ESC @              initialise
//   FS &               Chinese character mode (GBK double-byte characters)
//   text, LF           each line in GBK
//   GS V 66 0          feed to the cutter and cut (when cutting is on)
//   ESC p 0 25 250     pulse the cash drawer (only when asked)
//
// sent to a device file (/dev/usb/lp0, a file to capture the bytes) or to a
// CUPS queue set up as raw ("lp -d QUEUE -o raw", run without a shell).
//
// Settings, section "Print" of jxct.ini (per till):
//   Mode      "2"  print receipts this way
//   EscDevice      device file; when not empty it is used
//   EscQueue       CUPS queue, used when EscDevice is empty
//   EscWidth       characters per line: 32 for 58 mm paper (default), 48 for 80 mm
//   EscCut         "1" cut after each receipt (default), "0" not
//   Qian           "1" open the cash drawer when a sale moves cash ("打印时弹出钱箱")

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A printing failure of this path (no target, the device cannot be opened, lp failed).
class EscPosError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The receipt printer mode ("Mode" of section "Print") that sends ESC/POS bytes.
inline const QString kEscPosMode = QStringLiteral("2");

struct EscPosSettings {
    QString device;
    QString queue;
    int width = 32;
    bool cut = true;
    bool drawer = false; // Qian
};
EscPosSettings ReadEscPosSettings();

namespace EscPos {
inline const QByteArray kInit("\x1B\x40", 2);
inline const QByteArray kChineseMode("\x1C\x26", 2);
inline const QByteArray kCut("\x1D\x56\x42\x00", 4);
inline const QByteArray kDrawerKick("\x1B\x70\x00\x19\xFA", 5);
} // namespace EscPos

// The text in GBK. A character GBK lacks becomes "?" ("??" when it takes two
// cells, so the columns of the receipt stay where they are).
QByteArray ToGbk(const QString& text);

// The byte stream of a receipt or slip of these lines.
QByteArray EscPosDocument(const QStringList& lines, bool cut, bool kickDrawer);
// Just the drawer pulse (opening the drawer without printing).
QByteArray EscPosDrawerOnly();

// Sends the bytes to the device file, else to the CUPS queue. Throws EscPosError.
void SendEscPos(const QByteArray& bytes, const EscPosSettings& settings);
// Writes the bytes to a device file (appends to a plain file). Throws EscPosError.
void WriteEscPosDevice(const QString& path, const QByteArray& bytes);
// Runs program (normally "lp") as: program -d QUEUE -o raw, the bytes on its
// standard input. A queue name that is empty, starts with "-" or holds a blank,
// "/" or "#" is refused. Throws EscPosError.
// The queue-name rule of SendEscPosToQueue.
bool IsUsableEscPosQueue(const QString& queue);
void SendEscPosToQueue(const QString& queue, const QByteArray& bytes,
                       const QString& program = QStringLiteral("lp"));
