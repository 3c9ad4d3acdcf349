// The parser's own steps of the rule actions (see GrammarActions.h). Above
// each entry, the grammar rules it serves.
#include "Compiler/Frontend/GrammarActions.h"

#include <cstring>

#include "Compiler/Frontend/DeclarationTranslators.h"
#include "Compiler/Frontend/Exceptions.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/ExternalDeclarations.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/SemBase.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Where a statement list stood when its last statement was complete: the
// value-stack entry it occupies, the current local table and the block count.
struct StatementListMark {
  SemBase* const* mSlot;
  LocalSymbolTable* mTable;
  unsigned long mBlocks;
};

// At most one list per stack entry, so the stack's depth bounds the marks.
constexpr unsigned int kMaxMarks = kParserStackDepth;
StatementListMark gMarks[kMaxMarks];
unsigned int gMarkCount = 0;

// What the parse started from, restored when it ends.
LocalSymbolTable* gStartTable = nullptr;
unsigned long gStartBlocks = 0;
unsigned long gStartPragmas = 0;

// Names made by rules 61 (Me) and 62 (reserved words), which no property may carry.
SimpleVector<SemBase*> gMeNames;
SimpleVector<SemBase*> gReservedNames;
// The table of the interface being read (interfaces do not nest).
LocalSymbolTable* gInterfaceTable = nullptr;

SemBase* ScopeIndexNode(int index) {
  return SemValue::New(gContext->GetLiteral(static_cast<long long>(index), kSInt32Type), nullptr);
}

SourceLocation LocationOf(SemBase* node) {
  return node ? node->Location() : SourceLocation(static_cast<unsigned int>(current_line()));
}

bool Contains(SimpleVector<SemBase*> const& names, SemBase* node) {
  for (unsigned long i = 0; i < names.size(); ++i)
    if (names[i] == node) return true;
  return false;
}

// Closes blocks and local tables down to the given ones, innermost first, as
// their own terminators would, so no mismatch is reported for them.
void UnwindTo(LocalSymbolTable* table, unsigned long blockCount) {
  BlockContextList& blocks = gContext->blocks;
  while (blocks.Count() > blockCount) {
    unsigned long before = blocks.Count();
    BlockContext const& top = blocks.Block(before - 1);
    bool flow = top.IsFlowControl();
    BlockContext::Type type = top.GetContext();
    Symbol* symbol = top.Symbol();
    if (flow) blocks.Leave(type);
    else if (symbol) blocks.Leave(symbol);
    if (blocks.Count() >= before) break;
  }
  bool onChain = false;
  for (LocalSymbolTable* t = gContext->mSymbols; t; t = t->Enclosing())
    if (t == table) onChain = true;
  while (onChain && gContext->mSymbols != table) {
    LocalSymbolTable* before = gContext->mSymbols;
    PopSymTable();
    if (gContext->mSymbols == before) break;
  }
}

}  // namespace

SemBase* OneNode() { return SemValue::New(gTacOne, nullptr); }

SemBase* MinusOneNode() { return SemValue::New(gContext->GetLiteral(-1LL, kSInt32Type), nullptr); }

SemBase* TrueNode() { return SemValue::New(gTacTrue, nullptr); }

SemBase* NilNode() {
  return SemValue::New(gContext->GetLiteral(kIRZeroValue, IRDataType(kNilType)), nullptr);
}

SemBase* KeywordNode(char const* text) { return SemIdentifier::New(string(text)); }

SemBase* EmptyCodeNode() { return SemCode::New(IRDataType(), nullptr); }

// sub_scope = (empty)        in: sub_method = opt_shared "Sub" method_name opt_alias sub_scope ...
// function_scope = (empty)   in: function_method = opt_shared "Function" method_name ...
SemBase* OpenMethodScope(SemBase* name, SemBase* shared) {
  int index = PushSymTable(NewMethodScope(name));
  AddSelfParameter(shared);
  return ScopeIndexNode(index);
}

// external_sub_scope = (empty)        in: external_method = "Sub" IDENTIFIER ...
// external_function_scope = (empty)   in: external_method = "Function" IDENTIFIER ...
// event_scope = (empty)               in: event_declaration = "Event" IDENTIFIER ...
// sub_signature_scope = (empty)       in: sub_signature = "Sub" method_name ...
// function_signature_scope = (empty)  in: function_signature = "Function" method_name ...
void OpenNamedMethodScope(SemBase* name) { PushSymTable(new MethodSymbolTable(name->toString())); }

// interface_begin = (empty)   in: interface_definition = "Interface" IDENTIFIER EOL ...
SemBase* OpenInterfaceScope(SemBase* name) {
  gInterfaceTable = new ObjectSymbolTable(name->toString());
  return ScopeIndexNode(PushSymTable(gInterfaceTable));
}

// for_scope = (empty)     in: for_statement = "For" for_scope for_loop for_result
// block_scope = (empty)   in: block = block_scope opt_statements
void OpenBlockScope() { PushSymTable(new BlockSymbolTable()); }

// sub_signature = "Sub" method_name sub_signature_scope "(" parameter_list ")" EOL
// function_signature = "Function" method_name function_signature_scope "(" parameter_list ")" "As" type_spec EOL
SemBase* CloseSignatureScope(SemBase* name) {
  PopSymTable();
  return name;
}

// static_mode = (empty)   in: dim_statement = "Static" static_mode dim_body EOL
void EnterStaticStorageMode() { gContext->mSymbols->StaticStorageMode(); }

// soft_mode = (empty)     in: declare_statement = "Soft" soft_mode "Declare" external_method EOL
void EnterWeakDeclarationMode() { gContext->mSymbols->WeakDeclarationMode(); }

// catch_variable = (empty)   in: catch_block = catch_keyword IDENTIFIER EOL catch_variable block
SemBase* DeclareCatchVariable(SemBase* variable) {
  PushSymTable(new BlockSymbolTable());
  // The runtime's class itself, whatever the current module declares.
  variable->SetType(RuntimeExceptionType(variable->Location()));
  return AddDeclaredName(variable);
}

// catch_typed_variable = (empty)
//   in: catch_block = catch_keyword IDENTIFIER "As" type_name EOL catch_typed_variable block
SemBase* DeclareTypedCatchVariable(SemBase* variable, SemBase* type) {
  PushSymTable(new BlockSymbolTable());
  variable->SetType(type);
  return AddDeclaredName(variable);
}

// catch_block = catch_keyword IDENTIFIER EOL catch_variable block
// catch_block = catch_keyword IDENTIFIER "As" type_name EOL catch_typed_variable block
SemBase* CompleteCatchBlock(SemBase* block, SemBase* variable, SemBase* type) {
  SemBase* result = CompileExceptionBlock(block, variable, type);
  PopSymTable();
  return result;
}

// finally_block = "Finally" EOL block
SemBase* CompileFinallyBlock(SemBase* block) {
  return block ? MakeDefaultExceptionHandler(block) : nullptr;
}

// declared_name = "Me"
SemBase* DeclaredMeName() {
  SemBase* name = CompileMeParam();
  gMeNames.push_back(name);
  return name;
}

// declared_name = reserved_name
SemBase* DeclaredReservedName() {
  SemBase* name = CompileReservedIdentifier();
  gReservedNames.push_back(name);
  return name;
}

// external_method = "Sub" IDENTIFIER external_sub_scope "Lib" library_spec opt_alias
//                   opt_external_parameters opt_inline68k
// external_method = "Function" IDENTIFIER external_function_scope "Lib" library_spec opt_alias
//                   opt_external_parameters external_return_type opt_inline68k
SemBase* CompleteExternDeclaration(SemBase* name, SemBase* library, SemBase* alias,
                                   SemBase* parameters, SemBase* returnType) {
  PopSymTable();
  // Restricted compiles take no external code wherever the Declare stands;
  // its other errors are still reported.
  if (gContext->mRestrictedMode) {
    RefuseExternDeclaration(name, library, parameters, returnType);
    gContext->mSymbols->NormalDeclarationMode();
    return nullptr;
  }
  return CompileExternDeclaration(name, library, alias, parameters, returnType);
}

// external_return_type = (empty)
SemBase* ReportMissingReturnType() {
  Error(kDeclareFunctionWithoutType);
  return nullptr;
}

// simple_property = opt_shared opt_dim declared_name opt_array_bounds "As" type_name
//                   opt_property_default EOL
SemBase* CompleteSimpleProperty(SemBase* name, SemBase* bounds, SemBase* type,
                                SemBase* defaultValue, SemBase* shared) {
  // The pre-pass declares no property under Me or a reserved word, and the
  // property translator relies on finding the declaration.
  if (Contains(gReservedNames, name)) return nullptr;  // reported as it was read
  if (Contains(gMeNames, name)) {
    Error(kReservedIdentifier, LocationOf(name));
    return nullptr;
  }
  SemBase* property = CompileProperty(name, bounds, type, defaultValue, shared);
  return FilterTemporaryVariables(property);
}

// inherits_clause = "Inherits" type_name EOL
SemBase* CompileInheritsLine(SemBase* type) {
  // Inside an interface the pre-pass has already recorded the parent; the
  // translator checks only a class's parent.
  if (!gContext->blocks.CurrentClass()) return nullptr;
  return CompileInheritance(type, nullptr);
}

// event_declaration = "Event" IDENTIFIER event_scope "(" parameter_list ")" opt_event_type EOL
SemBase* CompleteEvent(SemBase* name, SemBase* parameters, SemBase* returnType) {
  SemBase* result = CompileEvent(name, parameters, returnType, nullptr);
  PopSymTable();
  return result;
}

// interface_definition = "Interface" IDENTIFIER EOL interface_begin opt_interface_members
//                        "End" "Interface" EOL
SemBase* CompleteInterface(SemBase* name, SemBase* scope) {
  (void)scope;
  SemBase* result = CompileInterface(name, nullptr);
  // The translator pops the table only when it found the declaration.
  if (gInterfaceTable && gContext->mSymbols == gInterfaceTable) PopSymTable();
  gInterfaceTable = nullptr;
  return result;
}

// enum_definition = "Enum" IDENTIFIER opt_enum_type EOL enum_begin opt_enum_values "End" "Enum" EOL
SemBase* CompleteEnum(SemBase* name) {
  // An enum whose declaration was refused opened no block to leave.
  if (!gContext->blocks.CurrentEnum()) return EmptyCodeNode();
  return CompileEndEnum(name);
}

// expression = UNTERMINATED_STRING
SemBase* ReportUnterminatedString(SemBase* literal) {
  Error(kUnterminatedString, LocationOf(literal));
  return literal;
}

// for_to_loop = IDENTIFIER "=" expression "To" expression opt_step EOL for_to_begin block
//               next_terminator opt_identifier EOL
// for_to_loop = IDENTIFIER "As" type_name "=" expression "To" expression opt_step EOL
//               for_to_variable for_to_typed_begin block next_terminator opt_identifier EOL
// for_downto_loop = (the same two forms with "DownTo")
SemBase* CompleteCountingLoop(SemBase* variable, SemBase* code, bool downTo, SemBase* limit,
                              SemBase* step, SemBase* body, SemBase* nextName,
                              SemBase* terminator) {
  SemBase* result = CompileNext(variable, code, downTo, limit, step, body, nextName);
  if (!terminator) Error(kUnterminatedFor, LocationOf(code));
  return result;
}

// for_each_loop = "Each" IDENTIFIER "In" expression EOL for_each_begin block next_terminator
//                 opt_identifier EOL
// for_each_loop = "Each" IDENTIFIER "As" type_name "In" expression EOL for_each_variable
//                 for_each_typed_begin block next_terminator opt_identifier EOL
SemBase* CompleteEachLoop(SemBase* variable, SemBase* collection, SemBase* code, SemBase* body,
                          SemBase* nextName, SemBase* terminator) {
  SemBase* result = CompileNextEachLoop(variable, collection, code, body, nextName);
  if (!terminator) Error(kUnterminatedFor, LocationOf(code));
  return result;
}

// while_statement = "While" expression EOL while_begin block wend_terminator EOL
SemBase* CompleteWhileLoop(SemBase* condition, SemBase* code, SemBase* body,
                           SemBase* terminator) {
  SemBase* result = CompileWend(condition, code, body);
  if (!terminator) Error(kUnterminatedWhile, LocationOf(code));
  return result;
}

// do_statement = "Do" opt_until_clause EOL do_begin block loop_terminator opt_until_clause EOL
SemBase* CompleteDoLoop(SemBase* topCondition, SemBase* code, SemBase* body,
                        SemBase* bottomCondition, SemBase* terminator) {
  SemBase* result = CompileLoopUntil(topCondition, code, body, bottomCondition);
  if (!terminator) Error(kUnterminatedDo, LocationOf(code));
  return result;
}

// block_if = "If" expression opt_then EOL if_begin block opt_elseif_blocks opt_else_block
//            end_if_terminator EOL
SemBase* CompleteBlockIf(SemBase* condition, SemBase* code, SemBase* thenBlock,
                         SemBase* elseIfs, SemBase* elseBlock, SemBase* terminator) {
  SemBase* result = CompileEndIf(condition, code, thenBlock, elseIfs, elseBlock);
  if (!terminator) Error(kUnterminatedIf, LocationOf(code));
  return result;
}

// opt_then = (empty)
SemBase* ReportMissingThen() {
  Error(kMissingThen);
  return nullptr;
}

// select_statement = select_head opt_case_blocks end_select_terminator EOL
SemBase* CompleteSelect(SemBase* head, SemBase* cases, SemBase* terminator) {
  SemBase* result = CompileEndSelect(head, cases);
  if (!terminator) Error(kUnterminatedSelect, LocationOf(head));
  return result;
}

// case_begin = (empty)        in: case_block = "Case" case_tests EOL case_begin block
// case_else_begin = (empty)   in: case_block = "Case" "Else" EOL case_else_begin block
// else_case_begin = (empty)   in: case_block = "Else" EOL else_case_begin block
SemBase* OpenCaseBranch() { return CompileDebugEntry(EmptyCodeNode()); }

// case_test = "Is" (">" | "<" | "=" | GE | LE | NE) expression
// case_test = expression
SemBase* CompileSelectorTest(unsigned long op, SemBase* operand) {
  SemBase* selector = PeekSelectExpr();
  return CompileBinop(selector, op, operand);
}

// case_test = expression "To" expression
SemBase* CompileSelectorRange(SemBase* lower, SemBase* upper) {
  SemBase* upperSelector = PeekSelectExpr();
  SemBase* upperTest = CompileBinop(upperSelector, kOpLE, upper);
  SemBase* lowerSelector = PeekSelectExpr();
  SemBase* lowerTest = CompileBinop(lowerSelector, kOpGE, lower);
  return CompileAnd(lowerTest, upperTest);
}

// try_statement = "Try" EOL try_begin block catch_blocks opt_finally_block end_try_terminator EOL
SemBase* CompleteTry(SemBase* code, SemBase* block, SemBase* catches, SemBase* finallyBlock,
                     SemBase* terminator) {
  SemBase* handlers = ConcatCode(catches, finallyBlock);
  SemBase* result = CompileEndTry(code, ConcatCode(block, handlers));
  if (!terminator) Error(kUnterminatedTry, LocationOf(code));
  return result;
}

// redim_statement = "Redim" IDENTIFIER paren_list
SemBase* CompileRedimOfName(SemBase* name, SemBase* bounds) {
  SemBase* target =
      CompileLookup(name, nullptr, nullptr, kRequireFunctionResult, kNameNotFound, false);
  return CompileRedim(target, bounds);
}

// redim_statement = "Redim" reference "." IDENTIFIER paren_list
SemBase* CompileRedimOfMember(SemBase* base, SemBase* name, SemBase* bounds) {
  SemBase* target = CompileScopeLookup(base, name, nullptr, nullptr, kRequireFunctionResult);
  return CompileRedim(target, bounds);
}

// explicit_call_statement = "Call" IDENTIFIER opt_expression_list
SemBase* CompileExplicitCall(SemBase* name, SemBase* arguments) {
  // Error number 0: a name found nowhere is reported by the call filter.
  SemBase* call = CompileLookup(name, arguments, nullptr, kAllowFunctionResult,
                                static_cast<CompileErrorCode>(0), true);
  return FilterCallTargets(call);
}

// explicit_call_statement = "Call" reference "." IDENTIFIER opt_expression_list
SemBase* CompileExplicitMemberCall(SemBase* base, SemBase* name, SemBase* arguments) {
  SemBase* call = CompileScopeLookup(base, name, arguments, nullptr, kAllowFunctionResult);
  return FilterCallTargets(call);
}

// statements = statement
// statements = statements statement
void MarkStatementList(SemBase* const* slot) {
  while (gMarkCount > 0 && gMarks[gMarkCount - 1].mSlot >= slot) --gMarkCount;
  QX_ASSERT(gMarkCount < kMaxMarks);
  gMarks[gMarkCount++] = {slot, gContext->mSymbols, gContext->blocks.Count()};
}

// statements = statements error
void RecoverStatementList(SemBase* const* slot) {
  while (gMarkCount > 0 && gMarks[gMarkCount - 1].mSlot > slot) --gMarkCount;
  if (gMarkCount == 0 || gMarks[gMarkCount - 1].mSlot != slot) return;
  StatementListMark const& mark = gMarks[gMarkCount - 1];
  UnwindTo(mark.mTable, mark.mBlocks);
}

char const* GrammarMessage(char const* message) {
  if (std::strcmp(message, "memory exhausted") == 0) return "parser stack overflow";
  return "parse error";
}

void BeginGrammarParse() {
  gMarkCount = 0;
  gMeNames.deleteAll();
  gReservedNames.deleteAll();
  gInterfaceTable = nullptr;
  gStartTable = gContext->mSymbols;
  gStartBlocks = gContext->blocks.Count();
  gStartPragmas = gContext->mOptionStack.size();
}

void EndGrammarParse() {
  UnwindTo(gStartTable, gStartBlocks);
  while (gContext->mOptionStack.size() > gStartPragmas) {
    unsigned long before = gContext->mOptionStack.size();
    PopPragmas();
    if (gContext->mOptionStack.size() >= before) break;
  }
  gMarkCount = 0;
  gMeNames.deleteAll();
  gReservedNames.deleteAll();
  gInterfaceTable = nullptr;
}
