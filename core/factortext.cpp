#include "core/factortext.h"

#include <cmath>
#include <string>

#include "core/format.h"

namespace zt {

std::string FactorText(double value) {
  if (!std::isfinite(value)) return FloatToStrFixed(value, 2);  // "NAN", "INF", "-INF"
  // Three significant digits in scientific form tell the decimal exponent after that rounding.
  const std::string sci = Format("%.3e", {value});
  const size_t e = sci.find('E');
  const int exp10 = e == std::string::npos ? 0 : std::stoi(sci.substr(e + 1));
  if (exp10 >= 3) return sci;
  // Below 1 the two decimals are the coarser limit; from 1 on the three significant digits are.
  const int decimals = exp10 < 0 ? 2 : 2 - exp10;
  std::string s = FloatToStrFixed(value, decimals);
  if (decimals == 0) return s + ".00";
  return s + std::string(static_cast<size_t>(2 - decimals), '0');
}

}  // namespace zt
