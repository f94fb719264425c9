// Small text helpers shared by the parts of the NWChem reader (not for other readers).
#pragma once

#include <string>
#include <string_view>

namespace zt::nwchemparse {

// Nothing but blanks and control characters.
bool IsBlank(std::string_view s);
// Token n (0-based) of the blank-separated tokens; empty when there are fewer.
std::string_view Token(std::string_view s, int n);
int TokenCount(std::string_view s);
// Only digits and blanks, with at least one digit (the column header of printed matrices).
bool IsHeaderOfNumbers(std::string_view s);
// Only dashes (and blanks between them), at least one.
bool IsRule(std::string_view s);
// The integer token right after `marker` (letter case ignored).
bool TryIntAfterMarker(std::string_view s, std::string_view marker, int& v);
bool StartsWithCI(std::string_view s, std::string_view prefix);
// Sets lineNum to `line` and raises ENWChemReadError(what).
[[noreturn]] void Fail(int& lineNum, int line, const std::string& what);

}  // namespace zt::nwchemparse
