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

// What sets the member lines of one container kind apart; the rest of
// ReadMembers is the same for modules and classes.
struct MemberRules {
  int endWord;                 // "End" and this word close the block
  int foreignEnds[4];          // "End" and one of these close it with an error
  char const* foreignEndError;
  char const* endOfInputError;
  bool globalIsPublic;         // "Global" is a scope keyword (else an unknown line)
  bool typeMembers;            // Class, Interface, Structure, Enum, Delegate, Module lines
  bool classMembers;           // Inherits, Implements, Event, Shared members, Vtable dispatch
  bool softKeepsScope;         // "Soft" leaves the pending scope (else back to Public)
  bool softLastsUntilDeclare;  // only Declare or an unknown line clears the soft flag
  bool dimTakesAnyName;        // any token after "Dim" but a line end names the property
};

constexpr MemberRules kModuleMembers = {
    kTok_Module, {kTok_Class, kTok_Interface, kTok_Sub, kTok_Function},
    "bad block ender in module", "end of input in module",
    /*globalIsPublic*/ true, /*typeMembers*/ true, /*classMembers*/ false,
    /*softKeepsScope*/ false, /*softLastsUntilDeclare*/ true, /*dimTakesAnyName*/ true};

constexpr MemberRules kClassMembers = {
    kTok_Class, {kTok_Interface, kTok_Module, kTok_Sub, kTok_Function},
    "bad block end in class", "end of input in class",
    /*globalIsPublic*/ false, /*typeMembers*/ false, /*classMembers*/ true,
    /*softKeepsScope*/ true, /*softLastsUntilDeclare*/ false, /*dimTakesAnyName*/ false};

// A type declared inside a module, after its keyword.
TypeSymbol* ParseTypeDeclaration(int keyword) {
  switch (keyword) {
    case kTok_Class: return ParseClassDeclaration();
    case kTok_Interface: return ParseInterfaceDeclaration();
    case kTok_Structure: return ParseStructureDeclaration();
    case kTok_Enum: return ParseEnumDeclaration();
    default: return ParseDelegateDeclaration();
  }
}

// The module or the class whose members are read; exactly one is set.
struct Container {
  ModuleSymbol* module;
  ClassSymbol* theClass;

  MethodDeclarationListOwner* Methods() const {
    return theClass ? static_cast<MethodDeclarationListOwner*>(theClass) : module;
  }
  void AddProperty(PropertySymbol* property) const {
    theClass ? theClass->AddProperty(property) : module->AddProperty(property);
  }
  void AddConstant(ConstantSymbol* constant) const {
    theClass ? theClass->AddConstant(constant) : module->AddConstant(constant);
  }
};

// Reads member lines through the container's End line (or an error end).
// Scope keywords and modifiers in front of a member stay pending for it.
void ReadMembers(MemberRules const& rules, Container const& c, unsigned int depth) {
  MemberSymbol::Scope scope = MemberSymbol::kPublic;
  bool shared = false;
  bool soft = false;
  for (;;) {
    int token = GetTokenWithNameText();
    bool modifier = false;
    bool unknown = false;
    switch (token) {
      case kTok_Global:
        if (!rules.globalIsPublic) {
          unknown = true;
          break;
        }
        [[fallthrough]];
      case kTok_Public:
        scope = MemberSymbol::kPublic;
        modifier = true;
        break;
      case kTok_Private:
        scope = MemberSymbol::kPrivate;
        modifier = true;
        break;
      case kTok_Protected:
        scope = MemberSymbol::kProtected;
        modifier = true;
        break;
      case kTok_Shared:
        if (rules.classMembers) shared = true;
        modifier = true;
        break;
      case kTok_Soft:
        soft = true;
        modifier = rules.softKeepsScope;
        break;
      case kTok_Inherits:
        if (!rules.classMembers) {
          unknown = true;
        } else if (c.theClass->GetSuperclassType().Null()) {
          int after = 0;
          c.theClass->SetSuperclassType(ParseDataType(after));
        }
        break;
      case kTok_Implements:
        if (!rules.classMembers) {
          unknown = true;
        } else {
          int after = 0;
          c.theClass->AddImplementedInterface(ParseDataType(after));
        }
        break;
      case kTok_Dim:
        token = GetTokenWithNameText();
        // A bare "Dim" declares nothing; its line end is not a name.
        if (rules.dimTakesAnyName ? token == kTok_EOL || token == kTok_EndOfInput
                                  : token != kTok_IDENTIFIER)
          break;
        [[fallthrough]];  // the token names a stored property
      case kTok_IDENTIFIER: {
        PropertySymbol* property = ParsePropertyDeclaration();
        property->mShared = shared;
        property->SetScope(scope);
        c.AddProperty(property);
        break;
      }
      case kTok_Property: {
        PropertySymbol* property = ParsePropertyBlockDeclaration(c.theClass, c.module, shared);
        property->SetScope(scope);
        c.AddProperty(property);
        break;
      }
      case kTok_Event:
        if (!rules.classMembers) {
          unknown = true;
        } else {
          MethodSymbol* event = ParseEventDeclaration(c.theClass);
          event->SetScope(MemberSymbol::kPrivate);
          c.theClass->AddEvent(event);
        }
        break;
      case kTok_Const: {
        ConstantSymbol* constant = ParseConstantDeclaration();
        constant->SetScope(scope);
        c.AddConstant(constant);
        break;
      }
      case kTok_Declare: {
        MethodSymbol* method = ParseExternalDeclaration(soft, c.theClass);
        method->SetScope(scope);
        c.Methods()->AddMethod(method);
        soft = false;
        break;
      }
      case kTok_Sub:
      case kTok_Function: {
        MethodSymbol* method = token == kTok_Sub ? ParseSubDeclaration(c.theClass, shared)
                                                 : ParseFunctionDeclaration(c.theClass, shared);
        method->SetScope(scope);
        c.Methods()->AddMethod(method);
        if (c.theClass && scope != MemberSymbol::kPrivate && method->IsInstanceMethod())
          method->SetDispatchMethod(MethodSymbol::Vtable);
        break;
      }
      case kTok_Class:
      case kTok_Interface:
      case kTok_Structure:
      case kTok_Enum:
      case kTok_Delegate:
      case kTok_Module:
        if (!rules.typeMembers) {
          unknown = true;
        } else if (token == kTok_Module) {
          std::unique_ptr<ModuleSymbol> inner(ParseModuleDeclaration(depth + 1));
          inner->SetScope(scope);
          if (!c.module->LookupModule(inner->Name())) c.module->AddModule(inner.release());
        } else {
          AddTypeUnlessPresent(c.module, ParseTypeDeclaration(token), scope);
        }
        break;
      case kTok_End:
        token = GetTokenWithNameText();
        if (token == rules.endWord) return;
        for (int foreign : rules.foreignEnds) {
          if (token != foreign) continue;
          FlagError(rules.foreignEndError);
          return;
        }
        DropRestOfLine(token);
        break;
      case kTok_EOL:
        break;
      case kTok_EndOfInput:
        // At the container's own line: reading stopped past the last one.
        FlagError(rules.endOfInputError, c.theClass ? c.theClass->SourceLine() : c.module->SourceLine());
        return;
      default:
        unknown = true;
        break;
    }
    if (unknown) {
      soft = false;
      DropRestOfLine(token);
    }
    if (!modifier) {
      scope = MemberSymbol::kPublic;
      shared = false;
      if (!rules.softLastsUntilDeclare) soft = false;
    }
  }
}

}  // namespace

ModuleSymbol* ParseModuleDeclaration(unsigned int depth) {
  std::unique_ptr<ModuleSymbol> module(new ModuleSymbol(ParseDeclarationName()));
  if (depth >= kMaxNesting) {
    // Its lines are read by the enclosing module instead of recursing further.
    FlagError("modules nested too deeply");
    return module.release();
  }
  ReadMembers(kModuleMembers, Container{module.get(), nullptr}, depth);
  return module.release();
}

ClassSymbol* ParseClassDeclaration() {
  std::unique_ptr<ClassSymbol> theClass(new ClassSymbol(ParseDeclarationName()));
  ReadMembers(kClassMembers, Container{nullptr, theClass.get()}, 0);
  theClass->AddMethod(MakeClassLookupFunction());
  return theClass.release();
}

InterfaceSymbol* ParseInterfaceDeclaration() {
  std::unique_ptr<InterfaceSymbol> theInterface(new InterfaceSymbol(ParseDeclarationName()));
  for (bool done = false; !done;) {
    int token = GetTokenWithNameText();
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
        token = GetTokenWithNameText();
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
        FlagError("end of input in interface", theInterface->SourceLine());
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
  int token = GetTokenWithNameText();
  unsigned int count = 0;
  if (token == '(') {
    count = 1;
    for (;;) {
      token = GetTokenWithNameText();
      if (token == ',')
        ++count;
      else if (token == ')' || token == kTok_EOL || token == kTok_EndOfInput)
        break;
    }
    // The line end that closed unbalanced bounds is the line's end, not a
    // token to read past.
    if (token == ')') token = GetTokenWithNameText();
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
  int token = GetTokenWithNameText();
  if (token == kTok_As) {
    int after = 0;
    property->SetType(ParseDataType(after));
  }
  for (;;) {
    token = GetTokenWithNameText();
    if (token == kTok_EndOfInput) break;
    if (token == kTok_End) {
      token = GetTokenWithNameText();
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
  ParseMethodBody(kTok_IDENTIFIER, getter->SourceLine());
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
  ParseMethodBody(kTok_IDENTIFIER, setter->SourceLine());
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
