/*
 * Chinese names are turned into upper-case initials for help codes, and the empty help codes of
 * goods and sellers are filled in. PinyinInitials walks the name's code points. At each Han
 * character it first tries the phrase table, and otherwise asks the shared Reader, which converts
 * one character through ICU and caches the result. FillEmptyHelpCodes runs FillTable on both
 * tables inside one transaction, which is committed only after both have run.
 */
#include "lib/Pinyin.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <memory>
#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace {

// Readings of common goods words that ICU's per-character reading gets wrong
// (polyphonic characters): phrase -> initials.
const QHash<QString, QString>& Phrases() {
    static const QHash<QString, QString> phrases = {
        {QStringLiteral("长城"), QStringLiteral("CC")},   {QStringLiteral("长虹"), QStringLiteral("CH")},
        {QStringLiteral("长寿"), QStringLiteral("CS")},   {QStringLiteral("长沙"), QStringLiteral("CS")},
        {QStringLiteral("长江"), QStringLiteral("CJ")},   {QStringLiteral("长白山"), QStringLiteral("CBS")},
        {QStringLiteral("长效"), QStringLiteral("CX")},   {QStringLiteral("长款"), QStringLiteral("CK")},
        {QStringLiteral("长袖"), QStringLiteral("CX")},   {QStringLiteral("长裤"), QStringLiteral("CK")},
        {QStringLiteral("银行"), QStringLiteral("YH")},   {QStringLiteral("音乐"), QStringLiteral("YY")},
        {QStringLiteral("乐器"), QStringLiteral("YQ")},   {QStringLiteral("重庆"), QStringLiteral("CQ")},
        {QStringLiteral("厦门"), QStringLiteral("XM")},   {QStringLiteral("调味"), QStringLiteral("TW")},
        {QStringLiteral("调料"), QStringLiteral("TL")},   {QStringLiteral("调和"), QStringLiteral("TH")},
        {QStringLiteral("会计"), QStringLiteral("KJ")},   {QStringLiteral("人参"), QStringLiteral("RS")},
        {QStringLiteral("海参"), QStringLiteral("HS")},
    };
    return phrases;
}

int LongestPhrase() {
    // The table is fixed, so its longest key is computed once. That length bounds how far
    // PinyinInitials looks ahead.
    static const int longest = [] {
        int n = 0;
        for (auto it = Phrases().cbegin(); it != Phrases().cend(); ++it)
            n = std::max(n, int(it.key().size()));
        return n;
    }();
    return longest;
}

// These are the main CJK ideograph blocks of Unicode. Extension B lies beyond the 16-bit range,
// which is why code points are used here and not QChars.
bool IsHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF) ||
           (c >= 0xF900 && c <= 0xFAFF);
}

// The first letter of ICU's reading of one character ("" when it has none).
class Reader {
  public:
    QChar initial(char32_t c) {
        // One lock covers both the lazy ICU setup and the cache, since the transliterator and the
        // hash are shared by every caller.
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_cache.constFind(c); it != m_cache.cend())
            return *it;
        QChar out;
        if (transliterator()) {
            icu::UnicodeString s(static_cast<UChar32>(c));
            m_t->transliterate(s);
            for (int i = 0; i < s.length(); ++i) {
                const UChar u = s.charAt(i);
                // Only the first ASCII letter of the reading is kept, in upper case.
                if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
                    out = QChar(u).toUpper();
                    break;
                }
            }
        }
        // A character without a letter is cached as a null QChar too, so ICU is not asked about it
        // again.
        m_cache.insert(c, out);
        return out;
    }

  private:
    icu::Transliterator* transliterator() {
        // Creation is tried only once. After a failure m_t stays empty, and every uncached Han
        // character outside the phrase table yields no letter.
        if (!m_tried) {
            m_tried = true;
            UErrorCode status = U_ZERO_ERROR;
            m_t.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
            if (U_FAILURE(status))
                m_t.reset();
        }
        return m_t.get();
    }

    QMutex m_mutex;
    bool m_tried = false;
    std::unique_ptr<icu::Transliterator> m_t;
    QHash<char32_t, QChar> m_cache;
};

Reader& TheReader() {
    static Reader r;
    return r;
}

} // namespace

QString PinyinInitials(const QString& name, int maxLength) {
    const QList<uint> cps = name.toUcs4();
    QString out;
    // The length is checked before each character, but a phrase can add several letters at once,
    // so the result is cut at the end.
    for (int i = 0; i < cps.size() && out.size() < maxLength;) {
        const char32_t c = cps[i];
        if (IsHan(c)) {
            // The longest listed phrase starting here, if any.
            bool matched = false;
            // For 长城ab, LongestPhrase is 3. 长城a is not listed but 长城 is, so CC is added and i
            // jumps by 2; then a and b become AB, giving CCAB. Lengths below 2 are never tried
            // here.
            for (int len = std::min(LongestPhrase(), int(cps.size()) - i); len >= 2 && !matched; --len) {
                const QString phrase = QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData() + i), len);
                if (const auto it = Phrases().constFind(phrase); it != Phrases().cend()) {
                    out += *it;
                    i += len;
                    matched = true;
                }
            }
            if (matched)
                continue;
            const QChar letter = TheReader().initial(c);
            if (!letter.isNull())
                out += letter;
        } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) {
            out += QChar(char16_t(c));
        } else if (c >= 'a' && c <= 'z') {
            out += QChar(char16_t(c - 'a' + 'A'));
        } else if (c >= 0xFF10 && c <= 0xFF19) { // full-width digits
            out += QChar(char16_t(u'0' + (c - 0xFF10)));
        } else if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) { // full-width letters
            // Lower-case and upper-case full-width letters map to the same ASCII capital; for
            // example, U+FF41 becomes A.
            out += QChar(char16_t(c >= 0xFF41 ? u'A' + (c - 0xFF41) : u'A' + (c - 0xFF21)));
        }
        // Any other character, and any Han character with no reading, is skipped.
        ++i;
    }
    return out.left(maxLength);
}

QString HelpCodeFor(const QString& typed, const QString& name, int maxLength) {
    const QString t = typed.trimmed();
    // A typed code of only spaces counts as none. A typed code is returned trimmed, but it is not
    // upper-cased or cut to maxLength.
    return t.isEmpty() ? PinyinInitials(name, maxLength) : t;
}

namespace {

int FillTable(const QString& table, const QString& key, const QString& name) {
    Query read(dmMain->conn);
    // Table and column names are put into the statement text, and here they are only the literal
    // names from FillEmptyHelpCodes. Field 0 is the key and field 1 is the name.
    read.setSql(QStringLiteral("select ") + key + u',' + name + QStringLiteral(" from ") + table +
                QStringLiteral(" where hlpcode is null or trim(hlpcode)=''"));
    read.open();
    Query write(dmMain->conn);
    write.setSql(QStringLiteral("update ") + table + QStringLiteral(" set hlpcode=:hlpcode where ") + key +
                 QStringLiteral("=:key"));
    int n = 0;
    for (read.first(); !read.eof(); read.next()) {
        const QString code = PinyinInitials(read.field(1).toString());
        // A name that gives no initials leaves its row empty and is not counted.
        if (code.isEmpty())
            continue;
        write.bind(QStringLiteral("hlpcode"), code);
        write.bind(QStringLiteral("key"), read.field(0));
        write.exec();
        ++n;
    }
    return n;
}

} // namespace

HelpCodeFill FillEmptyHelpCodes() {
    Transaction t(dmMain->conn);
    HelpCodeFill fill;
    fill.goods = FillTable(QStringLiteral("goods"), QStringLiteral("spno"), QStringLiteral("spname"));
    fill.sellers = FillTable(QStringLiteral("seller"), QStringLiteral("sellerno"), QStringLiteral("sellername"));
    t.commit();
    return fill;
}
