// Pre-pass readers of the type declarations only a module holds: structures
// with their fields, enums with element type and values, and delegates.
#include <memory>

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Miner/DeclarationParserReaders.h"
#include "Compiler/SemBase.h"
#include "Universal/assertToDebugStr.h"

namespace prepass {

namespace {

// A bound or a string size must fit 32 bits; a 64-bit literal is an error.
bool FitsInt32(int token) {
  SimpleDataType type = yylval->GetType().GetMainType();
  if (token == kTok_INTEGER_LITERAL && (type == kSInt64Type || type == kUInt64Type)) {
    FlagError("integer literal out of range");
    return false;
  }
  return true;
}

}  // namespace

// structure = "Structure" name { field } "End" "Structure"
StructureSymbol* ParseStructureDeclaration() {
  std::unique_ptr<StructureSymbol> structure(new StructureSymbol(ParseDeclarationName()));
  for (;;) {
    int token = GetTokenWithNameText();
    switch (token) {
      case kTok_End:
        token = GetTokenWithNameText();
        if (token == kTok_Structure) return structure.release();
        DropRestOfLine(token);
        break;
      case kTok_IDENTIFIER:
        CreateStructureFieldDeclaration(structure.get());
        break;
      case kTok_EOL:
        break;
      case kTok_EndOfInput:
        return structure.release();
      default:
        DropRestOfLine(token);
        break;
    }
  }
}

void CreateStructureFieldDeclaration(StructureSymbol* owner) {
  QX_ASSERT(owner);
  std::unique_ptr<StructureFieldSymbol> field(new StructureFieldSymbol(TokenText()));
  bool isArray = false;
  int bound = -1;
  IRDataType type;
  unsigned int stringSize = 0;
  ParseStructureField(isArray, bound, type, stringSize);
  if (isArray) {
    field->mUpperBound = bound;
    field->SetType(ArrayOf(type, 1));
  } else {
    field->SetType(type);
  }
  field->mStringSize = stringSize;
  owner->AddField(field.release());
}

// field = name [ "(" [ "-" ] [ INTEGER ] ")" ] [ "As" type ] [ "*" INTEGER ]
void ParseStructureField(bool& isArray, int& bound, IRDataType& type, unsigned int& stringSize) {
  int token = GetTokenWithNameText();
  isArray = false;
  bound = -1;
  if (token == '(') {
    isArray = true;
    token = GetTokenWithNameText();
    bool negate = false;
    if (token == '-') {
      negate = true;
      token = GetTokenWithNameText();
    }
    if (token == kTok_INTEGER_LITERAL) {
      if (FitsInt32(token)) {
        uint32_t bits = static_cast<uint32_t>(yylval->GetValue().uSInt32);
        bound = static_cast<int32_t>(negate ? 0u - bits : bits);
      }
      token = GetTokenWithNameText();
    }
    if (token == ')') token = GetTokenWithNameText();
  }
  if (token == kTok_As) type = ParseDataType(token);
  stringSize = 0;
  if (token == '*') {
    token = GetTokenWithNameText();
    if (token == kTok_INTEGER_LITERAL && FitsInt32(token))
      stringSize = static_cast<uint32_t>(yylval->GetValue().uSInt32);
  }
}

// enum = "Enum" name [ "As" type ] { element } "End" "Enum"
EnumSymbol* ParseEnumDeclaration() {
  std::unique_ptr<EnumSymbol> theEnum(new EnumSymbol(ParseDeclarationName()));
  int token = GetTokenWithNameText();
  if (token == kTok_As) {
    int after = 0;
    SimpleDataType element = ParseDataType(after).GetMainType();
    if (element == kObjectType || element == kStructureType) {
      // Elements of these types cannot be typed by the enum; reading on as
      // Integer keeps the table sound while the error stops the compile.
      FlagError("invalid enum element type");
      element = kSInt32Type;
    }
    theEnum->SetElementType(IRDataType(element));
  } else {
    theEnum->SetElementType(IRDataType(kSInt32Type));
  }
  for (;;) {
    token = GetTokenWithNameText();
    switch (token) {
      case kTok_End:
        token = GetTokenWithNameText();
        if (token == kTok_Enum) return theEnum.release();
        DropRestOfLine(token);
        break;
      case kTok_IDENTIFIER: {
        ConstantSymbol* element = ParseEnumValue(theEnum.get());
        element->SetScope(MemberSymbol::kPublic);
        theEnum->AddConstant(element);
        break;
      }
      case kTok_EOL:
        break;
      case kTok_EndOfInput:
        return theEnum.release();
      default:
        DropRestOfLine(token);
        break;
    }
  }
}

// element = name [ "=" ( [ "-" ] INTEGER | name ) ]
ConstantSymbol* ParseEnumValue(EnumSymbol* owner) {
  QX_ASSERT(owner);
  std::unique_ptr<ConstantSymbol> element(new ConstantSymbol(TokenText()));
  IRDataType type(owner->mElementType);
  element->SetType(type);
  if (!type.IsInteger()) return element.release();
  int token = GetTokenWithNameText();
  if (token == '=' || token == kTok_ASSIGN) {
    token = GetTokenWithNameText();
    bool negate = false;
    if (token == '-') {
      negate = true;
      token = GetTokenWithNameText();
    }
    IRValue value;
    if (token == kTok_INTEGER_LITERAL) {
      IRValue literal = yylval->GetValue();
      if (type.StorageSize() == 8) {
        long long wide = literal.AsSInt64(yylval->GetType());
        if (negate) wide = static_cast<long long>(0ull - static_cast<unsigned long long>(wide));
        value = IRValue::SInt64(wide);
      } else {
        uint32_t bits = static_cast<uint32_t>(literal.uSInt32);
        value = IRValue::SInt32(static_cast<long>(static_cast<int32_t>(negate ? 0u - bits : bits)));
      }
    } else if (token == kTok_IDENTIFIER && !negate) {
      // A constant's name, which translation resolves: the members after it
      // carry it on, their numeric part counting from it.
      value.uString = TokenText();
    }
    element->SetValue(value);
  } else {
    element->SetValue(owner->NextDefaultElementValue());
  }
  return element.release();
}

// delegate = "Delegate" ("Sub"|"Function") name [ "(" parameters ] [ "As" type ]
DelegateSymbol* ParseDelegateDeclaration() {
  GetTokenWithNameText();  // Sub or Function: the return type alone decides
  std::unique_ptr<DelegateSymbol> theDelegate(new DelegateSymbol(ParseDeclarationName()));
  MethodSymbol* invoker = theDelegate->Invoker();
  int token = GetTokenWithNameText();
  if (token == '(') {
    ParseParameterList(invoker);
    token = GetTokenWithNameText();
  }
  invoker->SetReturnType(ParseReturnType(token));
  return theDelegate.release();
}

}  // namespace prepass
