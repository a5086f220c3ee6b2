#pragma once

// Small free functions every window uses: conversions, fixed-point rounding
// and formatting, the settings file jxct.ini, category-code rules, hot-key
// names and fixed-width (GBK) receipt text. No widgets here; opening windows
// by class name lives with the form registry.

#include <QChar>
#include <QString>
#include <QVariant>
#include <array>

// Numbers and text ------------------------------------------------------------

// Trimmed text to a number; empty -> 0; anything else non-numeric (also out of
// range, "inf", "nan") throws ConvertError with a Chinese message.
int TrimStrToInt(const QString& text);
double TrimStrToFloat(const QString& text);
// n left-padded with "0" to width characters; a longer text is returned whole.
// A negative n keeps its sign in front ("-007" for -7 at width 4).
QString ZeroPadInt(qint64 n, int width);
// x rounded to n decimals as its 18-significant-digit decimal text says, exact
// halves away from zero (0.125 -> 0.13, 2.675 -> 2.67 because it is 2.67499...).
// n is taken as 0 ... 18; infinities and NaN come back unchanged.
double RoundFixed(double x, int n);
// Fixed-point text with n decimals, no thousands separators, rounded like
// RoundFixed. A value that rounds to zero never shows a sign ("0.00", not "-0.00").
QString FormatFixed(double x, int n);
// Null (or invalid) -> 0; numbers as they are; text through TrimStrToFloat;
// anything else that is not a number throws ConvertError.
double VariantToFloat(const QVariant& v);
// Null (or invalid) -> ""; dates as "yyyy-MM-dd", date-times as "yyyy-MM-dd HH:mm:ss".
QString VariantToStr(const QVariant& v);
// TrimStrToInt of the bill number without its first prefix.length() characters.
int BillNoToNumber(const QString& billNo, const QString& prefix);
// "[code]name" -> "code": the characters from the second one up to the first "]";
// "" when the text lacks "[" or "]".
QString BracketCode(const QString& text);

// Settings file jxct.ini beside the executable ---------------------------------
//
// UTF-8 text of "[Section]" and "key=value" lines (a file in the old local code
// page, GBK, is still read). Sections and keys match case-insensitively; keys and
// values are trimmed; lines starting with ";" are comments. Writing changes or adds
// one line and keeps every other line; keys are never deleted.

QString IniFilePath();
// Points IniFilePath() at another file (tests); an empty path restores the default.
void SetIniFilePathForTesting(const QString& path);
// Each call opens and closes the file, nothing is cached. The file is replaced
// atomically. A failed write (read-only file or folder, unreadable existing file)
// or a section/key/value that cannot be stored in one line throws FileError.
void WriteIniString(const QString& section, const QString& key, const QString& value);
// The default when the file, the section or the key is missing or the file is unreadable.
QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue);

// Category codes -----------------------------------------------------------------

// rule[0] = number of levels, rule[k] = length level k adds (filled by LoadCodeRule).
using CodeRule = std::array<int, 7>;
// rule[k] asterisks and one blank per level: 2,2,2 -> "** ** ** ".
QString FormatCodeRule(const CodeRule& rule);
// The 1-based level whose summed length equals the code's length; 0 when none.
int CodeLevel(const QString& code, const CodeRule& rule);
// The code without the length its level adds; "" for first-level, empty or unfitting codes.
QString ParentCode(const QString& code, const CodeRule& rule);
// Subtracts the level lengths from the code's length until it drops below 1:
// true when it lands exactly on 0.
bool CodeFitsRule(const QString& code, const CodeRule& rule);

// Keys -----------------------------------------------------------------------------

// Key name -> Windows virtual-key code ("F1" -> 0x70 ... "F12" -> 0x7B, "+" 0x6B,
// "*" 0x6A, "/" 0x6F, "DEL" 0x2E, "ESC" 0x1B, "[" 0xDB, "]" 0xDD); names match exactly, others 0.
int HotKeyCode(const QString& keyName);
// The one place where a Qt key (Qt::Key) becomes the virtual-key code above; 0 for others.
int QtKeyToHotKeyCode(int qtKey);
// "Shift" 0, "Alt" 1, "Ctrl" 2, anything else -1.
int ShiftKeyIndex(const QString& modifierName);
// "*", "+", "/", "[" and "]": command keys of the front-desk item entry.
bool IsOperatorChar(QChar c);

// Fixed-width receipt text: lengths count bytes of GBK (a Chinese character is 2).
// A character GBK cannot encode counts 2 when it is an East Asian one (U+2E80 and
// above: rare ideographs, emoji), else 1; it is kept as it is.

int GbkLength(const QString& text);
QString RepeatChar(QChar c, int n);
// count bytes from 1-based byte position start (below 1 counts from 1), trimmed of
// blanks at both ends. A double-byte character cut in half by either end is left out.
QString TrimCopy(const QString& text, int start, int count);
// alignment 0 left, 1 right, 2 centred (odd fill character after); other values: text
// unpadded. A text at least width long becomes TrimCopy(text, 1, width) plus one fill
// character when that came out shorter.
QString PadText(const QString& text, QChar fill, int width, int alignment);
