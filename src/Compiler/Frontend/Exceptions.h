// Try, Catch, Finally and Raise, and the default handler that guards every
// method's finalisation and the main body's end. The entries the grammar
// calls (CompileTry, CompileEndTry, CompileExceptionBlock,
// MakeDefaultExceptionHandler, CompileRaiseException) are declared in
// ExpressionTranslators.h.
#pragma once

class IRDataType;
class SemBase;
class TacAddr;

// A hidden variable that a landing point may store into: a temporary of the
// current method's frame, or of the main body's frame in top-level code
// (landing points store into stack slots only). Never zeroed or released by
// its scope: the handler writes it first and releases what it caught.
TacAddr const* NewHandlerVariable(IRDataType const& type, SemBase* code);
