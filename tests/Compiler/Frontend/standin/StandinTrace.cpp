// The trace and node labels of the stand-ins.
#include "Standin.h"

#include <memory>
#include <unordered_map>

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/SymbolTable.h"

namespace standin {
namespace {
std::vector<std::string> gTrace;
std::unordered_map<SemBase const*, std::string> gLabels;
std::vector<std::unique_ptr<Symbol>> gSymbols;
Options gOptions;
}  // namespace

void Reset() {
  gTrace.clear();
  gLabels.clear();
  gSymbols.clear();
  gOptions = Options();
}

Options& CurrentOptions() { return gOptions; }

std::vector<std::string> const& Trace() { return gTrace; }

std::string Label(SemBase* node) {
  if (!node) return "null";
  auto found = gLabels.find(node);
  // A stored label wins over the node's kind, so a labelled list prints as its call, not as "[a,
  // b]".
  if (found != gLabels.end()) return found->second;
  if (node == kNullSemBase) return "kw";
  if (node->IsList()) {
    std::string text = "[";
    for (SemBase* member = node->GetContents(); member; member = member->GetNext()) {
      if (text.size() > 1) text += ", ";
      text += Label(member);
    }
    return text + "]";
  }
  if (node->IsIdentifier() || node->IsValue()) return std::string(static_cast<char*>(node->toString()));
  if (node->Code()) return "<code>";
  return "node";
}

void Record(std::string const& call) { gTrace.push_back(call); }

SemBase* Labelled(SemBase* node, std::string const& label) {
  gLabels[node] = label;
  return node;
}

void KeepSymbol(Symbol* symbol) { gSymbols.emplace_back(symbol); }

}  // namespace standin
