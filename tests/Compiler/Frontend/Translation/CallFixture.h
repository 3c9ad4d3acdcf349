// Calls and look-ups below the grammar: on top of the operand fixture (a
// method body, variables, declared types, printed TAC), methods made from
// declaration lines, method bodies of classes with their self, argument
// lists, and TAC lines with label numbers left out (they depend on what ran
// before).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Miner/DeclarationParser.h"
#include "OperandFixture.h"

class CallFixture : public OperandFixture {
 protected:
  // A method of the global module, or of owner (then with self of owner's type).
  MethodSymbol* Method(char const* declaration, TypeSymbol* owner = nullptr) {
    MethodSymbol* m = ExtractMethodDeclaration(string(declaration), owner);
    EXPECT_TRUE(m) << declaration;
    std::string link = (owner ? std::string(owner->Name().CString()) + "." : std::string()) +
                       m->Name().CString() + "#" + std::to_string(++mMethods);
    m->SetLinkID(string(link.c_str()));
    if (owner && m->IsInstanceMethod()) m->GetParameter(0)->SetType(owner->InstanceType());
    if (!owner)
      decls->AddMethod(m);
    else if (owner->IsA(Symbol::kClass))
      static_cast<ClassSymbol*>(owner)->AddMethod(m);
    else if (owner->IsA(Symbol::kInterface))
      static_cast<InterfaceSymbol*>(owner)->AddMethod(m);
    else
      mLoose.emplace_back(m);
    return m;
  }
  // An interface with the record retriever every declared interface has.
  InterfaceSymbol* RetrievableInterface(char const* name) {
    InterfaceSymbol* i = Interface(name);
    MethodSymbol* retriever = new MethodSymbol(string("__Lookup"));
    retriever->SetReturnType(IRDataType(kClassType));
    retriever->SetScope(MemberSymbol::kPrivate);
    retriever->SetLinkID(string((std::string(name) + ".__Lookup%x%").c_str()));
    i->AddMethod(retriever);
    return i;
  }
  // Opens a method body (its block and table), with self when owner is given.
  void EnterMethod(char const* name, TypeSymbol* owner = nullptr) {
    MethodSymbol* m = new MethodSymbol(string(name));
    if (owner) {
      ParameterSymbol* self = ParameterSymbol::NewImplicitSelf();
      self->SetType(owner->InstanceType());
      m->AddParameter(self);
    }
    mLoose.emplace_back(m);
    if (owner) context->blocks.Enter(owner);
    context->blocks.Enter(m);
    PushSymTable(new MethodSymbolTable(string(name)));
    if (owner) Variable("self", owner->InstanceType());
  }
  SemBase* Variable(char const* name, IRDataType type) {
    VariableSymbol* v = context->mSymbols->AddVariable(string(name), type);
    return SemValue::New(v->GetAddr(), nullptr);
  }
  SemBase* Self() { return FindLocalSymbol(SemIdentifier::New(string("self"))); }
  SemBase* Name(char const* s) { return SemIdentifier::New(string(s)); }
  static SemBase* List(std::vector<SemBase*> const& items) {
    SemBase* list = nullptr;
    for (SemBase* item : items) list = ConcatList(list, item);
    return list;
  }

  // Label numbers depend on what ran before: "Label L", "IfEQI a, b -> L".
  static std::string WithoutLabelNumber(std::string line) {
    std::string op = line.substr(0, line.find(' '));
    if (op == "Label") return "Label L, - -> -";
    if (op == "Jump" || op.rfind("If", 0) == 0) return line.substr(0, line.rfind("-> ")) + "-> L";
    return line;
  }
  static std::vector<std::string> Lines(SemBase* node) {
    std::vector<std::string> out;
    for (std::string const& line : OperandFixture::Lines(node))
      out.push_back(WithoutLabelNumber(line));
    return out;
  }
  static std::vector<std::string> OpList(SemBase* node) {
    std::vector<std::string> out;
    for (std::string const& line : Lines(node)) out.push_back(line.substr(0, line.find(' ')));
    return out;
  }
  // Whether wanted appears in have in order, other items between allowed.
  static bool Subsequence(std::vector<std::string> const& wanted,
                          std::vector<std::string> const& have) {
    size_t i = 0;
    for (size_t k = 0; k < have.size() && i < wanted.size(); ++k)
      if (have[k] == wanted[i]) ++i;
    return i == wanted.size();
  }
  // The operands the node's final call passes: the PutParam lines right before it, in order.
  static std::vector<std::string> Passed(SemBase* node) {
    std::vector<std::string> lines = Lines(node);
    size_t first = lines.empty() ? 0 : lines.size() - 1;
    while (first > 0 && lines[first - 1].rfind("PutParam ", 0) == 0) --first;
    std::vector<std::string> out;
    for (size_t i = first; i + 1 < lines.size(); ++i)
      out.push_back(lines[i].substr(9, lines[i].find(", -") - 9));
    return out;
  }

  std::vector<std::unique_ptr<MethodSymbol>> mLoose;
  int mMethods = 0;
};
