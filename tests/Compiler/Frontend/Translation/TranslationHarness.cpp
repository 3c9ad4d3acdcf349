/*
 * Runs scripts through the compile road and checks the errors or the TAC that come back. Translate
 * turns one RunRoad result into error records and TAC lines without their numbering; the error
 * functions flatten the first, and Function cuts one function's lines out of the second. MatchTac
 * walks such lines with the steps ParsePattern made from a pattern string and returns an empty
 * string or a message. The two Expect functions chain these for each table row.
 */
#include "TranslationHarness.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Compiler/compiler.h"

namespace {

// Cuts each printed line after its first ": ", so a later one inside the operands survives; a line
// without one is kept whole.
std::vector<std::string> SplitLines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(": ");
    lines.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  return lines;
}

std::vector<std::string> Words(std::string const& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

std::string OpcodeOf(std::string const& line) { return line.substr(0, line.find(' ')); }

struct Step {
  bool absent = false;
  bool adjacent = false;  // must follow the previous match directly
  std::string opcode;
  std::string operands;  // empty: any
  std::string text;      // as written, for messages
};

// Makes a step of each blank-separated word except "|", which only marks the step after it as
// adjacent. "!Intrinsic(Int32_122)" gives absent, the opcode Intrinsic and the operands "Int32
// 122".
std::vector<Step> ParsePattern(std::string const& pattern) {
  std::vector<Step> steps;
  bool adjacent = false;
  for (std::string const& word : Words(pattern)) {
    if (word == "|") {
      adjacent = true;
      continue;
    }
    Step step;
    step.text = word;
    step.adjacent = adjacent;
    adjacent = false;
    std::string body = word;
    if (body[0] == '!') {
      step.absent = true;
      body = body.substr(1);
    }
    size_t open = body.find('(');
    step.opcode = body.substr(0, open);
    if (open != std::string::npos && body.back() == ')') {
      step.operands = body.substr(open + 1, body.size() - open - 2);
      for (char& c : step.operands)
        if (c == '_') c = ' ';
    }
    steps.push_back(step);
  }
  return steps;
}

// The opcode must be equal, but the operands are only searched for as a substring after it, so
// Intrinsic(Int32_12) also accepts "Intrinsic Int32 122".
bool Matches(Step const& step, std::string const& line) {
  if (OpcodeOf(line) != step.opcode) return false;
  return step.operands.empty() || line.find(step.operands, step.opcode.size()) != std::string::npos;
}

std::string Listing(std::vector<std::string> const& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += "  " + std::to_string(i) + " " + lines[i] + "\n";
  return text;
}

std::string ErrorList(Translation const& t, bool texts) {
  std::string out;
  for (RoadError const& e : t.errors) {
    if (!out.empty()) out += ' ';
    out += std::to_string(e.line + 1) + ":" + std::to_string(e.number);
    if (texts && !e.parameters.empty()) {
      out += '[';
      for (size_t i = 0; i < e.parameters.size(); ++i) out += (i ? "|" : "") + e.parameters[i];
      out += ']';
    }
  }
  return out;
}

}  // namespace

char const* const kRuntimeClasses =
    "Class RuntimeException\nEnd Class\n"
    "Class OutOfMemoryException\n  Inherits RuntimeException\nEnd Class\n"
    "Class NilObjectException\n  Inherits RuntimeException\nEnd Class\n"
    "Class IllegalCastException\n  Inherits RuntimeException\nEnd Class\n"
    "Class TypeMismatchException\n  Inherits RuntimeException\nEnd Class\n"
    "Class OutOfBoundsException\n  Inherits RuntimeException\nEnd Class\n"
    "Class StackOverflowException\n  Inherits RuntimeException\nEnd Class\n";

Translation Translate(std::string const& text, std::function<void(Compiler&)> const& adjust) {
  RoadResult road = RunRoad(
      text,
      [&adjust](Compiler& c) {
        // Set before adjust runs, so adjust can still change it. The default adjust is empty, and
        // calling an empty std::function would throw.
        c.mTranslateOnly = true;
        if (adjust) adjust(c);
      },
      kRuntimeClasses);
  Translation t;
  t.errors = road.errors;
  t.tac = SplitLines(road.tac);
  return t;
}

bool Compiles(std::string const& text, std::function<void(Compiler&)> const& adjust) {
  return RunRoad(text, adjust, kRuntimeClasses).compiled;
}

std::string Errors(Translation const& t) { return ErrorList(t, false); }

std::string ErrorsWithTexts(Translation const& t) { return ErrorList(t, true); }

// The quote after the prefix is left open, so "P" takes the first function whose link name merely
// starts with P; "f%" ends the name at its separator.
std::vector<std::string> Function(Translation const& t, std::string const& prefix) {
  std::vector<std::string> lines;
  std::string const head = "Enter String \"" + prefix;
  bool inside = false;
  for (std::string const& line : t.tac) {
    if (!inside && line.compare(0, head.size(), head) == 0) inside = true;
    if (!inside) continue;
    lines.push_back(line);
    std::string op = OpcodeOf(line);
    if (op == "Leave" || op == "Stop") break;
  }
  return lines;
}

std::vector<std::string> Opcodes(std::vector<std::string> const& lines) {
  std::vector<std::string> ops;
  for (std::string const& line : lines) ops.push_back(OpcodeOf(line));
  return ops;
}

// Each step takes the first line that fits and is never retried further down: "PutParam |
// Intrinsic" fails if the first PutParam is not directly followed by an Intrinsic, even when a
// later pair would match.
std::string MatchTac(std::vector<std::string> const& lines, std::string const& pattern) {
  std::vector<Step> steps = ParsePattern(pattern);
  size_t at = 0;  // the next line to look at
  std::vector<Step const*> absent;
  // Checks the collected "!" steps against lines from up to, but not including, to, then forgets
  // them, since an absence holds for one gap only.
  auto checkAbsent = [&](size_t from, size_t to) -> std::string {
    for (Step const* step : absent)
      for (size_t i = from; i < to; ++i)
        if (Matches(*step, lines[i]))
          return "found " + step->text + " at line " + std::to_string(i) + "\n" + Listing(lines);
    absent.clear();
    return "";
  };
  size_t windowStart = 0;
  for (Step const& step : steps) {
    if (step.absent) {
      absent.push_back(&step);
      continue;
    }
    size_t found = at;
    if (step.adjacent) {
      if (found >= lines.size() || !Matches(step, lines[found]))
        return "expected " + step.text + " right at line " + std::to_string(found) + "\n" +
               Listing(lines);
    } else {
      while (found < lines.size() && !Matches(step, lines[found])) ++found;
      if (found == lines.size())
        return "missing " + step.text + " after line " + std::to_string(at) + "\n" + Listing(lines);
    }
    std::string failure = checkAbsent(windowStart, found);
    if (!failure.empty()) return failure;
    at = found + 1;
    windowStart = at;
  }
  // Trailing "!" steps have no later match to close their gap, so they are checked to the end of
  // the lines.
  return checkAbsent(windowStart, lines.size());
}

void ExpectTacRows(std::vector<TacRow> const& rows) {
  for (TacRow const& row : rows) {
    Translation t = Translate(row.script, [&row](Compiler& c) { c.mRestrictedMode = row.restricted; });
    EXPECT_EQ(Errors(t), "") << row.script;
    // A function that is not found yields no lines, which fails a pattern with a step to find but
    // passes one made only of "!" steps.
    EXPECT_EQ(MatchTac(Function(t, row.function), row.pattern), "") << row.script;
  }
}

void ExpectErrorRows(std::vector<ErrorRow> const& rows, bool texts) {
  for (ErrorRow const& row : rows) {
    Translation t = Translate(row.script);
    // The whole string is compared, so the order and number of errors count, and "" expects none.
    EXPECT_EQ(texts ? ErrorsWithTexts(t) : Errors(t), row.errors) << row.script;
  }
}
