/*
 * Turns receipt lines into ESC/POS bytes in GBK and delivers them to a receipt printer without a
 * driver. ReadEscPosSettings reads the target, width, cut and drawer choices from section "Print".
 * EscPosDocument encodes each line through ToGbk between the fixed command sequences. SendEscPos
 * writes to the device file when one is set, otherwise pipes the bytes into the print program for
 * the queue, and otherwise throws EscPosError.
 */
#include "pos/EscPos.h"

#include "lib/MyFun.h"

#include <QFile>
#include <QProcess>

#include <iconv.h>

namespace {

// UTF-8 to GBK; false when some of it cannot be encoded.
bool ConvertToGbk(const QByteArray& utf8, QByteArray& out) {
    // A failed open gives (iconv_t)-1; the function then returns false and leaves out untouched.
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    QByteArray src = utf8; // iconv wants a non-const input pointer
    char* in = src.data();
    std::size_t inLeft = std::size_t(src.size());
    // A character never takes more GBK bytes than UTF-8 bytes, so twice the input plus 16 always
    // leaves room.
    QByteArray buf(src.size() * 2 + 16, Qt::Uninitialized);
    char* to = buf.data();
    std::size_t outLeft = std::size_t(buf.size());
    // The second call with null input flushes any pending state. Either call failing, for example
    // on a character GBK lacks, makes the whole conversion false.
    const bool ok = iconv(cd, &in, &inLeft, &to, &outLeft) != std::size_t(-1) &&
                    iconv(cd, nullptr, nullptr, &to, &outLeft) != std::size_t(-1);
    iconv_close(cd);
    if (ok)
        out = buf.left(buf.size() - qsizetype(outLeft));
    return ok;
}

// Any std::exception from reading or converting the value falls back to def.
int IniInt(const QString& key, int def) {
    try {
        return TrimStrToInt(ReadIniString(QStringLiteral("Print"), key, QString::number(def)));
    } catch (const std::exception&) {
        return def;
    }
}

std::string Std(const QString& s) { return s.toStdString(); }

} // namespace

EscPosSettings ReadEscPosSettings() {
    EscPosSettings s;
    s.device = ReadIniString(QStringLiteral("Print"), QStringLiteral("EscDevice"), QString());
    s.queue = ReadIniString(QStringLiteral("Print"), QStringLiteral("EscQueue"), QString());
    const int width = IniInt(QStringLiteral("EscWidth"), 32);
    // A width outside 16..96 (e.g. 100 or 8) becomes 32.
    s.width = width >= 16 && width <= 96 ? width : 32;
    // Cutting is on unless EscCut is exactly "0"; the drawer is on only when Qian is exactly "1".
    s.cut = ReadIniString(QStringLiteral("Print"), QStringLiteral("EscCut"), QStringLiteral("1")) != QLatin1String("0");
    s.drawer = ReadIniString(QStringLiteral("Print"), QStringLiteral("Qian"), QStringLiteral("0")) == QLatin1String("1");
    return s;
}

QByteArray ToGbk(const QString& text) {
    QByteArray out;
    if (ConvertToGbk(text.toUtf8(), out))
        return out;
    // Character by character: what GBK lacks takes the cells GbkLength gave it.
    out.clear();
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        QByteArray bytes;
        if (ConvertToGbk(one.toUtf8(), bytes))
            out += bytes;
        else
            out += c >= 0x2E80 ? QByteArray("??") : QByteArray("?");
    }
    return out;
}

QByteArray EscPosDocument(const QStringList& lines, bool cut, bool kickDrawer) {
    // Each document starts with init and Chinese mode, and every line, the last included, ends in
    // LF; the cut comes before the drawer pulse.
    QByteArray out = EscPos::kInit + EscPos::kChineseMode;
    for (const QString& line : lines) {
        out += ToGbk(line);
        out += '\n';
    }
    if (cut)
        out += EscPos::kCut;
    if (kickDrawer)
        out += EscPos::kDrawerKick;
    return out;
}

QByteArray EscPosDrawerOnly() { return EscPos::kInit + EscPos::kDrawerKick; }

void WriteEscPosDevice(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A device takes the bytes as they come; a plain file collects them.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw EscPosError(Std(QStringLiteral("无法打开小票打印机%1(%2)").arg(path, f.errorString())));
    // A short write or a failed flush throws with the file's error text.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EscPosError(Std(QStringLiteral("写入小票打印机%1失败(%2)").arg(path, f.errorString())));
    f.close();
}

bool IsUsableEscPosQueue(const QString& queue) {
    static const QString kForbidden = QStringLiteral(" \t\r\n/#\\'\"");
    // An empty name or one starting with "-" would reach the program as no name or as an option.
    // Control characters below 0x20 are refused, as are blanks, tab, CR, LF, "/", "#", backslash
    // and quotes.
    bool bad = queue.isEmpty() || queue.startsWith(u'-');
    for (const QChar c : queue)
        bad = bad || kForbidden.contains(c) || c.unicode() < 0x20;
    return !bad;
}

void SendEscPosToQueue(const QString& queue, const QByteArray& bytes, const QString& program) {
    if (!IsUsableEscPosQueue(queue))
        throw EscPosError(Std(QStringLiteral("打印队列名称“%1”无效").arg(queue)));
    QProcess p;
    // The arguments go as a list, so no shell ever sees the queue name.
    p.start(program, {QStringLiteral("-d"), queue, QStringLiteral("-o"), QStringLiteral("raw")});
    if (!p.waitForStarted(5000))
        throw EscPosError(Std(QStringLiteral("无法运行%1(%2)").arg(program, p.errorString())));
    // Closing the write channel gives the program end of input, so it can finish and exit.
    p.write(bytes);
    p.closeWriteChannel();
    // After 30 s the process is killed and given one more second before the error is thrown.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(1000);
        throw EscPosError(Std(QStringLiteral("%1没有按时结束").arg(program)));
    }
    // A crash or a non-zero exit throws with the program's stderr, or with the exit code when
    // stderr is empty.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        throw EscPosError(Std(QStringLiteral("发送到打印队列%1失败(%2)").arg(queue, err.isEmpty() ? QString::number(p.exitCode()) : err)));
    }
}

void SendEscPos(const QByteArray& bytes, const EscPosSettings& settings) {
    // When both are set, the device file wins over the queue.
    if (!settings.device.isEmpty())
        WriteEscPosDevice(settings.device, bytes);
    else if (!settings.queue.isEmpty())
        SendEscPosToQueue(settings.queue, bytes);
    else
        throw EscPosError(Std(QStringLiteral("没有设置小票打印机的设备或打印队列")));
}
