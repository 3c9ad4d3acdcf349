// Implicit conversions: the ladder of CompileRefAs, its predicates (shared
// with IsLegalConversion), the common type of two operands and the emitters
// of the built-in rungs. Relies on the compilation context for temporaries,
// labels and literals, on the class records for array casts and on the
// delegate signature test.
#include "Compiler/Frontend/TypeConversions.h"

#include <cmath>

#include "Compiler/Frontend/Classes.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/LabelUtilities.h"
#include "Compiler/Frontend/MethodDelegates.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

// A delegate object keeps its target function at this byte offset.
constexpr long kDelegateFunctionOffset = 28;

SimpleDataType Main(IRDataType const& t) { return t.GetMainType(); }

// A reference is a ByRef type: its main type is kReferenceType and AsElement() gives the type it
// refers to.
bool IsReference(IRDataType const& t) { return Main(t) == kReferenceType; }

// Strips one level of reference and passes other types through, so callers need not test first.
IRDataType Dereferenced(IRDataType const& t) { return IsReference(t) ? t.AsElement() : t; }

// False for a type without a declaration. A true result for kClass or kInterface is what permits
// the static_casts on Declaration() further down.
bool DeclaredAs(IRDataType const& t, int kind) {
  TypeSymbol* decl = t.Declaration();
  return decl && decl->IsA(kind);
}

// The cast is unchecked, so callers establish IsDelegate() on the type first.
DelegateSymbol* DelegateOf(IRDataType const& t) { return static_cast<DelegateSymbol*>(t.Declaration()); }

// The converter entry between String and an external string, or kNoIntrinsic.
int ExternalStringEntry(SimpleDataType target, SimpleDataType source) {
  struct Row {
    SimpleDataType external;
    int toExternal;
    int fromExternal;
  };
  // Each external string type needs one row holding both directions. IsDeclareStringConversion
  // admits whatever IsExternalString() accepts, so a type without a row would stop at the
  // assertion in CompileDeclareStringConversion.
  static Row const kRows[] = {
      {kExternalCStringType, kIntrinsicStringToCString, kIntrinsicStringFromCString},
      {kExternalPStringType, kIntrinsicStringToPString, kIntrinsicStringFromPString},
      {kExternalOSTypeType, kIntrinsicStringToOSType, kIntrinsicStringFromOSType},
      {kExternalWStringType, kIntrinsicStringToWString, kIntrinsicStringFromWString},
      {kExternalCFStringRefType, kIntrinsicStringToCFString, kIntrinsicStringFromCFString},
  };
  // One side has to be String. Target kExternalWStringType with source String gives
  // kIntrinsicStringToWString, the swapped pair gives kIntrinsicStringFromWString, and two
  // external types match no row.
  for (Row const& row : kRows) {
    if (source == kStringType && target == row.external) return row.toExternal;
    if (target == kStringType && source == row.external) return row.fromExternal;
  }
  return kNoIntrinsic;
}

// Wraps an address as a value node that keeps the source position of the node it replaces, so
// later errors still point at the original expression.
SemBase* Value(TacAddr const* addr, SemBase* at) { return SemValue::New(addr, &at->Location()); }

}  // namespace

// ---- predicates ----

bool IsVariant(IRDataType const& type) { return Main(Dereferenced(type)) == kVariantType; }

// Only Variant is looked for behind a reference; Nil has to be the type itself.
bool IsChameleon(IRDataType const& type) { return Main(type) == kNilType || IsVariant(type); }

// Two references do not qualify, since then the address itself is wanted rather than the value
// behind it.
bool IsDereference(IRDataType const& target, IRDataType const& source) {
  return IsReference(source) && !IsReference(target);
}

// A declaration on either side rules this rung out even when both types are numeric; such a pair
// has to be accepted by another rung.
bool IsNumericConversion(IRDataType const& target, IRDataType const& source) {
  return target.IsNumeric() && source.IsNumeric() && !target.Declaration() && !source.Declaration();
}

bool IsDeclareStringConversion(IRDataType const& target, IRDataType const& source) {
  return (Main(source) == kStringType && target.IsExternalString()) ||
         (source.IsExternalString() && Main(target) == kStringType);
}

bool IsNilConstantConversion(IRDataType const& target, IRDataType const& source) {
  // This tests the type, not the value: an expression of type Nil qualifies even if it is computed
  // at run time.
  if (Main(source) != kNilType) return false;
  // Lists the targets for which a zero literal stands for Nil. String and kExternalOSTypeType are
  // absent, so Nil does not convert to them here. Variant is listed for legality, but CompileRefAs
  // boxes Nil into a Variant before it reaches this rung.
  switch (Main(target)) {
    case kVariantType:
    case kObjectType:
    case kArrayType:
    case kPtrType:
    case kExternalCStringType:
    case kExternalPStringType:
    case kWindowPtrType:
    case kExternalWStringType:
    case kExternalCFStringRefType:
      return true;
    default:
      return false;
  }
}

bool IsImplicitUpcast(IRDataType const& target, IRDataType const& source) {
  if (Main(target) != kObjectType || Main(source) != kObjectType) return false;
  // Plain Object has no declaration and accepts any object, including one typed by an interface.
  if (!target.Declaration()) return true;
  if (!DeclaredAs(target, Symbol::kClass) || !DeclaredAs(source, Symbol::kClass)) return false;
  // Starts at the source's own class and climbs until GetParent() returns null. With C under B
  // under A, a C reaches target A on the third step, while an A never reaches target C.
  for (ClassSymbol* c = static_cast<ClassSymbol*>(source.Declaration()); c; c = c->GetParent())
    if (c == target.Declaration()) return true;
  return false;
}

// The source must be a class. A value typed by an interface does not pass to a different interface
// through this test.
bool IsInterfaceCast(IRDataType const& target, IRDataType const& source) {
  if (Main(target) != kObjectType || Main(source) != kObjectType) return false;
  if (!DeclaredAs(source, Symbol::kClass) || !DeclaredAs(target, Symbol::kInterface)) return false;
  return static_cast<ClassSymbol*>(source.Declaration())->ImplementsInterface(target.Declaration());
}

// The argument order matters: target first. ComputeCommonType tries both orders because a match
// one way is not taken to imply the other.
bool IsDelegateIdentityConversion(IRDataType const& target, IRDataType const& source) {
  return target.IsDelegate() && source.IsDelegate() &&
         DelegateSignaturesMatch(DelegateOf(target), DelegateOf(source));
}

// One direction only: a Ptr does not become a delegate through this rung.
bool IsDelegatePtrConversion(IRDataType const& target, IRDataType const& source) {
  return Main(target) == kPtrType && source.IsDelegate();
}

bool IsArrayElementNarrowingCast(IRDataType const& target, IRDataType const& source) {
  if (Main(target) != kArrayType || Main(source) != kArrayType) return false;
  // The wrapper changes how elements are seen, not the shape of the array, so the dimension counts
  // must agree.
  if (target.GetDimensions() != source.GetDimensions()) return false;
  IRDataType t = target.AsElement();
  IRDataType s = source.AsElement();
  // No wrapper can check stores into an array of delegates: seen as Object()
  // it would take any object and later be called through.
  if (s.IsDelegate()) return false;
  // Elements must be objects. An array of a subclass passes for an array of its ancestor or of
  // plain Object, but an Int32 array never passes for a Double array.
  return IsImplicitUpcast(t, s) || IsInterfaceCast(t, s);
}

bool IsOperatorConversion(IRDataType const& target, IRDataType const& source) {
  // One candidate is enough. Several also count as convertible here, so this test does not detect
  // ambiguity.
  MethodList candidates = LookupConversionOperator(target, source);
  return candidates && candidates->size() > 0;
}

// ---- legality and common type ----

bool IsLegalConversion(IRDataType const& target, IRDataType source, int* count) {
  // The source is a by-value copy so that it can be replaced here. A ByRef Int32 offered to an
  // Int32 parameter is then compared as Int32 and costs 0, the same as a plain Int32.
  if (IsDereference(target, source)) {
    source = source.AsElement();
  } else if (IsReference(target)) {
    // A ByRef slot takes exactly its own type: the argument's own variable
    // or a reference to the same type; nothing converts into it.
    bool exact = Dereferenced(source) == target.AsElement();
    if (exact && count) *count = 0;
    return exact;
  }
  if (target == source) {
    if (count) *count = 0;
    return true;
  }
  // These must stay the same rungs that CompileRefAs tries: one listed only here would let
  // overload resolution pick a method whose argument then fails to convert. Their order does not
  // affect the answer.
  bool legal = IsNumericConversion(target, source) || IsNilConstantConversion(target, source) ||
               IsDeclareStringConversion(target, source) || IsVariant(source) ||
               IsVariant(target) || IsImplicitUpcast(target, source) ||
               IsInterfaceCast(target, source) || IsOperatorConversion(target, source) ||
               IsArrayElementNarrowingCast(target, source) ||
               IsDelegateIdentityConversion(target, source) || IsDelegatePtrConversion(target, source);
  // On an illegal conversion the count keeps its old value, so callers look at the result before
  // reading it.
  if (legal && count) *count = 1;
  return legal;
}

IRDataType ComputeCommonType(IRDataType const& left, IRDataType const& right) {
  // Operands of one plain type, the usual case, take no copies.
  if (left == right && !IsReference(left)) return left;
  IRDataType a = Dereferenced(left);
  IRDataType b = Dereferenced(right);
  if (a == b) return a;
  // Comes before the array and numeric rules so that the other operand decides: Variant with Int32
  // meets in Int32, Nil with an array in the array type.
  if (IsChameleon(a)) return b;
  if (IsChameleon(b)) return a;
  // Equal array types have already returned, so two arrays here differ and have no common type.
  if (Main(a) == kArrayType || Main(b) == kArrayType) return IRDataType();
  // One signed operand makes an integer result signed. UInt8 with UInt16 gives UInt32, UInt32 with
  // Int32 gives Int32, and UInt32 with Int64 gives Int64 because one side exceeds 4 bytes.
  bool signedOperand = a.Signed() || b.Signed();
  if (a.IsInteger() && b.IsInteger()) {
    if (a.StorageSize() <= 4 && b.StorageSize() <= 4)
      return IRDataType(signedOperand ? kSInt32Type : kUInt32Type);
    return IRDataType(signedOperand ? kSInt64Type : kUInt64Type);
  }
  if ((a.IsInteger() && Main(b) == kPtrType) || (Main(a) == kPtrType && b.IsInteger()))
    return IRDataType(kPtrType);
  // At least one side is not an integer by now, so Int32 with Single meets in Double, not Single.
  if (a.IsNumeric() && b.IsNumeric()) return IRDataType(kDoubleType);
  bool aText = Main(a) == kStringType || a.IsExternalString();
  bool bText = Main(b) == kStringType || b.IsExternalString();
  // Two different kinds of external string also meet in String, because no converter leads
  // directly from one to the other.
  if (aText && bText) return IRDataType(kStringType);
  if (a.IsDelegate() && b.IsDelegate()) {
    // Returns the side that can take the other as its target, which is the order CompileRefAs will
    // test again.
    if (DelegateSignaturesMatch(DelegateOf(a), DelegateOf(b))) return a;
    if (DelegateSignaturesMatch(DelegateOf(b), DelegateOf(a))) return b;
  }
  // Differing object types end here too, even when one class is an ancestor of the other; callers
  // must handle a type that is Null().
  return IRDataType();
}

// ---- the ladder ----

SemBase* CompileRefAs(SemBase* op, IRDataType const& type, SemBase* code) {
  QX_ASSERT(op);
  QX_ASSERT(code);
  IRDataType source = op->GetType();
  // An expression without a type cannot enter the ladder. It is reported and handed back unchanged
  // so that translation can continue.
  if (source.Null()) {
    TypeMismatchError(op->Location(), type, source);
    return op;
  }
  // The emitters read only op->GetAddr(), so code that computes op has to be in the output before
  // any conversion line. Flattening yields a new node, hence the type is read again.
  if (op->Code()) {
    op = FlattenExpression(op, code);
    source = op->GetType();
  }
  if (source == type) return op;
  // This rung does not end the ladder: a ByRef Int32 wanted as Double is first read through Peek
  // and then goes on to the numeric rung.
  if (IsDereference(type, source)) {
    op = CompileDereference(op, code);
    source = op->GetType();
    if (source == type) return op;
  }
  if (IsNumericConversion(type, source)) return CompileNumericConversion(op, type, code);
  if (IsDeclareStringConversion(type, source)) return CompileDeclareStringConversion(op, type, code);
  // Both Variant rungs precede the Nil rung, so Nil wanted as Variant is boxed by a runtime call
  // instead of becoming a bare zero literal.
  if (IsVariant(source)) return CompileConvertFromVariant(op, type, code);
  if (IsVariant(type)) return CompileConvertToVariant(op, type, code);
  if (IsNilConstantConversion(type, source)) return CompileNilConstantConversion(op, type, code);
  // The representation is the same, so no code is emitted. The returned node is the operand itself
  // and keeps its own static type, not the requested one.
  if (IsImplicitUpcast(type, source) || IsInterfaceCast(type, source) ||
      IsDelegateIdentityConversion(type, source))
    return op;
  if (IsDelegatePtrConversion(type, source)) return DelegatePtrConversion(op, type, code);
  if (IsArrayElementNarrowingCast(type, source)) return CompileArrayElementCast(op, type, code);
  if (IsOperatorConversion(type, source)) return CompileOperatorConversion(op, type, code);
  // After the error the unconverted operand is returned, so a caller cannot assume that the result
  // has the requested type.
  TypeMismatchError(op->Location(), type, source);
  return op;
}

// ---- emitters ----

SemBase* CompileNumericConversion(SemBase* op, IRDataType const& type, SemBase* code) {
  IRDataType source = op->GetType();
  SimpleDataType target = Main(type);
  // Folds integer constants at compile time. AsSInt64 delivers a signed number, so an unsigned
  // source is cast back first: the largest UInt64 arrives as -1 and becomes about 1.8e19 instead
  // of -1.0.
  if (op->IsConstant() && type.IsFloat() && source.IsInteger()) {
    long long bits = op->GetValue().AsSInt64(source);
    double value = source.Signed() ? static_cast<double>(bits)
                                   : static_cast<double>(static_cast<unsigned long long>(bits));
    IRValue folded = target == kSingleType ? IRValue::Real32(static_cast<float>(value))
                                           : IRValue::Real64(value);
    return Value(gContext->GetLiteral(folded, IRDataType(target)), op);
  }
  if (op->IsConstant() && type.IsInteger() && type.StorageSize() <= 4 && source.IsFloat()) {
    IRValue const& v = op->GetValue();
    double value = Main(source) == kSingleType ? static_cast<double>(v.uFloat32) : v.uFloat64;
    // Truncates toward zero, so 3.7 folds to 3 and -3.7 to -3. The range test on the result makes
    // the cast to an integer well defined; 3e9 is left to Cvt even for a UInt32 target.
    double truncated = std::trunc(value);
    // Outside the Int32 range (or NaN) the run-time conversion decides.
    if (truncated >= -2147483648.0 && truncated <= 2147483647.0) {
      long long whole = static_cast<long long>(truncated);
      SemBase* folded = Value(gContext->GetLiteral(whole, kSInt32Type), op);
      // A narrower target gets the integer conversion, so that the value
      // has the target's size where it is stored.
      if (target == kSInt32Type) return folded;
      // Recurses once only: the folded operand is an integer constant and the target is an
      // integer, so neither folding branch applies and a Cvt is emitted.
      return CompileNumericConversion(folded, type, code);
    }
  }
  // The temporary has the bare main type, without any declaration the requested type may carry.
  SemBase* t = code->NewTemp(IRDataType(target), &op->Location());
  code->AddLine(TacOpcode::Cvt, op->GetAddr(), nilTacAddr, t->GetAddr());
  return t;
}

SemBase* CompileDereference(SemBase* op, SemBase* code) {
  IRDataType element = op->GetType().AsElement();
  SemBase* t = code->NewTemp(element, &op->Location());
  // A temporary evaluated again in a loop gives up its previous value.
  ResetReturnTemp(t->GetAddr(), code);
  code->AddLine(TacOpcode::Peek, op->GetAddr(), nilTacAddr, t->GetAddr());
  // The copy needs its own reference to a counted value. Without this Lock, giving up the
  // temporary would release the reference held by the variable that was read.
  if (element.RefCounted()) code->AddLine(TacOpcode::Lock, t->GetAddr(), nilTacAddr, nilTacAddr);
  return t;
}

// The code that produced the Nil is already in the output when this is called, so replacing op by
// a literal loses no side effects. The literal carries the requested type.
SemBase* CompileNilConstantConversion(SemBase* op, IRDataType const& type, SemBase* code) {
  (void)code;
  QX_ASSERT(Main(op->GetType()) == kNilType);
  // A Nil value is zero whatever produced it.
  return Value(gContext->GetLiteral(kIRZeroValue, type), op);
}

SemBase* CompileDeclareStringConversion(SemBase* op, IRDataType const& type, SemBase* code) {
  int entry = ExternalStringEntry(Main(type), Main(op->GetType()));
  QX_ASSERT_AT(entry != kNoIntrinsic, __FILE__, __LINE__, "String conversion without a String side");
  // These values borrow the string's body: once the string is released a
  // later read would reach freed memory.
  if (gContext->mRestrictedMode && Main(op->GetType()) == kStringType &&
      (Main(type) == kExternalCStringType || Main(type) == kExternalPStringType))
    Error(kRestrictedPointerAccess, op->Location());
  // Reached after the restricted-mode error too, so the caller still gets a node of the requested
  // type.
  SemBase* t = code->NewTemp(type, &op->Location());
  ResetReturnTemp(t->GetAddr(), code);
  // The converters take the string as their single parameter and deliver into the temporary, so
  // this line must directly serve the Intrinsic call that follows.
  code->AddLine(TacOpcode::PutParam, op->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(entry), nilTacAddr, t->GetAddr());
  return t;
}

SemBase* CompileArrayElementCast(SemBase* op, IRDataType const& type, SemBase* code) {
  IRDataType source = op->GetType();
  QX_ASSERT(Main(source) == kArrayType && Main(type) == kArrayType);
  // Reports and goes on; the cast is still emitted so that the caller receives a usable node.
  if (source.GetDimensions() > 1) Error(kMultiDimensionalArrayCast, op->Location());
  SemBase* record = nullptr;
  // The record describes the elements the array really holds, so it is taken from the source type,
  // not the target. Interface elements arrive here only when the target's elements are plain
  // Object, because the other element tests require a class.
  if (DeclaredAs(source, Symbol::kClass))
    record = LookupClassRecord(static_cast<ClassSymbol*>(source.Declaration()));
  else if (DeclaredAs(source, Symbol::kInterface))
    record = LookupInterfaceRecord(static_cast<InterfaceSymbol*>(source.Declaration()));
  // Elements without a class or interface declaration have no record to check against, and the
  // array is passed on as it is.
  if (!record) return op;
  SemBase* t = code->NewTemp(type, &op->Location());
  ResetReturnTemp(t->GetAddr(), code);
  // Code that obtains the record must run before its address is used as a parameter.
  if (record->Code()) code->Append(record);
  // The array goes first and the element record second; the wrapper entry receives them in this
  // order.
  code->AddLine(TacOpcode::PutParam, op->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, record->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeCreateArrayCastWrapper),
                nilTacAddr, t->GetAddr());
  return t;
}

// The type is not needed because the rung admits only Ptr as target.
SemBase* DelegatePtrConversion(SemBase* op, IRDataType const& type, SemBase* code) {
  (void)type;
  SemBase* t = code->NewTemp(IRDataType(kPtrType), &op->Location());
  TacAddr const* skip = NewLabel();
  // Cleared first: a nil delegate must not leave the last pass's address.
  code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, t->GetAddr());
  // A nil delegate jumps over the Peek, which would otherwise read at address 28. The result then
  // stays 0 from the Zero line.
  code->AddLine(TacOpcode::IfEQI, op->GetAddr(), gTacZero, skip);
  // Reads the target function out of the delegate object: for an object at address 1000, the word
  // at 1028.
  code->AddLine(TacOpcode::Peek, op->GetAddr(),
                gContext->GetLiteral(static_cast<long long>(kDelegateFunctionOffset), kSInt32Type),
                t->GetAddr());
  code->AddLine(TacOpcode::Label, skip, nilTacAddr, nilTacAddr);
  return t;
}
