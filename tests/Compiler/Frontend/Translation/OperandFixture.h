// A compilation context inside a method body for testing conversions,
// operators and stores below the grammar: variables and constants of any
// type as operand nodes, a few declared types (classes, an interface, enums,
// delegates), and the TAC of a node as printed lines without line numbers.
// Errors of entries that are not translated yet are left out of Codes().
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CompileTestSupport.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Compiler/TacPrinter.h"

class OperandFixture : public CompileContextTest {
 protected:
  void SetUp() override {
    CompileContextTest::SetUp();
    context->mRestrictedMode = true;
    method = new MethodSymbol(string("Test"));
    mKept.emplace_back(method);
    context->blocks.Enter(method);
    PushSymTable(new MethodSymbolTable(string("Test")));
  }
  void TearDown() override {
    PopSymTable();
    CompileContextTest::TearDown();
  }

  static IRDataType T(SimpleDataType main) { return IRDataType(main); }

  // A new variable of the current table, as the value node a look-up yields.
  SemBase* Var(IRDataType const& type) {
    std::string name = "v" + std::to_string(++mVariables);
    VariableSymbol* v = context->mSymbols->AddVariable(string(name.c_str()), type);
    return SemValue::New(v->GetAddr(), nullptr);
  }
  SemBase* Var(SimpleDataType main) { return Var(T(main)); }
  SemBase* Const(IRValue const& value, IRDataType const& type) {
    return SemValue::New(context->GetLiteral(value, type), nullptr);
  }
  SemBase* Int(long v) { return Const(IRValue::SInt32(v), T(kSInt32Type)); }
  SemBase* Int(long v, SimpleDataType main) { return Const(IRValue::SInt32(v), T(main)); }
  SemBase* Long(long long v, SimpleDataType main = kSInt64Type) {
    return Const(IRValue::SInt64(v), T(main));
  }
  SemBase* Dbl(double v) { return Const(IRValue::Real64(v), T(kDoubleType)); }
  SemBase* Sgl(float v) { return Const(IRValue::Real32(v), T(kSingleType)); }
  SemBase* Cur(long long scaled) { return Const(IRValue::SInt64(scaled), T(kCurrencyType)); }
  SemBase* Str(char const* text) { return Const(IRValue::String(string(text)), T(kStringType)); }
  SemBase* Bool(bool v) { return Const(IRValue::SInt32(v ? 1 : 0), T(kBooleanType)); }
  SemBase* Nil() { return Const(IRValue(), T(kNilType)); }
  // A code node whose code is one marker call (a stand-in for a function call).
  SemBase* Call(IRDataType const& type, long marker) {
    SemCode* code = SemCode::New(type, nullptr);
    code->AddLine(TacOpcode::Intrinsic, context->GetLiteral(marker, kSInt32Type), nilTacAddr,
                  code->GetAddr());
    return code;
  }

  ClassSymbol* Class(char const* name, ClassSymbol* parent = nullptr) {
    ClassSymbol* c = new ClassSymbol(string(name));
    c->mLinkName = string(name);
    if (parent) {
      c->SetSuperclassType(parent->InstanceType());
      c->SetParent(parent);
    }
    decls->AddType(c);
    return c;
  }
  InterfaceSymbol* Interface(char const* name) {
    InterfaceSymbol* i = new InterfaceSymbol(string(name));
    i->mLinkName = string(name);
    decls->AddType(i);
    return i;
  }
  // A delegate whose Invoke takes the given parameter types and returns result.
  DelegateSymbol* Delegate(char const* name, std::vector<IRDataType> const& parameters,
                           IRDataType const& result = IRDataType()) {
    DelegateSymbol* d = new DelegateSymbol(string(name));
    d->mLinkName = string(name);
    MethodSymbol* invoke = d->Invoker();
    invoke->SetReturnType(result);
    for (IRDataType const& type : parameters) {
      ParameterSymbol* p = new ParameterSymbol(string("p"));
      p->SetType(type);
      invoke->AddParameter(p);
    }
    decls->AddType(d);
    return d;
  }
  EnumSymbol* Enum(char const* name) {
    EnumSymbol* e = new EnumSymbol(string(name));
    e->mLinkName = string(name);
    e->SetElementType(T(kSInt32Type));
    decls->AddType(e);
    return e;
  }

  // The node's code, one printed line each, without the line number.
  static std::vector<std::string> Lines(SemBase* node) {
    std::vector<std::string> lines;
    if (!node || !node->Code()) return lines;
    std::string text = PrintTac(*node->Code());
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      lines.push_back(line.substr(line.find(": ") + 2));
      start = end + 1;
    }
    return lines;
  }
  static std::string Joined(SemBase* node) {
    std::string text;
    for (std::string const& line : Lines(node)) text += (text.empty() ? "" : "; ") + line;
    return text;
  }
  // The opcodes of the node's lines, space-separated.
  static std::string Ops(SemBase* node) {
    std::string text;
    for (std::string const& line : Lines(node))
      text += (text.empty() ? "" : " ") + line.substr(0, line.find(' '));
    return text;
  }
  // A value node's operand as the printer shows it ("Int32 3", "Double 7.0").
  static std::string Operand(SemBase* node) {
    SemCode* probe = SemCode::New(IRDataType(), nullptr);
    probe->AddLine(TacOpcode::Store, node->GetAddr(), nilTacAddr, nilTacAddr);
    std::string line = Lines(probe)[0];
    return line.substr(6, line.find(", -") - 6);
  }

  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (RecordedError const& e : delegate.errors) codes.push_back(e.code);
    return codes;
  }

  MethodSymbol* method = nullptr;

 private:
  int mVariables = 0;
  std::vector<std::unique_ptr<Symbol>> mKept;
};
