// Pre-pass readers of a declaration's header line: types as written after
// "As", parameter lists with their defaults, Sub and Function headers with
// alias, implicit self, return type and Handles clause, events and constants.
#include <memory>

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Miner/DeclarationParserReaders.h"
#include "Compiler/SemBase.h"
#include "Universal/assertToDebugStr.h"

namespace prepass {

namespace {

// A line break or the end of input counts as a close, so a scan inside array bounds stops there
// even when the ")" is missing.
bool EndsParameterList(int token) {
  return token == ')' || token == kTok_EOL || token == kTok_EndOfInput;
}

// A literal's value in 32 bits (a 64-bit literal keeps its low half), negated
// on request; the upper bytes stay zero.
IRValue Int32Of(IRValue const& literal, bool negate) {
  // The negation is done on unsigned bits, where it wraps instead of overflowing: 5 becomes
  // 0xFFFFFFFB, which reads back as -5, and 0x80000000 stays 0x80000000.
  uint32_t bits = static_cast<uint32_t>(literal.uSInt32);
  if (negate) bits = 0u - bits;
  return IRValue::SInt32(static_cast<long>(static_cast<int32_t>(bits)));
}

// The types of the names looked up last. The lexer hands out one string
// body per spelling of a text, so a type name written again ("As Integer" in
// every header) is found by its body's address alone; each entry holds its
// body, so that the address cannot come back as another name's.
struct TypeNameEntry {
  string mName;
  IRDataType mType;
};
constexpr unsigned int kTypeNameEntries = 4;
TypeNameEntry sTypeNames[kTypeNameEntries];
// The slot the next miss overwrites. Slots are reused in turn, however recently they were hit, so
// a fifth miss replaces the entry of the first.
unsigned int sNextTypeName = 0;

IRDataType LookupTypeName(string const& name) {
  // An empty name skips the search, so it cannot match a slot that holds no name yet. The
  // comparison is between addresses, not characters; equal text in another body merely misses and
  // takes a slot of its own.
  if (name.Length())
    for (TypeNameEntry const& e : sTypeNames)
      if (e.mName.CString() == name.CString()) return e.mType;
  IRDataType type = IRDataType::Lookup(name);
  TypeNameEntry& e = sTypeNames[sNextTypeName];
  sNextTypeName = (sNextTypeName + 1) % kTypeNameEntries;
  e.mName = name;
  e.mType = type;
  return type;
}

}  // namespace

// Drops the name bodies and types the table holds, so the next lookup of any name goes through
// IRDataType::Lookup again.
void ForgetTypeNames() {
  for (TypeNameEntry& e : sTypeNames) e = TypeNameEntry();
  sNextTypeName = 0;
}

// type = ( "Object" | IDENTIFIER | "Class" ) { "." IDENTIFIER }
IRDataType ParseDataType(int& token) {
  IRDataType type;
  int t = GetTokenWithNameText();
  if (t == kTok_Object)
    type = IRDataType(kObjectType);
  else if (t == kTok_IDENTIFIER)
    type = LookupTypeName(TokenText());
  else if (t == kTok_Class)
    type = IRDataType(kClassType);
  // Read whatever the first token was: one that starts no type is consumed and the result stays a
  // default IRDataType.
  token = GetTokenWithNameText();
  while (token == '.') {
    token = GetTokenWithNameText();
    if (token == kTok_IDENTIFIER) {
      // Each step looks up the whole name so far: "A.B.C" looks up A, then A.B, then A.B.C. The
      // joined text is newly built, so the table keyed by body address would not help here.
      type = IRDataType::Lookup(type.ToString() + string(".") + TokenText());
      token = GetTokenWithNameText();
    }
  }
  return type;
}

// return type = [ "As" type [ "(" { "," } ")" ] ]
IRDataType ParseReturnType(int& token) {
  // Here token is input as well as output: without "As" nothing is read and the caller still holds
  // the same token.
  if (token != kTok_As) return IRDataType();
  IRDataType type = ParseDataType(token);
  if (token == '(') {
    unsigned int count = 0;
    // The count goes up before each read, so it is one more than the commas: "()" gives 1 and
    // "(,)" gives 2.
    do {
      ++count;
      token = GetTokenWithNameText();
    } while (token == ',');
    // Anything else inside the brackets leaves the type a plain one, and that token goes back to
    // the caller.
    if (token == ')') {
      type = ArrayOf(type, count);
      token = GetTokenWithNameText();
    }
  }
  return type;
}

// Returns 0 when the token read was used up here, or the list's own delimiter when no value was
// written; the caller must then handle that token itself.
int ParseParameterDefaultValue(ParameterSymbol* parameter) {
  QX_ASSERT(parameter);
  int token = GetTokenWithNameText();
  bool negate = false;
  if (token == '-') {
    negate = true;
    token = GetTokenWithNameText();
  }
  // Taken after a possible minus has been skipped, so it belongs to the literal and not to the
  // sign.
  IRValue value = yylval->GetValue();
  switch (token) {
    case kTok_False:
      // A minus is accepted only before numbers. In front of the other literals the switch is left
      // without a default value being stored.
      if (negate) break;
      parameter->SetDefaultValue(ParameterDefaultValue(IRValue(), IRDataType(kBooleanType)));
      return 0;
    case kTok_True:
      if (negate) break;
      parameter->SetDefaultValue(
          ParameterDefaultValue(IRValue::SInt32(1), IRDataType(kBooleanType)));
      return 0;
    case kTok_Nil:
      if (negate) break;
      parameter->SetDefaultValue(ParameterDefaultValue(IRValue(), IRDataType(kNilType)));
      return 0;
    case kTok_STRING_LITERAL:
      if (negate) break;
      parameter->SetDefaultValue(
          ParameterDefaultValue(IRValue::String(value.uString), IRDataType(kStringType)));
      return 0;
    case kTok_COLOR_LITERAL:
      if (negate) break;
      parameter->SetDefaultValue(ParameterDefaultValue(value, IRDataType(kColorType)));
      return 0;
    case kTok_FLOAT_LITERAL: {
      IRValue v = IRValue::Real64(negate ? -value.uFloat64 : value.uFloat64);
      parameter->SetDefaultValue(ParameterDefaultValue(v, IRDataType(kDoubleType)));
      return 0;
    }
    case kTok_INTEGER_LITERAL:
      parameter->SetDefaultValue(
          ParameterDefaultValue(Int32Of(value, negate), IRDataType(kSInt32Type)));
      return 0;
    case ',':
    case ')':
    case kTok_EOL:
    case kTok_EndOfInput:
      // Nothing written after "=" (the host's "delimiter As String="): the
      // empty default of the parameter's type, and the token stays the list's.
      parameter->SetDefaultValue(ParameterDefaultValue(IRValue(), parameter->GetType()));
      return token;
    default:
      break;
  }
  // Reached only when no default was stored, as for a named constant. The parameter still counts
  // as optional, since the source does write a default; a mode other than required is kept.
  if (parameter->GetMode() == ParameterSymbol::kRequired)
    parameter->SetMode(ParameterSymbol::kOptional);
  return 0;
}

// parameters = { ["ByRef"|"ByVal"|"Optional"|role] name ["(" {","} ")"]
//                ["As" type] ["=" default] "," } ")"
void ParseParameterList(MethodSymbol* method) {
  QX_ASSERT(method);
  // Holds the parameter being read until a comma or the end of the list passes it to the method.
  std::unique_ptr<ParameterSymbol> pending;
  unsigned int dimensions = 0;
  bool byRef = false;
  bool optional = false;
  ParameterSymbol::Role role = ParameterSymbol::kPlain;
  auto appendPending = [&]() {
    if (pending) method->AddParameter(pending.release());
    // These marks belong to a single parameter; left set, a ByRef on one would carry over to the
    // next.
    dimensions = 0;
    byRef = false;
    optional = false;
    role = ParameterSymbol::kPlain;
  };

  int token = GetTokenWithNameText();
  for (;;) {
    switch (token) {
      case kTok_ByRef:
        byRef = true;
        break;
      case kTok_ByVal:
        byRef = false;
        break;
      case kTok_Optional:
        optional = true;
        break;
      case kTok_Extends:
        role = ParameterSymbol::kExtends;
        break;
      case kTok_Assigns:
        role = ParameterSymbol::kAssigns;
        break;
      case kTok_ParamArray:
        role = ParameterSymbol::kParamArray;
        break;
      case kTok_IDENTIFIER:
        pending.reset(new ParameterSymbol(TokenText()));
        if (optional) pending->SetMode(ParameterSymbol::kOptional);
        break;
      case '(':
        // Bounds without a comma are one dimension, and each comma adds one: "a(,)" gives 2. Other
        // tokens between the brackets are skipped.
        dimensions = 1;
        for (;;) {
          token = GetTokenWithNameText();
          if (token == ',')
            ++dimensions;
          else if (EndsParameterList(token))
            break;
        }
        // A line that ends inside the bounds ends the list too, rather than
        // taking the next line's tokens as parameters.
        if (token != ')') {
          appendPending();
          return;
        }
        break;
      case kTok_As: {
        // A type without a name before it still makes a parameter, with an empty name.
        if (!pending) pending.reset(new ParameterSymbol(string()));
        pending->mRole = role;
        IRDataType type = ParseDataType(token);
        // The type written after ParamArray is that of one element, so "ParamArray x As Integer"
        // becomes a one-dimensional array of Integer.
        if (role == ParameterSymbol::kParamArray) dimensions = 1;
        type = ArrayOf(type, dimensions);
        // Applied after the array step, so a ByRef array is a reference to the array and not an
        // array of references. A type that is already a reference is not wrapped again.
        if (byRef && type.GetMainType() != kReferenceType) type = type.AsReference();
        pending->SetType(type);
        if (pending->GetMode() != ParameterSymbol::kRequired) {
          ParameterDefaultValue value = pending->GetDefaultValue();
          // An optional parameter gets its type as the type of its empty default, in case no "="
          // follows; a default written later replaces it.
          if (value.type.Null()) {
            value.type = type;
            pending->SetDefaultValue(value);
          }
        }
        continue;  // the token after the type is handled next
      }
      case '=':
        if (pending) {
          int handedBack = ParseParameterDefaultValue(pending.get());
          // Set after the default has been read, so that it overrides the mode the default may
          // have brought.
          if (pending->Name() == string("__Selector"))
            pending->SetMode(ParameterSymbol::kDefaultOnly);
          if (handedBack) {
            // The delimiter goes through the switch again. In "a As String=, b" the comma is
            // already read; skipping it would leave a pending, and b would replace it.
            token = handedBack;
            continue;
          }
        }
        break;
      case ',':
        if (pending) appendPending();
        break;
      case ')':
      case kTok_EOL:
      case kTok_EndOfInput:
        // The last parameter has no comma after it and is added here; for "()" nothing is pending
        // and nothing is added.
        appendPending();
        return;
      default:
        break;
    }
    token = GetTokenWithNameText();
  }
}

// header = name [ "Alias" STRING ] [ "(" parameters ] [ "As" type ] [ "Handles" event ]
MethodSymbol* ParseMethodDeclaration(bool isFunction, TypeSymbol* owner, bool isShared) {
  (void)isFunction;  // Sub and Function headers read alike; the full parse checks them
  // The method is owned here while the header is read; release at the end hands it to the caller.
  std::unique_ptr<MethodSymbol> method(new MethodSymbol(ParseDeclarationName()));
  int token = GetTokenWithNameText();
  if (IsWord(token, "Alias")) {
    token = GetTokenWithNameText();
    if (token == kTok_STRING_LITERAL) method->mAliasName = yylval->GetValue().uString;
    token = GetTokenWithNameText();
  }
  // Added before the written parameters are read, so that the implicit self comes first in the
  // list.
  if (owner && !isShared) method->AddParameter(ParameterSymbol::NewImplicitSelf());
  if (token == '(') {
    ParseParameterList(method.get());
    token = GetTokenWithNameText();
  }
  // ParseReturnType moves token past the type, or leaves it alone when there is none, so the
  // Handles test below works in both cases.
  method->SetReturnType(ParseReturnType(token));
  if (owner && owner->IsA(Symbol::kClass) && token == kTok_Handles)
    ParseEventHandler(method.get(), static_cast<ClassSymbol*>(owner));
  return method.release();
}

// The header must be read first: it takes its tokens from the same lexer that ParseMethodBody then
// continues with. The caller owns the result.
MethodSymbol* ParseSubDeclaration(ClassSymbol* owner, bool isShared) {
  MethodSymbol* method = ParseMethodDeclaration(false, owner, isShared);
  ParseMethodBody(kTok_Sub, method->SourceLine());
  return method;
}

MethodSymbol* ParseFunctionDeclaration(ClassSymbol* owner, bool isShared) {
  MethodSymbol* method = ParseMethodDeclaration(true, owner, isShared);
  ParseMethodBody(kTok_Function, method->SourceLine());
  return method;
}

void ParseEventHandler(MethodSymbol* method, ClassSymbol* owner) {
  QX_ASSERT(method && owner);
  int token = GetTokenWithNameText();
  string eventName;
  // "Handles Event" names no event of its own, so the method's name is used. Any other token that
  // is not an identifier leaves the name empty, and the entry is still added.
  if (token == kTok_Event)
    eventName = method->Name();
  else if (token == kTok_IDENTIFIER)
    eventName = TokenText();
  owner->AddHandledEvent(new HandledEvent(eventName, method));
  method->mHandlesText = eventName;
}

// event = "Event" name [ "(" parameters ] [ "As" type ]
MethodSymbol* ParseEventDeclaration(ClassSymbol* owner) {
  QX_ASSERT(owner);
  std::unique_ptr<MethodSymbol> event(new MethodSymbol(ParseDeclarationName()));
  // Unlike a method header, this adds the self parameter unconditionally, as an event here has an
  // owner in every case.
  event->AddParameter(ParameterSymbol::NewImplicitSelf());
  event->SetDispatchMethod(MethodSymbol::Event);
  int token = GetTokenWithNameText();
  if (token == '(') {
    ParseParameterList(event.get());
    token = GetTokenWithNameText();
  }
  event->SetReturnType(ParseReturnType(token));
  return event.release();
}

// constant = "Const" name "=" [ "-" | "Not" ] literal
ConstantSymbol* ParseConstantDeclaration() {
  std::unique_ptr<ConstantSymbol> constant(new ConstantSymbol(ParseDeclarationName()));
  int token = GetTokenWithNameText();
  // Without "=" the constant is returned with its name alone, no value or type set.
  if (token != '=') return constant.release();
  token = GetTokenWithNameText();
  bool negate = false;
  bool invert = false;
  if (token == '-') {
    negate = true;
    token = GetTokenWithNameText();
  } else if (token == kTok_Not) {
    invert = true;
    token = GetTokenWithNameText();
  }
  IRValue literal = yylval->GetValue();
  switch (token) {
    case kTok_INTEGER_LITERAL:
      constant->SetValue(Int32Of(literal, negate));
      constant->SetType(IRDataType(kSInt32Type));
      break;
    case kTok_True:
    case kTok_False: {
      // The inequality flips the literal when "Not" was written: Not True compares true with true
      // and gives 0, Not False gives 1.
      bool value = (token == kTok_True) != invert;
      constant->SetValue(IRValue::SInt32(value ? 1 : 0));
      constant->SetType(IRDataType(kBooleanType));
      break;
    }
    case kTok_Nil:
      constant->SetValue(IRValue());
      constant->SetType(IRDataType(kNilType));
      break;
    case kTok_FLOAT_LITERAL:
      constant->SetValue(IRValue::Real64(negate ? -literal.uFloat64 : literal.uFloat64));
      constant->SetType(IRDataType(kDoubleType));
      break;
    case kTok_COLOR_LITERAL:
      constant->SetValue(literal);
      constant->SetType(IRDataType(kColorType));
      break;
    case kTok_STRING_LITERAL:
      constant->SetValue(IRValue::String(literal.uString));
      constant->SetType(IRDataType(kStringType));
      break;
    // Any other expression leaves value and type unset, but the constant is still returned, so its
    // name is known to the caller.
    default:
      break;
  }
  return constant.release();
}

}  // namespace prepass
