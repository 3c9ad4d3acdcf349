// Pre-pass reader of external declarations: "Declare Sub|Function" in a
// module or class, naming a library function or a message selector.
#include <memory>

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Miner/DeclarationParserReaders.h"
#include "Compiler/SemBase.h"

namespace prepass {

// external = ["Soft"] "Declare" ("Sub"|"Function") name "Lib" library
//            [("Alias"|"Selector") STRING] ["(" parameters] ["As" type]
MethodSymbol* ParseExternalDeclaration(bool soft, ClassSymbol* owner) {
  int token = GetTokenWithNameText();
  if (token != kTok_Sub && token != kTok_Function) return new MethodSymbol(string());
  bool isFunction = token == kTok_Function;
  std::unique_ptr<MethodSymbol> method(new MethodSymbol(ParseDeclarationName()));
  string linkName = method->Name();
  method->SetExternal(true);
  if (soft) method->SetDispatchMethod(MethodSymbol::WeakLinkedAddress);
  if (owner) method->AddParameter(ParameterSymbol::NewImplicitSelf());

  token = GetTokenWithNameText();
  if (token == kTok_Lib) {
    GetTokenWithNameText();
    // A constant's name gives the empty library: only a literal carries text.
    method->SetSourceLibrary(yylval->GetValue().uString);
  }
  token = GetTokenWithNameText();
  bool selector = IsWord(token, "Selector");
  if (selector || IsWord(token, "Alias")) {
    if (selector) method->SetDispatchMethod(MethodSymbol::ObjCMsgSend);
    token = GetTokenWithNameText();
    // An empty text names nothing: the declared name stays the link name.
    if (token == kTok_STRING_LITERAL && yylval->GetValue().uString.Length() > 0)
      linkName = yylval->GetValue().uString;
    token = GetTokenWithNameText();
  }
  if (token == '(') {
    ParseParameterList(method.get());
    if (isFunction) token = GetTokenWithNameText();
  }
  if (isFunction) method->SetReturnType(ParseReturnType(token));

  if (method->GetDispatchMethod() == MethodSymbol::ObjCMsgSend) {
    ParameterSymbol* sel = new ParameterSymbol(string("_sel"));
    sel->SetType(IRDataType(kPtrType));
    sel->SetMode(ParameterSymbol::kOptional);
    unsigned int position = linkName[0] == '#' ? 2 : 1;
    if (method->CountParameters() > position - 1)
      method->InsertParameter(position, sel);
    else
      method->AddParameter(sel);
  }
  if (linkName.Length() > 0) method->SetLinkID(linkName);
  return method.release();
}

}  // namespace prepass
