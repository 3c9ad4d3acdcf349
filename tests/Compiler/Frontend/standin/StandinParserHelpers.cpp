// Stand-ins of the parser helpers for types, declarations and statements.
#include "Compiler/Frontend/Parser.h"

#include "StandinCalls.h"
#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

using namespace standin;

// Stands in for the parser's type, declaration and statement helpers. Type nodes get a data type
// in place, and ArrayType carries the element's type over to a new node. CompileScope and
// CompileReservedIdentifier report through Error and so raise real errors, not just trace entries.
// Two of the closing helpers also reset the storage mode or pop a table that was set up before the
// call.
SemBase* BasicType(int token) {
  QX_ASSERT(token == kTok_Class || token == kTok_Object);
  bool isClass = token == kTok_Class;
  SemBase* node = NewIdentifier(isClass ? "Class" : "Object");
  node->SetType(IRDataType(isClass ? kClassType : kObjectType));
  Record(CallText("BasicType", {L(long(token))}));
  return node;
}

namespace {

// A few built-in names; every other name is taken for a class.
void ResolveInPlace(SemBase* name) {
  // A type set earlier is kept. Without this, the "Class" node of BasicType would match no
  // built-in name and turn into an object type.
  if (!name->GetType().Null()) return;
  string text = name->toString();
  SimpleDataType type = kObjectType;
  if (text == "Integer") type = kSInt32Type;
  else if (text == "String") type = kStringType;
  else if (text == "Boolean") type = kBooleanType;
  else if (text == "Double") type = kDoubleType;
  name->SetType(IRDataType(type));
}

}  // namespace

SemBase* CompileType(SemBase* name) {
  QX_ASSERT(name);
  Record(CallText("CompileType", {L(name)}));
  ResolveInPlace(name);
  return name;
}

// The namespace appears only in the trace and plays no part in the choice of type, so a qualified
// Integer still becomes a 32-bit integer.
SemBase* CompileType(SemBase* typeNamespace, SemBase* name) {
  QX_ASSERT(name);
  Record(CallText("CompileType", {L(typeNamespace), L(name)}));
  ResolveInPlace(name);
  return name;
}

// The rank is one more than the number of commas: null gives 1, a single node 2, and a list of two
// members 3.
SemBase* ArrayRank(SemBase* commas) {
  long rank = 1;
  if (commas) {
    rank = 2;
    if (commas->IsList()) {
      rank = 1;
      for (SemBase* member = commas->GetContents(); member; member = member->GetNext()) ++rank;
    }
  }
  std::string call = CallText("ArrayRank", {L(commas)});
  return Yield(NewIndexNode(static_cast<int>(rank)), call);
}

SemBase* ArrayType(SemBase* element, SemBase* rank) {
  QX_ASSERT(element && rank && rank->IsValue());
  SemBase* node = SemIdentifier::New(element->toString());
  // The array node has the type of its element; the rank is checked and recorded but not stored.
  node->SetType(element->GetType());
  return Yield(node, CallText("ArrayType", {L(element), L(rank)}));
}

SemBase* CompileScope(int token) {
  Record(CallText("CompileScope", {L(long(token))}));
  // The error does not stop the call: its trace entry is already made, and null is returned in
  // either case.
  if (token == kTok_Global && gContext->blocks.CurrentClass()) Error(kScopeNotAllowed122);
  return nullptr;
}

SemBase* CompileReservedIdentifier() {
  Error(kReservedIdentifier);
  return Yield(NewIdentifier("bogus"), CallText("CompileReservedIdentifier", {}));
}

// The null result prints as "null" wherever the grammar passes it on.
SemBase* CompileConst(SemBase* name, SemBase* value) {
  Record(CallText("CompileConst", {L(name), L(value)}));
  return nullptr;
}

SemBase* CompileDeclaration(SemBase* declnames, SemBase* vartype, SemBase* init) {
  QX_ASSERT(declnames && vartype);
  return Yield(NewCode(), CallText("CompileDeclaration", {L(declnames), L(vartype), L(init)}));
}

SemBase* CompileNewObjectDeclaration(SemBase* declnames, SemBase* vartype, SemBase* args) {
  QX_ASSERT(declnames && vartype);
  return Yield(NewCode(), CallText("CompileNewObjectDeclaration", {L(declnames), L(vartype), L(args)}));
}

SemBase* CompileStaticDeclaration(SemBase* decls) {
  QX_ASSERT(decls);
  std::string call = CallText("CompileStaticDeclaration", {L(decls)});
  // Ends the storage mode in force for the static declaration, so later variables are declared
  // normally.
  gContext->mSymbols->NormalStorageMode();
  return Yield(NewCode(), call);
}

SemBase* CompileStatementBlock(SemBase* statements) {
  std::string call = CallText("CompileStatementBlock", {L(statements)});
  // Pops the table of the block, which the caller must have pushed before its statements.
  PopSymTable();
  return Yield(NewCode(), call);
}

