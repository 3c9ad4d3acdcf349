// Pre-pass readers of containers: modules, classes and interfaces line by
// line with the scope keywords and modifiers in front of each member, stored
// and computed properties with their accessor methods, and the "__Lookup"
// method that closes every class and interface.
#include <memory>

#include "Compiler/Frontend/Lexer.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Miner/DeclarationParserReaders.h"
#include "Universal/assertToDebugStr.h"

namespace prepass {

namespace {

// Adds a type to a module unless one of its name is already there.
void AddTypeUnlessPresent(ModuleSymbol* module, TypeSymbol* type, MemberSymbol::Scope scope) {
  std::unique_ptr<TypeSymbol> owned(type);
  owned->SetScope(scope);
  if (module->LookupType(owned->Name())) return;
  module->AddType(owned.release());
}

// An instance property's accessors take the object and the selector first.
void AddAccessorParameters(MethodSymbol* accessor, PropertySymbol* property,
                           ClassSymbol* ownerClass) {
  if (ownerClass && !property->mShared) {
    accessor->AddParameter(ParameterSymbol::NewImplicitSelf());
    ParameterSymbol* selector = new ParameterSymbol(string("__Selector"));
    selector->SetType(IRDataType(kSInt32Type));
    accessor->AddParameter(selector);
  }
}

void AddToOwner(MethodSymbol* accessor, ClassSymbol* ownerClass, ModuleSymbol* ownerModule) {
  accessor->SetScope(MemberSymbol::kPrivate);
  accessor->SetDispatchMethod(MethodSymbol::Normal);
  if (ownerClass)
    ownerClass->AddMethod(accessor);
  else
    ownerModule->AddMethod(accessor);
}

}  // namespace

ModuleSymbol* ParseModuleDeclaration(unsigned int depth) {
  std::unique_ptr<ModuleSymbol> module(new ModuleSymbol(ParseDeclarationName()));
  if (depth >= kMaxNesting) {
    // Its lines are read by the enclosing module instead of recursing further.
    FlagError("modules nested too deeply");
    return module.release();
  }
  MemberSymbol::Scope scope = MemberSymbol::kPublic;
  bool soft = false;
  for (;;) {
    int token = GetToken();
    bool keepScope = false;
    switch (token) {
      case kTok_Public:
      case kTok_Global:
        break;
      case kTok_Private:
        scope = MemberSymbol::kPrivate;
        keepScope = true;
        break;
      case kTok_Protected:
        scope = MemberSymbol::kProtected;
        keepScope = true;
        break;
      case kTok_Shared:
        keepScope = true;
        break;
      case kTok_Soft:
        soft = true;
        break;
      case kTok_Dim:
        token = GetToken();
        // "Dim" alone on its line declares nothing; the line end is not a name.
        if (token == kTok_EOL || token == kTok_EndOfInput) break;
        [[fallthrough]];  // the token is the property's name
      case kTok_IDENTIFIER: {
        PropertySymbol* property = ParsePropertyDeclaration();
        property->SetScope(scope);
        module->AddProperty(property);
        break;
      }
      case kTok_Property: {
        PropertySymbol* property = ParsePropertyBlockDeclaration(nullptr, module.get(), false);
        property->SetScope(scope);
        module->AddProperty(property);
        break;
      }
      case kTok_Const: {
        ConstantSymbol* constant = ParseConstantDeclaration();
        constant->SetScope(scope);
        module->AddConstant(constant);
        break;
      }
      case kTok_Declare: {
        MethodSymbol* method = ParseExternalDeclaration(soft, nullptr);
        method->SetScope(scope);
        module->AddMethod(method);
        soft = false;
        break;
      }
      case kTok_Sub:
      case kTok_Function: {
        MethodSymbol* method = token == kTok_Sub ? ParseSubDeclaration(nullptr, false)
                                                 : ParseFunctionDeclaration(nullptr, false);
        method->SetScope(scope);
        module->AddMethod(method);
        break;
      }
      case kTok_Class:
        AddTypeUnlessPresent(module.get(), ParseClassDeclaration(), scope);
        break;
      case kTok_Interface:
        AddTypeUnlessPresent(module.get(), ParseInterfaceDeclaration(), scope);
        break;
      case kTok_Structure:
        AddTypeUnlessPresent(module.get(), ParseStructureDeclaration(), scope);
        break;
      case kTok_Enum:
        AddTypeUnlessPresent(module.get(), ParseEnumDeclaration(), scope);
        break;
      case kTok_Delegate:
        AddTypeUnlessPresent(module.get(), ParseDelegateDeclaration(), scope);
        break;
      case kTok_Module: {
        std::unique_ptr<ModuleSymbol> inner(ParseModuleDeclaration(depth + 1));
        inner->SetScope(scope);
        if (!module->LookupModule(inner->Name())) module->AddModule(inner.release());
        break;
      }
      case kTok_End:
        token = GetToken();
        if (token == kTok_Module) return module.release();
        if (token == kTok_Class || token == kTok_Interface || token == kTok_Sub ||
            token == kTok_Function) {
          FlagError("bad block ender in module");
          return module.release();
        }
        DropRestOfLine(token);
        break;
      case kTok_EOL:
        break;
      case kTok_EndOfInput:
        FlagError("end of input in module");
        return module.release();
      default:
        soft = false;
        DropRestOfLine(token);
        break;
    }
    if (!keepScope) scope = MemberSymbol::kPublic;
  }
}

ClassSymbol* ParseClassDeclaration() {
  std::unique_ptr<ClassSymbol> theClass(new ClassSymbol(ParseDeclarationName()));
  MemberSymbol::Scope scope = MemberSymbol::kPublic;
  bool shared = false;
  bool soft = false;
  for (;;) {
    int token = GetToken();
    bool keepModifiers = false;
    bool done = false;
    switch (token) {
      case kTok_Inherits:
        if (theClass->GetSuperclassType().Null()) {
          int after = 0;
          theClass->SetSuperclassType(ParseDataType(after));
        }
        break;
      case kTok_Implements: {
        int after = 0;
        theClass->AddImplementedInterface(ParseDataType(after));
        break;
      }
      case kTok_Public:
        scope = MemberSymbol::kPublic;
        keepModifiers = true;
        break;
      case kTok_Private:
        scope = MemberSymbol::kPrivate;
        keepModifiers = true;
        break;
      case kTok_Protected:
        scope = MemberSymbol::kProtected;
        keepModifiers = true;
        break;
      case kTok_Shared:
        shared = true;
        keepModifiers = true;
        break;
      case kTok_Soft:
        soft = true;
        keepModifiers = true;
        break;
      case kTok_Property: {
        PropertySymbol* property = ParsePropertyBlockDeclaration(theClass.get(), nullptr, shared);
        property->SetScope(scope);
        theClass->AddProperty(property);
        break;
      }
      case kTok_Dim:
        token = GetToken();
        // Without a name nothing is declared; the end of input comes back next.
        if (token != kTok_IDENTIFIER) break;
        [[fallthrough]];  // a stored property named by the identifier
      case kTok_IDENTIFIER: {
        PropertySymbol* property = ParsePropertyDeclaration();
        property->mShared = shared;
        property->SetScope(scope);
        theClass->AddProperty(property);
        break;
      }
      case kTok_Event: {
        MethodSymbol* event = ParseEventDeclaration(theClass.get());
        event->SetScope(MemberSymbol::kPrivate);
        theClass->AddEvent(event);
        break;
      }
      case kTok_Const: {
        ConstantSymbol* constant = ParseConstantDeclaration();
        constant->SetScope(scope);
        theClass->AddConstant(constant);
        break;
      }
      case kTok_Declare: {
        MethodSymbol* method = ParseExternalDeclaration(soft, theClass.get());
        method->SetScope(scope);
        theClass->AddMethod(method);
        break;
      }
      case kTok_Sub:
      case kTok_Function: {
        MethodSymbol* method = token == kTok_Sub ? ParseSubDeclaration(theClass.get(), shared)
                                                 : ParseFunctionDeclaration(theClass.get(), shared);
        method->SetScope(scope);
        theClass->AddMethod(method);
        if (scope != MemberSymbol::kPrivate && method->IsInstanceMethod())
          method->SetDispatchMethod(MethodSymbol::Vtable);
        break;
      }
      case kTok_End:
        token = GetToken();
        if (token == kTok_Class) {
          done = true;
        } else if (token == kTok_Interface || token == kTok_Module || token == kTok_Sub ||
                   token == kTok_Function) {
          FlagError("bad block end in class");
          done = true;
        } else {
          DropRestOfLine(token);
        }
        break;
      case kTok_EOL:
        break;
      case kTok_EndOfInput:
        FlagError("end of input in class");
        done = true;
        break;
      default:
        DropRestOfLine(token);
        break;
    }
    if (done) break;
    if (!keepModifiers) {
      scope = MemberSymbol::kPublic;
      shared = false;
      soft = false;
    }
  }
  theClass->AddMethod(MakeClassLookupFunction());
  return theClass.release();
}

InterfaceSymbol* ParseInterfaceDeclaration() {
  std::unique_ptr<InterfaceSymbol> theInterface(new InterfaceSymbol(ParseDeclarationName()));
  for (bool done = false; !done;) {
    int token = GetToken();
    switch (token) {
      case kTok_Sub:
      case kTok_Function: {
        MethodSymbol* method =
            ParseMethodDeclaration(token == kTok_Function, theInterface.get(), false);
        method->SetDispatchMethod(MethodSymbol::Vtable);
        theInterface->AddMethod(method);
        break;
      }
      case kTok_Inherits:
        if (theInterface->GetSuperclassType().Null()) {
          int after = 0;
          theInterface->SetSuperclassType(ParseDataType(after));
        }
        break;
      case kTok_EOL:
        break;
      case kTok_End:
        token = GetToken();
        if (token == kTok_Interface) {
          done = true;
        } else if (token == kTok_Class || token == kTok_Module || token == kTok_Sub ||
                   token == kTok_Function) {
          FlagError("bad block ender in interface");
          done = true;
        } else {
          DropRestOfLine(token);
        }
        break;
      case kTok_EndOfInput:
        FlagError("end of input in interface");
        done = true;
        break;
      default:
        DropRestOfLine(token);
        break;
    }
  }
  theInterface->AddMethod(MakeClassLookupFunction());
  return theInterface.release();
}

// stored property = name [ "(" { "," } ")" ] [ "As" type ]
PropertySymbol* ParsePropertyDeclaration() {
  std::unique_ptr<PropertySymbol> property(new PropertySymbol(TokenText()));
  int token = GetToken();
  unsigned int count = 0;
  if (token == '(') {
    count = 1;
    for (;;) {
      token = GetToken();
      if (token == ',')
        ++count;
      else if (token == ')' || token == kTok_EOL || token == kTok_EndOfInput)
        break;
    }
    // The line end that closed unbalanced bounds is the line's end, not a
    // token to read past.
    if (token == ')') token = GetToken();
  }
  if (token == kTok_As) {
    int after = 0;
    property->SetType(ArrayOf(ParseDataType(after), count));
  }
  return property.release();
}

// computed property = "Property" name [ "As" type ] { "Get" body | "Set" body } "End" "Property"
PropertySymbol* ParsePropertyBlockDeclaration(ClassSymbol* ownerClass, ModuleSymbol* ownerModule,
                                              bool shared) {
  QX_ASSERT(ownerClass || ownerModule);
  std::unique_ptr<PropertySymbol> property(new PropertySymbol(ParseDeclarationName()));
  property->mShared = shared;
  property->mCustomAccessors = true;
  int token = GetToken();
  if (token == kTok_As) {
    int after = 0;
    property->SetType(ParseDataType(after));
  }
  for (;;) {
    token = GetToken();
    if (token == kTok_EndOfInput) break;
    if (token == kTok_End) {
      token = GetToken();
      if (token == kTok_Property) break;
      if (token == kTok_Class || token == kTok_Module || token == kTok_Interface ||
          token == kTok_Sub || token == kTok_Function) {
        FlagError("bad block ender in computed property");
        break;
      }
      if (token == kTok_EndOfInput) break;
    } else if (IsWord(token, "Get")) {
      property->SetGetter(ParseGetterDeclaration(property.get(), ownerClass, ownerModule));
    } else if (IsWord(token, "Set")) {
      property->SetSetter(ParseSetterDeclaration(property.get(), ownerClass, ownerModule));
    }
  }
  return property.release();
}

MethodSymbol* ParseGetterDeclaration(PropertySymbol* property, ClassSymbol* ownerClass,
                                     ModuleSymbol* ownerModule) {
  QX_ASSERT(property);
  QX_ASSERT(ownerClass || ownerModule);
  MethodSymbol* getter = new MethodSymbol(QualifyName(property->Name(), string("Get")));
  getter->SetReturnType(property->GetType());
  AddAccessorParameters(getter, property, ownerClass);
  AddToOwner(getter, ownerClass, ownerModule);
  ParseMethodBody(kTok_IDENTIFIER);
  return getter;
}

MethodSymbol* ParseSetterDeclaration(PropertySymbol* property, ClassSymbol* ownerClass,
                                     ModuleSymbol* ownerModule) {
  QX_ASSERT(property);
  QX_ASSERT(ownerClass || ownerModule);
  MethodSymbol* setter = new MethodSymbol(QualifyName(property->Name(), string("Set")));
  AddAccessorParameters(setter, property, ownerClass);
  ParameterSymbol* value = new ParameterSymbol(string("value"));
  value->SetType(property->GetType());
  setter->AddParameter(value);
  AddToOwner(setter, ownerClass, ownerModule);
  ParseMethodBody(kTok_IDENTIFIER);
  return setter;
}

MethodSymbol* MakeClassLookupFunction() {
  MethodSymbol* lookup = new MethodSymbol(string("__Lookup"));
  lookup->SetReturnType(IRDataType(kClassType));
  lookup->SetDispatchMethod(MethodSymbol::Normal);
  lookup->SetScope(MemberSymbol::kPrivate);
  return lookup;
}

}  // namespace prepass
