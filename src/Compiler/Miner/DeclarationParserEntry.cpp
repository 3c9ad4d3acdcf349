// Entry points of the pre-pass: a whole source text into a unit table (with
// the top level of the unit read here), and the host's one-line method and
// property declarations. Each call cleans up after itself: the delegate and
// error flag, and, outside a compile, the nodes and literals the lexer made.
#include <memory>

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Miner/DeclarationParser.h"
#include "Compiler/Miner/DeclarationParserReaders.h"
#include "Compiler/SemBase.h"

namespace {

// Lives for one entry call. Outside a compile the lexer interns literals in a
// process-wide pool and its nodes join the process-wide list; both would grow
// with every script a host reads, so what this call added is freed on return.
class PrePassScope {
 public:
  PrePassScope(char const* text, CompilerDelegate* delegate)
      : mOutsideCompile(gContext == nullptr), mPool(CurrentTLP()), mFirstLiteral(0) {
    mFirstLiteral = mPool->mOwnedAddrs.size();
    InitLexer(text);
    prepass::sDelegate = delegate;
    prepass::sSyntaxError = false;
  }
  ~PrePassScope() {
    prepass::sDelegate = nullptr;
    prepass::sSyntaxError = false;
    prepass::ForgetTypeNames();
    ReleaseLexerText();
    if (!mOutsideCompile || gContext) return;
    // Nodes first: value nodes point at the literals.
    SemBase::PostCompileCleanup();
    yylval = nullptr;
    kNullSemBase = nullptr;
    FreeLiterals();
  }
  PrePassScope(PrePassScope const&) = delete;
  PrePassScope& operator=(PrePassScope const&) = delete;

 private:
  void FreeLiterals() {
    SimpleVector<TacAddr*>& owned = mPool->mOwnedAddrs;
    while (owned.size() > mFirstLiteral) {
      TacAddr* addr = owned.pop_back();
      IRValue const& value = addr->GetValue();
      TacAddr* entry = nullptr;
      if (mPool->mInt32Literals.GetEntry(value.uSInt32, entry) && entry == addr)
        mPool->mInt32Literals.RemoveEntry(value.uSInt32);
      if (mPool->mUInt32Literals.GetEntry(value.uSInt32, entry) && entry == addr)
        mPool->mUInt32Literals.RemoveEntry(value.uSInt32);
      if (mPool->mStringLiterals.GetEntry(value.uString, entry) && entry == addr)
        mPool->mStringLiterals.DeleteEntry(value.uString);
      delete addr;
    }
  }

  bool mOutsideCompile;
  TacLiteralPool* mPool;
  unsigned long mFirstLiteral;
};

MemberSymbol::Scope ReadScopeKeyword(int& token) {
  MemberSymbol::Scope scope = MemberSymbol::kPublic;
  if (token == kTok_Private)
    scope = MemberSymbol::kPrivate;
  else if (token == kTok_Protected)
    scope = MemberSymbol::kProtected;
  else if (token != kTok_Public)
    return scope;
  token = GetTokenWithNameText();
  return scope;
}

}  // namespace

namespace prepass {

void ParseTopLevelDeclarations(UnitSymbolTable* unit) {
  for (;;) {
    int token = GetTokenWithNameText();
    switch (token) {
      case kTok_Const:
        unit->AddConstant(ParseConstantDeclaration());
        break;
      case kTok_Sub:
        unit->AddMethod(ParseSubDeclaration(nullptr, false));
        break;
      case kTok_Function:
        unit->AddMethod(ParseFunctionDeclaration(nullptr, false));
        break;
      case kTok_Dim:
        ParseTopLevelVariableDeclarations(unit);
        break;
      case kTok_Interface:
      case kTok_Class: {
        std::unique_ptr<TypeSymbol> type(token == kTok_Class
                                             ? static_cast<TypeSymbol*>(ParseClassDeclaration())
                                             : ParseInterfaceDeclaration());
        if (!unit->LookupType(type->Name())) unit->AddType(type.release());
        break;
      }
      case kTok_Module:
        unit->AddModule(ParseModuleDeclaration(0));
        break;
      case kTok_HashIf:
      case kTok_HashElseIf:
      case kTok_HashElse:
      case kTok_HashEndIf:
        ReadDirective(token);
        break;
      case kTok_EOL:
        break;
      case kTok_EndOfInput:
        return;
      default:
        while (token != kTok_EOL && token != kTok_EndOfInput) token = GetTokenWithNameText();
        if (token == kTok_EndOfInput) return;
        break;
    }
  }
}

// Dim name [ "(" bounds ")" ] { "," name [ "(" bounds ")" ] } "As" type [ "," ... ]
void ParseTopLevelVariableDeclarations(UnitSymbolTable* unit) {
  SimpleVector<string> names;
  SimpleVector<unsigned int> counts;
  for (;;) {
    int token = GetTokenWithNameText();
    // Closing parentheses of nested bounds ("a(f(1, 2))") are passed over too.
    while (token == ',' || token == ')') token = GetTokenWithNameText();
    if (token == kTok_IDENTIFIER) {
      names.push_back(TokenText());
      counts.push_back(0);
      continue;
    }
    if (token == '(') {
      if (counts.size() == 0) counts.push_back(0);
      unsigned long last = counts.size() - 1;
      counts[last] = counts[last] + 1;
      for (;;) {
        token = GetTokenWithNameText();
        if (token == ',')
          counts[last] = counts[last] + 1;
        else if (token == ')' || token == kTok_EOL || token == kTok_EndOfInput)
          break;
      }
      // The line ended inside the bounds: the statement is over.
      if (token != ')') return;
      continue;
    }
    if (token != kTok_As) return;
    int after = 0;
    IRDataType type = ParseDataType(after);
    // Bounds written before any name ("Dim (3) As Integer") pair with no name
    // and are ignored; names and counts pair from the first name on.
    unsigned long skip = counts.size() > names.size() ? counts.size() - names.size() : 0;
    for (unsigned long i = 0; i < names.size(); ++i) {
      std::unique_ptr<PropertySymbol> property(new PropertySymbol(names[i]));
      property->SetType(ArrayOf(type, counts[i + skip]));
      unit->AddProperty(property.release());
    }
    names.deleteAll();
    counts.deleteAll();
    if (after == kTok_EOL || after == kTok_EndOfInput) return;
  }
}

}  // namespace prepass

UnitSymbolTable* ParseDeclarations(string unitName, string source, CompilerDelegate* delegate,
                                   DirectiveForesight* foresight) {
  std::unique_ptr<UnitSymbolTable> unit(new UnitSymbolTable(unitName));
  PrePassScope scope(source.CString(), delegate);
  prepass::ResetDirectives(foresight);
  prepass::ParseTopLevelDeclarations(unit.get());
  prepass::ResetDirectives(nullptr);
  if (prepass::sSyntaxError) return nullptr;
  return unit.release();
}

MethodSymbol* ExtractMethodDeclaration(string declaration, TypeSymbol* owner) {
  PrePassScope scope(declaration.CString(), nullptr);
  int token = GetTokenWithNameText();
  MemberSymbol::Scope memberScope = ReadScopeKeyword(token);
  bool shared = token == kTok_Shared;
  if (shared) token = GetTokenWithNameText();
  if (token != kTok_Sub && token != kTok_Function) return nullptr;
  MethodSymbol* method = prepass::ParseMethodDeclaration(token == kTok_Function, owner, shared);
  method->SetScope(memberScope);
  return method;
}

PropertySymbol* ExtractPropertyDeclaration(string declaration) {
  PrePassScope scope(declaration.CString(), nullptr);
  int token = GetTokenWithNameText();
  MemberSymbol::Scope memberScope = ReadScopeKeyword(token);
  bool shared = token == kTok_Shared;
  if (shared) token = GetTokenWithNameText();
  if (token == kTok_Dim) token = GetTokenWithNameText();
  if (token != kTok_IDENTIFIER) return nullptr;
  PropertySymbol* property = prepass::ParsePropertyDeclaration();
  property->SetScope(memberScope);
  property->mShared = shared;
  return property;
}
