// Construction and destruction of objects: a new instance of a class with
// the constructor chosen for its arguments, and the destructor a class
// declares itself.
#include "Compiler/Frontend/Classes.h"

#include "Compiler/Frontend/ClassSupport.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Intrinsics.h"
#include "Universal/assertToDebugStr.h"

using namespace class_support;

void CreateNewClassInstance(ClassSymbol* theClass, SemBase* arguments, SemBase* code,
                            bool callConstructor) {
  QX_ASSERT(theClass && code);
  // A script allocator "__New" cannot exist (the name is refused), so the
  // runtime always allocates and runs the instance initialisers.
  SemBase* record = LookupClassRecord(theClass);
  code->Append(record);
  code->AddLine(TacOpcode::PutParam, record->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(53), nilTacAddr, code->GetAddr());
  if (callConstructor) {
    CallConstructor(theClass, SemValue::New(code->GetAddr(), &code->Location()), arguments,
                    code->Location(), code);
  } else {
    QX_ASSERT(!arguments);
  }
}

void CallConstructor(ClassSymbol* theClass, SemBase* object, SemBase* arguments,
                     SourceLocation const& location, SemBase* code) {
  QX_ASSERT(theClass && object && code);
  CompileErrorCode reason = kNoCompileError;
  bool exists = false;
  MethodSymbol* chosen = nullptr;
  if (MethodList candidates = theClass->LookupMethods(string("Constructor"), kNormalMethods)) {
    exists = true;
    chosen = SelectAppropriateVariant(candidates, object, arguments, kProhibitFunctionResult, &reason);
  }
  // The older form: a method named like its class, nearest class first.
  for (ClassSymbol* c = theClass; c && !chosen; c = c->GetParent()) {
    MethodList named = c->LookupMethods(c->Name(), kNormalMethods);
    if (!named) continue;
    exists = true;
    chosen = SelectAppropriateVariant(named, object, arguments, kProhibitFunctionResult, &reason);
  }
  if (chosen) {
    if (!CurrentlyHasPermissionToAccessFunction(theClass, chosen)) Error(kConstructorNotAccessible, location);
    code->Append(CompileCall(chosen, object, arguments));
    return;
  }
  if (exists || arguments) Error(reason != kNoCompileError ? reason : kArgumentNotAccepted, location);
}

// Only the class's own declarations count: the runtime calls an inherited
// destructor through its own class's record, so a chosen inherited one would
// give "" anyway, and no chain is searched per class.
string LookupDestructorMethod(ClassSymbol* theClass) {
  QX_ASSERT(theClass);
  // The runtime calls the destructor with the dying object: a shared method
  // of that name is no destructor and is left alone.
  MethodList candidates;
  candidates.BindNewObject(new SimpleVector<MethodSymbol*>());
  for (string const& name : {MakeOldDestructorBaseName(theClass->Name()), string("Destructor")}) {
    MethodList own = OwnMethods(theClass, name);
    for (unsigned long i = 0; own && i < own->size(); ++i)
      if ((*own)[i]->IsInstanceMethod()) candidates->push_back((*own)[i]);
  }
  if (candidates->size() == 0) return string();
  SemBase* nil =
      SemValue::New(gContext->GetLiteral(kIRZeroValue, theClass->InstanceType()), nullptr);
  MethodSymbol* chosen =
      SelectAppropriateVariant(candidates, nil, nullptr, kProhibitFunctionResult, nullptr);
  return chosen ? chosen->GetLinkID() : string();
}
