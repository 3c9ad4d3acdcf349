// The translation test harness: scripts through the engine's compile road up
// to translation (no code generation), the reported errors with their text
// parameters, the program's TAC in its printed form, the TAC of one function,
// an opcode-subsequence matcher for TAC patterns, and the runners of the two
// kinds of table test: (snippet, expected errors) and (snippet, expected TAC
// pattern).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CompileRoad.h"

struct Translation {
  std::vector<RoadError> errors;  // in report order, lines from 0
  std::vector<std::string> tac;   // the whole program, one printed line each, no line number
};

// The runtime's exception classes, declared before every script as the
// engine declares them (declarations only, never compiled).
extern char const* const kRuntimeClasses;

// Compiles text as the engine does (restricted mode, kRuntimeClasses
// declared), stopping after translation.
Translation Translate(std::string const& text,
                      std::function<void(Compiler&)> const& adjust = nullptr);
// The whole road with code generation; true when a module came out.
bool Compiles(std::string const& text, std::function<void(Compiler&)> const& adjust = nullptr);

// "LINE:NUMBER" per error, lines from 1, space-separated.
std::string Errors(Translation const& t);
// The same with each error's text parameters: "LINE:NUMBER[a|b]".
std::string ErrorsWithTexts(Translation const& t);

// The lines of the first function whose Enter names a link name starting
// with prefix ("% main" for the main body), Enter to Leave or Stop; empty
// when there is none.
std::vector<std::string> Function(Translation const& t, std::string const& prefix);
// The opcode of every line.
std::vector<std::string> Opcodes(std::vector<std::string> const& lines);

// Matches a pattern against lines; "" when it matches, else what failed.
// The pattern is a space-separated list of steps, found in order, each after
// the previous one (a subsequence):
//   Op          a line of that opcode
//   Op(text)    a line of that opcode whose operands contain text ("_" stands
//               for a space inside the parentheses: Intrinsic(Int32_122))
//   !Op, !Op(text)  no such line between the previous step's line and the next
//               step's line (to the end after the last step)
//   |           the next step must be the very next line
std::string MatchTac(std::vector<std::string> const& lines, std::string const& pattern);

// A row of a TAC table: the script compiles without errors and the lines of
// its function (link-name prefix) match the pattern; unrestricted compiles
// let every #pragma take effect.
struct TacRow {
  std::string script;
  std::string function;
  std::string pattern;
  bool restricted = true;
};
void ExpectTacRows(std::vector<TacRow> const& rows);

// A row of an error table: the script reports exactly these errors, in the
// Errors form, or the ErrorsWithTexts form when texts is set.
struct ErrorRow {
  std::string script;
  std::string errors;
};
void ExpectErrorRows(std::vector<ErrorRow> const& rows, bool texts = false);
