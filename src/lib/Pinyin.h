#pragma once

// 拼音简码: the help code of an item or a supplier made from its name — the first
// letter of the pinyin of each Chinese character, Latin letters and digits kept,
// in upper case (可口可乐 → KKKL, 农夫山泉550ml → NFSQ550ML). Other characters
// (spaces, punctuation, symbols) are left out.
//
// Characters are read through ICU's Han-Latin transliteration. A short list of
// phrases that ICU reads wrongly in goods names (长城 is not "zhang cheng", 银行
// not "yin xing") wins over it; the longest phrase at a position is taken.

#include <QString>

// At most maxLength characters (the help code columns hold 20).
QString PinyinInitials(const QString& name, int maxLength = 20);

// The help code to store: the typed one when there is one, else the name's.
QString HelpCodeFor(const QString& typed, const QString& name, int maxLength = 20);

// Fills the empty help codes (Null, empty or blank) of every item and supplier
// from their names, in one transaction of dmMain's connection. Returns how
// many of each were filled; typed codes are never touched.
struct HelpCodeFill {
    int goods = 0;
    int sellers = 0;
};
HelpCodeFill FillEmptyHelpCodes();
