// Stores into variables, fields, statics and the targets of references: the
// value converted to the target's type, and for reference-counted values the
// new value locked, the target overwritten, and only then the old value
// released from the frame's release slot (see Finalization.h).
#include "Compiler/Frontend/ExpressionTranslators.h"

#include "Compiler/Frontend/Finalization.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/SemBase.h"
#include "Universal/assertToDebugStr.h"

namespace {

// Constants of counted types other than strings are Nil: nothing to lock.
bool HoldsNoReference(TacAddr const* value) {
  if (!value->IsConstant()) return false;
  SimpleDataType type = value->GetType().GetMainType();
  return type != kStringType && type != kExternalWStringType && type != kExternalCFStringRefType;
}

}  // namespace

void AssignToSymbol(TacAddr const* target, SemBase* value, SemBase* code) {
  QX_ASSERT(target);
  QX_ASSERT(code);
  if (target->IsConstant()) {
    Error(kConstantMisuse);
    return;
  }
  QX_ASSERT(value);
  bool reference = target->GetType().GetMainType() == kReferenceType;
  IRDataType type = reference ? target->GetType().AsElement() : target->GetType();
  TacAddr const* v = CompileRefAs(value, type, code)->GetAddr();
  // Assigning a variable to itself, or a value that failed (already reported).
  if (v == target || v == nilTacAddr) return;
  if (!type.RefCounted()) {
    code->AddLine(reference ? TacOpcode::Poke : TacOpcode::Store, v, nilTacAddr, target);
    return;
  }
  TacAddr const* slot = ReleaseSlot(type);
  if (!slot) {
    // No frame to hold a slot: exchange the counts in place.
    TacAddr const* old = target;
    if (reference) {
      old = code->NewTemp(type, nullptr)->GetAddr();
      code->AddLine(TacOpcode::Peek, target, nilTacAddr, old);
    }
    code->AddLine(TacOpcode::SwapLocks, v, old, nilTacAddr);
    code->AddLine(reference ? TacOpcode::Poke : TacOpcode::Store, v, nilTacAddr, target);
    return;
  }
  if (!HoldsNoReference(v)) code->AddLine(TacOpcode::Lock, v, nilTacAddr, nilTacAddr);
  code->AddLine(reference ? TacOpcode::Peek : TacOpcode::Store, target, nilTacAddr, slot);
  code->AddLine(reference ? TacOpcode::Poke : TacOpcode::Store, v, nilTacAddr, target);
  code->AddLine(TacOpcode::Unlock, slot, nilTacAddr, nilTacAddr);
}
