/*
 * Recognises EAN-13 labels printed by a label scale and turns them into sale lines. The layout is
 * read from and written to the params table. ScaleLayout::problem validates a layout before it is
 * saved or used for parsing. ParseScaleLabel splits a scanned text by the layout and checks its
 * check digit. EnterScaleCode first gives way to ordinary bar codes, then finds the item, derives
 * a quantity and adds one line. The lookups share dmMain->qryExec and close it even when a query
 * throws.
 */
#include "pos/ScaleCode.h"

#include "app/MainDM.h"
#include "db/Query.h"
#include "db/SqlError.h"
#include "db/Transaction.h"
#include "lib/DBFun.h"
#include "lib/MyFun.h"
#include "pos/SaleBill.h"

#include <QHash>
#include <QStringList>
#include <cmath>

namespace {

// An EAN-13 code has 12 data digits plus a final check digit.
constexpr int kEanLength = 13;

// Only ASCII 0–9 pass. An empty string passes, so callers check length or emptiness separately.
bool AllDigits(const QString& s) {
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString KindText(ScaleValueKind k) {
    // Any kind other than Weight is written as "PRICE". LoadScaleLayout recognises only "WEIGHT"
    // and falls back to Amount for everything else.
    return k == ScaleValueKind::Weight ? QStringLiteral("WEIGHT") : QStringLiteral("PRICE");
}

// A stored whole number, or the default when it is not one.
int StoredInt(const QHash<QString, QString>& rows, const QString& code, int def) {
    if (!rows.contains(code))
        return def;
    bool ok = false;
    // Surrounding spaces are ignored, so " 6 " reads as 6. Text such as "6a" or "" fails toInt and
    // keeps the default.
    const int v = rows.value(code).trimmed().toInt(&ok);
    return ok ? v : def;
}

// The item of a label: its code as printed, else without the zeros that pad
// it to the field's width (001234 finds 001234, then 01234, 1234). The longest
// code on file wins.
QString FindScaleItem(const QString& itemCode) {
    QStringList candidates{itemCode};
    // Leading zeros are stripped one at a time, but the loop stops before the last character, so
    // "000" yields "000", "00" and "0" and never an empty code.
    for (int i = 0; i + 1 < itemCode.size() && itemCode.at(i) == u'0'; ++i)
        candidates << itemCode.mid(i + 1);
    QStringList names;
    for (int i = 0; i < candidates.size(); ++i)
        names << QStringLiteral(":c%1").arg(i);
    Query& q = dmMain->qryExec;
    // One placeholder per candidate (:c0, :c1, …) is built, so every candidate is bound as a
    // parameter and never pasted into the SQL.
    q.setSql(QStringLiteral("select spno from goods where spno in (") + names.join(u',') + u')');
    for (int i = 0; i < candidates.size(); ++i)
        q.bind(names.at(i), candidates.at(i));
    QString best;
    try {
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString s = VariantToStr(q.field(0));
            // The longest match is kept. If both 001234 and 1234 are on file, 001234 wins. No
            // match leaves best empty, which the caller reports as an unknown item.
            if (s.size() > best.size())
                best = s;
        }
    } catch (...) {
        // dmMain->qryExec is shared, so it is closed before the error is rethrown, leaving it
        // ready for the next user.
        q.close();
        throw;
    }
    q.close();
    return best;
}

// An item whose bar code or item code is exactly the text.
bool IsOrdinaryCode(const QString& text) {
    Query& q = dmMain->qryExec;
    q.setSql(QStringLiteral("select count(*) from goods where barcode=:code or spno=:code"));
    // One parameter is compared against both columns. Any count above zero makes the text an
    // ordinary code.
    q.bind(QStringLiteral("code"), text);
    int n = 0;
    try {
        q.open();
        n = q.field(0).toInt();
    } catch (...) {
        q.close();
        throw;
    }
    q.close();
    return n > 0;
}

// The quantity whose amount at the retail price is the label's amount: three
// decimals when they do, else four, else the quotient itself.
double QuantityForAmount(double amount, double lsprice) {
    // The caller guarantees lsprice > 0. Example: 12.50 at 3.98 gives 3.14070…. Rounded to 3
    // decimals that is 3.141, and 3.141 × 3.98 = 12.50118, which rounds to 12.50, so 3.141 is
    // returned.
    const double exact = amount / lsprice;
    for (int decimals : {3, 4}) {
        const double q = RoundFixed(exact, decimals);
        if (RoundFixed(q * lsprice, 2) == RoundFixed(amount, 2))
            return q;
    }
    return exact;
}

} // namespace

QString ScaleLayout::problem(Part* part) const {
    // The lambda reports the part through the optional out pointer and returns the text, so each
    // check below stays a single return.
    auto found = [part](Part p, const QString& text) {
        if (part)
            *part = p;
        return text;
    };
    // An empty prefix is a usable layout that turns scale codes off, so it is not reported as a
    // problem.
    if (prefix.isEmpty())
        return found(Part::None, {});
    if (!AllDigits(prefix) || prefix.size() > 3)
        return found(Part::Prefix, QStringLiteral("条码秤前缀应为1至3位数字（为空则不识别条码秤条码）"));
    if (codeDigits < 1 || codeDigits > 10)
        return found(Part::CodeDigits, QStringLiteral("条码秤商品编码位数应为1至10位"));
    if (valueDigits < 1 || valueDigits > 7)
        return found(Part::ValueDigits, QStringLiteral("条码秤金额（重量）位数应为1至7位"));
    // The default layout uses 1 + 6 + 5 = 12 digits, which fits. A prefix "21" with the same field
    // widths uses 13 digits and is refused, with ValueDigits named as the part to correct.
    const int used = int(prefix.size()) + codeDigits + valueDigits;
    if (used > kEanLength - 1)
        return found(Part::ValueDigits,
                     QStringLiteral("前缀、商品编码和金额（重量）共%1位，超过了12位（第13位是校验位）").arg(used));
    // decimals may not exceed valueDigits, so the decimal point always falls inside the value
    // field.
    if (decimals < 0 || decimals > 4 || decimals > valueDigits)
        return found(Part::Decimals, QStringLiteral("条码秤小数位数应为0至4位，且不超过金额（重量）位数"));
    return found(Part::None, {});
}

ScaleLayout LoadScaleLayout() {
    QHash<QString, QString> rows;
    Query& q = dmMain->qryExec;
    // All five rows are read in one query. Codes are upper-cased on insert so that stored codes in
    // any case match the constants.
    q.setSql(QStringLiteral("select pcode, pvalue from params where pcode in (:p1, :p2, :p3, :p4, :p5)"));
    q.bind(QStringLiteral("p1"), kScalePrefixParam);
    q.bind(QStringLiteral("p2"), kScaleCodeLenParam);
    q.bind(QStringLiteral("p3"), kScaleValueLenParam);
    q.bind(QStringLiteral("p4"), kScaleKindParam);
    q.bind(QStringLiteral("p5"), kScaleDecimalsParam);
    try {
        q.open();
        for (q.first(); !q.eof(); q.next())
            rows.insert(VariantToStr(q.field(0)).toUpper(), VariantToStr(q.field(1)));
    } catch (...) {
        q.close();
        throw;
    }
    q.close();
    ScaleLayout l;
    // The prefix is replaced only when its row exists. A stored empty value therefore disables
    // scale codes, while a missing row keeps "2".
    if (rows.contains(kScalePrefixParam))
        l.prefix = rows.value(kScalePrefixParam).trimmed();
    l.codeDigits = StoredInt(rows, kScaleCodeLenParam, l.codeDigits);
    l.valueDigits = StoredInt(rows, kScaleValueLenParam, l.valueDigits);
    // Any text other than WEIGHT, including a missing row, leaves the default kind Amount.
    if (rows.value(kScaleKindParam).trimmed().toUpper() == QLatin1String("WEIGHT"))
        l.kind = ScaleValueKind::Weight;
    l.decimals = StoredInt(rows, kScaleDecimalsParam, l.decimals);
    return l;
}

void SaveScaleLayout(const ScaleLayout& layout) {
    // Nothing is written for an unusable layout. The caller gets problem()'s text through
    // ConvertError.
    if (const QString why = layout.problem(); !why.isEmpty())
        throw ConvertError(why);
    const QList<std::pair<QString, QString>> rows{
        {kScalePrefixParam, layout.prefix},
        {kScaleCodeLenParam, QString::number(layout.codeDigits)},
        {kScaleValueLenParam, QString::number(layout.valueDigits)},
        {kScaleKindParam, KindText(layout.kind)},
        {kScaleDecimalsParam, QString::number(layout.decimals)},
    };
    Transaction t(dmMain->conn);
    Query q(dmMain->conn);
    // Deleting before inserting leaves exactly one row per code, whether or not it existed before.
    for (const auto& [code, value] : rows) {
        q.setSql(QStringLiteral("delete from params where pcode=:pcode"));
        q.bind(QStringLiteral("pcode"), code);
        q.exec();
        q.setSql(QStringLiteral("insert into params(pcode, pvalue) values(:pcode, :pvalue)"));
        q.bind(QStringLiteral("pcode"), code);
        q.bind(QStringLiteral("pvalue"), value);
        q.exec();
    }
    t.commit();
}

int Ean13CheckDigit(const QString& first12) {
    if (first12.size() != kEanLength - 1 || !AllDigits(first12))
        return -1;
    int sum = 0;
    for (int i = 0; i < kEanLength - 1; ++i)
        sum += (first12.at(i).unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

ScaleLabel ParseScaleLabel(const QString& text, const ScaleLayout& layout) {
    ScaleLabel label;
    // A layout with a problem, or a text of the wrong shape, is reported as NotScale. The scan
    // then falls through to the ordinary item search instead of raising an error.
    if (!layout.enabled() || !layout.problem().isEmpty() || text.size() != kEanLength || !AllDigits(text) ||
        !text.startsWith(layout.prefix))
        return label;
    if (Ean13CheckDigit(text.left(kEanLength - 1)) != text.at(kEanLength - 1).unicode() - u'0') {
        label.status = ScaleLabel::Status::BadCheckDigit;
        return label;
    }
    label.status = ScaleLabel::Status::Ok;
    // The item code starts right after the prefix, with its leading zeros kept.
    label.itemCode = text.mid(layout.prefix.size(), layout.codeDigits);
    // The value field sits just before the check digit, and any digits between the code and the
    // value are skipped. In "2001234012508" the value digits are "01250", which with 2 decimals
    // gives 1250 / 100 = 12.50.
    const QString digits = text.mid(kEanLength - 1 - layout.valueDigits, layout.valueDigits);
    label.value = RoundFixed(digits.toLongLong() / std::pow(10.0, layout.decimals), layout.decimals);
    return label;
}

QString ScaleBadCheckDigitText(const QString& code) {
    return QStringLiteral("条码%1的校验位不对，请重新扫描或手工输入商品").arg(code);
}

QString ScaleNoSuchItemText(const QString& itemCode) {
    return QStringLiteral("条码秤商品%1不存在").arg(itemCode);
}

ScaleEntry EnterScaleCode(SaleBill& sale, const QString& text, const ScaleLayout& layout) {
    ScaleEntry e;
    const ScaleLabel label = ParseScaleLabel(text, layout);
    // IsOrdinaryCode is queried only for texts shaped like scale labels, so other scans cost no
    // lookup. An existing bar code or item code always wins over the label reading.
    if (label.status == ScaleLabel::Status::NotScale || IsOrdinaryCode(text))
        return e;
    // From here on, the text is consumed as a scale label. Every refusal below is returned with a
    // message instead of falling back to the ordinary search.
    e.handled = true;
    if (label.status == ScaleLabel::Status::BadCheckDigit) {
        e.message = ScaleBadCheckDigitText(text);
        return e;
    }
    const QString spno = FindScaleItem(label.itemCode);
    if (spno.isEmpty()) {
        e.message = ScaleNoSuchItemText(label.itemCode);
        return e;
    }
    const bool weight = layout.kind == ScaleValueKind::Weight;
    if (label.value <= 0) {
        e.message = weight ? QStringLiteral("条码%1中的重量为0").arg(text)
                           : QStringLiteral("条码%1中的金额为0").arg(text);
        return e;
    }
    double qty = label.value;
    if (!weight) {
        const double lsprice = GetGoodsField(spno, QStringLiteral("lsprice"));
        if (lsprice <= 0) {
            e.message = QStringLiteral("商品%1没有零售价，不能按条码中的金额计算数量").arg(spno);
            return e;
        }
        qty = QuantityForAmount(label.value, lsprice);
    }
    // A negative index from AddItem returns handled with no message and no line.
    const int i = sale.AddItem(spno);
    if (i < 0)
        return e;
    // The quantity is set after the line exists, through EditLine, on the line AddItem returned.
    sale.EditLine(i, [qty](SaleLine& l) { l.sl = qty; });
    e.line = i;
    return e;
}
