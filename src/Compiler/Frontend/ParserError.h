// Compile errors: the numbered CompileErrorCode table (ParserError.def), the
// CompileError record handed to the compile's delegate, and Error, the one
// funnel every script error of a compile goes through. Error sets the
// context's error flag first, then reports to the delegate, and returns:
// translation goes on so that later errors are found too.
#pragma once

#include <cstdint>

#include "Compiler/SemBase.h"
#include "Compiler/datatypes.h"
#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"

enum CompileErrorCode : int32_t {
#define QX_COMPILE_ERROR(number, name) name = number,
#include "Compiler/Frontend/ParserError.def"
#undef QX_COMPILE_ERROR
};

namespace compile_error_detail {
constexpr int kNumbers[] = {
#define QX_COMPILE_ERROR(number, name) number,
#include "Compiler/Frontend/ParserError.def"
#undef QX_COMPILE_ERROR
};
constexpr bool Consecutive() {
  for (unsigned int i = 0; i < sizeof kNumbers / sizeof kNumbers[0]; ++i)
    if (kNumbers[i] != int(i) + 1) return false;
  return true;
}
}  // namespace compile_error_detail

constexpr unsigned int kCompileErrorCount =
    sizeof compile_error_detail::kNumbers / sizeof compile_error_detail::kNumbers[0];
static_assert(kCompileErrorCount == 137, "compile errors are numbered 1 to 137");
static_assert(compile_error_detail::Consecutive(), "compile error rows run 1 to 137 in order");

// The enumerator's name ("kSyntaxError"); "?" outside 1 to 137.
char const* CompileErrorName(CompileErrorCode code);

class CompileError {
 public:
  CompileError(CompileErrorCode code, SourceLocation const& location);
  CompileError(CompileErrorCode code, SourceLocation const& location,
               SimpleVector<string> parameters);

  CompileErrorCode Type() const { return mErrorCode; }
  SourceLocation const& Location() const { return mLocation; }
  SimpleVector<string> const& Parameters() const { return mErrorParameters; }

  CompileErrorCode mErrorCode;
  SourceLocation mLocation;
  SimpleVector<string> mErrorParameters;
};

// Marks the compile failed and reports to its delegate. Only during a compile.
void Error(CompileErrorCode code, SourceLocation const& location);
// The same at the lexer's current line.
void Error(CompileErrorCode code);
// With text parameters, converted to the system encoding in a copy.
void Error(CompileErrorCode code, SourceLocation const& location, SimpleVector<string> parameters);
// Error with the two types' texts as parameters, in the order given.
void TypeMismatchError(CompileErrorCode code, SourceLocation const& location, IRDataType first,
                       IRDataType second);
// The same with code 2.
void TypeMismatchError(SourceLocation const& location, IRDataType first, IRDataType second);

// A type as error text: IRDataType::ToString, except that a declared type
// whose link name is not set yet prints by its symbol's name.
string TypeTextForError(IRDataType const& type);
