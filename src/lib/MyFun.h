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

// Trimmed text to a number; empty -> 0; anything else non-numeric throws ConvertError.
int TrimStrToInt(const QString& text);
double TrimStrToFloat(const QString& text);
// n left-padded with "0" to width characters; a longer text is returned whole.
QString ZeroPadInt(qint64 n, int width);
// x rounded to n decimals as its 18-significant-digit decimal text says, exact
// halves away from zero (0.125 -> 0.13, 2.675 -> 2.67 because it is 2.67499...).
double RoundFixed(double x, int n);
// Fixed-point text with n decimals, no thousands separators, rounded like RoundFixed.
QString FormatFixed(double x, int n);
double VariantToFloat(const QVariant& v); // Null -> 0
QString VariantToStr(const QVariant& v);  // Null -> ""
// TrimStrToInt of the bill number without its first prefix.length() characters.
int BillNoToNumber(const QString& billNo, const QString& prefix);
// "[code]name" -> "code"; "" when the text lacks "[" or "]".
QString BracketCode(const QString& text);

// Settings file jxct.ini beside the executable ---------------------------------

QString IniFilePath();
// Each call opens and closes the file. A failed write throws FileError.
void WriteIniString(const QString& section, const QString& key, const QString& value);
QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue);

// Category codes -----------------------------------------------------------------

// rule[0] = number of levels, rule[k] = length level k adds (filled by LoadCodeRule).
using CodeRule = std::array<int, 7>;
QString FormatCodeRule(const CodeRule& rule);
int CodeLevel(const QString& code, const CodeRule& rule);
QString ParentCode(const QString& code, const CodeRule& rule);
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

int GbkLength(const QString& text);
QString RepeatChar(QChar c, int n);
// count bytes from 1-based byte position start, trimmed of blanks at both ends.
QString TrimCopy(const QString& text, int start, int count);
// alignment 0 left, 1 right, 2 centred (odd fill character after); other values: text unpadded.
QString PadText(const QString& text, QChar fill, int width, int alignment);
