// Script mutations (see ScriptMutation.h).
#include "support/ScriptMutation.h"

#include <regex>
#include <utility>

std::vector<std::string> ScriptLines(std::string const& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // Text that lacks a final newline ends at its last character: "a\nb" gives "a\n" and "b".
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(at, end - at + 1));
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> ScriptPieces(std::string const& text) {
  std::vector<std::string> pieces;
  // Alternatives are tried in order, so an unclosed string runs to the end of its line as one
  // piece, and x = 10 gives "x", " =" and " 10".
  static std::regex const piece(R"([ \t]*("[^"\n]*"?|[A-Za-z_#&][A-Za-z0-9_]*|[0-9.]+|\n|.))");
  for (std::sregex_iterator it(text.begin(), text.end(), piece), end; it != end; ++it)
    pieces.push_back(it->str());
  return pieces;
}

std::string JoinParts(std::vector<std::string> const& parts) {
  std::string text;
  for (std::string const& p : parts) text += p;
  return text;
}

// Parts a and b give b, aab, ba, then a, abb: three texts for each part but the last, which has no
// next to swap with.
void AddPartEdits(std::vector<std::string> const& parts, std::vector<std::string>* out) {
  for (size_t i = 0; i < parts.size(); ++i) {
    std::vector<std::string> m = parts;
    m.erase(m.begin() + i);
    out->push_back(JoinParts(m));
    m = parts;
    m.insert(m.begin() + i, parts[i]);
    out->push_back(JoinParts(m));
    if (i + 1 < parts.size()) {
      m = parts;
      std::swap(m[i], m[i + 1]);
      out->push_back(JoinParts(m));
    }
  }
}
