// The compile-error funnel (see ParserError.h).
#include "Compiler/Frontend/ParserError.h"

#include "Compiler/CompilerDelegate.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SourceLinePosition.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Universal/TextEncodingUtil.h"
#include "Universal/assertToDebugStr.h"

// Turns script errors into CompileError records for the delegate and renders types as text for
// them. Names and codes expand from the same ParserError.def rows, which keeps the table below in
// step with the enum. The Error overload without a location takes the lexer's line and forwards;
// the other two raise the flag and then call the delegate. TypeMismatchError gets its texts from
// TypeTextForError and ends in the overload that takes parameters.
static char const* const kCompileErrorNames[] = {
#define QX_COMPILE_ERROR(number, name) #name,
#include "Compiler/Frontend/ParserError.def"
#undef QX_COMPILE_ERROR
};

char const* CompileErrorName(CompileErrorCode code) {
  // Codes start at 1 and the array at 0, so code 137 reads entry 136. Zero needs the first test,
  // since as an unsigned value it would pass the second.
  if (code < 1 || static_cast<unsigned int>(code) > kCompileErrorCount) return "?";
  return kCompileErrorNames[code - 1];
}

CompileError::CompileError(CompileErrorCode code, SourceLocation const& location)
    : mErrorCode(code), mLocation(location) {}

CompileError::CompileError(CompileErrorCode code, SourceLocation const& location,
                           SimpleVector<string> parameters)
    : mErrorCode(code), mLocation(location), mErrorParameters(parameters) {}

void Error(CompileErrorCode code, SourceLocation const& location) {
  QX_ASSERT(gContext);
  // The flag first: a delegate that looks at the compile sees it failed.
  gContext->mErrorFlag = true;
  // Without a delegate the flag alone records the failure.
  if (gContext->mDelegate) gContext->mDelegate->CompilerError(CompileError(code, location));
}

void Error(CompileErrorCode code) {
  Error(code, SourceLocation(static_cast<unsigned int>(current_line())));
}

void Error(CompileErrorCode code, SourceLocation const& location, SimpleVector<string> parameters) {
  QX_ASSERT(gContext);
  unsigned long encoding = GetSystemEncoding();
  // Converted before the record is built, because CompileError keeps its own copy of the vector.
  for (unsigned long i = 0; i < parameters.size(); ++i)
    parameters[i] = ConvertEncoding(parameters[i], encoding);
  gContext->mErrorFlag = true;
  if (gContext->mDelegate)
    gContext->mDelegate->CompilerError(CompileError(code, location, parameters));
}

string TypeTextForError(IRDataType const& type) {
  SimpleDataType main = type.GetMainType();
  // A reference prints as the type it refers to.
  if (main == kReferenceType) return TypeTextForError(type.AsElement());
  if (main == kArrayType) {
    string text = TypeTextForError(type.AsElement()) + '(';
    // One comma fewer than there are dimensions: rank 1 ends in "()" and rank 3 in "(,,)".
    for (unsigned int d = 1; d < type.mDimensions; ++d) text = text + ',';
    return text + ')';
  }
  // Mismatches are found before the resolver has named every declaration.
  if (type.mDecl && type.mDecl->mLinkName.Length() == 0) return type.mDecl->Name();
  return type.ToString();
}

void TypeMismatchError(CompileErrorCode code, SourceLocation const& location, IRDataType first,
                       IRDataType second) {
  SimpleVector<string> parameters;
  parameters.push_back(TypeTextForError(first));
  parameters.push_back(TypeTextForError(second));
  Error(code, location, parameters);
}

void TypeMismatchError(SourceLocation const& location, IRDataType first, IRDataType second) {
  TypeMismatchError(kTypeMismatchError, location, first, second);
}
