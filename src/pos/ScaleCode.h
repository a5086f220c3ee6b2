#pragma once

// Bar codes printed by a label scale (条码秤). The scale prints EAN-13 codes
// that start with a prefix the shop chooses and carry an item code and either
// the amount to pay or the weight:
//
//   prefix | item code (codeDigits) | unused digits | value (valueDigits) | check digit
//
// e.g. with the default layout ("2", 6 code digits, 5 value digits, amount with
// 2 decimals) 2 001234 01250 C is item 001234 at 12.50 yuan.
//
// The layout is shop-wide (every till reads the scale's labels), so it lives in
// the params table, rows SCALEPREFIX, SCALECODELEN, SCALEVALUELEN, SCALEKIND
// ("PRICE" or "WEIGHT") and SCALEDEC; a missing or unreadable row takes its
// default. An empty prefix turns scale codes off.
//
// At the till (Enter in the item box) EnterScaleCode runs before the ordinary
// search: an item whose bar code or item code is exactly the scanned text always
// wins, so in-store bar codes that happen to start with the prefix keep working.

#include <QString>

class SaleBill;

enum class ScaleValueKind { Amount, Weight };

struct ScaleLayout {
    QString prefix = QStringLiteral("2");
    int codeDigits = 6;
    int valueDigits = 5;
    ScaleValueKind kind = ScaleValueKind::Amount;
    int decimals = 2;

    bool enabled() const { return !prefix.isEmpty(); }
    // The part of the layout a problem is about.
    enum class Part { None, Prefix, CodeDigits, ValueDigits, Decimals };
    // Why the layout cannot be used, in Chinese; "" when it can. part, when
    // given, is set to the part to correct (None when usable).
    QString problem(Part* part = nullptr) const;
    bool operator==(const ScaleLayout&) const = default;
};

// params codes of the layout.
inline const QString kScalePrefixParam = QStringLiteral("SCALEPREFIX");
inline const QString kScaleCodeLenParam = QStringLiteral("SCALECODELEN");
inline const QString kScaleValueLenParam = QStringLiteral("SCALEVALUELEN");
inline const QString kScaleKindParam = QStringLiteral("SCALEKIND");
inline const QString kScaleDecimalsParam = QStringLiteral("SCALEDEC");

// The stored layout; every missing or unreadable row takes its default.
ScaleLayout LoadScaleLayout();
// Stores the five rows in one transaction (adding those that are missing).
// Throws ConvertError with problem() when the layout cannot be used.
void SaveScaleLayout(const ScaleLayout& layout);

// The EAN-13 check digit of the first 12 digits (-1 when they are not 12 digits).
int Ean13CheckDigit(const QString& first12);

// A scanned text split by the layout.
struct ScaleLabel {
    enum class Status { NotScale, BadCheckDigit, Ok };
    Status status = Status::NotScale;
    QString itemCode; // the code digits as printed (leading zeros kept)
    double value = 0; // amount in yuan or weight, decimals applied
};
// NotScale unless the layout is enabled and usable and the text is 13 digits
// that start with the prefix.
ScaleLabel ParseScaleLabel(const QString& text, const ScaleLayout& layout);

// Enter in the till's item box with a scale label.
struct ScaleEntry {
    bool handled = false; // false: not a scale label, search as usual
    int line = -1;        // the line added
    QString message;      // a refusal (caption "提示"); nothing was added
};
// Not handled: the text is no scale label, or an item has exactly this bar code
// or item code. Otherwise the label's item is found (its code as printed, or
// without the leading zeros the field pads it with) and one line is added:
//   amount layout: quantity := amount / retail price (as many decimals as it
//                  takes for quantity × retail price to give the amount back),
//                  priced as any line (a member's price applies to that quantity);
//   weight layout: quantity := weight, priced as any line.
// Refused with a message: a wrong check digit, an unknown item, a value of 0, an
// amount label for an item without a retail price.
ScaleEntry EnterScaleCode(SaleBill& sale, const QString& text, const ScaleLayout& layout);

QString ScaleBadCheckDigitText(const QString& code);
QString ScaleNoSuchItemText(const QString& itemCode);
