// Text and number helpers for reading other programs' output and laying out text.
//
// Positions are 1-based character positions.  Texts are UTF-8 std::string; positions count
// bytes, which equals characters for the ASCII text that program outputs are.  Numbers are
// parsed and written with "." whatever the user's locale.
#pragma once

#include <string>
#include <string_view>

#include "core/records.h"

namespace zt {

// ---- trimming and case (ASCII) ----
// Trim removes blanks and control characters (every char <= ' ') at both ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
// 1-based position of sub in s, 0 when absent (case-sensitive).
int Pos(std::string_view sub, std::string_view s);
// Substring from 1-based position `from`, `count` characters (clamped like the historic Copy).
std::string Copy(std::string_view s, int from, int count);

// ---- numbers from text ----
// Trims, upper-cases, turns every "D" into "E" and converts with "."; raises EConvertError.
double ParseFloat(std::string_view s);
double ParseFloatDef(std::string_view s, double def);
bool IsPointFloat(std::string_view s);
bool IsFloat(std::string_view s);
// Strict integer conversion of a trimmed text (optional sign); raises EConvertError.
int StrToInt(std::string_view s);
bool TryStrToInt(std::string_view s, int& value);
int CopyToInt(std::string_view s, int from, int count);
double CopyToFloat(std::string_view s, int from, int count);
// The edit-field forms take the field's text.
double GetEditFloat(std::string_view text);
bool IsEditFloat(std::string_view text);

// ---- tokens and positions ----
void ReadToken(std::string_view s, int& pos, std::string& token);
std::string GetTokenAt(std::string_view s, int pos);
double ReadFloatToken(std::string_view s, int& pos);
double ReadFloatTokenToMinus(std::string_view s, int& pos);
int ReadIntToken(std::string_view s, int& pos);
int ReadInt(std::string_view s, int& pos);
int ReadDigits(std::string_view s, int& pos);
int GetIntAt(std::string_view s, int pos);
double GetFloatAfter(std::string_view s, std::string_view marker);
int CountTokens(std::string_view s);
std::string GetToken(std::string_view s, int n);

// ---- pieces of text ----
std::string GetTextBefore(std::string_view s, std::string_view marker);
// When the marker is absent: the empty text.
std::string GetTextAfter(std::string_view s, std::string_view marker);
// When a marker is absent: the empty text.
std::string GetTextBetween(std::string_view s, std::string_view startMarker, std::string_view endMarker);
std::string GetTextFrom(std::string_view s, int from);
std::string GetLastCharBefore(std::string_view s, std::string_view marker);
std::string GetTextInBrackets(std::string_view s);
std::string GetFirstDigits(std::string_view s);
std::string GetTextBeforeNumber(std::string_view s);
std::string RemoveLeadingNumber(std::string_view s);
std::string RemoveDigits(std::string_view s);
std::string RemoveBlanks(std::string_view s);
std::string BlanksToTab(std::string_view s);
std::string TruncStr(std::string_view s, int maxLen);
std::string PadRight(std::string_view s, int width);
std::string PadLeft(std::string_view s, int width);
std::string PadCenter(std::string_view s, int width);

// ---- tests ----
bool IsEmptyStr(std::string_view s);
bool IsDigitsOnly(std::string_view s);
bool IsDigitsAndBlanks(std::string_view s);
bool IsSameTrimmedText(std::string_view a, std::string_view b);
bool ContainsText(std::string_view s, std::string_view sub);
bool ContainsTrimmedText(std::string_view s, std::string_view sub);
bool ContainsAllTexts(std::string_view s, std::string_view a, std::string_view b);
bool ContainsAllTexts(std::string_view s, std::string_view a, std::string_view b, std::string_view c);
bool ContainsAnyText(std::string_view s, std::string_view a, std::string_view b);
bool ContainsAnyText(std::string_view s, std::string_view a, std::string_view b, std::string_view c);
int CountSubStr(std::string_view sub, std::string_view s);

// ---- small conversions and symbols ----
inline int BoolToInt(bool b) { return b ? 1 : 0; }
inline std::string BoolToText(bool b) { return b ? "True" : "False"; }
inline std::string BoolToYesNo(bool b) { return b ? "Yes" : "No"; }
std::string SpinLetter(int spin);
// Red, green and blue each drawn from 0..254 with the process generator (see random.h).
TColor GetRandomColor();

std::u16string SigmaSymbol();
std::u16string PiSymbol();
std::u16string DeltaSymbol();
std::u16string SigmaStarSymbol();
std::u16string PiStarSymbol();
std::u16string DeltaStarSymbol();
std::u16string AlphaSymbol();
std::u16string BetaSymbol();

// Sets "." as the decimal separator of the C locale for the whole process (start-up).
void SetPointDecimalSeparator();

}  // namespace zt
