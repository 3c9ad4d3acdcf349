// Number formatting: StandardNumToStr (the printf-based conversion both
// entries share), doubleStr and the picture-mask layout of FormatNumber.
// Text is built in plain byte buffers and becomes a string once at the end.
#include "Universal/FormatNumber.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Universal/CLocale.h"
#include "Universal/UnicodeUtil.h"
#include "Universal/utility.h"

namespace {

// Beyond this no double gains digits (the smallest subnormal needs 1074
// decimals); it also keeps a huge digit count from asking for gigabytes.
constexpr int kMaxPrecision = 1100;

int ClampPrecision(long p) {
  if (p < 0) return 0;
  return p > kMaxPrecision ? kMaxPrecision : (int)p;
}

string MakeString(std::string const& bytes, unsigned long tag) {
  string s;
  s.ConstructFromBuffer(bytes.data(), (unsigned int)bytes.size());
  s.SetEncoding(tag);
  return s;
}

// e+05 -> e+5, e+00 -> e+0: leading exponent zeros go, the last digit stays.
void DropExponentZeros(std::string& text) {
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] != 'e' || (text[i + 1] != '+' && text[i + 1] != '-')) continue;
    size_t j = i + 2;
    while (j + 1 < text.size() && text[j] == '0' && text[j + 1] >= '0' && text[j + 1] <= '9')
      text.erase(j, 1);
  }
}

std::string NumberText(double value, int fixed, int digits) {
  if (value == 0) value = 0.0;  // -0 prints as 0
  std::string text = fixed ? PrintInCLocale("%.*f", ClampPrecision(digits), value)
                           : PrintInCLocale("%.*e", ClampPrecision((long)digits - 1), value);
  if (!fixed) DropExponentZeros(text);
  // The C locale's decimal point already is ".", so there is nothing to replace.
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  size_t n = text.size();
  if (n >= 3 && ustrcmpi(text.data() + n - 3, 3, "nan", 3) == 0) return "NaN";
  if (n > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
    text.erase(0, 1);  // a small negative value that rounds to zero
  return text;
}

// Index just past the escaped character of the "\" at i: one byte, or one
// UTF-8 character when the mask is UTF-8 text with non-ASCII bytes.
size_t EscapeEnd(std::string& mask, size_t i, bool utf8) {
  if (i + 1 >= mask.size()) return mask.size();
  if (!utf8) return i + 2;
  unsigned char* begin = (unsigned char*)&mask[0];
  unsigned char* p = begin + i + 1;
  AdvanceUTF8(&p, begin + mask.size(), 1);
  return (size_t)(p - begin);
}

// The mask section for the sign of the value (1, -1 or 0).
std::string GetProperFormat(int sign, std::string mask, bool utf8) {
  if (ustrcmpi(mask.data(), (unsigned int)mask.size(), "Scientific", 10) == 0)
    mask = "-#.000000E+";
  size_t semi[2] = {std::string::npos, std::string::npos};
  int found = 0;
  for (size_t i = 0; i < mask.size() && found < 2;) {
    if (mask[i] == '\\') {
      i = EscapeEnd(mask, i, utf8);
      continue;
    }
    if (mask[i] == ';') semi[found++] = i;
    ++i;
  }
  if (found == 0) return mask;
  if (sign > 0 || (sign == 0 && found == 1)) return mask.substr(0, semi[0]);
  if (sign < 0)
    return mask.substr(semi[0] + 1, found == 2 ? semi[1] - semi[0] - 1 : std::string::npos);
  return mask.substr(semi[1] + 1);
}

std::string ToBytes(string const& s) { return std::string(s.CString(), (size_t)s.Length()); }

}  // namespace

string StandardNumToStr(double value, int fixed, int digits) {
  return MakeString(NumberText(value, fixed, digits), kEncodingASCII);
}

string doubleStr(double value, long mode, unsigned long digits) {
  if (value == 0) value = 0.0;
  if (mode == -1) {
    double a = std::fabs(value);
    mode = (value == 0 || (a >= 1e-5 && a <= 1e6)) ? 1 : 0;
  }
  long count = digits > (unsigned long)kMaxPrecision ? kMaxPrecision : (long)digits;
  if (mode == 1) {
    // Non-finite values have no integer digits to count (and would never drop below 1).
    long intDigits = 0;
    if (std::isfinite(value))
      for (double a = std::fabs(value); a >= 1; a /= 10) ++intDigits;
    count = count > intDigits ? count - intDigits : 0;
  }
  std::string text = NumberText(value, mode != 0, (int)count);
  if (mode == 1 && count != 0 && text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return MakeString(text, kEncodingASCII);
}

void GetDigitSeparators(string* thousands, string* decimal, string* date, string* time) {
  // The C locale's monetary fields are empty, which selects these defaults.
  struct {
    string* out;
    char const* text;
  } const fills[] = {{thousands, ","}, {decimal, "."}, {date, "/"}, {time, ":"}};
  for (auto const& f : fills)
    if (f.out) {
      *f.out = string(f.text);
      f.out->SetEncoding(kEncodingUTF8);
    }
}

string FormatNumber(double value, string mask) {
  string thousandsS, decimalS;
  GetDigitSeparators(&thousandsS, &decimalS, nullptr, nullptr);
  std::string const thousands = ToBytes(thousandsS), decimal = ToBytes(decimalS);

  int const sign = value > 0 ? 1 : (value < 0 ? -1 : 0);
  bool const negative = value < 0;
  double a = std::fabs(value);
  bool const utf8 = mask.Encoding() == kEncodingUTF8 && !mask.ContainsOnlyASCII();
  std::string section = GetProperFormat(sign, ToBytes(mask), utf8);

  int intPlaces = 0, decPlaces = 0;
  bool hasPercent = false, hasComma = false, hasExp = false, afterPoint = false;
  for (size_t i = 0; i < section.size();) {
    char c = section[i];
    if (c == '\\') {
      i = EscapeEnd(section, i, utf8);
      continue;
    }
    if (c == 'e' || c == 'E')
      hasExp = true;
    else if (c == '.')
      afterPoint = true;
    else if (c == '%')
      hasPercent = true;
    else if (c == ',')
      hasComma = true;
    else if ((c == '#' || c == '0') && !hasExp)
      ++(afterPoint ? decPlaces : intPlaces);
    ++i;
  }

  if (hasPercent) a *= 100;
  std::string text = hasExp ? NumberText(a, 0, decPlaces + 1) : NumberText(a, 1, decPlaces);
  size_t firstNonSpace = text.find_first_not_of(' ');
  text.erase(0, firstNonSpace == std::string::npos ? text.size() : firstNonSpace);

  size_t ePos = text.find('e');
  bool const numberHasExp = hasExp && ePos != std::string::npos;
  if (!numberHasExp) ePos = text.size();
  size_t pointPos = text.find('.');
  if (pointPos == std::string::npos || pointPos > ePos) pointPos = ePos;
  if (decPlaces > 0 && pointPos < ePos) {
    // Only fraction zeros go; the point itself stays.
    while (ePos - 1 > pointPos && text[ePos - 1] == '0') {
      text.erase(ePos - 1, 1);
      --ePos;
    }
  }

  std::string out;
  bool wroteDigit = false, inDecimals = false, pastExpMark = false, expWritten = false;
  long counter = 0;
  long const point = (long)pointPos;
  auto emitIntDigit = [&](long idx, char digit) {
    if (hasComma && wroteDigit && (point - idx) % 3 == 0) out += thousands;
    out += digit;
    wroteDigit = true;
  };

  for (size_t i = 0; i < section.size(); ++i) {
    char c = section[i];
    switch (c) {
      case '\\': {
        size_t end = EscapeEnd(section, i, utf8);
        out.append(section, i + 1, end - (i + 1));
        i = end - 1;
        break;
      }
      case '#':
      case '0':
        if (pastExpMark) break;
        if (!inDecimals) {
          if (counter == 0 && point > intPlaces) {
            // The first placeholder takes every surplus integer digit.
            for (long k = 0; k <= point - intPlaces; ++k) emitIntDigit(k, text[(size_t)k]);
          } else {
            long idx = point - intPlaces + counter;
            if (idx >= 0 && idx < point)
              emitIntDigit(idx, text[(size_t)idx]);
            else if (idx < 0 && c == '0')
              emitIntDigit(idx, '0');
          }
        } else {
          size_t idx = pointPos + 1 + (size_t)counter;
          if (idx < ePos)
            out += text[idx];
          else if (c == '0')
            out += '0';
        }
        ++counter;
        break;
      case '.':
        if (!inDecimals) {
          out += decimal;
          inDecimals = true;
          counter = 0;
        }
        break;
      case '+':
        if (negative)
          out += '-';
        else if (sign > 0)
          out += '+';
        break;
      case '-':
        if (negative) out += '-';
        break;
      case '%':
      case '(':
      case ')':
        out += c;
        break;
      case 'e':
      case 'E':
        pastExpMark = true;
        if (numberHasExp && !expWritten) {
          std::string exponent = text.substr(ePos + 1);
          if (i + 1 < section.size() && section[i + 1] == '+') {
            ++i;
          } else if (i + 1 < section.size() && section[i + 1] == '-') {
            ++i;
            if (!exponent.empty() && exponent[0] == '+') exponent.erase(0, 1);
          }
          out += c;
          out += exponent;
          expWritten = true;
        }
        break;
      default:
        break;  // "," and every other mark write nothing
    }
  }
  return MakeString(out, mask.Encoding());
}
