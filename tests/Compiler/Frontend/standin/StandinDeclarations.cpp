// Stand-ins of the declaration translators.
#include "Compiler/Frontend/DeclarationTranslators.h"

#include "StandinCalls.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

using namespace standin;

namespace {

// Replays the scope changes of declaration translating, so the grammar finds the tables and blocks
// it expects. The opening calls for classes, modules, structures and property accessors push
// symbol tables, enter a block and yield a node holding the index of the last table pushed. The
// matching end call leaves the block and pops as many tables as were pushed. The state is shared
// through gContext, the table stack and the trace, so opening and end calls must nest properly.
template <class S>
S* BlockSymbol(SemBase* name) {
  S* symbol = new S(name->toString());
  // The list that Reset clears owns the symbol from here on. Leaving the block does not free it,
  // and nothing may use the pointer after Reset.
  KeepSymbol(symbol);
  gContext->blocks.Enter(symbol);
  return symbol;
}

// A null symbol is skipped, so an end call that finds no block of its kind still pops its tables
// and records itself.
void LeaveBlock(Symbol* symbol) {
  if (symbol) gContext->blocks.Leave(symbol);
}

}  // namespace

// Both overloads record under one name, so the argument count tells them apart:
// "CompileAddressOf(f)" here, "CompileAddressOf(obj, f)" for the one with a base.
SemBase* CompileAddressOf(SemBase* name) { return Yield(NewCode(), CallText("CompileAddressOf", {L(name)})); }

SemBase* CompileAddressOf(SemBase* base, SemBase* name) {
  return Yield(NewCode(), CallText("CompileAddressOf", {L(base), L(name)}));
}

SemBase* CompileClass(SemBase* name) {
  std::string call = CallText("CompileClass", {L(name)});
  PushSymTable(new ObjectSymbolTable(name->toString()));
  // The second table goes on top of the class's own, and its index, not that of the object table,
  // is what the yielded node holds.
  int index = PushSymTable(new MethodSymbolTable(string("__Init")));
  BlockSymbol<ClassSymbol>(name);
  return Yield(NewIndexNode(index), call);
}

SemBase* CompileDelegate(SemBase* name) { return Yield(NewCode(), CallText("CompileDelegate", {L(name)})); }

// Undoes CompileClass: one block, then two tables, the "__Init" table first and the object table
// under it.
SemBase* CompileEndClass(SemBase* name, SemBase* begin, SemBase* members) {
  std::string call = CallText("CompileEndClass", {L(name), L(begin), L(members)});
  LeaveBlock(gContext->blocks.CurrentClass());
  PopSymTable();
  PopSymTable();
  return Yield(NewCode(), call);
}

// Hands the members back without a new label, so later entries print them as before and not as
// "EndModule(...)".
SemBase* CompileEndModule(SemBase* begin, SemBase* members) {
  Record(CallText("CompileEndModule", {L(begin), L(members)}));
  LeaveBlock(gContext->blocks.CurrentModule());
  PopSymTable();
  return members;
}

SemBase* CompileEndPropertyAccessor(SemBase* name, SemBase* endName, SemBase* begin, SemBase* body) {
  std::string call = CallText("CompileEndPropertyAccessor", {L(name), L(endName), L(begin), L(body)});
  LeaveBlock(gContext->blocks.CurrentMethod());
  PopSymTable();
  PopPragmas();
  return Yield(NewCode(), call);
}

// Leaves the block only, because CompilePropertyBlock pushes no table.
SemBase* CompileEndPropertyBlock(SemBase* name, SemBase* accessors) {
  std::string call = CallText("CompileEndPropertyBlock", {L(name), L(accessors)});
  LeaveBlock(gContext->blocks.CurrentProperty());
  return Yield(NewCode(), call);
}

SemBase* CompileEndStructure(SemBase* name, SemBase* begin, SemBase* fields) {
  std::string call = CallText("CompileEndStructure", {L(name), L(begin), L(fields)});
  LeaveBlock(gContext->blocks.CurrentStructure());
  PopSymTable();
  return Yield(NewCode(), call);
}

SemBase* CompileEvent(SemBase* name, SemBase* parameters, SemBase* returnType, SemBase* extra) {
  return Yield(NewCode(), CallText("CompileEvent", {L(name), L(parameters), L(returnType), L(extra)}));
}

// A keyword other than the two accepted ones puts "Error(1)" in the trace just before the call.
// The pair is joined and returned either way, so parsing goes on.
SemBase* CompileExternAlias(SemBase* keyword, SemBase* text) {
  std::string call = CallText("CompileExternAlias", {L(keyword), L(text)});
  if (keyword->toString() != "Alias" && keyword->toString() != "Selector")
    Record("Error(1)");
  Record(call);
  return ConcatList(keyword, text);
}

SemBase* CompileExternDeclaration(SemBase* name, SemBase* library, SemBase* alias,
                                  SemBase* parameters, SemBase* returnType) {
  std::string call = CallText("CompileExternDeclaration",
                              {L(name), L(library), L(alias), L(parameters), L(returnType)});
  // Puts the table back to its normal declaration mode, so a special mode in force for this
  // declaration does not carry over to the next one.
  gContext->mSymbols->NormalDeclarationMode();
  return Yield(NewCode(), call);
}

// Leaves the declaration mode of mSymbols alone, unlike CompileExternDeclaration, and yields no
// node.
void RefuseExternDeclaration(SemBase* name, SemBase* library, SemBase* parameters, SemBase* returnType) {
  Record(CallText("RefuseExternDeclaration", {L(name), L(library), L(parameters), L(returnType)}));
}

// The result is a real literal value with the text of the name, but it prints by its label: for a
// name foo, "ExternLib(foo)".
SemBase* CompileExternLib(SemBase* name) {
  SemBase* text = SemValue::New(gContext->GetLiteral(name->toString()), nullptr);
  return Yield(text, CallText("CompileExternLib", {L(name)}));
}

SemBase* CompileImplements(SemBase* type) {
  return Yield(NewCode(), CallText("CompileImplements", {L(type)}));
}

SemBase* CompileInheritance(SemBase* type, SemBase* extra) {
  // The translator works on the open class.
  QX_ASSERT(gContext->blocks.CurrentClass());
  Record(CallText("CompileInheritance", {L(type), L(extra)}));
  return extra;
}

// Pops a table it did not push, so the caller must have opened one. With interfaceFound off that
// table stays open, and "Error(11)" precedes the call in the trace.
SemBase* CompileInterface(SemBase* name, SemBase* extra) {
  std::string call = CallText("CompileInterface", {L(name), L(extra)});
  if (CurrentOptions().interfaceFound) PopSymTable();
  else Record("Error(11)");
  return Yield(NewCode(), call);
}

SemBase* CompileModule(SemBase* name) {
  std::string call = CallText("CompileModule", {L(name)});
  int index = PushSymTable(new StaticSymbolTable(name->toString()));
  // Like the real translator, enter the pre-pass's module of that name inside
  // the current one, so look-ups in the body climb from it; a parse without
  // that declaration gets a fresh symbol.
  Symbol* container = gContext->blocks.CurrentModule();
  Symbol* declared = nullptr;
  if (container) {
    LookupSet set = static_cast<ModuleSymbol*>(container)->mMembers.Lookup(name->toString());
    // Takes the first module among the symbols of that name and passes over symbols of other
    // kinds.
    while (!declared && set.Next())
      if (set.Value()->IsA(Symbol::kModule)) declared = set.Value();
  }
  // A declared symbol is entered without KeepSymbol, since Reset would otherwise delete an object
  // that was made elsewhere.
  if (declared) gContext->blocks.Enter(declared);
  else BlockSymbol<ModuleSymbol>(name);
  return Yield(NewIndexNode(index), call);
}

SemBase* CompileProperty(SemBase* name, SemBase* bounds, SemBase* type, SemBase* defaultValue,
                         SemBase* shared) {
  // The real translator needs the pre-pass's declaration, which no
  // reserved word or Me ever gets.
  QX_ASSERT(name->toString() != "me" && name->toString() != "% bogus");
  return Yield(NewCode(), CallText("CompileProperty",
                                   {L(name), L(bounds), L(type), L(defaultValue), L(shared)}));
}

SemBase* CompilePropertyAccessor(SemBase* name) {
  std::string call = CallText("CompilePropertyAccessor", {L(name)});
  int index = PushSymTable(new MethodSymbolTable(name->toString()));
  MethodSymbol* method = new MethodSymbol(name->toString());
  KeepSymbol(method);
  gContext->blocks.Enter(method);
  PushPragmas();
  return Yield(NewIndexNode(index), call);
}

// Returns the name itself, unlabelled, so later entries show the plain name and not
// "PropertyBlock(...)".
SemBase* CompilePropertyBlock(SemBase* name) {
  Record(CallText("CompilePropertyBlock", {L(name)}));
  BlockSymbol<PropertySymbol>(name);
  return name;
}

// Pushes a single table, with no "__Init" table as for a class, so CompileEndStructure pops just
// one.
SemBase* CompileStructure(SemBase* name) {
  std::string call = CallText("CompileStructure", {L(name)});
  int index = PushSymTable(new ObjectSymbolTable(name->toString()));
  BlockSymbol<StructureSymbol>(name);
  return Yield(NewIndexNode(index), call);
}

SemBase* CompileStructureField(SemBase* name, SemBase* count, SemBase* type, SemBase* stringSize) {
  return Yield(NewCode(), CallText("CompileStructureField", {L(name), L(count), L(type), L(stringSize)}));
}
