// Modules: the opening and closing of a Module block (its own static table
// and the module as the innermost open module, so look-ups start in it and
// its variables get static storage) and the calls of the accessors of module
// and shared properties, which take no object.
#include "Compiler/Frontend/Modules.h"

#include "Compiler/Frontend/DeclarationTranslators.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/SemBase.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Modules the pre-pass did not record still open a block, so the parse
// stays balanced; the compile's context keeps them.
ModuleSymbol* Unrecorded(string const& name) {
  ModuleSymbol* module = new ModuleSymbol(name);
  gContext->mUnrecordedModules.emplace_back(module);
  return module;
}

SourceLocation CurrentLocation() { return SourceLocation(static_cast<unsigned int>(current_line())); }

}  // namespace

void AccessorCallTarget(MethodSymbol* accessor, TacAddr const** function, TacAddr const** library) {
  *function = nilTacAddr;
  *library = nilTacAddr;
  if (!accessor) return;
  *function = gContext->GetLiteral(accessor->GetLinkID());
  if (accessor->GetSourceLibrary().Length() > 0)
    *library = gContext->GetLiteral(accessor->GetSourceLibrary());
}

// module_begin = (empty)   in: module_definition = "Module" IDENTIFIER EOL module_begin ...
SemBase* CompileModule(SemBase* name) {
  QX_ASSERT(gContext);
  QX_ASSERT(name);
  string text = name->toString();
  int table = PushSymTable(new StaticSymbolTable(text));
  Symbol* open = gContext->blocks.CurrentModule();
  ModuleSymbol* module = open ? static_cast<ModuleSymbol*>(open)->LookupModule(text) : nullptr;
  if (!module) {
    Error(kNameNotFound, name->Location());
    module = Unrecorded(text);
  }
  gContext->blocks.Enter(module);
  QX_ASSERT(gContext->blocks.CurrentModule() == module);
  return SemValue::New(gContext->GetLiteral(static_cast<long long>(table), kSInt32Type), nullptr);
}

// module_definition = "Module" IDENTIFIER EOL module_begin opt_module_members "End" "Module" EOL
SemBase* CompileEndModule(SemBase* begin, SemBase* members) {
  (void)begin;
  QX_ASSERT(gContext);
  // After a recovered syntax error the module's block may be gone already;
  // the global table's block is never closed here.
  Symbol* module = gContext->blocks.CurrentModule();
  if (module && module != gContext->blocks.Root()) gContext->blocks.Leave(module);
  PopSymTable();
  return members;
}

SemBase* CallModulePropertyGetter(PropertySymbol* property) {
  QX_ASSERT(property && property->mCustomAccessors);
  SemCode* code = SemCode::New(property->GetType(), nullptr);
  TacAddr const* function = nullptr;
  TacAddr const* library = nullptr;
  AccessorCallTarget(property->Getter(), &function, &library);
  if (!property->Getter()) Error(kPropertyWithoutGetter, CurrentLocation());
  ResetReturnTemp(code->GetAddr(), code);
  code->AddLine(TacOpcode::Call, function, library, code->GetAddr());
  return code;
}

SemBase* CallModulePropertySetter(PropertySymbol* property, SemBase* value) {
  QX_ASSERT(property && property->mCustomAccessors);
  QX_ASSERT(value);
  SemCode* code = SemCode::New(IRDataType(), nullptr);
  TacAddr const* function = nullptr;
  TacAddr const* library = nullptr;
  AccessorCallTarget(property->Setter(), &function, &library);
  if (!property->Setter()) Error(kNotAssignable, CurrentLocation());
  SemBase* converted = CompileRefAs(value, property->GetType(), code);
  code->AddLine(TacOpcode::PutParam, converted->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Call, function, library, nilTacAddr);
  return code;
}
