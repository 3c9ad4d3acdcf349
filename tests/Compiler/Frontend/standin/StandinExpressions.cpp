// Stand-ins of the expression and statement translators.
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Exceptions.h"
#include "Compiler/Frontend/ExternalDeclarations.h"
#include "Compiler/Frontend/Initialization.h"

#include "StandinCalls.h"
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

namespace standin {

// Turns the grammar's expression and statement calls into trace text and keeps the block stack in
// step with them. CallText joins the argument labels, and Yield records the text and labels the
// result with it, so nested calls give nested labels. The openers of If, Select, loops and
// functions enter a block, and the matching end call leaves it, so these calls must nest. Select
// also stores a selector in its block, which PeekSelectExpr hands to the cases. The program
// assembly helpers near the end do nothing to the code they are given.
std::string CallText(char const* name, std::initializer_list<std::string> arguments) {
  std::string text = std::string(name) + "(";
  bool first = true;
  for (std::string const& argument : arguments) {
    if (!first) text += ", ";
    text += argument;
    first = false;
  }
  return text + ")";
}

// Replaces a label the node already had. "CompileNot(x)" is recorded whole while the node prints
// as "Not(x)"; a call without the seven-letter prefix, such as "PeekSelectExpr()", labels the node
// unchanged.
SemBase* Yield(SemBase* node, std::string const& call) {
  Record(call);
  std::string label = call.compare(0, 7, "Compile") == 0 ? call.substr(7) : call;
  return Labelled(node, label);
}

void Note(std::string const& call) { Record(call); }

std::string L(SemBase* node) { return Label(node); }
// Callers cast enums and unsigned values to long, because an integer of another type would be
// ambiguous between the long and bool overloads. A pointer to an unrelated type would quietly pick
// bool and print "true".
std::string L(long value) { return std::to_string(value); }
std::string L(bool value) { return value ? "true" : "false"; }

// Gives a new node on each call. Labels are keyed by node address, so sharing one node would make
// all its uses print alike.
SemBase* NewCode() { return SemCode::New(IRDataType(), nullptr); }
SemBase* NewIdentifier(char const* text) { return SemIdentifier::New(string(text)); }
// Unlabelled, the node would print as its number; the callers pass it to Yield, so the trace shows
// the call instead.
SemBase* NewIndexNode(int index) {
  return SemValue::New(gContext->GetLiteral(static_cast<long long>(index), kSInt32Type), nullptr);
}

}  // namespace standin

namespace {

// Enters a method block of its own symbol (Sub without a return type).
void EnterMethod(SemBase* name, bool function) {
  // A null name is allowed and gives the symbol the fixed name "accessor".
  MethodSymbol* method = new MethodSymbol(name ? name->toString() : string("accessor"));
  // The type is a placeholder: each function gets a 32-bit integer whatever it declares, so only
  // the presence of a return type carries meaning.
  if (function) method->SetReturnType(IRDataType(kSInt32Type));
  KeepSymbol(method);
  gContext->blocks.Enter(method);
}

// Does nothing when no method block is open.
void LeaveMethod() {
  if (Symbol* method = gContext->blocks.CurrentMethod()) gContext->blocks.Leave(method);
}

void LeaveFlow(BlockContext::Type type) { gContext->blocks.Leave(type); }

// The innermost Select block, or -1.
long InnermostSelect() {
  BlockContextList const& blocks = gContext->blocks;
  // The test comes before the decrement, so the unsigned index never wraps inside the body: a
  // count of 3 visits 2, 1, 0, and a count of 0 visits nothing. The highest index is the innermost
  // block.
  for (unsigned long i = blocks.Count(); i-- > 0;)
    if (blocks.Block(i).GetContext() == BlockContext::kSelectCase) return static_cast<long>(i);
  return -1;
}

}  // namespace

void AddSelfParameter(SemBase* shared) { Note(CallText("AddSelfParameter", {L(shared)})); }

// The table is neither recorded nor pushed here. CompileEndFunction pops one, so the caller has to
// push it in between.
MethodSymbolTable* NewMethodScope(SemBase* name) { return new MethodSymbolTable(name->toString()); }

SemBase* CompileAnd(SemBase* a, SemBase* b) { return Yield(NewCode(), CallText("CompileAnd", {L(a), L(b)})); }

SemBase* CompileArrayFactory(SemBase* elements, IRDataType type) {
  return Yield(NewCode(), CallText("CompileArrayFactory", {L(elements), L(long(type.GetMainType()))}));
}

// Operators, like opcodes, block kinds and modes below, print as their numeric value, so
// renumbering an enum changes the expected traces.
SemBase* CompileBinop(SemBase* a, unsigned long op, SemBase* b) {
  return Yield(NewCode(), CallText("CompileBinop", {L(a), L(long(op)), L(b)}));
}

SemBase* CompileBitwiseOperation(SemBase* a, SemBase* b, TacOpcode op) {
  return Yield(NewCode(), CallText("CompileBitwiseOperation", {L(a), L(b), L(long(op))}));
}

// Returns the code node it was given, with the old label nested in the new one: code printing as
// "C" with test t and block b prints as "Case(t, C, b)" from then on.
SemBase* CompileCase(SemBase* test, SemBase* code, SemBase* block) {
  return Yield(code, CallText("CompileCase", {L(test), L(code), L(block)}));
}

SemBase* CompileCaseElse(SemBase* code, SemBase* block) {
  std::string call = CallText("CompileCaseElse", {L(code), L(block)});
  long select = InnermostSelect();
  // The error entry comes before the call's own entry. With a Select open, its selector is cleared
  // instead.
  if (select < 0) Record("Error(90)");
  else gContext->blocks.ClearTopSelectExpr();
  return Yield(code, call);
}

SemBase* CompileClassReference(SemBase* type) {
  return Yield(NewCode(), CallText("CompileClassReference", {L(type)}));
}

SemBase* CompileConstVal(SemBase* name) { return Yield(NewCode(), CallText("CompileConstVal", {L(name)})); }

SemBase* CompileContinue(BlockContext::Type kind, SemBase* name) {
  return Yield(NewCode(), CallText("CompileContinue", {L(long(kind)), L(name)}));
}

// The block carries no node, as a Do loop has no variable; CompileLoopUntil leaves it.
SemBase* CompileDoLoop(SemBase* condition) {
  gContext->blocks.Enter(BlockContext::kDo, nullptr);
  return Yield(NewCode(), CallText("CompileDoLoop", {L(condition)}));
}

SemBase* CompileElseIf(SemBase* condition, SemBase* block) {
  return Yield(NewCode(), CallText("CompileElseIf", {L(condition), L(block)}));
}

// Closes the block CompileIf entered. The condition first appears here, because CompileIf takes no
// arguments.
SemBase* CompileEndIf(SemBase* condition, SemBase* code, SemBase* thenBlock, SemBase* elseIfs,
                      SemBase* elseBlock) {
  std::string call = CallText("CompileEndIf", {L(condition), L(code), L(thenBlock), L(elseIfs), L(elseBlock)});
  LeaveFlow(BlockContext::kIf);
  // Normally relabels the node of the If, so "If()" shows up nested in "EndIf(...)". A null code
  // prints as "null" in the text and is replaced by a new node, so the result is not null.
  return Yield(code ? code : NewCode(), call);
}

SemBase* CompileEndEnum(SemBase* name) {
  std::string call = CallText("CompileEndEnum", {L(name)});
  Symbol* symbol = gContext->blocks.CurrentEnum();
  // Needs the block CompileEnum enters, so with enumDeclared off this call must not be reached.
  QX_ASSERT(symbol);
  gContext->blocks.Leave(symbol);
  return Yield(NewCode(), call);
}

SemBase* CompileEndFunction(SemBase* name, SemBase* scope, SemBase* parameters, SemBase* handles,
                            SemBase* body) {
  std::string call =
      CallText("CompileEndFunction", {L(name), L(scope), L(parameters), L(handles), L(body)});
  LeaveMethod();
  PopSymTable();
  PopPragmas();
  return Yield(NewCode(), call);
}

// Yields a new node, unlike the loop ends, which relabel the loop's own code.
SemBase* CompileEndSelect(SemBase* head, SemBase* cases) {
  std::string call = CallText("CompileEndSelect", {L(head), L(cases)});
  LeaveFlow(BlockContext::kSelectCase);
  return Yield(NewCode(), call);
}

// No block is left here, because CompileTry enters none.
SemBase* CompileEndTry(SemBase* code, SemBase* rest) {
  return Yield(code, CallText("CompileEndTry", {L(code), L(rest)}));
}

// Returns the name whether or not the block was entered, so the result alone does not show a
// failure. On failure "Error(22)" comes before the call in the trace.
SemBase* CompileEnum(SemBase* name, SemBase* type) {
  std::string call = CallText("CompileEnum", {L(name), L(type)});
  if (CurrentOptions().enumDeclared) {
    EnumSymbol* symbol = new EnumSymbol(name->toString());
    KeepSymbol(symbol);
    gContext->blocks.Enter(symbol);
  } else {
    Record("Error(22)");
  }
  Record(call);
  return name;
}

SemBase* CompileEnumValue(SemBase* name, SemBase* value) {
  Record(CallText("CompileEnumValue", {L(name), L(value)}));
  return name;
}

SemBase* CompileExceptionBlock(SemBase* block, SemBase* variable, SemBase* type) {
  return Yield(NewCode(), CallText("CompileExceptionBlock", {L(block), L(variable), L(type)}));
}

SemBase* CompileExit(BlockContext::Type kind, SemBase* name) {
  return Yield(NewCode(), CallText("CompileExit", {L(long(kind)), L(name)}));
}

// Stores the loop variable in the block. For and For Each share the kFor kind, so both of their
// end calls leave that kind.
SemBase* CompileForEachLoop(SemBase* variable, SemBase* collection) {
  gContext->blocks.Enter(BlockContext::kFor, variable);
  return Yield(NewCode(), CallText("CompileForEachLoop", {L(variable), L(collection)}));
}

SemBase* CompileForLoop(SemBase* variable, SemBase* start) {
  gContext->blocks.Enter(BlockContext::kFor, variable);
  return Yield(NewCode(), CallText("CompileForLoop", {L(variable), L(start)}));
}

void CompileFunction(SemBase* name, SemBase* alias, SemBase* parameters, SemBase* returnType,
                     SemBase* handles, SemBase* shared) {
  Note(CallText("CompileFunction",
                {L(name), L(alias), L(parameters), L(returnType), L(handles), L(shared)}));
  EnterMethod(name, returnType != nullptr);
  PushPragmas();
}

SemBase* CompileGoto(SemBase* label) { return Yield(NewCode(), CallText("CompileGoto", {L(label)})); }

SemBase* CompileIf() {
  gContext->blocks.Enter(BlockContext::kIf, nullptr);
  return Yield(NewCode(), CallText("CompileIf", {}));
}

SemBase* CompileInlineIf(SemBase* condition, SemBase* statement, SemBase* elseStatement) {
  return Yield(NewCode(), CallText("CompileInlineIf", {L(condition), L(statement), L(elseStatement)}));
}

SemBase* CompileIs(SemBase* a, SemBase* b) { return Yield(NewCode(), CallText("CompileIs", {L(a), L(b)})); }

SemBase* CompileIsA(SemBase* value, SemBase* type) {
  return Yield(NewCode(), CallText("CompileIsA", {L(value), L(type)}));
}

SemBase* CompileLabel(SemBase* name) { return Yield(NewCode(), CallText("CompileLabel", {L(name)})); }

// The trace gets the full call in each case, but the result differs. A plain read of a root
// constant yields a literal value, another plain read a code node, and both print as the bare
// name. With arguments, a value, another mode or the call flag set, the node prints as
// "Lookup(...)".
SemBase* CompileLookup(SemBase* name, SemBase* arguments, SemBase* value, FunctionResultMode mode,
                       CompileErrorCode notFound, bool call) {
  std::string text = CallText("CompileLookup", {L(name), L(arguments), L(value), L(long(mode)),
                                                L(long(notFound)), L(call)});
  // A plain read of a global constant (the target constants) is its value,
  // as the real look-up gives it, so #if lines can test it.
  if (!arguments && !value && mode == kRequireFunctionResult && !call && name) {
    Symbol* root = gContext->blocks.Root();
    // Without a root block there is no constant to find, and the look-up falls through to the
    // ordinary code node.
    ConstantSymbol* constant =
        root ? static_cast<ModuleSymbol*>(root)->LookupConstant(name->toString()) : nullptr;
    if (constant) {
      Record(text);
      // The node holds the value but prints as the name: a constant A of value 1 tests as 1 in an
      // #if line and still shows as "A" in the trace.
      return Labelled(SemValue::New(gContext->GetLiteral(constant->GetValue(), constant->GetType()),
                                    &name->Location()),
                      L(name));
    }
  }
  SemBase* node = Yield(NewCode(), text);
  // A plain read prints as the name, so expression traces stay short.
  if (!arguments && !value && mode == kRequireFunctionResult && !call) Labelled(node, L(name));
  return node;
}

SemBase* AllocateNewArray(SimpleVector<SemBase*>& bounds, SemBase* code) {
  std::string text = "[";
  // The bounds are a plain vector and not a list node, so the list form is built by hand: bounds 3
  // and 4 give "AllocateNewArray([3, 4])".
  for (unsigned long i = 0; i < bounds.size(); ++i) text += (i ? ", " : "") + L(bounds[i]);
  std::string call = CallText("AllocateNewArray", {text + "]"});
  SemBase* array = Yield(NewCode(), call);
  // The new node is both appended to the caller's code and returned, so a caller must not append
  // it again.
  code->Append(array);
  return array;
}

// The value must not be null, because its address is read after the call is recorded. The target
// may be null; then only the trace entry remains.
void AssignToSymbol(TacAddr const* target, SemBase* value, SemBase* code) {
  Note(CallText("AssignToSymbol", {L(value)}));
  // A store into a constant (or nowhere) is no line the generator can take.
  TacAddr const* source = value->GetAddr();
  if (target && !target->IsConstant() && source)
    code->AddLine(TacOpcode::Store, source, nilTacAddr, target);
}

SemBase* CompileLookupClassOfExpression(SemBase* object) {
  return Yield(NewCode(), CallText("CompileLookupClassOfExpression", {L(object)}));
}

// Closes the block of CompileDoLoop and returns the loop's code under a new label. Both conditions
// are recorded, and an absent one prints as "null".
SemBase* CompileLoopUntil(SemBase* topCondition, SemBase* code, SemBase* body,
                          SemBase* bottomCondition) {
  std::string call = CallText("CompileLoopUntil", {L(topCondition), L(code), L(body), L(bottomCondition)});
  LeaveFlow(BlockContext::kDo);
  return Yield(code, call);
}

// The node's own text is "me", which callers see through toString, while the trace prints its
// label "Me()". CompileSelf and CompileSuper work the same way.
SemBase* CompileMe() { return Yield(NewIdentifier("me"), CallText("CompileMe", {})); }

SemBase* CompileMeParam() { return Yield(NewIdentifier("me"), CallText("CompileMeParam", {})); }

SemBase* CompileNegation(SemBase* value) { return Yield(NewCode(), CallText("CompileNegation", {L(value)})); }

SemBase* CompileNew(SemBase* type, SemBase* arguments, bool flag) {
  return Yield(NewCode(), CallText("CompileNew", {L(type), L(arguments), L(flag)}));
}

// Leaves the block CompileForLoop entered and reuses the loop's code node, so the label of the
// loop head is nested in that of the whole loop.
SemBase* CompileNext(SemBase* variable, SemBase* code, bool downTo, SemBase* limit, SemBase* step,
                     SemBase* body, SemBase* nextName) {
  std::string call = CallText("CompileNext", {L(variable), L(code), L(downTo), L(limit), L(step),
                                              L(body), L(nextName)});
  LeaveFlow(BlockContext::kFor);
  return Yield(code, call);
}

SemBase* CompileNextEachLoop(SemBase* variable, SemBase* collection, SemBase* code, SemBase* body,
                             SemBase* nextName) {
  std::string call = CallText("CompileNextEachLoop",
                              {L(variable), L(collection), L(code), L(body), L(nextName)});
  LeaveFlow(BlockContext::kFor);
  return Yield(code, call);
}

SemBase* CompileNot(SemBase* value) { return Yield(NewCode(), CallText("CompileNot", {L(value)})); }

SemBase* CompileOr(SemBase* a, SemBase* b) { return Yield(NewCode(), CallText("CompileOr", {L(a), L(b)})); }

// Makes a new identifier, so toString still gives the bare parameter name while the trace prints
// "Parameter(...)". The node passed as name keeps its own label and must not be null.
SemBase* CompileParameter(SemBase* modifiers, SemBase* name, SemBase* type, SemBase* defaultValue) {
  std::string call = CallText("CompileParameter", {L(modifiers), L(name), L(type), L(defaultValue)});
  return Yield(SemIdentifier::New(name->toString()), call);
}

SemBase* CompileRaiseEvent(SemBase* name, SemBase* arguments, FunctionResultMode mode) {
  return Yield(NewCode(), CallText("CompileRaiseEvent", {L(name), L(arguments), L(long(mode))}));
}

SemBase* CompileRaiseException(SemBase* value) {
  return Yield(NewCode(), CallText("CompileRaiseException", {L(value)}));
}

SemBase* CompileRedim(SemBase* array, SemBase* bounds) {
  return Yield(NewCode(), CallText("CompileRedim", {L(array), L(bounds)}));
}

SemBase* CompileReturn(SemBase* value) { return Yield(NewCode(), CallText("CompileReturn", {L(value)})); }

SemBase* CompileScopeLookup(SemBase* base, SemBase* name, SemBase* arguments, SemBase* value,
                            FunctionResultMode mode) {
  return Yield(NewCode(), CallText("CompileScopeLookup",
                                   {L(base), L(name), L(arguments), L(value), L(long(mode))}));
}

SemBase* CompileSelectCase(SemBase* selector) {
  std::string call = CallText("CompileSelectCase", {L(selector)});
  // The temporary is labelled but not recorded. It travels in the block, so for a selector x the
  // cases print "selector(x)", while the returned node prints "SelectCase(x)".
  SemBase* temporary = Labelled(NewCode(), "selector(" + L(selector) + ")");
  gContext->blocks.Enter(BlockContext::kSelectCase, temporary);
  return Yield(NewCode(), call);
}

SemBase* CompileSelf() { return Yield(NewIdentifier("self"), CallText("CompileSelf", {})); }

// Passes the literal through unlabelled, so it goes on printing as its own text.
SemBase* CompileStringLiteral(SemBase* literal) {
  Record(CallText("CompileStringLiteral", {L(literal)}));
  return literal;
}

SemBase* CompileSuper() { return Yield(NewIdentifier("Object"), CallText("CompileSuper", {})); }

SemBase* CompileTry() { return Yield(NewCode(), CallText("CompileTry", {})); }

SemBase* CompileWend(SemBase* condition, SemBase* code, SemBase* body) {
  std::string call = CallText("CompileWend", {L(condition), L(code), L(body)});
  LeaveFlow(BlockContext::kWhile);
  return Yield(code, call);
}

SemBase* CompileWhileLoop(SemBase* condition) {
  gContext->blocks.Enter(BlockContext::kWhile, nullptr);
  return Yield(NewCode(), CallText("CompileWhileLoop", {L(condition)}));
}

SemBase* CompileXor(SemBase* a, SemBase* b) { return Yield(NewCode(), CallText("CompileXor", {L(a), L(b)})); }

// Returns the same node with its label unchanged; only the trace shows that the call took place.
SemBase* FilterCallTargets(SemBase* node) {
  Record(CallText("FilterCallTargets", {L(node)}));
  return node;
}

SemBase* MakeDefaultExceptionHandler(SemBase* block) {
  return Yield(NewCode(), CallText("MakeDefaultExceptionHandler", {L(block)}));
}

SemBase* PeekSelectExpr() {
  long select = InnermostSelect();
  SemBase* selector = select < 0 ? nullptr : gContext->blocks.Block(select).SelectExpr();
  // An open Select whose selector is gone counts the same as no Select. The error is recorded
  // first, and a new code node is returned so that the caller never gets null.
  if (!selector) {
    Record("Error(90)");
    return Yield(NewCode(), CallText("PeekSelectExpr", {}));
  }
  Record(CallText("PeekSelectExpr", {}));
  return selector;
}

// Helpers of program assembly: silent, so the traces show only the grammar's calls.
bool BlockIsFunction(TacBlock* block) {
  // True only when the first line of the block is an Enter; a null or empty block gives false.
  return block && block->mFirst && block->mFirst->opcode == TacOpcode::Enter;
}
// The empty bodies add no code for static properties, symbols or variables, so the nodes passed in
// stay as they were.
void FinalizeStaticProperty(PropertySymbol*, SemBase*) {}
void FinalizeSymbols(LocalSymbolTable*, SemBase*) {}
void FinalizeVariable(VariableSymbol*, SemBase*) {}
// The stand-ins make no temporaries, so there is nothing to release.
SemBase* FilterTemporaryVariables(SemBase* code) { return code; }
void InitializeSymbols(LocalSymbolTable*, SemBase*) {}
void InitializeBlockSymbols(LocalSymbolTable*, SemBase*) {}
// The type as the grammar's tests declare it (error 63 when they do not).
IRDataType RuntimeExceptionType(SourceLocation const& location) {
  return CompileType(SemIdentifier::New(string("RuntimeException"), location))->GetType();
}
