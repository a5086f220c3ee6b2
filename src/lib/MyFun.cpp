/*
 * Shared helpers with no widgets: they parse edit-box text and QVariants into numbers, round
 * decimals on digit strings, read and write the ini settings file by hand, work out category-code
 * levels, look up key names and lay out byte-counted receipt text. RoundFixed and FormatFixed both
 * go through FixedText, so a rounded value and its text always agree. The ini functions reload the
 * whole file on every call and rewrite it through QSaveFile. GBK widths and the ini reader's GBK
 * fallback share per-thread iconv descriptors, and the only other state kept between calls is the
 * test path override.
 */
#include "lib/MyFun.h"

#include "app/MainDM.h"
#include "db/SqlError.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>
#include <qnamespace.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iconv.h>
#include <string>
#include <vector>

// Numbers and text ------------------------------------------------------------

int TrimStrToInt(const QString& text) {
    // Surrounding blanks are ignored, and a text that is all blank counts as empty and gives 0
    // without an error.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' 不是有效的整数").arg(t));
    return v;
}

double TrimStrToFloat(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A money field must never take "inf" or "nan" from an edit box.
    if (!ok || !std::isfinite(v))
        throw ConvertError(QStringLiteral("'%1' 不是有效的数值").arg(t));
    return v;
}

QString ZeroPadInt(qint64 n, int width) {
    const QString s = QString::number(n);
    if (s.size() >= width)
        return s;
    if (n < 0)
        return u'-' + QString(width - s.size(), u'0') + s.mid(1);
    return QString(width - s.size(), u'0') + s;
}

namespace {

// The magnitude of x as fixed-point text with n decimals: its 18 significant
// digits, then rounded on those digits with a half going up. isZero tells
// whether every digit of the result is 0.
QString FixedText(double x, int n, bool* isZero) {
    // Takes the 18 significant digits that to_chars gives for |x| and rounds on that digit string,
    // never on the double. The digits are placed around the decimal point (with leading zeros when
    // point <= 0), the digit at position keep decides the rounding, and a carry runs left.
    // Example: 2.675 gives "267499999999999982" with point 1; at n=2 keep is 3 and fixed[3] is
    // '4', so the result is "2.67". For 9.96 at n=1, "99" carries to "100", intLen becomes 2 and
    // the result is "10.0".
    n = std::clamp(n, 0, 18);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 17);
    const std::string s(buf, res.ptr); // d.ddddddddddddddddde+XX
    const std::size_t epos = s.find('e');
    std::string digits = s.substr(0, 1) + s.substr(2, epos - 2); // 18 digits
    const int exponent = std::stoi(s.substr(epos + 1));
    const int point = exponent + 1; // digits before the decimal point

    std::string fixed;
    int intLen = 0;
    if (point <= 0) {
        fixed = std::string(1 - point, '0') + digits;
        intLen = 1;
    } else {
        fixed = digits;
        if (point > static_cast<int>(fixed.size()))
            fixed.append(point - fixed.size(), '0');
        intLen = point;
    }
    const std::size_t keep = static_cast<std::size_t>(intLen + n);
    // When n asks for more decimals than there are digits, zero padding makes sure fixed[keep]
    // exists to test.
    if (fixed.size() < keep + 1)
        fixed.append(keep + 1 - fixed.size(), '0');
    const bool up = fixed[keep] >= '5';
    fixed.resize(keep);
    if (up) {
        int i = static_cast<int>(keep) - 1;
        while (i >= 0 && fixed[i] == '9')
            fixed[i--] = '0';
        if (i < 0) {
            fixed.insert(fixed.begin(), '1');
            ++intLen;
        } else {
            ++fixed[i];
        }
    }
    std::string intPart = fixed.substr(0, intLen);
    const std::string fracPart = fixed.substr(intLen);
    // Leading zeros added for small values are dropped here. An integer part made only of zeros
    // becomes "0", so 0.05 at n=1 gives "0.1" and not "00.1".
    const std::size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? std::string("0") : intPart.substr(nz);
    *isZero = intPart == "0" && fracPart.find_first_not_of('0') == std::string::npos;
    std::string out = intPart;
    if (n > 0)
        out += '.' + fracPart;
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace

double RoundFixed(double x, int n) {
    if (!std::isfinite(x))
        return x;
    bool isZero = false;
    const QString t = FixedText(x, n, &isZero);
    // A value that rounds to zero comes back as +0.0. This way -0.004 at n=2 never turns into
    // -0.0.
    if (isZero)
        return 0.0;
    const double v = t.toDouble();
    return x < 0 ? -v : v;
}

QString FormatFixed(double x, int n) {
    if (!std::isfinite(x))
        return QString::number(x);
    bool isZero = false;
    const QString t = FixedText(x, n, &isZero);
    // The sign goes on afterwards, because FixedText works on the magnitude only.
    return (x < 0 && !isZero) ? u'-' + t : t;
}

double VariantToFloat(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        return TrimStrToFloat(v.toString());
    default:
        break;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' 不是有效的数值").arg(v.toString()));
    return d;
}

QString VariantToStr(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

int BillNoToNumber(const QString& billNo, const QString& prefix) {
    // Only the number of characters in prefix is skipped; what those characters are is not
    // checked. "XS0012" with prefix "XS" gives 12.
    return TrimStrToInt(billNo.mid(prefix.size()));
}

QString BracketCode(const QString& text) {
    if (!text.contains(u'[') || !text.contains(u']'))
        return {};
    // The first character is skipped whatever it is, so "[01]x" gives "01", while "[]x" (close is
    // 1) and a "]" at index 0 both give "".
    const qsizetype close = text.indexOf(u']'); // 0-based; code runs from index 1
    return close <= 1 ? QString() : text.mid(1, close - 1);
}

// Settings file ------------------------------------------------------------------

namespace {

// A function-local static, so the override is built the first time it is used and lives for the
// rest of the program.
QString& IniPathOverride() {
    static QString path;
    return path;
}

// One conversion direction of iconv, opened once per thread.
class Iconv final {
  public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (valid())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; false when any of it is invalid or cannot be encoded.
    bool convert(const QByteArray& in, QByteArray& out) {
        out.clear();
        if (!valid())
            return false;
        // Resets the shift state left over from an earlier conversion on the same descriptor. The
        // call with null input at the end flushes any closing sequence into out.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        QByteArray src = in; // iconv wants a non-const input pointer
        char* inPtr = src.data();
        std::size_t inLeft = static_cast<std::size_t>(src.size());
        // Four bytes of output for each input byte, plus slack, is taken as room enough for one
        // call. The converter is never called again to grow the buffer.
        QByteArray buf(src.size() * 4 + 16, Qt::Uninitialized);
        char* outPtr = buf.data();
        std::size_t outLeft = static_cast<std::size_t>(buf.size());
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return false;
        if (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return false;
        out = buf.left(static_cast<qsizetype>(buf.size() - static_cast<qsizetype>(outLeft)));
        return true;
    }

  private:
    iconv_t m_cd;
};

Iconv& ToGbk() {
    // Each thread gets its own descriptor, because an iconv_t holds conversion state and must not
    // be used by two threads at once.
    thread_local Iconv cd("GBK", "UTF-8");
    return cd;
}

Iconv& FromGbk() {
    thread_local Iconv cd("UTF-8", "GBK");
    return cd;
}

struct IniText {
    QStringList lines;
    QString eol = QStringLiteral("\n");
    bool bom = false;
};

// Reads the file as UTF-8, falling back to GBK for a file written in the old
// local code page. Returns false when the file is missing or cannot be read.
bool LoadIni(const QString& path, IniText& ini, QString* error) {
    QFile f(path);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.close();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        ini.bom = true;
        bytes.remove(0, 3);
    }
    // A stateless strict decode sets hasError on any invalid UTF-8, and that triggers the GBK
    // fallback. If GBK also fails, the UTF-8 text with replacement characters is kept.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        QByteArray converted;
        if (FromGbk().convert(bytes, converted))
            text = QString::fromUtf8(converted);
    }
    // A single CRLF anywhere makes CRLF the line end used when the file is written again. The CRs
    // are then dropped so the lines compare without them.
    if (text.contains(QStringLiteral("\r\n")))
        ini.eol = QStringLiteral("\r\n");
    text.remove(u'\r');
    ini.lines = text.split(u'\n');
    if (!ini.lines.isEmpty() && ini.lines.last().isEmpty())
        ini.lines.removeLast(); // the final line break
    return true;
}

// "[Name]" -> Name; a null string for any other line.
QString SectionName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return {};
    const qsizetype close = t.indexOf(u']');
    const QString name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    // Turns an empty name into a non-null one, so that any line starting with "[" counts as a
    // header for callers that test isNull.
    return name.isNull() ? QStringLiteral("") : name;
}

bool SplitKeyLine(const QString& line, QString& key, QString& value) {
    const QString t = line.trimmed();
    // Comment lines and headers are never taken as keys, even when they contain "=".
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return false;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    return true;
}

bool SameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Index of the first line of the section's header, -1 when absent.
qsizetype FindSection(const IniText& ini, const QString& section) {
    for (qsizetype i = 0; i < ini.lines.size(); ++i) {
        const QString name = SectionName(ini.lines[i]);
        if (!name.isNull() && SameName(name, section))
            return i;
    }
    return -1;
}

[[noreturn]] void ThrowWriteFailed(const QString& path, const QString& why) {
    throw FileError(QStringLiteral("无法写入设置文件%1(%2)").arg(QDir::toNativeSeparators(path), why));
}

} // namespace

QString IniFilePath() {
    if (!IniPathOverride().isEmpty())
        return IniPathOverride();
    return QDir(AppDir()).filePath(QStringLiteral("jxct.ini"));
}

void SetIniFilePathForTesting(const QString& path) {
    IniPathOverride() = path;
}

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue) {
    IniText ini;
    if (!LoadIni(IniFilePath(), ini, nullptr))
        return defaultValue;
    const QString sec = section.trimmed();
    const QString wanted = key.trimmed();
    const qsizetype start = FindSection(ini, sec);
    if (start < 0)
        return defaultValue;
    // The search stops at the next header, and the first matching key wins when a key appears
    // twice.
    for (qsizetype i = start + 1; i < ini.lines.size(); ++i) {
        if (!SectionName(ini.lines[i]).isNull())
            break;
        QString k, v;
        if (SplitKeyLine(ini.lines[i], k, v) && SameName(k, wanted))
            return v;
    }
    return defaultValue;
}

void WriteIniString(const QString& section, const QString& key, const QString& value) {
    const QString path = IniFilePath();
    const QString sec = section.trimmed();
    const QString k = key.trimmed();
    const QString v = value.trimmed();
    const auto breaksLine = [](const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); };
    // Anything that would not read back as the same one line is refused rather
    // than written into the file.
    if (sec.isEmpty() || sec.contains(u']') || breaksLine(sec) || k.isEmpty() || k.contains(u'=') ||
        k.startsWith(u'[') || k.startsWith(u';') || breaksLine(k) || breaksLine(v))
        ThrowWriteFailed(path, QStringLiteral("设置项无效: [%1] %2").arg(sec, k));

    IniText ini;
    QString readError;
    // A missing file gives an empty IniText, which becomes a new file. A file that exists but
    // cannot be read throws, so it is never overwritten.
    if (!LoadIni(path, ini, &readError) && QFileInfo::exists(path))
        ThrowWriteFailed(path, readError); // never replace a file we could not read

    const QString newLine = k + u'=' + v;
    const qsizetype start = FindSection(ini, sec);
    if (start < 0) {
        // A missing section is added at the end of the file together with its key.
        ini.lines << u'[' + sec + u']' << newLine;
    } else {
        qsizetype end = start + 1; // first line after the section
        while (end < ini.lines.size() && SectionName(ini.lines[end]).isNull())
            ++end;
        bool done = false;
        for (qsizetype i = start + 1; i < end; ++i) {
            QString fk, fv;
            if (SplitKeyLine(ini.lines[i], fk, fv) && SameName(fk, k)) {
                // The key keeps the spelling the file already uses (fk) and only the value
                // changes, so case-insensitive matching does not rewrite the file's case.
                ini.lines[i] = fk + u'=' + v;
                done = true;
                break;
            }
        }
        if (!done) {
            // A new key goes after the section's last non-blank line, so blank lines that separate
            // it from the next section stay after it.
            qsizetype at = end; // after the section's last non-blank line
            while (at > start + 1 && ini.lines[at - 1].trimmed().isEmpty())
                --at;
            ini.lines.insert(at, newLine);
        }
    }

    // The BOM and line end found when reading are written back, and a final line end is always
    // added.
    QByteArray bytes = ini.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    bytes += (ini.lines.join(ini.eol) + ini.eol).toUtf8();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        ThrowWriteFailed(path, out.errorString());
    if (out.write(bytes) != bytes.size())
        ThrowWriteFailed(path, out.errorString());
    if (!out.commit())
        ThrowWriteFailed(path, out.errorString());
}

// Category codes -----------------------------------------------------------------

namespace {
int Levels(const CodeRule& rule) {
    // rule[0] is clamped to the six length slots that follow it, so a damaged rule can never index
    // past the array.
    return std::clamp(rule[0], 0, static_cast<int>(rule.size()) - 1);
}
} // namespace

QString FormatCodeRule(const CodeRule& rule) {
    QString s;
    for (int k = 1; k <= Levels(rule); ++k)
        s += RepeatChar(u'*', rule[k]) + u' ';
    return s;
}

// Adds up the level lengths until the sum equals the code's length. With rule {3,2,2,2} a
// 4-character code is level 2, and a 3-character code matches no level and gives 0.
int CodeLevel(const QString& code, const CodeRule& rule) {
    qsizetype sum = 0;
    for (int k = 1; k <= Levels(rule); ++k) {
        sum += rule[k];
        if (sum == code.size())
            return k;
    }
    return 0;
}

QString ParentCode(const QString& code, const CodeRule& rule) {
    // Codes no longer than the first level have no parent. For the rest, the length of the code's
    // own level is cut off: "0102" under 2,2,2 gives "01".
    if (code.isEmpty() || code.size() <= rule[1])
        return {};
    const int k = CodeLevel(code, rule);
    if (k <= 1)
        return {};
    return code.left(code.size() - rule[k]);
}

bool CodeFitsRule(const QString& code, const CodeRule& rule) {
    if (code.isEmpty())
        return false;
    qsizetype rest = code.size();
    // Under 2,2,2 a length of 4 gives 2, then 0, so it fits. A length of 5 gives 3, then 1, then
    // -1, so it does not.
    for (int k = 1; k <= Levels(rule); ++k) {
        rest -= rule[k];
        if (rest < 1)
            return rest == 0;
    }
    return false; // levels ran out with code left over
}

// Keys -----------------------------------------------------------------------------

int HotKeyCode(const QString& keyName) {
    if (keyName.size() >= 2 && keyName.size() <= 3 && keyName[0] == u'F') {
        bool ok = false;
        const int n = keyName.mid(1).toInt(&ok);
        // "F01" or "F+1" are not key names
        if (ok && n >= 1 && n <= 12 && QString::number(n) == keyName.mid(1))
            return 0x70 + n - 1;
        return 0;
    }
    if (keyName == u"+")
        return 0x6B;
    if (keyName == u"*")
        return 0x6A;
    if (keyName == u"/")
        return 0x6F;
    if (keyName == u"DEL")
        return 0x2E;
    if (keyName == u"ESC")
        return 0x1B;
    if (keyName == u"[")
        return 0xDB;
    if (keyName == u"]")
        return 0xDD;
    return 0;
}

int QtKeyToHotKeyCode(int qtKey) {
    // This relies on Qt::Key_F1 to Key_F12 being consecutive values, the same way the virtual-key
    // codes 0x70 to 0x7B are.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 0x70 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Plus:
        return 0x6B;
    case Qt::Key_Asterisk:
        return 0x6A;
    case Qt::Key_Slash:
        return 0x6F;
    case Qt::Key_Delete:
        return 0x2E;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_BracketLeft:
        return 0xDB;
    case Qt::Key_BracketRight:
        return 0xDD;
    default:
        return 0;
    }
}

int ShiftKeyIndex(const QString& modifierName) {
    if (modifierName == u"Shift")
        return 0;
    if (modifierName == u"Alt")
        return 1;
    if (modifierName == u"Ctrl")
        return 2;
    return -1;
}

bool IsOperatorChar(QChar c) {
    return c == u'*' || c == u'+' || c == u'/' || c == u'[' || c == u']';
}

// Fixed-width receipt text -----------------------------------------------------------

namespace {

// One character (code point) of a text with its width in GBK bytes.
struct GbkChar {
    qsizetype pos; // index in the QString
    qsizetype len; // 1, or 2 for a surrogate pair
    int bytes;
};

int GbkWidth(char32_t cp, const QString& piece) {
    // ASCII skips the conversion. Anything else goes through iconv one character at a time. A
    // character that cannot be converted gets width 2 from U+2E80 upward and 1 below that.
    if (cp < 0x80)
        return 1;
    QByteArray gbk;
    if (ToGbk().convert(piece.toUtf8(), gbk))
        return static_cast<int>(gbk.size());
    return cp >= 0x2E80 ? 2 : 1;
}

std::vector<GbkChar> GbkChars(const QString& text) {
    std::vector<GbkChar> chars;
    chars.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        qsizetype len = 1;
        char32_t cp = text[i].unicode();
        // Only a complete surrogate pair is joined into one code point. A lone surrogate is
        // measured as one unit of its own.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            len = 2;
        }
        chars.push_back({i, len, GbkWidth(cp, text.mid(i, len))});
        i += len;
    }
    return chars;
}

// Trims characters up to and including the blank, as the system's Trim does
// (an ideographic full-width blank is text, not padding).
QString TrimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    // Only code units up to 0x20 are trimmed, so U+3000, the ideographic blank, stays as text.
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

} // namespace

int GbkLength(const QString& text) {
    int n = 0;
    for (const GbkChar& c : GbkChars(text))
        n += c.bytes;
    return n;
}

QString RepeatChar(QChar c, int n) {
    return n <= 0 ? QString() : QString(n, c);
}

QString TrimCopy(const QString& text, int start, int count) {
    if (count <= 0)
        return {};
    // Works on byte offsets: a character is kept only when all of its bytes lie in [from, to). For
    // "a中b", start 2 count 1 gives "" because 中 needs bytes 1 and 2, while start 1 count 3 gives
    // "a中".
    const qint64 from = std::max(start, 1) - 1; // 0-based first byte
    const qint64 to = from + count;             // one past the last byte
    QString out;
    qint64 at = 0;
    for (const GbkChar& c : GbkChars(text)) {
        if (at >= to)
            break;
        if (at >= from && at + c.bytes <= to)
            out += text.mid(c.pos, c.len);
        at += c.bytes;
    }
    return TrimBlanks(out);
}

QString PadText(const QString& text, QChar fill, int width, int alignment) {
    const int len = GbkLength(text);
    // When the text is too long, it is cut to width bytes. One fill character is added back when a
    // split double-byte character left a gap: "中中中" at width 5 gives "中中" plus the fill.
    if (len >= width) {
        QString s = TrimCopy(text, 1, width);
        if (GbkLength(s) < width)
            s += fill;
        return s;
    }
    const int pad = width - len;
    switch (alignment) {
    case 0:
        return text + RepeatChar(fill, pad);
    case 1:
        return RepeatChar(fill, pad) + text;
    case 2:
        // The odd extra fill goes after the text: a pad of 5 puts 2 fill characters before and 3
        // after.
        return RepeatChar(fill, pad / 2) + text + RepeatChar(fill, pad - pad / 2);
    default:
        return text;
    }
}
