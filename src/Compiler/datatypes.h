// Script data types (IRDataType over the SimpleDataType main types) and
// compile-time constant values (IRValue). Relies on the foundation string and
// map; a declared type points at its TypeSymbol (SymbolTable/GlobalSymbolTable.h).
#pragma once

#include <cstdint>

#include "Universal/ZORVstring.h"

class TypeSymbol;

enum SimpleDataType : int8_t {
#define QX_DATATYPE(name, text, size, classes) name,
#include "Compiler/datatypes.def"
#undef QX_DATATYPE
  kSimpleDataTypeCount
};
static_assert(kSimpleDataTypeCount == 31, "main types are numbered 0 to 30");

// The classes and sizes of datatypes.def, for the inline queries below (the
// translators and generators ask them for every operand).
namespace datatype_rows {
enum : uint8_t { I = 1, F = 2, N = 4, S = 8, R = 16, X = 32 };
constexpr uint8_t kClasses[] = {
#define QX_DATATYPE(name, text, size, classes) classes,
#include "Compiler/datatypes.def"
#undef QX_DATATYPE
};
constexpr uint8_t kSizes[] = {
#define QX_DATATYPE(name, text, size, classes) size,
#include "Compiler/datatypes.def"
#undef QX_DATATYPE
};
inline bool Has(SimpleDataType t, uint8_t cls) {
  return uint32_t(t) < uint32_t(kSimpleDataTypeCount) && (kClasses[t] & cls) != 0;
}
}  // namespace datatype_rows

// A script type. A plain value record, passed and returned by value.
// Shapes: plain (main, none, none, 0); array of T (kArrayType, T, none, n);
// reference to T (kReferenceType, T, none, 0); reference to an array of T
// (kReferenceType, kArrayType, T, n). Name and declaration travel through
// every derivation.
class IRDataType {
 public:
  // No type.
  IRDataType();
  explicit IRDataType(SimpleDataType mainType);
  // A declared type: an Object type of a class, interface or delegate, a
  // structure type of a structure, or any other main type of an enum.
  IRDataType(SimpleDataType mainType, TypeSymbol* decl);
  // A named type, bound to its declaration by the resolver.
  explicit IRDataType(string const& name);

  SimpleDataType GetMainType() const { return mMainType; }
  TypeSymbol* Declaration() const { return mDecl; }
  bool Null() const { return mMainType == kNoType; }
  bool IsResolved() const { return mMainType != kNamedType; }

  bool IsInteger() const { return datatype_rows::Has(mMainType, datatype_rows::I); }
  bool IsFloat() const { return datatype_rows::Has(mMainType, datatype_rows::F); }
  bool IsNumeric() const { return datatype_rows::Has(mMainType, datatype_rows::N); }
  bool Signed() const { return datatype_rows::Has(mMainType, datatype_rows::S); }
  bool RefCounted() const { return datatype_rows::Has(mMainType, datatype_rows::R); }
  bool IsExternalString() const { return datatype_rows::Has(mMainType, datatype_rows::X); }
  // An array or a reference to an array.
  bool IsArray() const;
  // An Object type declared by a delegate.
  bool IsDelegate() const;
  // Dimensions of an array or of a reference to one, else 0.
  unsigned int GetDimensions() const;
  // The element main type of an array or reference, else the main type.
  SimpleDataType GetElementType() const;

  // Bytes of storage (a structure's laid-out size); asserts for no type.
  unsigned int StorageSize() const {
    if (mMainType > kNoType && mMainType < kSimpleDataTypeCount && mMainType != kStructureType)
      return datatype_rows::kSizes[mMainType];
    return UnusualStorageSize();
  }
  // offset rounded up to the storage size capped at 8.
  unsigned int StorageAlign(unsigned int offset) const;
  // Source-like text: "Int32(,)", a declaring symbol's link name, a type name.
  string ToString() const;

  // Derived types; each asserts on a shape it cannot derive from.
  IRDataType AsArray(unsigned int dimensions) const;
  IRDataType AsReference() const;
  IRDataType AsElement() const;

  // The type a source type name stands for; unknown names become named types.
  static IRDataType Lookup(string const& name);

  // Plain types, most of those compared, need no call.
  bool operator==(IRDataType const& other) const {
    if (mMainType != other.mMainType) return false;
    if (mMainType != kReferenceType && mMainType != kArrayType && mMainType != kNamedType)
      return mDecl == other.mDecl;
    return SameShape(other);
  }
  // StorageSize of a structure, of no type and of a number outside the table.
  unsigned int UnusualStorageSize() const;
  bool operator!=(IRDataType const& other) const { return !(*this == other); }

 private:
  // Equality of references, arrays and named types of one main type.
  bool SameShape(IRDataType const& other) const;

 public:

  SimpleDataType mMainType;
  SimpleDataType mElementType;  // element of an array, referenced type of a reference
  SimpleDataType mSubType;      // element of the array a reference refers to
  uint8_t mDimensions;
  string mTypeName;             // name of a named type
  TypeSymbol* mDecl;            // declaring symbol, not owned
};

// A compile-time constant. Its type travels beside it. The numeric part is
// one 8-byte storage read through the member of the value's type; it starts
// zeroed, so a value made from 32 bits has zero upper bytes.
class IRValue {
 public:
  IRValue();

  static IRValue SInt32(long v);
  static IRValue SInt64(long long v);
  static IRValue Real32(float v);
  static IRValue Real64(double v);
  static IRValue String(string const& s);

  // Zero numeric part and empty string.
  void Initialize();
  // The integer value widened to 64 bits: 8-byte types as stored, smaller
  // ones (kept in uSInt32) sign- or zero-extended by the type's signedness.
  long long AsSInt64(IRDataType const& type) const;
  // The constant as source text (empty for types without a literal form).
  string ToString(IRDataType const& type) const;

  union {
    int32_t uSInt32;  // 8- to 32-bit integers, Boolean, Color, Nil/Object/Variant zero
    int64_t uSInt64;  // Int64 and UInt64
    float uFloat32;
    double uFloat64;
  };
  string uString;
};

extern IRValue const kIRZeroValue;

// Literal texts the lexer reads back.
// A double-quoted text; with control or non-ASCII bytes the escaped \"...\" form.
string FormatStringLiteral(string const& text);
// "%g" text, negative zero as 0, ".0" appended when there is no point.
string FormatFloatLiteral(double value);
