// IRDataType: main-type classes and sizes from datatypes.def, derived types,
// text and the type-name look-up; IRValue and the literal texts of constants.
#include "Compiler/datatypes.h"

#include <cstdio>

#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Universal/CLocale.h"
#include "Universal/assertToDebugStr.h"

namespace {

using datatype_rows::F;
using datatype_rows::I;
using datatype_rows::N;
using datatype_rows::R;
using datatype_rows::S;
using datatype_rows::X;

struct MainTypeInfo {
  char const* text;
  unsigned int size;
  unsigned int classes;
};

// Rows are indexed directly by main type, so their order in the .def must be that of the
// SimpleDataType values; the assertion below checks the count, not the order.
constexpr MainTypeInfo kMainTypes[] = {
#define QX_DATATYPE(name, text, size, classes) {text, size, classes},
#include "Compiler/datatypes.def"
#undef QX_DATATYPE
};
static_assert(sizeof(kMainTypes) / sizeof(kMainTypes[0]) == kSimpleDataTypeCount,
              "one row per main type");
// sizeof counts bytes here, so comparing it with a number of rows works only while both inline
// arrays have one-byte elements.
static_assert(sizeof(datatype_rows::kClasses) == kSimpleDataTypeCount &&
                  sizeof(datatype_rows::kSizes) == kSimpleDataTypeCount,
              "the inline rows match the table");

bool ValidMainType(SimpleDataType t) { return t >= 0 && t < kSimpleDataTypeCount; }

// Reports a broken invariant whose message carries details.
[[noreturn]] void FailWithText(string const& details, char const* file, int line) {
  string message = string(QX_ASSERT_MESSAGE) + details;
  xxxxxxx_printassertion(message.CString(), file, line, "0");
}

}  // namespace

// ---- IRDataType ----

IRDataType::IRDataType() : IRDataType(kNoType) {}

IRDataType::IRDataType(SimpleDataType mainType)
    : mMainType(mainType),
      mElementType(kNoType),
      mSubType(kNoType),
      mDimensions(0),
      mDecl(nullptr) {}

// The main type decides which kind of declaration is accepted. Any main type other than object or
// structure needs an enum, whose values carry their element's main type together with the enum as
// declaration.
IRDataType::IRDataType(SimpleDataType mainType, TypeSymbol* decl) : IRDataType(mainType) {
  QX_ASSERT(decl);
  if (mainType == kObjectType) {
    QX_ASSERT(decl->IsA(Symbol::kClass) || decl->IsA(Symbol::kInterface) ||
              decl->IsA(Symbol::kDelegate));
  } else if (mainType == kStructureType) {
    QX_ASSERT(decl->IsA(Symbol::kStructure));
  } else {
    QX_ASSERT(decl->IsA(Symbol::kEnum));
  }
  mDecl = decl;
}

IRDataType::IRDataType(string const& name) : IRDataType(kNamedType) { mTypeName = name; }


// A reference to an array counts as an array too. AsReference keeps the dimension count, so
// GetDimensions also answers for such a reference.
bool IRDataType::IsArray() const {
  return mMainType == kArrayType || (mMainType == kReferenceType && mElementType == kArrayType);
}

bool IRDataType::IsDelegate() const {
  return mMainType == kObjectType && mDecl && mDecl->IsA(Symbol::kDelegate);
}

unsigned int IRDataType::GetDimensions() const { return IsArray() ? mDimensions : 0; }

// Takes off one layer only: for a reference to an array of Int32 this is kArrayType, not Int32. A
// type that is neither array nor reference is its own element type.
SimpleDataType IRDataType::GetElementType() const {
  return (mMainType == kArrayType || mMainType == kReferenceType) ? mElementType : mMainType;
}

// A structure's size comes from its declaration and is 0 until it has been laid out, so sizes
// asked before then are not final. Other types take theirs from the table; kNoType or a value
// outside the table ends in a failure.
unsigned int IRDataType::UnusualStorageSize() const {
  if (mMainType == kStructureType) {
    QX_ASSERT(mDecl);
    QX_ASSERT(mDecl->IsA(Symbol::kStructure));
    return static_cast<StructureSymbol*>(mDecl)->GetStorageSize();
  }
  if (mMainType == kNoType || !ValidMainType(mMainType))
    FailWithText(string("StorageSize of unknown type (") + ToString() + string(")"), __FILE__,
                 __LINE__);
  return kMainTypes[mMainType].size;
}

// Rounds offset up to a multiple of the type's own size, capped at 8. Offset 5 with size 4 gives
// (5 + 3) / 4 * 4 = 8; a 12-byte structure at offset 9 is capped to 8 and goes to 16.
unsigned int IRDataType::StorageAlign(unsigned int offset) const {
  unsigned int s = StorageSize();
  if (s > 8) s = 8;
  // Without this return the next line would divide by zero.
  if (s == 0) return offset;  // an empty structure
  return (offset + s - 1) / s * s;
}

// References and arrays must be unwrapped before mDecl is tested: they keep their element's
// declaration, and testing it first would lose the parentheses. A reference prints like what it
// refers to; two dimensions append "(,)".
string IRDataType::ToString() const {
  if (mMainType == kReferenceType) return AsElement().ToString();
  if (mMainType == kArrayType) {
    string text = AsElement().ToString() + '(';
    for (unsigned int d = 1; d < mDimensions; ++d) text = text + ',';
    return text + ')';
  }
  if (mDecl) {
    // Declared types print by link name, which the resolver sets, so asking for the text of an
    // unresolved declaration fails here.
    if (mDecl->mLinkName.Length() == 0)
      FailWithText(string("busted link name for ") + mDecl->Name(), __FILE__, __LINE__);
    return mDecl->mLinkName;
  }
  if (mMainType == kNamedType) return mTypeName;
  if (!ValidMainType(mMainType)) return string("Unknown Type");
  return string(kMainTypes[mMainType].text);
}

// Moves the main type into the element slot and leaves mDecl and mTypeName alone, so AsElement can
// restore a declared or named element. Arrays of arrays and arrays of references are refused.
IRDataType IRDataType::AsArray(unsigned int dimensions) const {
  QX_ASSERT(dimensions > 0);
  QX_ASSERT(kArrayType != mMainType);
  QX_ASSERT(0 == mDimensions);
  QX_ASSERT(kReferenceType != mMainType);
  QX_ASSERT(dimensions <= 255);  // the count is kept in one byte
  IRDataType t(*this);
  t.mMainType = kArrayType;
  t.mElementType = mMainType;
  t.mSubType = kNoType;
  t.mDimensions = static_cast<uint8_t>(dimensions);
  return t;
}

// Shifts each slot down by one: an array of Int32, held as (array, Int32, none), becomes
// (reference, array, Int32). The sub type must be free beforehand, or its content would be lost.
IRDataType IRDataType::AsReference() const {
  QX_ASSERT(kReferenceType != mMainType);
  QX_ASSERT(kNoType == mSubType);
  IRDataType t(*this);
  t.mMainType = kReferenceType;
  t.mElementType = mMainType;
  t.mSubType = mElementType;
  return t;
}

// Undoes one AsArray or AsReference by shifting the slots back up; calling it on any other type
// fails.
IRDataType IRDataType::AsElement() const {
  QX_ASSERT(kArrayType == mMainType || kReferenceType == mMainType);
  IRDataType t(*this);
  t.mMainType = mElementType;
  t.mElementType = mSubType;
  t.mSubType = kNoType;
  // This tests the type being unwrapped, not the result: taking the reference off an array must
  // leave the array its dimension count.
  if (mMainType == kArrayType) t.mDimensions = 0;
  return t;
}

namespace {

struct BuiltInTypeName {
  char const* name;
  unsigned int length;
  SimpleDataType type;
};

// sizeof includes the terminating zero, hence the minus one: "Byte" is stored with length 4.
#define QX_TYPE_NAME(text, type) {text, sizeof(text) - 1, type}
constexpr BuiltInTypeName kBuiltInTypeNames[] = {
    QX_TYPE_NAME("Byte", kUInt8Type),       QX_TYPE_NAME("Short", kSInt16Type),
    QX_TYPE_NAME("Integer", kSInt32Type),   QX_TYPE_NAME("Int8", kSInt8Type),
    QX_TYPE_NAME("UInt8", kUInt8Type),      QX_TYPE_NAME("Int16", kSInt16Type),
    QX_TYPE_NAME("UInt16", kUInt16Type),    QX_TYPE_NAME("Int32", kSInt32Type),
    QX_TYPE_NAME("UInt32", kUInt32Type),    QX_TYPE_NAME("Int64", kSInt64Type),
    QX_TYPE_NAME("UInt64", kUInt64Type),    QX_TYPE_NAME("Boolean", kBooleanType),
    QX_TYPE_NAME("Single", kSingleType),    QX_TYPE_NAME("Double", kDoubleType),
    QX_TYPE_NAME("Currency", kCurrencyType), QX_TYPE_NAME("String", kStringType),
    QX_TYPE_NAME("Object", kObjectType),    QX_TYPE_NAME("Class", kClassType),
    QX_TYPE_NAME("Color", kColorType),      QX_TYPE_NAME("Ptr", kPtrType),
    QX_TYPE_NAME("Variant", kVariantType),  QX_TYPE_NAME("CString", kExternalCStringType),
    QX_TYPE_NAME("PString", kExternalPStringType), QX_TYPE_NAME("WString", kExternalWStringType),
    QX_TYPE_NAME("CFStringRef", kExternalCFStringRefType), QX_TYPE_NAME("WindowPtr", kWindowPtrType),
    QX_TYPE_NAME("OSType", kExternalOSTypeType),
};
#undef QX_TYPE_NAME
static_assert(sizeof(kBuiltInTypeNames) / sizeof(kBuiltInTypeNames[0]) == 27, "27 type names");

// Bytes outside a-z, including those of multi-byte UTF-8 characters, pass unchanged, so accented
// letters match only in the same case.
inline unsigned char FoldAZ(unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

// Names match as the string maps match keys: equal length, equal UTF-8 bytes
// with a-z folded. Every "As" clause asks, so the 27 rows are compared in
// place rather than hashed.
bool MatchBuiltInType(char const* text, unsigned int length, SimpleDataType* type) {
  if (!text || length == 0) return false;
  unsigned char const first = FoldAZ(static_cast<unsigned char>(text[0]));
  for (BuiltInTypeName const& row : kBuiltInTypeNames) {
    // Only the asked name's first byte is folded, so every row must begin with a capital or it
    // could never match. "int32" skips rows of other lengths or initials, fails on "Int16" at the
    // fourth byte and then matches "Int32".
    if (row.length != length || static_cast<unsigned char>(row.name[0]) != first) continue;
    unsigned int i = 1;
    while (i < length && FoldAZ(static_cast<unsigned char>(text[i])) ==
                             FoldAZ(static_cast<unsigned char>(row.name[i])))
      ++i;
    if (i == length) {
      *type = row.type;
      return true;
    }
  }
  return false;
}

}  // namespace

// Names already in ASCII or UTF-8 are compared in place; others are converted first. A name that
// matches no row is not an error: it becomes a named type holding the text as given.
IRDataType IRDataType::Lookup(string const& name) {
  SimpleDataType t;
  bool const own = name.Encoding() == kEncodingASCII || name.Encoding() == kEncodingUTF8;
  string const utf8 = own ? string() : name.GetUTF8String();
  string const& form = own ? name : utf8;
  if (MatchBuiltInType(form.CString(), static_cast<unsigned int>(form.Length()), &t)) return IRDataType(t);
  return IRDataType(name);
}

// For a reference or an array, other must be one too, since AsElement asserts it. Comparing the
// elements goes through operator==, so nested layers are followed inward.
bool IRDataType::SameShape(IRDataType const& other) const {
  if (mMainType == kReferenceType) return AsElement() == other.AsElement();
  if (mMainType == kArrayType)
    return mDimensions == other.mDimensions && AsElement() == other.AsElement();
  return mTypeName == other.mTypeName;
}

// ---- IRValue ----

IRValue const kIRZeroValue;

IRValue::IRValue() : uSInt64(0) {}

IRValue IRValue::SInt32(long v) {
  IRValue r;
  // Where long has 64 bits only the low 32 are kept.
  r.uSInt32 = static_cast<int32_t>(v);
  return r;
}

IRValue IRValue::SInt64(long long v) {
  IRValue r;
  r.uSInt64 = v;
  return r;
}

IRValue IRValue::Real32(float v) {
  IRValue r;
  r.uFloat32 = v;
  return r;
}

IRValue IRValue::Real64(double v) {
  IRValue r;
  r.uFloat64 = v;
  return r;
}

IRValue IRValue::String(string const& s) {
  IRValue r;
  r.uString = s;
  return r;
}

void IRValue::Initialize() {
  uSInt64 = 0;
  uString = string();
}

// The type picks the member to read, so it must be the one the value was made for. With uSInt32 at
// -1, a signed type gives -1 and an unsigned one 4294967295.
long long IRValue::AsSInt64(IRDataType const& type) const {
  switch (type.GetMainType()) {
    case kSInt64Type:
    case kUInt64Type:
    case kCurrencyType:
    case kDoubleType:
      // A Double is not converted to a whole number: the 64-bit integer member is returned as it
      // stands.
      return uSInt64;
    default:
      return type.Signed() ? static_cast<long long>(uSInt32)
                           : static_cast<long long>(static_cast<uint32_t>(uSInt32));
  }
}

// Types without a literal form give an empty string, which callers can test for; PrintTac does so
// and prints the integer instead.
string IRValue::ToString(IRDataType const& type) const {
  char buf[32];
  switch (type.GetMainType()) {
    case kBooleanType:
      return string(uSInt32 == 1 ? "True" : "False");
    case kSInt8Type:
    case kSInt16Type:
    case kSInt32Type:
      snprintf(buf, sizeof buf, "%ld", static_cast<long>(uSInt32));
      return string(buf);
    case kUInt8Type:
    case kUInt16Type:
    case kUInt32Type:
      // Going through uint32_t first prevents sign extension where long has 64 bits: -1 prints as
      // 4294967295, not as a 20-digit number.
      snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(uSInt32)));
      return string(buf);
    case kSInt64Type:
      snprintf(buf, sizeof buf, "%lld", static_cast<long long>(uSInt64));
      return string(buf);
    case kUInt64Type:
      snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(uSInt64));
      return string(buf);
    case kSingleType:
      return FormatFloatLiteral(static_cast<double>(uFloat32));
    case kDoubleType:
      return FormatFloatLiteral(uFloat64);
    case kStringType:
      return FormatStringLiteral(uString);
    // The mask drops the top byte, so there are always exactly six digits: 0x00FF8000 prints as
    // &cFF8000.
    case kColorType:
      // Red, green, blue: the low three bytes.
      snprintf(buf, sizeof buf, "&c%06lX",
               static_cast<unsigned long>(static_cast<uint32_t>(uSInt32) & 0xFFFFFFu));
      return string(buf);
    case kVariantType:
    case kObjectType:
    case kNilType:
      // Nil is the only literal these types have, so a non-zero value here is a broken invariant.
      QX_ASSERT_AT(0 == uSInt32, __FILE__, __LINE__, "0 == uSInt32");
      return string("Nil");
    default:
      return string();
  }
}

// ---- literal texts ----

string FormatFloatLiteral(double value) {
  // The lexer reads a point, whatever decimal mark the process locale has.
  std::string printed = value == 0 ? std::string("0") : PrintInCLocale("%g", value);  // -0 too
  string text(printed.c_str());
  // The added fraction marks a whole number as floating point: 3 prints as "3" and becomes "3.0",
  // while 2.5 already has its point.
  if (printed.find('.') == std::string::npos) text += ".0";
  return text;
}

// Writes one of two forms. Without control bytes the text is quoted and inner quotes are doubled;
// otherwise it starts with a backslash before the opening quote and uses backslash escapes. The
// first pass counts what each form adds, so the buffer is allocated once at its exact size.
string FormatStringLiteral(string const& text) {
  string utf8 = text.GetUTF8String();
  unsigned char const* in = reinterpret_cast<unsigned char const*>(utf8.CString());
  unsigned int length = static_cast<unsigned int>(utf8.Length());

  unsigned int controls = 0, quotes = 0, backslashes = 0;
  for (unsigned int i = 0; i < length; ++i) {
    // As signed char, bytes from 0x80 up are negative and count as controls as well, so any
    // non-ASCII text takes the escaped form: the UTF-8 bytes C3 A9 come out as \xC3\xA9.
    if (static_cast<signed char>(in[i]) < 32) ++controls;
    else if (in[i] == '"') ++quotes;
    else if (in[i] == '\\') ++backslashes;
  }

  static char const kHex[] = "0123456789ABCDEF";
  string out;
  unsigned int outPos = 0;
  if (controls == 0) {
    // Two more for the enclosing quotes: a"b needs 3 + 1 + 2 = 6 bytes. Backslashes are ordinary
    // characters in this form and add nothing.
    out.AllocateBuffer(length + quotes + 2);
    char* p = out.CString();
    p[outPos++] = '"';
    for (unsigned int i = 0; i < length; ++i) {
      if (in[i] == '"') p[outPos++] = '"';
      p[outPos++] = static_cast<char>(in[i]);
    }
    p[outPos++] = '"';
  } else {
    // An escape turns one byte into four, so each control adds 3; the last 3 are the leading
    // backslash and both quotes. The letter a, a tab and b take 3 + 3 + 3 = 9 bytes.
    out.AllocateBuffer(length + 3 * controls + quotes + backslashes + 3);
    char* p = out.CString();
    p[outPos++] = '\\';
    p[outPos++] = '"';
    for (unsigned int i = 0; i < length; ++i) {
      unsigned char c = in[i];
      // This must be the same test as in the counting pass, or the buffer size would be wrong.
      if (static_cast<signed char>(c) < 32) {
        p[outPos++] = '\\';
        p[outPos++] = 'x';
        p[outPos++] = kHex[c >> 4];
        p[outPos++] = kHex[c & 15];
        continue;
      }
      // A backslash introduces escapes in this form, so a literal one has to be escaped as well as
      // the quote.
      if (c == '"' || c == '\\') p[outPos++] = '\\';
      p[outPos++] = static_cast<char>(c);
    }
    p[outPos++] = '"';
  }
  // Ties the counting pass to the writing pass: an escape changed in one but not the other is
  // caught here.
  QX_ASSERT(static_cast<long>(outPos) == out.Length());
  out.SetEncoding(kEncodingUTF8);
  return out;
}
