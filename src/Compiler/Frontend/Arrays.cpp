// Arrays in translation: creation from declared bounds (Dim, array-typed
// properties), the array literal Array(...) and the packing of ParamArray
// arguments, element reads and writes, Redim, the global UBound, the nine
// built-in array methods and the For Each loop over an array. Apart from
// creation, translated code reaches an array only through the operation
// table the array carries (slot n at table + 4n), so one translation serves
// every element type and dimension count.
//
// An array operand is first copied into a temporary that takes a reference
// of its own: code run later in the same statement (an index or argument
// that clears the variable, a loop body that assigns it) cannot free the
// array under the operation. With nil checks on, a nil array raises the
// nil-object exception and the operation is skipped, so nothing ever reads
// the table of address 0, even when the raise returns.
#include "Compiler/Frontend/Arrays.h"

#include <cstdint>

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/FlowControlStructures.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/LabelUtilities.h"
#include "Compiler/Frontend/Namespaces.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SourceLinePosition.h"
#include "Universal/assertToDebugStr.h"

namespace {

// The operation table's slots and the element codes, as the runtime numbers them.
enum ArraySlot : long {
#define ARRAY_SLOT(n, name) kSlot##name = n,
#include "Common/RuntimeArraySlots.def"
#undef ARRAY_SLOT
};

enum ArrayElementCode : long {
#define ARRAY_ELEMENT(code, cls, type) kCode##cls = code,
#include "Common/RuntimeArrayElementCodes.def"
#undef ARRAY_ELEMENT
};

// The word of an array object that holds its operation table.
constexpr long kTableWord = 24;

IRDataType Stripped(IRDataType const& type) {
  return type.GetMainType() == kReferenceType ? type.AsElement() : type;
}

bool IsStructure(IRDataType const& type) { return type.GetMainType() == kStructureType; }

TacAddr const* Int32(long n) { return gContext->GetLiteral(static_cast<long long>(n), kSInt32Type); }

IRDataType Int32Type() { return IRDataType(kSInt32Type); }

SourceLocation CurrentLocation() { return SourceLocation(static_cast<unsigned int>(current_line())); }

SemCode* NewCode(IRDataType const& type, SourceLocation const& location) {
  return SemCode::New(type, &location);
}

// The items of an argument list: a list's members, one node, or none.
SimpleVector<SemBase*> Items(SemBase* node) {
  SimpleVector<SemBase*> items;
  bool list = node && node->IsList();
  for (SemBase* item = list ? node->GetContents() : node; item; item = list ? item->GetNext() : nullptr)
    items.push_back(item);
  return items;
}

void AddLabel(SemBase* code, TacAddr const* label) {
  code->AddLine(TacOpcode::Label, label, nilTacAddr, nilTacAddr);
}

// The array as the given array type, in a temporary holding a reference of
// its own for the rest of the statement. A dereferenced ByRef array already
// sits in such a temporary.
TacAddr const* HoldArrayAs(SemBase* array, IRDataType const& type, SemBase* code) {
  SemBase* value = CompileRefAs(array, type, code);
  if (array->GetType().GetMainType() == kReferenceType && value->GetAddr() != array->GetAddr())
    return value->GetAddr();
  TacAddr const* held = code->NewTemp(type, &array->Location())->GetAddr();
  ResetReturnTemp(held, code);
  code->AddLine(TacOpcode::Store, value->GetAddr(), nilTacAddr, held);
  code->AddLine(TacOpcode::Lock, held, nilTacAddr, nilTacAddr);
  return held;
}

TacAddr const* HoldArray(SemBase* array, SemBase* code) {
  return HoldArrayAs(array, Stripped(array->GetType()), code);
}

// With nil checks on: when one of the arrays is nil, the nil-object
// exception is raised, result (when given) becomes zero and control goes to
// the returned label, which CloseNilGuard places after the guarded calls.
TacAddr const* OpenNilGuard(SimpleVector<TacAddr const*> const& arrays, TacAddr const* result,
                            SemBase* code) {
  if (!TranslationOptions().NilObjectChecking || arrays.size() == 0) return nilTacAddr;
  TacAddr const* nil = arrays.size() > 1 ? NewLabel() : nilTacAddr;
  TacAddr const* ok = NewLabel();
  TacAddr const* past = NewLabel();
  for (unsigned long i = 0; i + 1 < arrays.size(); ++i)
    code->AddLine(TacOpcode::IfEQI, arrays[i], gTacZero, nil);
  code->AddLine(TacOpcode::IfNEI, arrays[arrays.size() - 1], gTacZero, ok);
  if (nil != nilTacAddr) AddLabel(code, nil);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeNilObject), nilTacAddr,
                nilTacAddr);
  if (result != nilTacAddr) code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, result);
  code->AddLine(TacOpcode::Jump, nilTacAddr, nilTacAddr, past);
  AddLabel(code, ok);
  return past;
}

TacAddr const* OpenNilGuard(TacAddr const* array, TacAddr const* result, SemBase* code) {
  SimpleVector<TacAddr const*> arrays;
  arrays.push_back(array);
  return OpenNilGuard(arrays, result, code);
}

void CloseNilGuard(TacAddr const* past, SemBase* code) {
  if (past != nilTacAddr) AddLabel(code, past);
}

// Slot n of the array's operation table, in a new Ptr temporary.
TacAddr const* LoadSlot(TacAddr const* array, long slot, SemBase* code) {
  TacAddr const* function = code->NewTemp(IRDataType(kPtrType), nullptr)->GetAddr();
  code->AddLine(TacOpcode::Peek, array, Int32(kTableWord), function);
  code->AddLine(TacOpcode::Peek, function, Int32(4 * slot), function);
  return function;
}

// Calls the loaded slot with the arguments (the array first). The element
// slots and Redim take one index or bound per dimension: a variable list.
void CallLoaded(TacAddr const* function, long slot, SimpleVector<TacAddr const*> const& arguments,
                TacAddr const* result, SemBase* code) {
  for (unsigned long i = 0; i < arguments.size(); ++i)
    code->AddLine(TacOpcode::PutParam, arguments[i], nilTacAddr, nilTacAddr);
  code->AddLine(slot <= kSlotRedim ? TacOpcode::CallPtrVarargs : TacOpcode::CallPtr, function,
                nilTacAddr, result);
}

void CallSlot(long slot, SimpleVector<TacAddr const*> const& arguments, TacAddr const* result,
              SemBase* code) {
  CallLoaded(LoadSlot(arguments[0], slot, code), slot, arguments, result, code);
}

// CallSlot behind a nil guard on the array (the first argument); yields code.
SemBase* GuardedCall(long slot, SimpleVector<TacAddr const*> const& arguments, TacAddr const* result,
                     SemBase* code) {
  TacAddr const* past = OpenNilGuard(arguments[0], result, code);
  CallSlot(slot, arguments, result, code);
  CloseNilGuard(past, code);
  return code;
}

// The upper bound of the array's first dimension into bound.
void CallFirstUbound(TacAddr const* array, TacAddr const* bound, SemBase* code) {
  SimpleVector<TacAddr const*> arguments;
  arguments.push_back(array);
  arguments.push_back(gTacOne);
  CallSlot(kSlotUbound, arguments, bound, code);
}

SimpleVector<TacAddr const*> Operands(TacAddr const* first) {
  SimpleVector<TacAddr const*> operands;
  operands.push_back(first);
  return operands;
}

// Each item converted to Int32, appended to arguments.
void AddInt32s(SimpleVector<SemBase*> const& items, SimpleVector<TacAddr const*>& arguments,
               SemBase* code) {
  for (unsigned long i = 0; i < items.size(); ++i)
    arguments.push_back(CompileRefAs(items[i], Int32Type(), code)->GetAddr());
}

// The indexes converted to Int32 and appended to arguments; their count is
// checked against the array's dimensions (17 fewer or none, 18 more).
void AddIndexes(SemBase* indexes, IRDataType const& type, SourceLocation const& arrayAt,
                SimpleVector<TacAddr const*>& arguments, SemBase* code) {
  QX_ASSERT(type.GetDimensions() > 0);
  if (!indexes) {
    Error(kTooFewIndexes, arrayAt);
    return;
  }
  SimpleVector<SemBase*> items = Items(indexes);
  AddInt32s(items, arguments, code);
  if (items.size() < type.GetDimensions()) Error(kTooFewIndexes, indexes->Location());
  else if (items.size() > type.GetDimensions()) Error(kTooManyIndexes, indexes->Location());
}

// The value stored into or searched in an array of element type: a
// structure goes by its address where the table takes one.
TacAddr const* ElementValue(SemBase* value, IRDataType const& element, bool byAddress, SemBase* code) {
  TacAddr const* v = CompileRefAs(value, element, code)->GetAddr();
  if (!byAddress || !IsStructure(element)) return v;
  TacAddr const* address = code->NewTemp(element.AsReference(), nullptr)->GetAddr();
  code->AddLine(TacOpcode::Varptr, v, nilTacAddr, address);
  return address;
}

// What an element read yields: the element, or a reference to a structure element.
IRDataType ElementResult(IRDataType const& arrayType) {
  IRDataType element = arrayType.AsElement();
  return IsStructure(element) ? element.AsReference() : element;
}

// Reads one element of the held array into code's result through Get
// (GetFast without bounds checks). A structure comes as its address; where
// the table gave none (a bad index whose raise returned), a zeroed scratch
// structure stands in, so no later copy reads through address 0.
void ReadHeldElement(TacAddr const* held, IRDataType const& type, SemBase* indexes,
                     SourceLocation const& arrayAt, bool guarded, SemBase* code) {
  TacAddr const* result = code->GetAddr();
  ResetReturnTemp(result, code);
  SimpleVector<TacAddr const*> arguments = Operands(held);
  AddIndexes(indexes, type, arrayAt, arguments, code);
  TacAddr const* past = guarded ? OpenNilGuard(held, result, code) : nilTacAddr;
  CallSlot(TranslationOptions().BoundsChecking ? kSlotGet : kSlotGetFast, arguments, result, code);
  CloseNilGuard(past, code);
  IRDataType element = type.AsElement();
  if (!IsStructure(element)) return;
  TacAddr const* found = NewLabel();
  code->AddLine(TacOpcode::IfNEI, result, gTacZero, found);
  TacAddr const* scratch = code->NewTemp(element, nullptr)->GetAddr();
  code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, scratch);
  code->AddLine(TacOpcode::Varptr, scratch, nilTacAddr, result);
  AddLabel(code, found);
}

// The creation of an array of element type with these upper bounds (none:
// one empty dimension); each bound is checked as a declared one and
// replaced by its Int32 conversion.
SemBase* NewArray(IRDataType const& element, SimpleVector<SemBase*>& bounds, SourceLocation const& at) {
  if (bounds.size() == 0) bounds.push_back(SemValue::New(Int32(-1), &at));
  SemCode* code = NewCode(element.AsArray(static_cast<unsigned int>(bounds.size())), at);
  // An unresolved name was reported where it was read.
  if (!element.IsResolved()) return code;
  bool structure = IsStructure(element);
  long kind = structure ? static_cast<long>(element.StorageSize()) : ElementCode(element, at);
  for (unsigned long i = 0; i < bounds.size(); ++i) {
    QX_ASSERT(bounds[i]);
    ValidateArrayUbound(bounds[i]);
    bounds[i] = CompileRefAs(bounds[i], Int32Type(), code);
  }
  TacAddr const* array = code->GetAddr();
  ResetReturnTemp(array, code);
  code->AddLine(TacOpcode::PutParam, Int32(static_cast<long>(bounds.size())), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, Int32(kind), nilTacAddr, nilTacAddr);
  for (unsigned long i = 0; i < bounds.size(); ++i)
    code->AddLine(TacOpcode::PutParam, bounds[i]->GetAddr(), nilTacAddr, nilTacAddr);
  long entry = structure ? kIntrinsicRuntimeCreateStructureArray : kIntrinsicCreateArray;
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(entry), nilTacAddr, array);
  return code;
}

// code's result: the upper bound of the array's dimension (the first without one).
SemBase* UpperBound(SemBase* array, SemBase* dimension, SemBase* code) {
  TacAddr const* held = HoldArray(array, code);
  TacAddr const* d = dimension ? CompileRefAs(dimension, Int32Type(), code)->GetAddr() : gTacOne;
  SimpleVector<TacAddr const*> arguments = Operands(held);
  arguments.push_back(d);
  return GuardedCall(kSlotUbound, arguments, code->GetAddr(), code);
}

}  // namespace

// ---- shared routines ----

long ElementCode(IRDataType const& element, SourceLocation const& location) {
  switch (element.GetMainType()) {
    case kBooleanType:
    case kUInt8Type:
      return kCodeArrayOfUInt8;
    case kSInt8Type:
      return kCodeArrayOfSInt8;
    case kSInt16Type:
      return kCodeArrayOfSInt16;
    case kUInt16Type:
      return kCodeArrayOfUInt16;
    case kSInt32Type:
    case kColorType:
    case kPtrType:
      return kCodeArrayOfSInt32;
    case kUInt32Type:
      return kCodeArrayOfUInt32;
    case kSInt64Type:
    case kCurrencyType:
      return kCodeArrayOfSInt64;
    case kUInt64Type:
      return kCodeArrayOfUInt64;
    case kSingleType:
      return kCodeArrayOfSingle;
    case kDoubleType:
      return kCodeArrayOfDouble;
    case kStringType:
      return kCodeArrayOfString;
    case kVariantType:
    case kObjectType:
      return kCodeArrayOfObject;
    default:
      Error(kNoArrayElementCode, location);
      return kCodeArrayOfSInt32;
  }
}

bool SortableDatatype(IRDataType const& element) {
  SimpleDataType main = element.GetMainType();
  return (main >= kSInt8Type && main <= kCurrencyType) || main == kStringType;
}

bool FindArrayElementType(SemBase* expr, IRDataType* outType) {
  QX_ASSERT(expr && outType);
  IRDataType type = Stripped(expr->GetType());
  if (type.GetMainType() != kArrayType) return false;
  *outType = type.AsElement();
  return true;
}

bool ValidateArrayUbound(SemBase* bound) {
  QX_ASSERT(bound);
  IRDataType type = bound->GetType();
  if (!type.IsInteger()) {
    Error(kArrayBoundNotInteger, bound->Location());
    return false;
  }
  if (!bound->IsConstant()) {
    Error(kArrayBoundNotConstant, bound->Location());
    return false;
  }
  if (static_cast<int32_t>(bound->GetValue().AsSInt64(type)) < -1) {
    Error(kArrayBoundBelowMinusOne, bound->Location());
    return false;
  }
  return true;
}

// ---- creation ----

// dim_name = IDENTIFIER "(" bounds ")" "As" type   (without an initial value)
SemBase* AllocateNewArray(SimpleVector<SemBase*>& bounds, SemBase* code) {
  QX_ASSERT(gContext && code);
  IRDataType type = Stripped(code->GetType());
  // After an earlier error the declared name may reach something else than
  // the array (a misplaced module's field, nothing at all).
  if (type.GetMainType() != kArrayType) {
    Error(kUnknownType, code->Location());
    return NewCode(type, code->Location());
  }
  SemBase* made = NewArray(type.AsElement(), bounds, code->Location());
  code->Append(made);
  return made;
}

// expression = "Array" "(" [ values ] ")"
SemBase* CompileArrayFactory(SemBase* values, IRDataType elementType) {
  QX_ASSERT(gContext);
  SimpleVector<SemBase*> items = Items(values);
  SourceLocation at = values ? values->Location() : CurrentLocation();
  if (elementType.Null()) {
    if (items.size() == 0) {
      Error(kTooFewArguments);
      return NewCode(IRDataType(), at);
    }
    elementType = Stripped(items[0]->GetType());
    for (unsigned long i = 0; i < items.size(); ++i)
      elementType = ComputeCommonType(elementType, items[i]->GetType());
    if (elementType.Null()) elementType = IRDataType(kVariantType);
  }
  if (elementType.GetMainType() == kArrayType) {
    Error(kUnsupportedArrayShape);
    return NewCode(IRDataType(), at);
  }
  if (!elementType.IsResolved()) return NewCode(IRDataType(), at);
  // A structure array's SetFast takes the item's address, which a literal
  // item does not have.
  if (IsStructure(elementType)) {
    Error(kUnsupportedArrayShape);
    return NewCode(elementType.AsArray(1), at);
  }
  SimpleVector<SemBase*> bound;
  bound.push_back(SemValue::New(Int32(static_cast<long>(items.size()) - 1), &at));
  SemBase* code = NewArray(elementType, bound, at);
  TacAddr const* array = code->GetAddr();
  TacAddr const* setFast = LoadSlot(array, kSlotSetFast, code);
  for (unsigned long i = 0; i < items.size(); ++i) {
    SimpleVector<TacAddr const*> arguments = Operands(array);
    arguments.push_back(ElementValue(items[i], elementType, false, code));
    arguments.push_back(Int32(static_cast<long>(i)));
    CallLoaded(setFast, kSlotSetFast, arguments, nilTacAddr, code);
  }
  return code;
}

// ---- element access ----

SemBase* GetArrayElement(SemBase* array, SemBase* indexes) {
  QX_ASSERT(gContext && array && indexes);
  SourceLocation location = array->Location() + indexes->Location();
  IRDataType type = Stripped(array->GetType());
  if (type.GetMainType() != kArrayType) {
    Error(kNotAnArray, array->Location());
    return NewCode(array->GetType(), location);
  }
  SemCode* code = NewCode(ElementResult(type), location);
  TacAddr const* held = HoldArray(array, code);
  ReadHeldElement(held, type, indexes, array->Location(), true, code);
  return code;
}

void SetArrayElementValue(SemBase* array, SemBase* indexes, SemBase* value, SemBase* code) {
  QX_ASSERT(gContext && code && value);
  if (!array) return;
  IRDataType type = Stripped(array->GetType());
  if (type.GetMainType() != kArrayType) {
    Error(kNotAnArray, array->Location());
    return;
  }
  TacAddr const* held = HoldArray(array, code);
  SimpleVector<TacAddr const*> arguments = Operands(held);
  arguments.push_back(ElementValue(value, type.AsElement(), true, code));
  AddIndexes(indexes, type, array->Location(), arguments, code);
  GuardedCall(TranslationOptions().BoundsChecking ? kSlotSet : kSlotSetFast, arguments, nilTacAddr, code);
}

// redim_statement = "Redim" IDENTIFIER paren_list
// redim_statement = "Redim" reference "." IDENTIFIER paren_list
SemBase* CompileRedim(SemBase* array, SemBase* bounds) {
  QX_ASSERT(gContext && array);
  SemCode* code = NewCode(IRDataType(), array->Location());
  IRDataType type = Stripped(array->GetType());
  if (type.GetMainType() != kArrayType) {
    Error(kNotAnArray, array->Location());
    return code;
  }
  SimpleVector<SemBase*> items = Items(bounds);
  if (items.size() != type.GetDimensions()) {
    Error(items.size() < type.GetDimensions() ? kTooFewIndexes : kTooManyIndexes, array->Location());
    return code;
  }
  TacAddr const* held = HoldArray(array, code);
  SimpleVector<TacAddr const*> arguments = Operands(held);
  AddInt32s(items, arguments, code);
  // The statement's own reference goes as soon as it is done.
  return FilterTemporaryVariables(GuardedCall(kSlotRedim, arguments, nilTacAddr, code));
}

// UBound(array [, dimension]), found by name look-up
SemBase* HandleUbound(SemBase* arguments) {
  QX_ASSERT(gContext);
  SimpleVector<SemBase*> items = Items(arguments);
  SourceLocation at = arguments ? arguments->Location() : CurrentLocation();
  SemCode* code = NewCode(Int32Type(), at);
  if (items.size() == 0) {
    Error(kTooFewArguments);
    return code;
  }
  IRDataType type = Stripped(items[0]->GetType());
  if (type.GetMainType() != kArrayType) {
    Error(kArgumentNotAccepted, items[0]->Location());
    return NewCode(type, at);
  }
  if (items.size() > 2) Error(kTooManyArguments, items[2]->Location());
  return UpperBound(items[0], items.size() > 1 ? items[1] : nullptr, code);
}

// ---- array methods ----

namespace {

// One call receiver.Name(arguments) of a built-in method; a handler yields
// the code, or null with the reason in why (the receiver then untouched, so
// an extension method can take the call instead).
struct MethodCall {
  SemBase* array;
  SimpleVector<SemBase*> arguments;
  IRDataType element;
  SourceLocation location;
  CompileErrorCode why;

  unsigned long Count() const { return arguments.size(); }
  SemBase* Refuse(CompileErrorCode code) {
    why = code;
    return nullptr;
  }
  bool Accepts(IRDataType const& type, unsigned long i) const {
    return ParamAndArgAreCompatible(type, arguments[i], nullptr);
  }
  SemCode* NewCode(IRDataType const& type) const { return SemCode::New(type, &location); }
};

using ArrayMethodHandler = SemBase* (*)(MethodCall& call);

SemBase* HandleArrayAppend(MethodCall& m) {
  if (m.Count() == 0) return m.Refuse(kTooFewArguments);
  if (m.Count() > 1) return m.Refuse(kTooManyArguments);
  if (!m.Accepts(m.element, 0)) return m.Refuse(kArgumentNotAccepted);
  SemCode* code = m.NewCode(IRDataType());
  TacAddr const* held = HoldArray(m.array, code);
  TacAddr const* value = ElementValue(m.arguments[0], m.element, true, code);
  TacAddr const* at = code->NewTemp(Int32Type(), nullptr)->GetAddr();
  // An Insert after the last element.
  TacAddr const* past = OpenNilGuard(held, nilTacAddr, code);
  CallFirstUbound(held, at, code);
  code->AddLine(TacOpcode::Add, at, gTacOne, at);
  SimpleVector<TacAddr const*> insert = Operands(held);
  insert.push_back(at);
  insert.push_back(value);
  CallSlot(kSlotInsert, insert, nilTacAddr, code);
  CloseNilGuard(past, code);
  return code;
}

SemBase* HandleArrayInsert(MethodCall& m) {
  if (m.Count() < 2) return m.Refuse(kTooFewArguments);
  if (!m.Accepts(Int32Type(), 0)) return m.Refuse(kArgumentNotAccepted);
  if (m.Count() > 2) return m.Refuse(kTooManyArguments);
  if (!m.Accepts(m.element, 1)) return m.Refuse(kArgumentNotAccepted);
  SemCode* code = m.NewCode(IRDataType());
  SimpleVector<TacAddr const*> insert = Operands(HoldArray(m.array, code));
  insert.push_back(CompileRefAs(m.arguments[0], Int32Type(), code)->GetAddr());
  insert.push_back(ElementValue(m.arguments[1], m.element, true, code));
  return GuardedCall(kSlotInsert, insert, nilTacAddr, code);
}

SemBase* HandleArrayRemove(MethodCall& m) {
  if (m.Count() == 0) return m.Refuse(kTooFewArguments);
  if (m.Count() > 1) return m.Refuse(kTooManyArguments);
  if (!m.Accepts(Int32Type(), 0)) return m.Refuse(kArgumentNotAccepted);
  SemCode* code = m.NewCode(IRDataType());
  SimpleVector<TacAddr const*> remove = Operands(HoldArray(m.array, code));
  AddInt32s(m.arguments, remove, code);
  return GuardedCall(kSlotRemove, remove, nilTacAddr, code);
}

SemBase* HandleArrayPop(MethodCall& m) {
  if (m.Count() > 0) return m.Refuse(kTooManyArguments);
  // Get gives a structure's address, which a value result cannot keep once
  // Remove has dropped the element.
  if (IsStructure(m.element)) return m.Refuse(kUnsupportedArrayShape);
  SemCode* code = m.NewCode(m.element);
  TacAddr const* result = code->GetAddr();
  ResetReturnTemp(result, code);
  TacAddr const* held = HoldArray(m.array, code);
  TacAddr const* last = code->NewTemp(Int32Type(), nullptr)->GetAddr();
  TacAddr const* past = OpenNilGuard(held, result, code);
  CallFirstUbound(held, last, code);
  // Checked whatever the option says: an empty array has no last element.
  SimpleVector<TacAddr const*> at = Operands(held);
  at.push_back(last);
  CallSlot(kSlotGet, at, result, code);
  CallSlot(kSlotRemove, at, nilTacAddr, code);
  CloseNilGuard(past, code);
  return code;
}

SemBase* HandleArraySort(MethodCall& m) {
  if (m.Count() > 0) return m.Refuse(kTooManyArguments);
  if (!SortableDatatype(m.element)) return m.Refuse(kArrayElementNotSortable);
  SemCode* code = m.NewCode(IRDataType());
  return GuardedCall(kSlotSort, Operands(HoldArray(m.array, code)), nilTacAddr, code);
}

SemBase* HandleArraySortWith(MethodCall& m) {
  if (m.Count() == 0) return m.Refuse(kTooFewArguments);
  SimpleVector<IRDataType> others;
  for (unsigned long i = 0; i < m.Count(); ++i) {
    IRDataType other;
    if (!FindArrayElementType(m.arguments[i], &other)) return m.Refuse(kArgumentNotAccepted);
    others.push_back(other);
  }
  if (!SortableDatatype(m.element)) return m.Refuse(kArrayElementNotSortable);
  SemCode* code = m.NewCode(IRDataType());
  // The runtime reads every further array's table too: each is held and
  // tested for nil like the receiver; a 0 ends the list.
  SimpleVector<TacAddr const*> arrays = Operands(HoldArray(m.array, code));
  for (unsigned long i = 0; i < m.Count(); ++i)
    arrays.push_back(HoldArrayAs(m.arguments[i], others[i].AsArray(1), code));
  TacAddr const* past = OpenNilGuard(arrays, nilTacAddr, code);
  arrays.push_back(gTacZero);
  CallSlot(kSlotSortWith, arrays, nilTacAddr, code);
  CloseNilGuard(past, code);
  return code;
}

SemBase* HandleArrayIndexOf(MethodCall& m) {
  if (m.Count() == 0) return m.Refuse(kTooFewArguments);
  // Structure arrays have no search in their table.
  if (IsStructure(m.element)) return m.Refuse(kUnsupportedArrayShape);
  if (!m.Accepts(m.element, 0)) return m.Refuse(kArgumentNotAccepted);
  if (m.Count() > 1 && !m.Accepts(Int32Type(), 1)) return m.Refuse(kArgumentNotAccepted);
  if (m.Count() > 2) return m.Refuse(kTooManyArguments);
  SemCode* code = m.NewCode(Int32Type());
  SimpleVector<TacAddr const*> search = Operands(HoldArray(m.array, code));
  search.push_back(ElementValue(m.arguments[0], m.element, false, code));
  search.push_back(m.Count() > 1 ? CompileRefAs(m.arguments[1], Int32Type(), code)->GetAddr()
                                 : gTacZero);
  return GuardedCall(kSlotIndexOf, search, code->GetAddr(), code);
}

SemBase* HandleArrayShuffle(MethodCall& m) {
  if (m.Count() > 0) return m.Refuse(kTooManyArguments);
  SemCode* code = m.NewCode(IRDataType());
  return GuardedCall(kSlotShuffle, Operands(HoldArray(m.array, code)), nilTacAddr, code);
}

// Never refuses: an extra argument is reported at once and left out.
SemBase* HandleArrayUBound(MethodCall& m) {
  if (m.Count() > 1) Error(kTooManyArguments, m.arguments[1]->Location());
  return UpperBound(m.array, m.Count() > 0 ? m.arguments[0] : nullptr, m.NewCode(Int32Type()));
}

struct ArrayMethod {
  char const* name;
  bool hasResult;
  ArrayMethodHandler handler;
};

ArrayMethod const kArrayMethods[] = {
    {"Append", false, HandleArrayAppend},   {"Insert", false, HandleArrayInsert},
    {"Remove", false, HandleArrayRemove},   {"Pop", true, HandleArrayPop},
    {"Sort", false, HandleArraySort},       {"SortWith", false, HandleArraySortWith},
    {"IndexOf", true, HandleArrayIndexOf},  {"Shuffle", false, HandleArrayShuffle},
    {"UBound", true, HandleArrayUBound},
};

ArrayMethod const* FindArrayMethod(string const& name) {
  for (ArrayMethod const& method : kArrayMethods)
    if (name == method.name) return &method;
  return nullptr;
}

}  // namespace

bool IsPotentialArrayMethodName(string name) { return FindArrayMethod(name) != nullptr; }

// reference = reference "." IDENTIFIER [ "(" args ")" ]   on an array
SemBase* HandleArrayMethodCall(SemBase* expr, SemBase* ident, SemBase* arguments,
                               FunctionResultMode mode) {
  QX_ASSERT(gContext && expr && ident);
  ArrayMethod const* method = FindArrayMethod(ident->toString());
  QX_ASSERT(method);
  MethodCall call = {expr, Items(arguments), IRDataType(), expr->Location() + ident->Location(),
                     kNoCompileError};
  if (mode == kRequireFunctionResult && !method->hasResult) call.why = kValueRequired;
  else if (mode == kProhibitFunctionResult && method->hasResult) call.why = kFunctionCalledAsStatement;
  SemBase* code = nullptr;
  if (call.why == kNoCompileError) {
    bool found = FindArrayElementType(expr, &call.element);
    QX_ASSERT(found);
    code = method->handler(call);
  }
  return code ? code : ExtensionLookup(expr, ident, arguments, nullptr, mode, call.why);
}

// ---- For Each ----

// for_each_loop = "Each" IDENTIFIER "In" expression EOL for_each_begin block
//                 next_terminator opt_identifier EOL   (and the "As" type form)
SemBase* CompileNextEachLoop(SemBase* variable, SemBase* array, SemBase* forCode, SemBase* body,
                             SemBase* nextVar) {
  QX_ASSERT(gContext && variable && forCode && array);
  BlockContextList& blocks = gContext->blocks;
  TacAddr const* top = NewLabel();
  TacAddr const* exit = blocks.FindExitAddr(BlockContext::kFor, variable);
  TacAddr const* next = blocks.FindContinueAddr(BlockContext::kFor, variable);
  blocks.Leave(BlockContext::kFor);
  MatchLoopCounters(nextVar, variable);
  IRDataType type = Stripped(array->GetType());
  if (type.GetMainType() != kArrayType) {
    Error(kNotAnArray, array->Location());
    return forCode;
  }
  if (type.GetDimensions() > 1) {
    Error(kTooManyIndexes, array->Location());
    return forCode;
  }
  // The loop keeps its own reference for its whole run: the body may assign
  // the variable it came from. The For block's scope releases it.
  TacAddr const* held = HoldArray(array, forCode);
  TacAddr const* index = forCode->NewTemp(Int32Type(), nullptr)->GetAddr();
  TacAddr const* bound = forCode->NewTemp(Int32Type(), nullptr)->GetAddr();
  forCode->AddLine(TacOpcode::IfEQI, held, gTacZero, exit);
  forCode->AddLine(TacOpcode::Store, gTacZero, nilTacAddr, index);
  AddLabel(forCode, top);
  // Read on every pass: the body may append or remove elements.
  CallFirstUbound(held, bound, forCode);
  forCode->AddLine(TacOpcode::IfLTI, bound, index, exit);
  IRDataType elementType = ElementResult(type);
  SemCode* element = NewCode(elementType, variable->Location());
  ReadHeldElement(held, type, SemValue::New(index, &variable->Location()), array->Location(), false,
                  element);
  SemBase* assignment =
      CompileLookup(variable, nullptr, element, kProhibitFunctionResult, kNameNotFound, false);
  if (assignment && assignment->Code()) forCode->Append(FilterTemporaryVariables(assignment));
  forCode->AddLine(TacOpcode::Add, index, gTacOne, index);
  GenerateLoopBody(forCode, body, next);
  SemCode* back = NewCode(IRDataType(), forCode->Location());
  back->AddLine(TacOpcode::Jump, nilTacAddr, nilTacAddr, top);
  forCode->Append(CompileDebugEntry(back));
  AddLabel(forCode, exit);
  return forCode;
}
