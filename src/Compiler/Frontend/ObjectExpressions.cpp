// Object expressions. Operators on objects and delegates, conversion methods
// and explicit casts: an operator on objects calls the left operand's
// operator method, else the right operand's mirrored one; comparisons
// without a method compare the references. A conversion method turns an
// object into another type, or initialises a new instance from a value.
// T(x) checks object casts at run time and copies the bits of same-size
// scalars. Then Self, Me, Super, Class, Is, IsA, Class Of and New, and the
// members of a Class value.
#include "Compiler/Frontend/ObjectExpressions.h"

#include "Compiler/Frontend/ClassSupport.h"
#include "Compiler/Frontend/Classes.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/Expressions.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/LabelUtilities.h"
#include "Compiler/Frontend/MethodDelegates.h"
#include "Compiler/Frontend/Namespaces.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

using namespace class_support;

namespace {

SimpleDataType Main(IRDataType const& t) { return t.GetMainType(); }

// Strips one level of reference, so that type tests and look-ups see the type of the value itself;
// any other type comes back unchanged.
IRDataType Dereferenced(IRDataType const& t) { return Main(t) == kReferenceType ? t.AsElement() : t; }

// False for a type without a declaration as well as for one of another kind. The casts to
// ClassSymbol and InterfaceSymbol below rely on this test having passed first.
bool Declared(IRDataType const& t, int kind) {
  TypeSymbol* decl = t.Declaration();
  return decl && decl->IsA(kind);
}

// A look-up can answer with a null list or with an empty one, and both count as no methods. Test
// lists with this, not with the handle alone.
bool HasMethods(MethodList const& list) { return list && list->size() > 0; }

// The node returned after an operator error: it has a location but no type, so an enclosing
// expression sees an operand that yields no value.
SemBase* NoValue(SourceLocation const& location) { return SemCode::New(IRDataType(), &location); }

// One operator with the method asked of the left operand (left) and the mirrored one asked of the
// right operand (right). op is the character itself, or a kOp constant for an operator that has no
// single character.
struct OperatorNames {
  unsigned long op;
  char const* left;
  char const* right;
};

OperatorNames const kArithmetic[] = {
    {'+', "Operator_Add", "Operator_AddRight"},
    {'-', "Operator_Subtract", "Operator_SubtractRight"},
    {'*', "Operator_Multiply", "Operator_MultiplyRight"},
    {'/', "Operator_Divide", "Operator_DivideRight"},
    {'\\', "Operator_IntegerDivide", "Operator_IntegerDivideRight"},
    {kOpMod, "Operator_Modulo", "Operator_ModuloRight"},
    {'^', "Operator_Power", "Operator_PowerRight"},
};

// Null means that op is not arithmetic. ObjectBinop relies on that to go on to the comparisons.
OperatorNames const* ArithmeticNames(unsigned long op) {
  for (OperatorNames const& names : kArithmetic)
    if (names.op == op) return &names;
  return nullptr;
}

// a op b by a's method name with b, else b's method rightName with a.
SemBase* CallObjectOperator(SemBase* opA, SemBase* opB, char const* name, char const* rightName) {
  // The left operand has precedence: if both classes define a fitting method, the mirrored one is
  // never looked up. For 2 - obj the left operand is no class, so the first look-up gives null and
  // obj's Operator_SubtractRight is called with 2. In both cases the receiver is checked for Nil
  // and the other operand is passed on unchecked.
  QX_ASSERT(gContext && opA && opB);
  if (MethodSymbol* m = LookupOperatorMethod(opA, string(name), opB))
    return CompileCall(m, CheckForNilObject(opA), opB);
  if (MethodSymbol* m = LookupOperatorMethod(opB, string(rightName), opA))
    return CompileCall(m, CheckForNilObject(opB), opA);
  SourceLocation location = opA->Location() + opB->Location();
  Error(kOperatorNotDefined, location);
  return NoValue(location);
}

// The null argument makes the look-up choose a variant that takes no operand besides the receiver.
SemBase* CallUnaryOperator(SemBase* expr, char const* name) {
  QX_ASSERT(gContext && expr);
  if (MethodSymbol* m = LookupOperatorMethod(expr, string(name), nullptr))
    return CompileCall(m, CheckForNilObject(expr), nullptr);
  Error(kOperatorNotDefined, expr->Location());
  return NoValue(expr->Location());
}

bool IsReferenceLike(IRDataType const& t) {
  SimpleDataType m = Main(t);
  return m == kObjectType || m == kVariantType || m == kNilType;
}

// "Operator_Compare" of receiver with other, as a value to compare with zero;
// a nil receiver asked = or <> against an object answers without the call.
struct CompareCall {
  // The comparison is made between value and zero, which must be of the same kind: both integer or
  // both floating point.
  TacAddr const* value = nullptr;
  TacAddr const* zero = nullptr;
  TacAddr const* end = nullptr;  // the label closing the nil answer, if made
};

// Adds the lines that call m and says what to compare; the caller adds the comparison itself. If
// end is set, the caller must place that label after its comparison, or the jump made here has no
// target.
CompareCall CallCompare(MethodSymbol* m, SemBase* receiver, SemBase* other, unsigned long op,
                        SemCode* code) {
  CompareCall out;
  SemBase* r = receiver;
  // Equality against something that may itself be Nil has a sensible answer for a Nil receiver, so
  // it is tested here instead of raising. Ordering, or a comparison with a plain value, needs the
  // method and takes the Nil check in the other branch.
  if (IsReferenceLike(other->GetType()) && (op == '=' || op == kOpNE)) {
    TacAddr const* call = NewLabel();
    out.end = NewLabel();
    code->AddLine(TacOpcode::IfNEI, receiver->GetAddr(), gTacZero, call);
    // Reached when the receiver is Nil: the result depends on whether other is Nil too. Nil = Nil
    // gives 0 EQ 0, true; Nil = obj gives false and Nil <> obj gives true.
    code->AddLine(op == '=' ? TacOpcode::EQ : TacOpcode::NE, gTacZero, other->GetAddr(), code->GetAddr());
    code->AddLine(TacOpcode::Jump, nilTacAddr, nilTacAddr, out.end);
    code->AddLine(TacOpcode::Label, call, nilTacAddr, nilTacAddr);
  } else {
    r = CheckForNilObject(receiver);
  }
  SemBase* result = CompileCall(m, r, other);
  // An Int32 answer is compared as it is. Any other result type is converted to Double and set
  // against the floating-point zero, so a fractional answer such as 0.5 still counts as greater
  // than zero.
  if (Main(result->GetType()) == kSInt32Type) {
    out.value = FlattenExpression(result, code)->GetAddr();
    out.zero = gTacZero;
  } else {
    out.value = CompileRefAs(result, IRDataType(kDoubleType), code)->GetAddr();
    out.zero = gTacFloatZero;
  }
  return out;
}

SemBase* ObjectComparison(SemBase* opA, unsigned long op, SemBase* opB) {
  SourceLocation location = opA->Location() + opB->Location();
  SemCode* code = SemCode::New(IRDataType(kBooleanType), &location);
  // An operand without a type yields no value, so this stops before CompileRefAs is asked to
  // convert it.
  if (opA->GetType().Null() || opB->GetType().Null()) {
    Error(kOperatorNotDefined, location);
    return code;
  }
  // Both operands are put into code before any branch is made, so their lines run once whichever
  // way the comparison goes. From here on a and b hold values, not references to them.
  SemBase* a = CompileRefAs(opA, Dereferenced(opA->GetType()), code);
  SemBase* b = CompileRefAs(opB, Dereferenced(opB->GetType()), code);
  TacAddr const* x = nullptr;
  TacAddr const* y = nullptr;
  TacAddr const* end = nullptr;
  if (MethodSymbol* m = LookupOperatorMethod(a, string("Operator_Compare"), b)) {
    CompareCall call = CallCompare(m, a, b, op, code);
    x = call.value, y = call.zero, end = call.end;
  } else if (MethodSymbol* m = LookupOperatorMethod(b, string("Operator_Compare"), a)) {
    // b's answer orders b against a: read it the other way round.
    CompareCall call = CallCompare(m, b, a, op, code);
    // The operands are swapped instead of the operator. For a < b, if b's method answers 1 because
    // b is greater, the line becomes 0 < 1, which is true. The Nil answer needs no swap, as = and
    // <> are symmetric.
    x = call.zero, y = call.value, end = call.end;
  } else if (IsReferenceLike(a->GetType()) && IsReferenceLike(b->GetType())) {
    x = a->GetAddr(), y = b->GetAddr();
  } else {
    Error(kOperatorNotDefined, location);
    return code;
  }
  AddComparisonLine(op, x, y, code);
  // The label must follow the comparison line. The Nil branch has already written the result and
  // jumps here; falling into the comparison would overwrite it from a value that was never
  // computed.
  if (end) code->AddLine(TacOpcode::Label, end, nilTacAddr, nilTacAddr);
  return code;
}

void TypecastError(SourceLocation const& location, IRDataType const& target) {
  SimpleVector<string> texts;
  texts.push_back(string("Class"));
  texts.push_back(TypeTextForError(target));
  Error(kTypeMismatchError, location, texts);
}

// The run-time record an object cast checks against, with its entry.
SemBase* CastRecord(IRDataType const& target, int* entry) {
  // The target must have a declaration, which ObjectCast makes sure of before it calls this. A
  // delegate is checked by its signature through an entry of its own, while classes and interfaces
  // share the default entry. Null means that the declaration is of a kind no object can be cast
  // to.
  TypeSymbol* decl = target.Declaration();
  *entry = kIntrinsicRuntimeCheckCast;
  if (decl->IsA(Symbol::kClass)) return LookupClassRecord(static_cast<ClassSymbol*>(decl));
  if (decl->IsA(Symbol::kInterface)) return LookupInterfaceRecord(static_cast<InterfaceSymbol*>(decl));
  if (decl->IsA(Symbol::kDelegate)) {
    *entry = kIntrinsicRuntimeCheckDelegateCast;
    return LookupDelegateSignature(static_cast<DelegateSymbol*>(decl));
  }
  return nullptr;
}

// Object casts: a Variant gives up its object first (the host boxes an
// object as itself; anything else it holds becomes Nil or its exception).
void ObjectCast(IRDataType const& target, SemBase* x, SemCode* code, SourceLocation const& location) {
  TacAddr const* r = code->GetAddr();
  TacAddr const* object = x->GetAddr();
  // The check below works on an object reference, so a Variant is first unpacked into a temporary.
  // That temporary is reset before the intrinsic writes to it, and object then stands for it in
  // the rest of the routine.
  if (Main(x->GetType()) == kVariantType) {
    SemBase* u = code->NewTemp(IRDataType(kObjectType), &location);
    ResetReturnTemp(u->GetAddr(), code);
    code->AddLine(TacOpcode::PutParam, object, nilTacAddr, nilTacAddr);
    code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicVariantToObject), nilTacAddr,
                  u->GetAddr());
    object = u->GetAddr();
  }
  // A target without a declaration is plain Object, which any object satisfies, so there is no
  // record to check against. The reference is stored and locked here, whereas the checked path
  // below leaves the result to the intrinsic and adds no Lock.
  if (!target.Declaration()) {
    code->AddLine(TacOpcode::Store, object, nilTacAddr, r);
    code->AddLine(TacOpcode::Lock, r, nilTacAddr, nilTacAddr);
    return;
  }
  int entry = kNoIntrinsic;
  SemBase* record = CastRecord(target, &entry);
  if (!record) {
    TypecastError(location, target);
    return;
  }
  // The lines that produce the record come before the first PutParam, so its address is ready for
  // use and they do not fall between the two parameters. The order of the parameters is object,
  // then record.
  if (record->Code()) code->Append(record);
  code->AddLine(TacOpcode::PutParam, object, nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, record->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(entry), nilTacAddr, r);
}

// Whether the scalar cast knows the target, and allows the argument type.
bool ScalarTarget(IRDataType const& target) {
  return target.IsInteger() || Main(target) == kColorType || Main(target) == kPtrType;
}

// Judges the kinds of type and leaves sizes to the caller. The pairs are not symmetric: an integer
// accepts an integer, a Ptr or a Color; a Color accepts integers alone; a Ptr accepts an integer
// or another Ptr. Color to Ptr therefore has to go through an integer. For a target that
// ScalarTarget refuses the answer means nothing.
bool ScalarPairAllowed(IRDataType const& target, IRDataType const& xt) {
  if (target.IsInteger()) return xt.IsInteger() || Main(xt) == kPtrType || Main(xt) == kColorType;
  if (Main(target) == kColorType) return xt.IsInteger();
  return xt.IsInteger() || Main(xt) == kPtrType;
}

}  // namespace

// Finds the variant of base's method name that fits args, where args is null for a unary operator.
// A base that is not of a class type gives null without an error, so callers can try either
// operand without testing it first, and they report the missing operator themselves.
MethodSymbol* LookupOperatorMethod(SemBase* base, string const& name, SemBase* args) {
  QX_ASSERT(gContext && base);
  IRDataType type = Dereferenced(base->GetType());
  if (!Declared(type, Symbol::kClass)) return nullptr;
  ClassSymbol* theClass = static_cast<ClassSymbol*>(type.Declaration());
  MethodList candidates = theClass->LookupMethods(name, kNormalMethods);
  if (!HasMethods(candidates)) return nullptr;
  MethodSymbol* m = SelectAppropriateVariant(candidates, base, args, kRequireFunctionResult, nullptr);
  // The method is returned even when access to it is refused. Null here would make the caller try
  // the other operand or add a second error for the same expression.
  if (m && !CurrentlyHasPermissionToAccessFunction(theClass, m))
    Error(kMethodNotAccessible, args ? base->Location() + args->Location() : base->Location());
  return m;
}

// Writes the result of x op y to code's own address. The caller must have made sure that op is a
// comparison, because whatever is not listed falls into the default and is treated as >=.
void AddComparisonLine(unsigned long op, TacAddr const* x, TacAddr const* y, SemBase* code) {
  TacAddr const* result = code->GetAddr();
  switch (op) {
    case '=': code->AddLine(TacOpcode::EQ, x, y, result); break;
    case kOpNE: code->AddLine(TacOpcode::NE, x, y, result); break;
    case '<': code->AddLine(TacOpcode::LT, x, y, result); break;
    case kOpLE: code->AddLine(TacOpcode::LE, x, y, result); break;
    // There is no greater-than line: a > b is written as b < a, and a >= b as b <= a.
    case '>': code->AddLine(TacOpcode::LT, y, x, result); break;
    default: code->AddLine(TacOpcode::LE, y, x, result); break;
  }
}

// ---- operators ----

SemBase* ObjectBinop(SemBase* opA, unsigned long op, SemBase* opB) {
  QX_ASSERT(gContext && opA && opB);
  if (OperatorNames const* names = ArithmeticNames(op))
    return CallObjectOperator(opA, opB, names->left, names->right);
  if (IsComparisonOperator(op)) return ObjectComparison(opA, op, opB);
  // What is left is neither arithmetic nor a comparison. The node is typed Boolean, unlike the
  // typeless one an arithmetic failure gives.
  SourceLocation location = opA->Location() + opB->Location();
  Error(kOperatorNotDefined, location);
  return SemCode::New(IRDataType(kBooleanType), &location);
}

// And and Or are ordinary method calls here: opB is passed as the argument, so it is not skipped
// when opA alone could decide the answer.
SemBase* ObjectAnd(SemBase* opA, SemBase* opB) {
  return CallObjectOperator(opA, opB, "Operator_And", "Operator_AndRight");
}
SemBase* ObjectOr(SemBase* opA, SemBase* opB) {
  return CallObjectOperator(opA, opB, "Operator_Or", "Operator_OrRight");
}
SemBase* ObjectNot(SemBase* expr) { return CallUnaryOperator(expr, "Operator_Not"); }
SemBase* ObjectNegation(SemBase* expr) { return CallUnaryOperator(expr, "Operator_Negate"); }

SemBase* DelegateBinop(SemBase* opA, unsigned long op, SemBase* opB) {
  QX_ASSERT(gContext && opA && opB);
  SourceLocation location = opA->Location() + opB->Location();
  SemCode* code = SemCode::New(IRDataType(kBooleanType), &location);
  // Delegates have no order, so equality and inequality are the two operators accepted. No
  // user-defined method is looked up.
  if (op != '=' && op != kOpNE) {
    Error(kOperatorNotDefined, location);
    return code;
  }
  SemBase* a = CompileRefAs(opA, Dereferenced(opA->GetType()), code);
  SemBase* b = CompileRefAs(opB, Dereferenced(opB->GetType()), code);
  code->AddLine(TacOpcode::PutParam, a->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, b->GetAddr(), nilTacAddr, nilTacAddr);
  TacAddr const* entry = IntrinsicTacAddr(kIntrinsicRuntimeCompareDelegates);
  if (op == '=') {
    code->AddLine(TacOpcode::Intrinsic, entry, nilTacAddr, code->GetAddr());
  } else {
    // The intrinsic answers whether the two are equal, so <> takes that answer into a temporary
    // and compares it with False, which inverts it.
    SemBase* same = code->NewTemp(IRDataType(kBooleanType), &location);
    code->AddLine(TacOpcode::Intrinsic, entry, nilTacAddr, same->GetAddr());
    code->AddLine(TacOpcode::EQ, same->GetAddr(), gTacFalse, code->GetAddr());
  }
  return code;
}

// ---- explicit casts ----

// expression = type_name "(" expression ")"
SemBase* CompileTypecast(IRDataType target, SemBase* argument, SourceLocation const& location) {
  // The order of work is argument count, reset of the result, then the kind of target. Every path
  // returns a node of the target type, also after an error, so the enclosing expression can go on
  // being checked.
  QX_ASSERT(gContext);
  SemCode* code = SemCode::New(target, &location);
  if (!argument) {
    Error(kTooFewArguments, location);
    return code;
  }
  // After reporting the surplus arguments the cast goes on with the contents of the list, so that
  // errors in the operand can still be found.
  if (argument->IsList()) {
    Error(kTooManyArguments, argument->Location());
    argument = argument->GetContents();
    if (!argument) return code;
  }
  ResetReturnTemp(code->GetAddr(), code);
  IRDataType xt = Dereferenced(argument->GetType());
  if (xt.Null()) {
    TypeMismatchError(location, target, xt);
    return code;
  }
  SemBase* x = CompileRefAs(argument, xt, code);
  // An object target with an argument that is no object, Variant or Nil does not get in here and
  // ends in the TypecastError branch, since ScalarTarget does not accept objects either.
  if (Main(target) == kObjectType && IsReferenceLike(xt)) {
    ObjectCast(target, x, code, location);
  } else if (ScalarTarget(target)) {
    bool allowed = ScalarPairAllowed(target, xt);
    // Both types having a declaration is refused even if the sizes agree, so going from one
    // enumeration to another takes a step through a plain integer type.
    bool enumToEnum = target.Declaration() && xt.Declaration();
    // The bits are copied, never widened or cut, so the sizes must match: a 4-byte integer goes to
    // another 4-byte type, but to an 8-byte one it is a mismatch. After a size or enumeration
    // error the Store is still added, which keeps the node complete.
    if (!allowed || target.StorageSize() != xt.StorageSize() || enumToEnum)
      TypeMismatchError(location, target, xt);
    if (allowed) code->AddLine(TacOpcode::Store, x->GetAddr(), nilTacAddr, code->GetAddr());
  } else {
    TypecastError(location, target);
  }
  return code;
}

// ---- conversion methods ----

namespace {

// Converters are asked for at the first level only: a legality test inside
// one finds none, so converters that lead to each other cannot recurse and a
// chain of them cannot branch without end.
int gConverterDepth = 0;

// Raises the depth for as long as it is in scope, so that each way out of the look-up restores it.
struct ConverterLevel {
  ConverterLevel() { ++gConverterDepth; }
  ~ConverterLevel() { --gConverterDepth; }
};

// The Operator_Convert methods of a class or interface, in both directions; the caller sorts them
// by signature. Plain Object has none, and a reference type is not unwrapped here, so it has none
// either.
MethodList ConvertersOf(IRDataType const& type) {
  if (Main(type) != kObjectType) return MethodList();
  TypeSymbol* decl = type.Declaration();
  if (Declared(type, Symbol::kClass))
    return static_cast<ClassSymbol*>(decl)->LookupMethods(string("Operator_Convert"), kNormalMethods);
  if (Declared(type, Symbol::kInterface))
    return static_cast<InterfaceSymbol*>(decl)->LookupMethods(string("Operator_Convert"), kNormalMethods);
  return MethodList();
}

// The methods of list that keep(m) accepts, in their order.
template <class Keep>
MethodList Filtered(MethodList const& list, Keep keep) {
  // Without input methods the result stays a null list; with some, it is a bound list that may
  // still be empty. Callers have to ask HasMethods.
  MethodList kept;
  if (!HasMethods(list)) return kept;
  kept.BindNewObject(new SimpleVector<MethodSymbol*>());
  for (unsigned int i = 0; i < list->size(); ++i)
    if (keep((*list)[i])) kept->push_back((*list)[i]);
  return kept;
}

}  // namespace

// Methods of the source that return a value are tried first, and the target's are considered only
// if none of those fits. The list may hold several candidates; choosing among them, or reporting
// the ambiguity, is left to the caller.
MethodList LookupConversionOperator(IRDataType const& target, IRDataType const& source) {
  if (gConverterDepth > 0 || !gContext) return MethodList();
  ConverterLevel level;
  MethodList from = Filtered(ConvertersOf(source), [&](MethodSymbol* m) {
    IRDataType result = m->GetReturnType();
    // A result equal to the source would bring the conversion no further. Otherwise the result
    // need not be the target itself, merely legally convertible to it, and that test runs with
    // converters switched off.
    return m->CountParameters() <= 1 && !result.Null() && !(result == source) &&
           IsLegalConversion(target, result, nullptr);
  });
  if (HasMethods(from)) return from;
  if (!Declared(target, Symbol::kClass)) return MethodList();
  return Filtered(ConvertersOf(target), [&](MethodSymbol* m) {
    // An initialising converter returns nothing and counts two parameters, the receiver at index 0
    // and the value to convert at index 1. A parameter of the target's own type is refused, as it
    // would need the very conversion being looked for.
    if (!m->GetReturnType().Null() || m->CountParameters() != 2) return false;
    IRDataType parameter = m->GetParameter(1)->GetType();
    return !(parameter == target) && IsLegalConversion(parameter, source, nullptr);
  });
}

SemBase* CompileOperatorConversion(SemBase* op, IRDataType const& target, SemBase* code) {
  QX_ASSERT(gContext && op && code);
  MethodList list = LookupConversionOperator(target, op->GetType());
  if (!HasMethods(list)) {
    TypeMismatchError(op->Location(), target, op->GetType());
    return op;
  }
  // The ambiguity is reported, and the first candidate is then used so that translation can
  // continue.
  if (list->size() > 1) Error(kAmbiguousCall, op->Location());
  MethodSymbol* m = (*list)[0];
  // The return type tells the two kinds apart: none means a method that fills a new instance of
  // target, otherwise op itself is asked for the value.
  SemBase* r = m->GetReturnType().Null() ? CompileToConversionOperator(target, m, op, code)
                                         : CompileFromConversionOperator(m, op, code);
  // The converter may stop short of target. If it returns Int32 and target is Double, this step
  // turns the Int32 into the Double. It needs no second converter, because the look-up accepted
  // the result without one.
  return CompileRefAs(r, target, code);
}

SemBase* CompileFromConversionOperator(MethodSymbol* converter, SemBase* op, SemBase* code) {
  QX_ASSERT(converter && op && code);
  return FlattenExpression(CompileCall(converter, CheckForNilObject(op), nullptr), code);
}

// The value of the expression is the new instance, not the result of the call. newType must be a
// class, which the look-up guarantees before it offers such a converter.
SemBase* CompileToConversionOperator(IRDataType const& newType, MethodSymbol* converter, SemBase* op,
                                     SemBase* code) {
  QX_ASSERT(converter && op && code);
  QX_ASSERT(Declared(newType, Symbol::kClass));
  // CompileNew takes a type as a node, so a name node carrying newType is made, placed at the
  // operand for error messages.
  SemIdentifier* name = SemIdentifier::New(newType.ToString(), op->Location());
  name->SetType(newType);
  // Flattened before the call, so that the call and the returned node use the same instance; left
  // as an expression, New could be evaluated again at each use.
  SemBase* instance = FlattenExpression(CompileNew(name, nullptr, true), code);
  SemBase* call = CompileCall(converter, instance, op);
  // The converter returns nothing, so no later use of a value would bring its lines in. They have
  // to be appended here or the instance would stay unfilled.
  if (call->Code()) code->Append(call);
  return instance;
}

// Object and class expressions: Self, Me, Super, Class, Is, IsA, Class Of,
// New, and the members of a Class value.

namespace {

// code's result = the word at base + offset (locked when asked); a Nil base
// raises the nil-object exception and gives 0 without reading, even if the
// raise comes back.
void ReadWordUnlessNil(SemBase* base, long long offset, bool lock, SemCode* code) {
  TacAddr const* present = Int32(static_cast<long long>(gContext->NewLabel()));
  TacAddr const* done = Int32(static_cast<long long>(gContext->NewLabel()));
  code->AddLine(TacOpcode::IfNEI, base->GetAddr(), gTacZero, present);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(104), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, code->GetAddr());
  code->AddLine(TacOpcode::Jump, nilTacAddr, nilTacAddr, done);
  code->AddLine(TacOpcode::Label, present, nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Peek, base->GetAddr(), Int32(offset), code->GetAddr());
  // Lock stays inside the branch that read the word, so the zero given for a Nil base is never
  // locked.
  if (lock) code->AddLine(TacOpcode::Lock, code->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Label, done, nilTacAddr, nilTacAddr);
}

}  // namespace

// "Self"
SemBase* CompileSelf() {
  // Self is an ordinary local symbol named "self", present where the method has an object. After
  // the error a bare name node is returned, so the caller still has something to work on.
  QX_ASSERT(gContext);
  if (SemBase* self = FindLocalSymbol(SemIdentifier::New(string("self")))) return self;
  Error(kSelfOutsideInstanceMethod);
  return SemIdentifier::New(string("self"));
}

// "Me"
SemBase* CompileMe() {
  // A local "me" takes precedence, and where there is none Me means the same as Self.
  QX_ASSERT(gContext);
  if (SemBase* me = FindLocalSymbol(SemIdentifier::New(string("me")))) return me;
  if (SemBase* self = FindLocalSymbol(SemIdentifier::New(string("self")))) return self;
  Error(kMeOutsideInstanceMethod);
  return SemIdentifier::New(string("self"));
}

// "Super": the parent's name, which the member look-up resolves.
SemBase* CompileSuper() {
  QX_ASSERT(gContext);
  // The open block is kept apart from the class so that the right error can be chosen: an open
  // block without a usable parent, or no class block at all.
  Symbol* open = gContext->blocks.CurrentClass();
  ClassSymbol* theClass = OpenClass();
  if (theClass && theClass->GetParent()) return SemIdentifier::New(theClass->GetParent()->Name());
  Error(open ? kSuperWithoutParent : kSuperOutsideClass);
  return SemIdentifier::New(string("Object"));
}

// "Class" type_name
SemBase* CompileClassReference(SemBase* type) {
  // Takes a node whose type names a class or interface and gives its run-time record; delegates
  // are not handled here, which is why CompileIsA deals with them separately.
  QX_ASSERT(gContext);
  QX_ASSERT(type);
  TypeSymbol* declared = type->GetType().Declaration();
  if (declared && declared->IsA(Symbol::kClass)) return LookupClassRecord(static_cast<ClassSymbol*>(declared));
  if (declared && declared->IsA(Symbol::kInterface))
    return LookupInterfaceRecord(static_cast<InterfaceSymbol*>(declared));
  Error(kUnknownType, type->Location());
  return NewCode();
}

// expression "Is" expression: the same reference (or both Nil).
SemBase* CompileIs(SemBase* a, SemBase* b) {
  // Both sides are converted to Object and the references are compared. No Operator_Compare is
  // looked up, so the answer can differ from that of = on the same operands.
  QX_ASSERT_AT(a, __FILE__, __LINE__, "opA");
  QX_ASSERT_AT(b, __FILE__, __LINE__, "opB");
  SemCode* code = SemCode::New(IRDataType(kBooleanType), nullptr);
  SemBase* left = CompileRefAs(a, IRDataType(kObjectType), code);
  SemBase* right = CompileRefAs(b, IRDataType(kObjectType), code);
  code->AddLine(TacOpcode::EQ, left->GetAddr(), right->GetAddr(), code->GetAddr());
  return code;
}

// expression "IsA" type_name
SemBase* CompileIsA(SemBase* value, SemBase* type) {
  QX_ASSERT(value && type);
  // A name (a Catch clause's variable) stands for its variable.
  if (value->IsIdentifier())
    value = CompileLookup(value, nullptr, nullptr, kRequireFunctionResult, kNameNotFound, false);
  SemCode* code = SemCode::New(IRDataType(kBooleanType), nullptr);
  SemBase* object = CompileRefAs(value, IRDataType(kObjectType), code);
  if (type->GetType().GetMainType() != kObjectType) {
    Error(kUnknownType, type->Location());
    return NewCode();
  }
  TypeSymbol* declared = type->GetType().Declaration();
  // Every object is an Object, so the test comes down to not being Nil and needs no run-time call.
  if (!declared) {
    code->AddLine(TacOpcode::NE, object->GetAddr(), gTacZero, code->GetAddr());
    return code;
  }
  SemBase* record = nullptr;
  long entry = 57;  // RuntimeObjectIsa
  // A delegate type is identified by its signature instead of a class record, and the entry must
  // be switched with it, as the two checks take different records.
  if (declared->IsA(Symbol::kDelegate)) {
    record = LookupDelegateSignature(static_cast<DelegateSymbol*>(declared));
    entry = 116;  // RuntimeDelegateIsA
  } else {
    record = CompileClassReference(type);
  }
  if (record->Code()) code->Append(record);
  code->AddLine(TacOpcode::PutParam, object->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, record->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(entry), nilTacAddr, code->GetAddr());
  return code;
}

// "Class" "Of" expression: the record word of the object. A Nil object
// raises, whatever the options say, and the read is skipped even if the
// raise comes back: the word would be read from address 4.
SemBase* CompileLookupClassOfExpression(SemBase* value) {
  QX_ASSERT(value);
  SemCode* code = SemCode::New(IRDataType(kClassType), nullptr);
  SemBase* object = CompileRefAs(value, IRDataType(kObjectType), code);
  ReadWordUnlessNil(object, 4, false, code);
  return code;
}

// "New" type_name [ "(" arguments ")" ]
SemBase* CompileNew(SemBase* type, SemBase* arguments, bool callConstructor) {
  // Works for classes and delegates; other declared kinds each have their own error that names the
  // type. The node has the requested type even after an error.
  QX_ASSERT(gContext);
  QX_ASSERT_AT(type, __FILE__, __LINE__, "classtype");
  SourceLocation location = arguments ? type->Location() + arguments->Location() : type->Location();
  SemCode* code = SemCode::New(type->GetType(), &location);
  // Reset before any branch runs, so the result is in a known state also on the paths that create
  // nothing.
  ResetReturnTemp(code->GetAddr(), code);
  TypeSymbol* declared = type->GetType().Declaration();
  SimpleVector<string> texts;
  texts.push_back(type->toString());
  if (declared && declared->IsA(Symbol::kClass)) {
    CreateNewClassInstance(static_cast<ClassSymbol*>(declared), arguments, code, callConstructor);
  } else if (declared && declared->IsA(Symbol::kDelegate)) {
    // Delegate creation has no form that skips the constructor, so a caller passing false may do
    // so for classes alone.
    QX_ASSERT_AT(callConstructor, __FILE__, __LINE__, "callConstructor");
    CreateNewDelegateInstance(static_cast<DelegateSymbol*>(declared), arguments, code);
  } else if (declared && declared->IsA(Symbol::kInterface)) {
    Error(kNewOfInterface, type->Location(), texts);
  } else if (declared && declared->IsA(Symbol::kStructure)) {
    Error(kNewOfStructure, type->Location(), texts);
  } else if (declared && declared->IsA(Symbol::kEnum)) {
    Error(kNewOfEnumeration, type->Location(), texts);
  } else {
    Error(kUnknownType, type->Location());
  }
  return code;
}

// Name is the one built-in member of a Class value. Any other identifier is looked up as an
// extension method with the value as its receiver, which also reports the error if there is none.
SemBase* ClassScopeLookup(SemBase* value, SemBase* ident, SemBase* arguments, SemBase* assigned,
                          FunctionResultMode mode) {
  QX_ASSERT(value && ident);
  if (ident->toString() == "Name") {
    SemCode* code = SemCode::New(IRDataType(kStringType), &ident->Location());
    SemBase* record = CompileRefAs(value, IRDataType(kClassType), code);
    // The name is read from the word at offset 4 of the record and locked, as the result is a
    // string handed on to the expression. A Nil class value raises and gives 0.
    ReadWordUnlessNil(record, 4, true, code);
    return code;
  }
  return ExtensionLookup(value, ident, arguments, assigned, mode, kNameNotFound);
}
