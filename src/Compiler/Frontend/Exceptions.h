// Try, Catch, Finally and Raise, and the default handler that guards every
// method's finalisation and the main body's end. The entries the grammar
// calls (CompileTry, CompileEndTry, CompileExceptionBlock,
// MakeDefaultExceptionHandler, CompileRaiseException) are declared in
// ExpressionTranslators.h.
#pragma once

class IRDataType;
class SemBase;
class TacAddr;
struct SourceLocation;

// A hidden variable that a landing point may store into: a temporary of the
// current method's frame, or of the main body's frame in top-level code
// (landing points store into stack slots only). Scoped: zeroed and released
// with its scope, for a handler that may be passed more than once (what an
// exception that went on to a later handler left in it is released there);
// else its handler writes it first and releases what it caught.
TacAddr const* NewHandlerVariable(IRDataType const& type, SemBase* code, bool scoped);
// The type of the runtime's RuntimeException: the class of the global table,
// never a module's class of that name. Without one, error 63 at location and
// the unresolved type.
IRDataType RuntimeExceptionType(SourceLocation const& location);
