// Link-name composition. Pieces are appended to a std::string and turned into
// one string at the end, so no name, scope or parameter list is too long.
#include "Compiler/Frontend/NameMangler.h"

#include <cstring>
#include <string>

#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Universal/TextEncodingUtil.h"
#include "Universal/assertToDebugStr.h"

namespace {

// ASCII and UTF-8 text is its own UTF-8 form (the conversion only copies
// the bytes), so only other encodings are converted.
bool IsOwnUTF8(string const& s) {
  return s.Encoding() == kEncodingUTF8 || s.Encoding() == kEncodingASCII;
}

// Works from the byte count, so the text goes in whole whatever bytes it holds. Text in another
// encoding is converted into a temporary first; an empty result adds nothing.
void Append(std::string& out, string const& s) {
  if (IsOwnUTF8(s)) {
    out.append(s.CString(), static_cast<size_t>(s.Length()));
    return;
  }
  string u = s.GetUTF8String();
  if (u.Length() > 0) out.append(u.CString(), static_cast<size_t>(u.Length()));
}

// The UTF-8 tag matters beyond display: IsOwnUTF8 decides by it, so a name built here can be the
// scope of a later QualifyName or MangledMethodName without being converted again.
string Finish(std::string const& bytes) {
  string s;
  s.ConstructFromBuffer(bytes.data(), static_cast<unsigned int>(bytes.size()));
  s.SetEncoding(kEncodingUTF8);
  return s;
}

std::string Bytes(string const& s) {
  std::string out;
  Append(out, s);
  return out;
}

// Holds the types whose main type alone settles the code. Null means that more is needed:
// AppendTypeCode then falls back to a "?" token, and PlainCode refuses the type for the in-place
// path.
char const* FixedCode(SimpleDataType t) {
  switch (t) {
    case kBooleanType: return "b";
    case kSInt8Type: return "i1";
    case kUInt8Type: return "u1";
    case kSInt16Type: return "i2";
    case kUInt16Type: return "u2";
    case kSInt32Type: return "i4";
    case kUInt32Type: return "u4";
    case kSInt64Type: return "i8";
    case kUInt64Type: return "u8";
    case kSingleType: return "f4";
    case kDoubleType: return "f8";
    case kCurrencyType: return "e";
    case kStringType: return "s";
    case kColorType: return "c";
    case kVariantType: return "v";
    case kClassType: return "x";
    case kPtrType: return "p";
    default: return nullptr;
  }
}

void AppendToken(std::string& out, char const* lead, IRDataType const& type) {
  out += lead;
  out += '<';
  Append(out, type.ToString());
  out += '>';
}

// Recurses through references and arrays, outermost first: a reference to a two-dimensional Int32
// array writes "&", then "A2", then "i4", which gives "&A2i4".
void AppendTypeCode(std::string& out, IRDataType const& type) {
  SimpleDataType t = type.GetMainType();
  switch (t) {
    case kObjectType:
      AppendToken(out, "o", type);
      return;
    case kStructureType:
      AppendToken(out, "t", type);
      return;
    case kReferenceType:
      out += '&';
      AppendTypeCode(out, type.AsElement());
      return;
    case kArrayType:
      out += 'A';
      // The number of dimensions is part of the code, so overloads that differ only in it still
      // get different link names.
      out += std::to_string(static_cast<unsigned int>(type.mDimensions));
      AppendTypeCode(out, type.AsElement());
      return;
    default:
      break;
  }
  if (char const* code = FixedCode(t)) {
    out += code;
    // An integer type with a declaring symbol is an enum. Its token follows the integer code
    // ("i4<E>"), so an overload taking the enum and one taking the plain integer do not collide.
    if (type.IsInteger() && type.Declaration()) AppendToken(out, "", type);
    return;
  }
  // A type without a code of its own is spelled out after "?" instead of being dropped, so the
  // parameter still shows in the name.
  AppendToken(out, "?", type);
}

// A "%" at index 0 does not count as the closing mark: "%%" gives 1, "%" alone gives npos.
std::string::size_type FirstMarkAfterStart(std::string const& s) {
  return s.size() > 1 ? s.find('%', 1) : std::string::npos;
}

}  // namespace

string TypeCode(IRDataType const& type) {
  std::string out;
  AppendTypeCode(out, type);
  return Finish(out);
}

string TypeNameToken(string const& name) {
  std::string out = "<";
  Append(out, name);
  out += '>';
  return Finish(out);
}

string EnumTypeToken(IRDataType const& type) {
  if (!type.Declaration()) return Finish(std::string());
  std::string out;
  AppendToken(out, "", type);
  return Finish(out);
}

string QualifyName(string const& scope, string const& name) {
  // Even without a scope the name goes through Bytes and Finish, so the result is UTF-8 and tagged
  // so, as on the other paths.
  if (scope.Length() == 0) return Finish(Bytes(name));
  if (IsOwnUTF8(scope) && IsOwnUTF8(name)) {
    // Every local variable's link name passes here: one body, no detours.
    unsigned int a = static_cast<unsigned int>(scope.Length());
    unsigned int b = static_cast<unsigned int>(name.Length());
    string joined;
    // For scope "Main" and name "x" this is 4 + 1 + 1 = 6 bytes, with the dot at index 4 and the
    // name from index 5. The scope is not empty here, so a length of zero after the call can only
    // mean that the allocation failed.
    joined.AllocateBuffer(a + 1 + b);
    if (!joined.Length()) return joined;  // no memory
    char* p = const_cast<char*>(joined.CString());
    std::memcpy(p, scope.CString(), a);
    p[a] = '.';
    std::memcpy(p + a + 1, name.CString(), b);
    joined.SetEncoding(kEncodingUTF8);
    return joined;
  }
  std::string out = Bytes(scope);
  out += '.';
  Append(out, name);
  return Finish(out);
}

namespace {

// The code of a type that is its fixed code alone (no token, no element
// type), else null.
char const* PlainCode(IRDataType const& type) {
  char const* code = FixedCode(type.GetMainType());
  // An enum needs its "<E>" token after the integer code, which only the general composition
  // writes.
  if (code && type.IsInteger() && type.Declaration()) return nullptr;
  return code;
}

// MangledMethodName's common case, written in place: scope and name are
// their own UTF-8 and every type has a plain code. False leaves it to the
// general composition.
bool MangleInPlace(MethodSymbol* method, string const& scope, string* result) {
  string const name = method->Name();
  if (!IsOwnUTF8(scope) || !IsOwnUTF8(name)) return false;
  char buffer[256];
  unsigned int const kRoom = sizeof(buffer);
  unsigned int length = 0;
  auto put = [&](char const* bytes, unsigned int count) {
    if (count == 0) return true;
    // length stays at or below kRoom, so the subtraction cannot wrap; testing length + count
    // instead could overflow for a very long name.
    if (count > kRoom - length) return false;
    std::memcpy(buffer + length, bytes, count);
    length += count;
    return true;
  };
  // Fails for a type without a plain code as well as for a full buffer. Either way the partly
  // filled buffer is dropped and the caller starts again with the general composition.
  auto code = [&](IRDataType const& type) {
    char const* text = PlainCode(type);
    return text && put(text, static_cast<unsigned int>(std::strlen(text)));
  };
  if (scope.Length() > 0 &&
      !(put(scope.CString(), static_cast<unsigned int>(scope.Length())) && put(".", 1)))
    return false;
  // The marks must come in the same order as in MangledMethodName below. Otherwise one method's
  // name would depend on whether it fitted the buffer.
  if (method->IsSetterMethod() && !put("=", 1)) return false;
  if (method->IsParamArrayMethod() && !put("*", 1)) return false;
  if (method->IsExtensionMethod() && !put("$", 1)) return false;
  if (!put(name.CString(), static_cast<unsigned int>(name.Length()))) return false;
  unsigned int n = method->CountParameters();
  IRDataType const& returnType = method->GetReturnType();
  // Without parameters and return type no "%" is written at all. With either one, both marks are:
  // F in scope M taking a String and returning Int32 becomes "M.F%i4%s", and without the result
  // "M.F%%s".
  if (n > 0 || !returnType.Null()) {
    if (!put("%", 1)) return false;
    if (!returnType.Null() && !code(returnType)) return false;
    if (!put("%", 1)) return false;
    for (unsigned int i = 0; i < n; ++i)
      if (!code(method->GetParameter(i)->GetType())) return false;
  }
  result->ConstructFromBuffer(buffer, length);
  result->SetEncoding(kEncodingUTF8);
  return true;
}

}  // namespace

string MangledMethodName(MethodSymbol* method, string const& scope) {
  QX_ASSERT(method);
  if (method->External()) return method->GetLinkID();
  if (method->mAliasName.Length() > 0) return method->mAliasName;
  // Every method's name is made here, most of plain types only.
  string mangled;
  if (MangleInPlace(method, scope, &mangled)) return mangled;

  // Has to yield byte for byte what MangleInPlace yields for the names both can handle, so a
  // change to the format belongs in both. It also covers what that one refuses: a ByRef Int32
  // parameter of M.F gives "M.F%%&i4".
  std::string out;
  if (scope.Length() > 0) {
    Append(out, scope);
    out += '.';
  }
  if (method->IsSetterMethod()) out += '=';
  if (method->IsParamArrayMethod()) out += '*';
  if (method->IsExtensionMethod()) out += '$';
  Append(out, method->Name());
  unsigned int n = method->CountParameters();
  if (n > 0 || !method->GetReturnType().Null()) {
    out += '%';
    if (!method->GetReturnType().Null()) AppendTypeCode(out, method->GetReturnType());
    out += '%';
    for (unsigned int i = 0; i < n; ++i) AppendTypeCode(out, method->GetParameter(i)->GetType());
  }
  return Finish(out);
}

string AddParameterDescriptionToName(string const& name, IRDataType const& type) {
  std::string out = Bytes(name);
  // The marks are added once, so repeated calls build up a parameter list: "F" with Int32 becomes
  // "F%%i4", and then with String "F%%i4s".
  if (out.find('%') == std::string::npos) out += "%%";
  AppendTypeCode(out, type);
  return Finish(out);
}

string AddReturnTypeDescriptionToName(string const& name, IRDataType const& type) {
  std::string code;
  if (!type.Null()) AppendTypeCode(code, type);
  std::string out = Bytes(name);
  if (FirstMarkAfterStart(out) != std::string::npos) {
    // Goes in right after the first mark, before any parameter codes: "F%%s" with Int32 becomes
    // "F%i4%s". Nothing is removed, so the place between the marks is expected to be empty.
    out.insert(out.find('%') + 1, code);
  } else {
    out += '%';
    out += code;
    out += '%';
  }
  return Finish(out);
}

string AddInterfaceToClassName(string const& className, string const& interfaceName) {
  std::string out = Bytes(className);
  out += ':';
  Append(out, interfaceName);
  return Finish(out);
}

string MakeOldDestructorBaseName(string const& className) {
  std::string out = "~";
  Append(out, className);
  return Finish(out);
}

string ClassLookupFunctionLinkName(string const& className) {
  return AddReturnTypeDescriptionToName(QualifyName(className, string("__Lookup")),
                                        IRDataType(kClassType));
}

bool IsGeneratedStyleName(string const& name) {
  char const* text = name.CString();
  // An empty name ends at its terminating zero, so the second byte is not read.
  return text && text[0] == '_' && text[1] == '_';
}

string AddDesignatorToName(string const& name, string const& designator) {
  std::string out = Bytes(name);
  // The last dot of the whole text counts, so the designator has to go in before any type code
  // that contains a dot is added. "A.B" with "=" becomes "A.=B". A later designator lands in front
  // of an earlier one: "*" and then "=" gives "A.=*B", the order MangledMethodName writes.
  std::string::size_type dot = out.rfind('.');
  out.insert(dot == std::string::npos ? 0 : dot + 1, Bytes(designator));
  return Finish(out);
}

string AddAssignsDesignatorToName(string const& name) {
  return AddDesignatorToName(name, string("="));
}

string AddExtendsDesignatorToName(string const& name) {
  return AddDesignatorToName(name, string("$"));
}

string AddParamArrayDesignatorToName(string const& name) {
  return AddDesignatorToName(name, string("*"));
}
