// Recording stand-ins for the translators and parser helpers that the
// grammar's actions call. Each stand-in appends its call to a trace, yields a
// node of the kind its contract promises and performs the side effects the
// actions rely on (local tables, blocks, the Select selector, the pragma
// stack). A node made by a stand-in prints in later trace entries as its own
// call without the "Compile" prefix, so a trace shows the shape of a tree.
// A refusal a real translator would report as a compile error is recorded
// in the trace as "Error(N)" instead, so tests of the grammar see only the
// errors of the grammar and the parser helpers.
#pragma once

#include <string>
#include <vector>

class SemBase;
class Symbol;

namespace standin {

// Knobs for the failure paths of translators.
struct Options {
  bool interfaceFound = true;  // CompileInterface finds the declaration (and pops)
  bool enumDeclared = true;    // CompileEnum enters the enum's block
};

// Empties the trace and the node labels; options back to their defaults.
void Reset();
Options& CurrentOptions();

std::vector<std::string> const& Trace();
// How a node prints in the trace: null, kw (a plain keyword node), an
// identifier's name, a literal's text, [a, b] for a list, <code> for an
// unlabelled code node, or the label of the stand-in call that made it.
std::string Label(SemBase* node);

// Stand-in internals: record a call and label its result.
void Record(std::string const& call);
SemBase* Labelled(SemBase* node, std::string const& label);
// Keeps a symbol the stand-ins made for a block until Reset.
void KeepSymbol(::Symbol* symbol);

}  // namespace standin
