// Temporary bodies of the translator entries that are not built yet. Each
// reports a syntax error naming the entry and yields a harmless node, with the
// block, table and pragma effects the grammar's actions rely on, so the parse
// stays balanced and goes on. A body leaves this file when its real
// translator lands; the file goes when none is left.
#include "Compiler/Frontend/DeclarationTranslators.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/VariantType.h"
#include "Compiler/Frontend/Arrays.h"
#include "Compiler/Frontend/Colors.h"
#include "Compiler/Frontend/Enums.h"
#include "Compiler/Frontend/Expressions.h"
#include "Compiler/Frontend/ExternalDeclarations.h"
#include "Compiler/Frontend/MethodDelegates.h"
#include "Compiler/Frontend/Modules.h"
#include "Compiler/Frontend/Structures.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Frontend/ObjectExpressions.h"
#include "Compiler/Frontend/Classes.h"
#include "Compiler/Frontend/ClassMetaData.h"

#include <memory>
#include <string>
#include <vector>

#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/SemBase.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

// The temporary bodies ignore most of their arguments.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

void Record(std::string const& entry) {
  SimpleVector<string> parameters;
  parameters.push_back(string(("not yet translated: " + entry).c_str()));
  Error(kSyntaxError, SourceLocation(static_cast<unsigned int>(current_line())), parameters);
}
SemBase* Yield(SemBase* node, std::string const& entry) {
  Record(entry);
  return node;
}

SemBase* NewCode() { return SemCode::New(IRDataType(), nullptr); }

}  // namespace



// --- D5: fixed-size string and array fields of structures.

SemBase* StructureFieldAccessors(StructureFieldSymbol* field, SemBase* ubound) {
  return Yield(NewCode(), "StructureFieldAccessors");
}
SemBase* HandleStringField(SemBase* base, StructureFieldSymbol* field, SemBase* args, SemBase* rhs,
                           CompileErrorCode& error) {
  return Yield(NewCode(), "HandleStringField");
}
SemBase* HandleArrayField(SemBase* base, StructureFieldSymbol* field, SemBase* args, SemBase* rhs,
                          CompileErrorCode& error) {
  return Yield(NewCode(), "HandleArrayField");
}

// --- T3: routines of later Parts that the look-ups and calls use.
// Each reports itself and yields a node of the type its caller expects.

