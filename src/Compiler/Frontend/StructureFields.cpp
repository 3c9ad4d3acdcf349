// Fixed-size string fields and array fields of structures: the accessors
// F.Get and F.Set generated for each, the byte-order swapper of an array
// field, and the member accesses that call them. Relies on the structure
// string entries of the runtime and on the shared frame of generated
// functions (StructureGeneration.h).
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/LabelUtilities.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/StructureGeneration.h"
#include "Compiler/Frontend/Structures.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Universal/assertToDebugStr.h"

using namespace structures;

namespace {

enum class TextKind { kString, kCString, kPString, kWString };

void Line(SemBase* code, TacOpcode op, TacAddr const* a, TacAddr const* b, TacAddr const* result) {
  code->AddLine(op, a, b, result);
}

TacAddr const* FieldOffset(StructureFieldSymbol* field) { return Int32(static_cast<long>(field->mOffset)); }

// count := the bytes before the first zero unit of `width` bytes at x,
// looking at whole units inside the n bytes only.
void MeasureUpToZero(SemBase* code, TacAddr const* x, int n, int width, TacAddr const* count) {
  TacAddr const* unit = Temp(code, IRDataType(width == 1 ? kUInt8Type : kUInt16Type));
  TacAddr const* loop = NewLabel();
  TacAddr const* end = NewLabel();
  Line(code, TacOpcode::Zero, nilTacAddr, nilTacAddr, count);
  Line(code, TacOpcode::Label, loop, nilTacAddr, nilTacAddr);
  Line(code, TacOpcode::IfLTI, Int32(n - width), count, end);
  Line(code, TacOpcode::Peek, x, count, unit);
  Line(code, TacOpcode::IfEQI, unit, Int32(0), end);
  Line(code, TacOpcode::Add, count, Int32(width), count);
  Line(code, TacOpcode::Jump, nilTacAddr, nilTacAddr, loop);
  Line(code, TacOpcode::Label, end, nilTacAddr, nilTacAddr);
}

// The fixed-size string kinds keep their reads inside the field: the text's
// end is looked for only there, so bytes that came from elsewhere (a
// StringValue assignment) never lead a read past the field.
SemCode* MakeTextFieldGetter(StructureFieldSymbol* field, int n, TextKind kind) {
  Generated f(field, "Get");
  TacAddr const* p = f.Param(IRDataType(kPtrType));
  TacAddr const* s = Temp(f.code, IRDataType(kStringType));
  if (kind == TextKind::kString) {
    Put(f.code, p);
    Put(f.code, FieldOffset(field));
    Put(f.code, Int32(n));
    CallEntry(f.code, kIntrinsicRuntimeGetStructureString, s);
    return f.Finish(s);
  }
  TacAddr const* x = Temp(f.code, IRDataType(kPtrType));
  TacAddr const* count = Temp(f.code, IRDataType(kSInt32Type));
  Line(f.code, TacOpcode::Add, p, FieldOffset(field), x);
  unsigned long tag = kEncodingASCII;
  if (kind == TextKind::kPString) {
    // The length byte, never more than the bytes after it.
    TacAddr const* length = Temp(f.code, IRDataType(kUInt8Type));
    TacAddr const* within = NewLabel();
    int room = (n > 256 ? 256 : n) - 1;
    Line(f.code, TacOpcode::Peek, x, Int32(0), length);
    Line(f.code, TacOpcode::Cvt, length, nilTacAddr, count);
    Line(f.code, TacOpcode::IfLTI, count, Int32(room + 1), within);
    Line(f.code, TacOpcode::Store, Int32(room < 0 ? 0 : room), nilTacAddr, count);
    Line(f.code, TacOpcode::Label, within, nilTacAddr, nilTacAddr);
    Line(f.code, TacOpcode::Add, x, Int32(1), x);
  } else if (kind == TextKind::kCString) {
    MeasureUpToZero(f.code, x, n, 1, count);
  } else {
    // 16-bit units, as the setter stores them.
    MeasureUpToZero(f.code, x, n, 2, count);
    tag = kEncodingUTF16;
  }
  Put(f.code, x);
  Put(f.code, count);
  CallEntry(f.code, kIntrinsicRuntimeGetStructureContents, s);
  // The bytes come back untagged; the fresh body is the getter's alone.
  TacAddr const* empty = NewLabel();
  Line(f.code, TacOpcode::IfEQI, s, Int32(0), empty);
  Line(f.code, TacOpcode::Poke, gContext->GetLiteral(static_cast<long long>(tag), kUInt32Type),
       Int32(kStringEncodingOffset), s);
  Line(f.code, TacOpcode::Label, empty, nilTacAddr, nilTacAddr);
  return f.Finish(s);
}

SemCode* MakeTextFieldSetter(StructureFieldSymbol* field, int n, TextKind kind) {
  Generated f(field, "Set");
  TacAddr const* s = f.Param(IRDataType(kStringType));
  TacAddr const* p = f.Param(IRDataType(kPtrType));
  if (kind == TextKind::kPString) {
    int room = (n > 256 ? 256 : n) - 1;
    TacAddr const* length = Temp(f.code, IRDataType(kSInt32Type));
    TacAddr const* byte = Temp(f.code, IRDataType(kUInt8Type));
    TacAddr const* done = NewLabel();
    Line(f.code, TacOpcode::Zero, nilTacAddr, nilTacAddr, length);
    // The empty string writes the length 0 and leaves the text bytes.
    Line(f.code, TacOpcode::IfEQI, s, Int32(0), done);
    Put(f.code, p);
    Put(f.code, Int32(static_cast<long>(field->mOffset) + 1));
    Put(f.code, Int32(room));
    Put(f.code, s);
    CallEntry(f.code, kIntrinsicRuntimeSetStructureString, nilTacAddr);
    Line(f.code, TacOpcode::Peek, s, Int32(kStringLengthOffset), length);
    Line(f.code, TacOpcode::IfLTI, length, Int32(room), done);
    Line(f.code, TacOpcode::Store, Int32(room < 0 ? 0 : room), nilTacAddr, length);
    Line(f.code, TacOpcode::Label, done, nilTacAddr, nilTacAddr);
    Line(f.code, TacOpcode::Cvt, length, nilTacAddr, byte);
    Line(f.code, TacOpcode::Poke, byte, FieldOffset(field), p);
    return f.Finish(nilTacAddr);
  }
  // A CString keeps its last byte for the terminating zero.
  Put(f.code, p);
  Put(f.code, FieldOffset(field));
  Put(f.code, Int32(kind == TextKind::kCString ? n - 1 : n));
  Put(f.code, s);
  CallEntry(f.code,
            kind == TextKind::kWString ? kIntrinsicRuntimeSetStructureWString : kIntrinsicRuntimeSetStructureString,
            nilTacAddr);
  return f.Finish(nilTacAddr);
}

SemBase* TextField(StructureFieldSymbol* field, int n, TextKind kind, SimpleDataType declared) {
  QX_ASSERT(field && field->GetType().GetMainType() == declared);
  return ConcatList(MakeTextFieldGetter(field, n, kind), MakeTextFieldSetter(field, n, kind));
}

// ---- array fields

IRDataType ElementType(StructureFieldSymbol* field) {
  QX_ASSERT(field && field->GetType().GetMainType() == kArrayType);
  return field->GetType().AsElement();
}

// Bytes per element: N for String * N, else the element's storage.
unsigned int ElementBytes(StructureFieldSymbol* field) {
  IRDataType element = ElementType(field);
  if (element.GetMainType() == kStringType) return field->mStringSize;
  StructureSymbol* inner = StructureOf(element);
  return inner ? inner->GetStorageSize() : element.StorageSize();
}

// An index outside 0 .. bound goes to `outside`; else p becomes the field's
// address and i the element's byte offset in it.
void AddressElement(SemBase* code, StructureFieldSymbol* field, TacAddr const* p, TacAddr const* i,
                    TacAddr const* outside) {
  Line(code, TacOpcode::IfLTI, i, Int32(0), outside);
  Line(code, TacOpcode::IfLTI, Int32(field->mUpperBound), i, outside);
  Line(code, TacOpcode::Mul, i, Int32(static_cast<long>(ElementBytes(field))), i);
  Line(code, TacOpcode::Add, p, FieldOffset(field), p);
}

// The out-of-bounds exception at `outside`, jumped over on the normal path.
void RaiseOutside(SemBase* code, TacAddr const* outside) {
  TacAddr const* end = NewLabel();
  Line(code, TacOpcode::Jump, nilTacAddr, nilTacAddr, end);
  Line(code, TacOpcode::Label, outside, nilTacAddr, nilTacAddr);
  CallEntry(code, kIntrinsicRaiseOutOfBoundsException, nilTacAddr);
  Line(code, TacOpcode::Label, end, nilTacAddr, nilTacAddr);
}

// Copies the structure `from` points to over the one at `to`: through a
// local, or through a heap string when it is too large for the stack.
void CopyStructureElement(SemBase* code, StructureSymbol* inner, TacAddr const* from, TacAddr const* to) {
  unsigned int size = inner->GetStorageSize();
  if (size == 0) return;
  if (size <= kLargestStackStructure) {
    TacAddr const* copy = Temp(code, inner->InstanceType());
    Line(code, TacOpcode::Peek, from, Int32(0), copy);
    Line(code, TacOpcode::Poke, copy, Int32(0), to);
    return;
  }
  TacAddr const* bytes = Temp(code, IRDataType(kStringType));
  Put(code, from);
  Put(code, Int32(static_cast<long>(size)));
  CallEntry(code, kIntrinsicRuntimeGetStructureContents, bytes);
  Put(code, to);
  Put(code, Int32(0));
  Put(code, Int32(static_cast<long>(size)));
  Put(code, bytes);
  CallEntry(code, kIntrinsicRuntimeSetStructureString, nilTacAddr);
  Line(code, TacOpcode::Unlock, bytes, nilTacAddr, nilTacAddr);
}

}  // namespace

SemBase* StructureStringField(StructureFieldSymbol* field, int n) {
  return TextField(field, n, TextKind::kString, kStringType);
}
SemBase* StructureCStringField(StructureFieldSymbol* field, int n) {
  return TextField(field, n, TextKind::kCString, kExternalCStringType);
}
SemBase* StructurePStringField(StructureFieldSymbol* field, int n) {
  return TextField(field, n, TextKind::kPString, kExternalPStringType);
}
SemBase* StructureWStringField(StructureFieldSymbol* field, int n) {
  return TextField(field, n, TextKind::kWString, kExternalWStringType);
}

SemBase* StructureArrayField(StructureFieldSymbol* field) {
  IRDataType element = ElementType(field);
  // An unknown element type has no size; its error stops the compile.
  if (element.Null() || !element.IsResolved()) return nullptr;
  if (element.GetMainType() == kStructureType && !StructureOf(element)) return nullptr;
  SemBase* functions = ConcatList(MakeStructureArrayGetter(field), MakeStructureArraySetter(field));
  return ConcatList(functions, MakeArrayFieldEndianSwapper(field));
}

SemCode* MakeStructureArrayGetter(StructureFieldSymbol* field) {
  IRDataType element = ElementType(field);
  StructureSymbol* inner = StructureOf(element);
  Generated f(field, "Get");
  TacAddr const* i = f.Param(IRDataType(kSInt32Type));
  TacAddr const* p = f.Param(IRDataType(kPtrType));
  TacAddr const* e = Temp(f.code, inner ? element.AsReference() : element);
  TacAddr const* outside = NewLabel();
  AddressElement(f.code, field, p, i, outside);
  if (element.GetMainType() == kStringType) {
    Line(f.code, TacOpcode::Add, p, i, p);
    Put(f.code, p);
    Put(f.code, Int32(0));
    Put(f.code, Int32(static_cast<long>(field->mStringSize)));
    CallEntry(f.code, kIntrinsicRuntimeGetStructureString, e);
  } else if (inner) {
    Line(f.code, TacOpcode::Add, p, i, e);
  } else {
    Line(f.code, TacOpcode::Peek, p, i, e);
  }
  RaiseOutside(f.code, outside);
  return f.Finish(e);
}

// A structure element arrives by address: a value parameter that large
// would be pushed word by word.
SemCode* MakeStructureArraySetter(StructureFieldSymbol* field) {
  IRDataType element = ElementType(field);
  StructureSymbol* inner = StructureOf(element);
  Generated f(field, "Set");
  TacAddr const* e = f.Param(inner ? element.AsReference() : element);
  TacAddr const* i = f.Param(IRDataType(kSInt32Type));
  TacAddr const* p = f.Param(IRDataType(kPtrType));
  TacAddr const* outside = NewLabel();
  AddressElement(f.code, field, p, i, outside);
  // The element's own address, so every offset the runtime sees is 0.
  Line(f.code, TacOpcode::Add, p, i, p);
  if (element.GetMainType() == kStringType) {
    Put(f.code, p);
    Put(f.code, Int32(0));
    Put(f.code, Int32(static_cast<long>(field->mStringSize)));
    Put(f.code, e);
    CallEntry(f.code, kIntrinsicRuntimeSetStructureString, nilTacAddr);
  } else if (inner) {
    CopyStructureElement(f.code, inner, e, p);
  } else {
    Line(f.code, TacOpcode::Poke, e, Int32(0), p);
  }
  RaiseOutside(f.code, outside);
  return f.Finish(nilTacAddr);
}

SemCode* MakeArrayFieldEndianSwapper(StructureFieldSymbol* field) {
  if (!ArrayFieldNeedsSwapping(field)) return nullptr;
  IRDataType element = ElementType(field);
  StructureSymbol* inner = StructureOf(element);
  unsigned int size = ElementBytes(field);
  Generated f(field, "EndianSwap");
  TacAddr const* p = f.Param(IRDataType(kPtrType));
  TacAddr const* i = Temp(f.code, IRDataType(kSInt32Type));
  TacAddr const* o = Temp(f.code, IRDataType(kSInt32Type));
  // Raw integers of the element's width: a float temporary could change
  // the swapped bits on the way through.
  SimpleDataType raw = size == 2 ? kSInt16Type : size == 4 ? kSInt32Type : kSInt64Type;
  QX_ASSERT_AT(inner || size == 2 || size == 4 || size == 8, __FILE__, __LINE__,
               "unknown storage size in MakeArrayFieldEndianSwapper");
  TacAddr const* t = Temp(f.code, inner ? element.AsReference() : IRDataType(raw));
  TacAddr const* loop = NewLabel();
  TacAddr const* exit = NewLabel();
  Line(f.code, TacOpcode::Zero, nilTacAddr, nilTacAddr, i);
  Line(f.code, TacOpcode::Label, loop, nilTacAddr, nilTacAddr);
  Line(f.code, TacOpcode::IfLTI, Int32(field->mUpperBound), i, exit);
  Line(f.code, TacOpcode::Mul, i, Int32(static_cast<long>(size)), o);
  if (inner) {
    Line(f.code, TacOpcode::Add, p, o, t);
    Put(f.code, t);
    CallNamed(f.code, SwapperName(inner), nilTacAddr);
  } else {
    Line(f.code, TacOpcode::Peek, p, o, t);
    Line(f.code, TacOpcode::EndianSwap, t, nilTacAddr, t);
    Line(f.code, TacOpcode::Poke, t, o, p);
  }
  Line(f.code, TacOpcode::Add, Int32(1), i, i);
  Line(f.code, TacOpcode::Jump, nilTacAddr, nilTacAddr, loop);
  Line(f.code, TacOpcode::Label, exit, nilTacAddr, nilTacAddr);
  return f.Finish(nilTacAddr);
}

namespace {

// The one argument of an access, or null with error set.
SemBase* OnlyArgument(SemBase* args, CompileErrorCode& error) {
  SemBase* first = args && args->IsList() ? args->GetContents() : args;
  if (!first) error = kTooFewArguments;
  else if (args->IsList() && first->GetNext()) error = kTooManyArguments;
  else return first;
  return nullptr;
}

}  // namespace

SemBase* HandleStringField(SemBase* base, StructureFieldSymbol* field, SemBase* args, SemBase* rhs,
                           CompileErrorCode& error) {
  QX_ASSERT(base && field);
  if (args) {
    error = kTooManyArguments;
    return nullptr;
  }
  SemCode* code = SemCode::New(rhs ? IRDataType() : IRDataType(kStringType), &base->Location());
  if (rhs) {
    SemBase* value = ValueFirst(rhs, IRDataType(kStringType), code);
    SemBase* address = FlattenExpression(base, code);
    Put(code, address->GetAddr());
    Put(code, value->GetAddr());
    CallNamed(code, FieldFunctionName(field, "Set"), nilTacAddr);
    return code;
  }
  SemBase* address = FlattenExpression(base, code);
  // Before the arguments: the release it makes is a call of its own.
  ResetReturnTemp(code->GetAddr(), code);
  Put(code, address->GetAddr());
  CallNamed(code, FieldFunctionName(field, "Get"), code->GetAddr());
  return code;
}

// The value and the index are computed before the base's code: a call among
// them may move the storage the base points into.
SemBase* HandleArrayField(SemBase* base, StructureFieldSymbol* field, SemBase* args, SemBase* rhs,
                          CompileErrorCode& error) {
  QX_ASSERT(base && field);
  SemBase* argument = OnlyArgument(args, error);
  if (!argument) return nullptr;
  IRDataType element = ElementType(field);
  StructureSymbol* inner = StructureOf(element);
  IRDataType result = rhs ? IRDataType() : inner ? element.AsReference() : element;
  SemCode* code = SemCode::New(result, &base->Location());
  TacAddr const* value = nilTacAddr;
  if (rhs) {
    value = ValueFirst(rhs, element, code)->GetAddr();
    if (inner) {
      TacAddr const* at = Temp(code, element.AsReference());
      Line(code, TacOpcode::Varptr, value, nilTacAddr, at);
      value = at;
    }
  }
  SemBase* index = CompileRefAs(argument, IRDataType(kSInt32Type), code);
  SemBase* address = FlattenExpression(base, code);
  if (rhs) {
    Put(code, address->GetAddr());
    Put(code, index->GetAddr());
    Put(code, value);
    CallNamed(code, FieldFunctionName(field, "Set"), nilTacAddr);
    return code;
  }
  ResetReturnTemp(code->GetAddr(), code);
  Put(code, address->GetAddr());
  Put(code, index->GetAddr());
  CallNamed(code, FieldFunctionName(field, "Get"), code->GetAddr());
  return code;
}
