/*
 * Turns a sale into the text lines of a fixed-width till receipt, and reads the print settings and
 * the header and footer files that go with it. ReceiptOfSale or ReceiptOfStoredBill fills a
 * ReceiptData, ReceiptFrame::FromSettings supplies the layout and the header and footer lines, and
 * BuildReceipt pads each section to the width with PadText. Widths count GBK cells through
 * GbkLength and PadText. ReceiptOfStoredBill runs its three queries on the shared dmMain->qryExec
 * and closes it on every exit, including when a query throws.
 */
#include "pos/Receipt.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "lib/MyFun.h"
#include "pos/Checkout.h"
#include "pos/SaleBill.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <cmath>
#include <iconv.h>

namespace {

// The three number columns take 19 cells together, and the name column gets the rest of the width;
// for example, a width of 32 leaves a name column of 13.
constexpr int kPriceWidth = 7;
constexpr int kQtyWidth = 4;
constexpr int kAmountWidth = 8;

// Prints up to 15 significant digits, so 3.0 becomes "3" and 2.5 becomes "2.5", the same way the
// quantity footer shows them.
QString ShortFloat(double v) { return QString::number(v, 'g', 15); }

// Reads an integer from section "Print". When reading or converting throws a std::exception, the
// default text is converted instead.
int IniInt(const QString& key, const QString& def) {
    try {
        return TrimStrToInt(ReadIniString(QStringLiteral("Print"), key, def));
    } catch (const std::exception&) {
        return TrimStrToInt(def);
    }
}

// Decodes GBK bytes through iconv. When the converter cannot be opened, the bytes are read as
// Latin-1.
QString FromGbk(const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    QByteArray src = bytes;
    // A GBK character of one or two bytes never needs more than three UTF-8 bytes, so three bytes
    // per input byte plus slack is enough room.
    QByteArray out(src.size() * 3 + 16, Qt::Uninitialized);
    char* in = src.data();
    std::size_t inLeft = std::size_t(src.size());
    char* to = out.data();
    std::size_t outLeft = std::size_t(out.size());
    // Each iconv call converts as far as it can. On failure, in points at the byte that could not
    // be converted, which is skipped before the loop resumes. A successful call ends the loop.
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &to, &outLeft) != std::size_t(-1))
            break;
        // An invalid byte: skip it and go on.
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    // Keeps only the bytes actually written: the buffer size minus the room left unused.
    out.truncate(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}

// "数量:..." and "金额:..." (or "收款:" and "找零:"): one line when it fits.
void AddPair(QStringList& out, const QString& a, const QString& b, int width) {
    // For example, "数量:3" is 6 cells and "金额:12.50" is 10 cells, so joined with a space they take
    // 17 cells; at width 32 they share one line.
    const QString joined = a + u' ' + b;
    if (GbkLength(joined) <= width) {
        out << joined;
    } else {
        out << a << b;
    }
}

// Empty lines stay empty instead of becoming a row of spaces.
void AddCentred(QStringList& out, const QStringList& lines, int width) {
    for (const QString& l : lines)
        out << (l.isEmpty() ? QString() : PadText(l, u' ', width, 2));
}

// An invalid date, as in the empty receipt of a missing bill, prints nothing after "日期:".
QString DateTimeText(const QDateTime& dt) {
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

// Ask and Preview are true only for exactly "1". Temp, Printer and Size fall back to their
// defaults through IniInt.
ReceiptSettings ReadReceiptSettings() {
    ReceiptSettings s;
    s.mode = ReadIniString(QStringLiteral("Print"), QStringLiteral("Mode"), QStringLiteral("0"));
    s.ask = ReadIniString(QStringLiteral("Print"), QStringLiteral("Ask"), QStringLiteral("0")) == QLatin1String("1");
    s.preview =
        ReadIniString(QStringLiteral("Print"), QStringLiteral("Preview"), QStringLiteral("0")) == QLatin1String("1");
    s.layout = IniInt(QStringLiteral("Temp"), QStringLiteral("0"));
    s.printer = IniInt(QStringLiteral("Printer"), QStringLiteral("-1"));
    s.printerName = ReadIniString(QStringLiteral("Print"), QStringLiteral("PrinterName"), QString());
    s.size = IniInt(QStringLiteral("Size"), QStringLiteral("10"));
    return s;
}

// The name is resolved against AppDir(). A missing or unreadable file gives no lines, so the
// receipt has no header or footer.
QStringList ReadReceiptFile(const QString& fileName) {
    QFile f(QDir(AppDir()).filePath(fileName));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    // Drops a UTF-8 byte order mark before decoding.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Decodes the whole buffer in one pass. Any invalid UTF-8 sequence sets hasError, and the
    // whole file is then decoded as GBK instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = FromGbk(bytes);
    // Removing CR makes CRLF and LF files split into the same lines.
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    // For example, "a\nb\n" splits into "a", "b" and "", and the trailing "" is dropped. An empty
    // file therefore gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line break
    return lines;
}

ReceiptFrame ReceiptFrame::FromSettings() {
    ReceiptFrame f;
    f.layout = ReadReceiptSettings().layout;
    f.header = ReadReceiptFile(QStringLiteral("票头.txt"));
    f.footer = ReadReceiptFile(QStringLiteral("票尾.txt"));
    return f;
}

ReceiptData ReceiptOfSale(const SaleBill& sale, const QList<PaymentRow>& payments) {
    ReceiptData d;
    d.psnDj = sale.psnDj();
    d.djdate = sale.djdate();
    d.skje = sale.skje();
    d.zlje = sale.zlje();
    for (const SaleLine& l : sale.lines())
        d.items.append({l.spname, l.price, l.sl, l.je});
    for (const PaymentRow& p : payments) {
        d.payments.append({p.skname, p.skje});
        // Only a "CASH" row counts, and only when it is at least half a cent away from zero in
        // either direction; an amount of -0.004 does not count.
        if (p.skno == QLatin1String("CASH") && std::abs(p.skje) >= 0.005)
            d.cashMoved = true;
    }
    d.qtyText = sale.qtyText();
    d.amountText = sale.amountText();
    return d;
}

// Reads the master row, the lines and the payments in turn on one shared query. A rethrown
// exception closes the query first.
ReceiptData ReceiptOfStoredBill(int pid) {
    ReceiptData d;
    Query& q = dmMain->qryExec;
    try {
        q.setSql(QStringLiteral("select psn_dj, djdate, skje, zlje from djm where pid=:pid"));
        q.bind(QStringLiteral("pid"), pid);
        q.open();
        // When the bill is missing, the receipt is returned with no fields set, no items and an
        // invalid date.
        if (q.isEmpty()) {
            q.close();
            return d;
        }
        d.psnDj = VariantToStr(q.field(0));
        d.djdate = DbToDateTime(q.field(1));
        d.skje = VariantToFloat(q.field(2));
        d.zlje = VariantToFloat(q.field(3));

        // The left join keeps a line whose item is no longer in goods, with an empty name.
        q.setSql(QStringLiteral("select g.spname as _spname, d.price, d.sl, d.je from djd d "
                                "left join goods g on d.spno=g.spno where d.pid=:pid order by d.xh"));
        q.bind(QStringLiteral("pid"), pid);
        q.open();
        // The totals are summed here because there is no SaleBill to supply them. They are
        // formatted like the sale's footer: quantity with 15 significant digits, amount with two
        // decimals.
        double qty = 0, amount = 0;
        for (q.first(); !q.eof(); q.next()) {
            ReceiptItem item{VariantToStr(q.field(0)), VariantToFloat(q.field(1)), VariantToFloat(q.field(2)),
                             VariantToFloat(q.field(3))};
            qty += item.sl;
            amount += item.je;
            d.items.append(item);
        }
        d.qtyText = ShortFloat(qty);
        d.amountText = FormatFixed(amount, 2);

        q.setSql(QStringLiteral("select skname, skje from djsk where pid=:pid order by xh"));
        q.bind(QStringLiteral("pid"), pid);
        q.open();
        for (q.first(); !q.eof(); q.next())
            d.payments.append({VariantToStr(q.field(0)), VariantToFloat(q.field(1))});
    } catch (...) {
        q.close();
        throw;
    }
    q.close();
    return d;
}

// Reads the settings and both files again on every call.
QStringList BuildReceipt(int width, const ReceiptData& data) { return BuildReceipt(width, data, ReceiptFrame::FromSettings()); }

QStringList BuildReceipt(int width, const ReceiptData& data, const ReceiptFrame& frame) {
    const int nameWidth = width - (kPriceWidth + kQtyWidth + kAmountWidth);
    QStringList out;

    AddCentred(out, frame.header, width);

    out << PadText(QStringLiteral("操作员:") + data.psnDj, u' ', width, 0);
    out << PadText(QStringLiteral("日期:") + DateTimeText(data.djdate), u' ', width, 0);
    out << QString();

    out << PadText(QStringLiteral("商品"), u' ', nameWidth, 2) + PadText(QStringLiteral("单价"), u' ', kPriceWidth, 2) +
               PadText(QStringLiteral("数量"), u' ', kQtyWidth, 2) + PadText(QStringLiteral("金额"), u' ', kAmountWidth, 2);
    out << RepeatChar(u'=', width);

    for (const ReceiptItem& item : data.items) {
        const QString numbers = PadText(FormatFixed(item.price, 2), u' ', kPriceWidth, 1) +
                                PadText(ShortFloat(item.sl), u' ', kQtyWidth, 1) +
                                PadText(FormatFixed(item.je, 2), u' ', kAmountWidth, 1);
        // Layout 1 puts the name on its own full-width line and indents the numbers by nameWidth
        // spaces. Any other layout puts the name, padded to nameWidth, before the numbers on one
        // line.
        if (frame.layout == 1) {
            out << PadText(item.spname, u' ', width, 0);
            out << RepeatChar(u' ', nameWidth) + numbers;
        } else {
            out << PadText(item.spname, u' ', nameWidth, 0) + numbers;
        }
    }

    out << PadText(QStringLiteral("合计"), u'=', width, 2);
    AddPair(out, QStringLiteral("数量:") + data.qtyText, QStringLiteral("金额:") + data.amountText, width);

    out << PadText(QStringLiteral("收款列表"), u'=', width, 2);
    // Payment lines are not padded: the name and the amount are joined by ':'.
    for (const ReceiptPayment& p : data.payments)
        out << p.skname + u':' + FormatFixed(p.skje, 2);
    out << RepeatChar(u'=', width);

    // Follows the same one-line-when-it-fits rule as the totals.
    AddPair(out, QStringLiteral("收款:") + FormatFixed(data.skje, 2), QStringLiteral("找零:") + FormatFixed(data.zlje, 2),
            width);

    AddCentred(out, frame.footer, width);
    return out;
}
