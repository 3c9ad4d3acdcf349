// Variants in translation: every operation is one call of a host entry.
// Operators box their operands and call the entry; comparisons test the
// three-way result of VariantCompare; members of a Variant value (Type,
// StringValue, Equals, ...) and its type constants (TypeString, ...) come from
// two fixed tables; boxing and unboxing pick the entry by the typed side.
#include "Compiler/Frontend/VariantType.h"

#include "Compiler/Frontend/Expressions.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/Namespaces.h"
#include "Compiler/Frontend/ObjectExpressions.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

namespace {

IRDataType const kVariant(kVariantType);

// Describes one built-in member: the host entry that computes it, the type of its result, and
// whether it takes exactly one argument or none.
struct VariantMember {
  char const* name;
  int intrinsic;
  SimpleDataType result;  // kNoType: DateValue, typed by what "Date" names
  bool takesArgument;
};

// Each entry receives the Variant itself as first parameter, so a new row needs an entry of that
// form. Names may share an entry, as Int32Value and IntegerValue do.
VariantMember const kMembers[] = {
    {"Equals", kIntrinsicVariantEqual, kBooleanType, true},
    {"Type", kIntrinsicVarType, kSInt32Type, false},
    {"IsNumeric", kIntrinsicRuntimeIsNumeric, kBooleanType, false},
    {"IsNull", kIntrinsicIsNull, kBooleanType, false},
    {"Hash", kIntrinsicVariantHash, kSInt32Type, false},
    {"Int32Value", kIntrinsicVariantToInt32, kSInt32Type, false},
    {"UInt32Value", kIntrinsicVariantToUInt32, kUInt32Type, false},
    {"Int64Value", kIntrinsicVariantToInt64, kSInt64Type, false},
    {"UInt64Value", kIntrinsicVariantToUInt64, kUInt64Type, false},
    {"IntegerValue", kIntrinsicVariantToInt32, kSInt32Type, false},
    {"ColorValue", kIntrinsicVariantToColor, kColorType, false},
    {"SingleValue", kIntrinsicVariantToSingle, kSingleType, false},
    {"DoubleValue", kIntrinsicVariantToDouble, kDoubleType, false},
    {"ObjectValue", kIntrinsicVariantToObject, kObjectType, false},
    {"StringValue", kIntrinsicVariantToString, kStringType, false},
    {"BooleanValue", kIntrinsicVariantToBoolean, kBooleanType, false},
    {"DateValue", kIntrinsicVariantToDate, kNoType, false},
    {"CurrencyValue", kIntrinsicVariantToCurrency, kCurrencyType, false},
};

// Pairs a name with the Int32 number that replaces it at the place of use.
struct TypeConstant {
  char const* name;
  int value;
};

// The numbers are folded into compiled code by ConstantOf, so changing one does not reach programs
// that are already compiled.
TypeConstant const kTypeConstants[] = {
    {"TypeNil", 0},      {"TypeInteger", 2}, {"TypeLong", 3},    {"TypeSingle", 4},
    {"TypeDouble", 5},   {"TypeCurrency", 6}, {"TypeDate", 7},   {"TypeString", 8},
    {"TypeObject", 9},   {"TypeBoolean", 11}, {"TypeColor", 16},
};

// Names match without regard to case (string's ==).
VariantMember const* FindMember(string const& name) {
  // Returns a pointer into the static table, which stays valid for the whole run, or null for an
  // unknown name.
  for (VariantMember const& m : kMembers)
    if (name == m.name) return &m;
  return nullptr;
}

TypeConstant const* FindTypeConstant(string const& name) {
  for (TypeConstant const& c : kTypeConstants)
    if (name == c.name) return &c;
  return nullptr;
}

// The type "Date" names where the member is used, when that is a type of the
// global table (where the runtime's and the host's types live); no type
// otherwise: a module's own Date never types what the host's entry returns.
IRDataType DateType() {
  IRDataType type = ResolveType(string("Date"));
  TypeSymbol* decl = type.Declaration();
  ModuleSymbol* root = static_cast<ModuleSymbol*>(gContext->blocks.Root());
  // Ownership is decided by the address of the root module's member table. VariantScopeLookup
  // turns the empty type returned here into kNameNotFound.
  if (!decl || !root || decl->Owner() != &root->mMembers) return IRDataType();
  return type;
}

// Arguments may be absent, a single expression or a list node. For a list the first element is
// returned, and its GetNext() tells the caller whether more follow.
SemBase* FirstArgument(SemBase* arguments) {
  if (!arguments) return nullptr;
  return arguments->IsList() ? arguments->GetContents() : arguments;
}

SemBase* ConstantOf(TypeConstant const* c, SemBase* ident) {
  return SemValue::New(gContext->GetLiteral(static_cast<long long>(c->value), kSInt32Type),
                       &ident->Location());
}

// What a use of a member or constant that wants no value or is assigned gets.
CompileErrorCode UseError(SemBase* value, FunctionResultMode mode) {
  // Assignment is tested first, so an assigned member reports kNotAssignable whatever the mode
  // says.
  if (value) return kNotAssignable;
  if (mode == kProhibitFunctionResult) return kFunctionCalledAsStatement;
  return kNoCompileError;
}

// Calls one host entry on the operands, each boxed; the entry's result goes to result.
void CallEntry(int intrinsic, SemBase* code, TacAddr const* result, SemBase* a, SemBase* b) {
  // CompileRefAs boxes the operand, or passes it on if it is already a Variant, and appends the
  // operand's own code. The first operand is therefore evaluated before the second.
  TacAddr const* x = CompileRefAs(a, kVariant, code)->GetAddr();
  TacAddr const* y = b ? CompileRefAs(b, kVariant, code)->GetAddr() : nullptr;
  // Both operands are boxed before the first PutParam. Boxing emits a PutParam and a call of its
  // own, which would otherwise fall between this call's parameters.
  code->AddLine(TacOpcode::PutParam, x, nilTacAddr, nilTacAddr);
  if (y) code->AddLine(TacOpcode::PutParam, y, nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(intrinsic), nilTacAddr, result);
}

// Builds an operation whose result is a Variant held by the new code node itself. A null b makes
// it unary, and the location then covers the one operand only.
SemBase* VariantCall(int intrinsic, SemBase* a, SemBase* b) {
  QX_ASSERT(gContext && a);
  SourceLocation location = b ? a->Location() + b->Location() : a->Location();
  SemCode* code = SemCode::New(kVariant, &location);
  // The node may run again in a loop, so its previous result is given up before the call
  // overwrites it.
  ResetReturnTemp(code->GetAddr(), code);
  CallEntry(intrinsic, code, code->GetAddr(), a, b);
  return code;
}

// Comparison operators have no entry of their own and yield kNoIntrinsic, which VariantBinop tests
// as false to move on to its comparison path.
int ArithmeticEntry(unsigned long op) {
  switch (op) {
    case '+': return kIntrinsicVariantAdd;
    case '-': return kIntrinsicVariantSubtract;
    case '*': return kIntrinsicVariantMultiply;
    case '/': return kIntrinsicVariantDivide;
    case '\\': return kIntrinsicVariantIntegerDivide;
    case kOpMod: return kIntrinsicVariantModulo;
    case '^': return kIntrinsicVariantPower;
    default: return kNoIntrinsic;
  }
}

// The boxing and unboxing entries of each type a Variant holds; the 8- and
// 16-bit integers share their 32-bit entries.
struct VariantEntries {
  SimpleDataType type;
  int box;
  int unbox;
};

// Adding a type a Variant can hold means adding a row here; both directions read it. Nil has a
// boxing entry only, so nothing can be unboxed to Nil.
VariantEntries const kEntries[] = {
    {kBooleanType, kIntrinsicBooleanToVariant, kIntrinsicVariantToBoolean},
    {kSInt8Type, kIntrinsicInt32ToVariant, kIntrinsicVariantToInt32},
    {kSInt16Type, kIntrinsicInt32ToVariant, kIntrinsicVariantToInt32},
    {kSInt32Type, kIntrinsicInt32ToVariant, kIntrinsicVariantToInt32},
    {kUInt8Type, kIntrinsicUInt32ToVariant, kIntrinsicVariantToUInt32},
    {kUInt16Type, kIntrinsicUInt32ToVariant, kIntrinsicVariantToUInt32},
    {kUInt32Type, kIntrinsicUInt32ToVariant, kIntrinsicVariantToUInt32},
    {kSInt64Type, kIntrinsicInt64ToVariant, kIntrinsicVariantToInt64},
    {kUInt64Type, kIntrinsicUInt64ToVariant, kIntrinsicVariantToUInt64},
    {kSingleType, kIntrinsicSingleToVariant, kIntrinsicVariantToSingle},
    {kDoubleType, kIntrinsicDoubleToVariant, kIntrinsicVariantToDouble},
    {kCurrencyType, kIntrinsicCurrencyToVariant, kIntrinsicVariantToCurrency},
    {kStringType, kIntrinsicStringToVariant, kIntrinsicVariantToString},
    {kColorType, kIntrinsicColorToVariant, kIntrinsicVariantToColor},
    // Any object boxes; only plain Object unboxes here (declared ones are cast).
    {kObjectType, kIntrinsicObjectToVariant, kIntrinsicVariantToObject},
    {kNilType, kIntrinsicObjectToVariant, kNoIntrinsic},
};

// Looks at the main type only and ignores declarations, so a class finds the row of kObjectType.
// Types without a row, such as Ptr or arrays, give null.
VariantEntries const* EntriesOf(SimpleDataType type) {
  for (VariantEntries const& row : kEntries)
    if (row.type == type) return &row;
  return nullptr;
}

int BoxingEntry(SimpleDataType source) {
  VariantEntries const* row = EntriesOf(source);
  return row ? row->box : kNoIntrinsic;
}

// kNoIntrinsic stands both for a missing row and for a row without an unboxing entry; the caller
// reports either as a type mismatch.
int UnboxingEntry(IRDataType const& target) {
  VariantEntries const* row = EntriesOf(target.GetMainType());
  return row ? row->unbox : kNoIntrinsic;
}

}  // namespace

// ---- operators ----

SemBase* VariantBinop(SemBase* opA, unsigned long op, SemBase* opB) {
  QX_ASSERT(gContext && opA && opB);
  // Arithmetic returns a Variant, since the result type depends on the values at run time. The
  // comparisons below return a Boolean.
  if (int entry = ArithmeticEntry(op)) return VariantCall(entry, opA, opB);
  SourceLocation location = opA->Location() + opB->Location();
  SemCode* code = SemCode::New(IRDataType(kBooleanType), &location);
  // The error still yields a Boolean node, so the enclosing expression can be translated further.
  if (!IsComparisonOperator(op)) {
    Error(kOperatorNotDefined, location);
    return code;
  }
  // Holds the three-way result, which is an integer and so needs a temporary apart from the
  // Boolean result of the node.
  SemBase* sign = code->NewTemp(IRDataType(kSInt32Type), &location);
  CallEntry(kIntrinsicVariantCompare, code, sign->GetAddr(), opA, opB);
  // Applies the source operator to the sign and zero, so one entry serves all comparisons. For a <
  // b with a sign of -1, the test is -1 < 0, which is true.
  AddComparisonLine(op, sign->GetAddr(), gTacZero, code);
  return code;
}

// A plain call on two boxed operands: both are evaluated every time, with no short circuit, and
// the result is a Variant rather than a Boolean.
SemBase* VariantAnd(SemBase* opA, SemBase* opB) { return VariantCall(kIntrinsicVariantAnd, opA, opB); }
SemBase* VariantOr(SemBase* opA, SemBase* opB) { return VariantCall(kIntrinsicVariantOr, opA, opB); }
SemBase* VariantNot(SemBase* expr) { return VariantCall(kIntrinsicVariantNot, expr, nullptr); }
SemBase* VariantNegation(SemBase* expr) { return VariantCall(kIntrinsicVariantNegate, expr, nullptr); }

// ---- members ----

// reference = reference "." IDENTIFIER [ "(" args ")" ]   on a Variant value
SemBase* VariantScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments, SemBase* value,
                            FunctionResultMode mode) {
  QX_ASSERT(gContext && expr && ident);
  string name = ident->toString();
  // Starts with the complaint about how the member is used; the checks below replace it when the
  // arguments or the name are wrong.
  CompileErrorCode why = UseError(value, mode);
  if (VariantMember const* member = FindMember(name)) {
    SemBase* argument = FirstArgument(arguments);
    // Equals needs exactly one argument: none gives kTooFewArguments, and a second one, seen
    // through GetNext(), gives kTooManyArguments. The other members accept no arguments.
    if (member->takesArgument && !argument) why = kTooFewArguments;
    else if (member->takesArgument ? argument->GetNext() != nullptr : arguments != nullptr)
      why = kTooManyArguments;
    IRDataType result(member->result);
    // Only DateValue takes this path, since its result type has to be looked up at the place of
    // use.
    if (member->result == kNoType) {
      result = DateType();
      if (result.Null()) why = kNameNotFound;
    }
    // A use that does not fit the built-in member is not reported here; it goes to ExtensionLookup
    // together with the reason.
    if (why != kNoCompileError) return ExtensionLookup(expr, ident, arguments, value, mode, why);
    SemCode* code = SemCode::New(result, &ident->Location());
    ResetReturnTemp(code->GetAddr(), code);
    // The Variant is the first parameter, and the argument of Equals is boxed like it, so
    // v.Equals(5) compares two Variants.
    CallEntry(member->intrinsic, code, code->GetAddr(), expr, member->takesArgument ? argument : nullptr);
    return code;
  }
  // A constant can also be named through a value: v.TypeString yields the literal 8 without any
  // call.
  if (TypeConstant const* constant = FindTypeConstant(name)) {
    if (arguments) why = kTooManyArguments;
    if (why == kNoCompileError) return ConstantOf(constant, ident);
    return ExtensionLookup(expr, ident, arguments, value, mode, why);
  }
  // An unknown name replaces any earlier complaint about its use.
  return ExtensionLookup(expr, ident, arguments, value, mode, kNameNotFound);
}

// reference = "Variant" "." IDENTIFIER [ "(" args ")" ]
SemBase* StaticVariantScopeLookup(SemBase* expr, SemBase* ident, SemBase* arguments,
                                  SemBase* value, FunctionResultMode mode) {
  QX_ASSERT(gContext && ident);
  CompileErrorCode why = UseError(value, mode);
  // Only the type constants exist on the type name itself. Members such as StringValue need a
  // value to work on and are not looked up here.
  TypeConstant const* constant = FindTypeConstant(ident->toString());
  if (!constant) why = kNameNotFound;
  else if (arguments) why = kTooManyArguments;
  if (why == kNoCompileError) return ConstantOf(constant, ident);
  // The qualifier may be null, in which case the error covers the identifier alone.
  SourceLocation location = expr ? expr->Location() + ident->Location() : ident->Location();
  Error(why, location);
  // The node has no type, which marks the expression as failed for its user.
  return SemCode::New(IRDataType(), &location);
}

// ---- boxing and unboxing ----

SemBase* CompileConvertFromVariant(SemBase* op, IRDataType const& target, SemBase* code) {
  QX_ASSERT(gContext && op && code);
  // A declared class or interface cannot be had from an entry, which knows only plain Object. The
  // typecast does that work, and flattening moves its code into the output and leaves a plain
  // value.
  if (target.GetMainType() == kObjectType && target.Declaration())
    return FlattenExpression(CompileTypecast(target, op, op->Location()), code);
  int entry = UnboxingEntry(target);
  SemBase* t = code->NewTemp(target, &op->Location());
  // Targets without an entry, such as Ptr, are reported. The temporary returned has the requested
  // type but is never assigned.
  if (!entry) {
    TypeMismatchError(op->Location(), target, op->GetType());
    return t;
  }
  ResetReturnTemp(t->GetAddr(), code);
  code->AddLine(TacOpcode::PutParam, op->GetAddr(), nilTacAddr, nilTacAddr);
  // The 8- and 16-bit targets take the 32-bit entry's result.
  if (target.StorageSize() < 4 && target.IsInteger()) {
    // The shared entry delivers 32 bits, more than the narrow temporary holds. For an Int16 the
    // result of kIntrinsicVariantToInt32 goes to an Int32 temporary first, and Store then moves it
    // to the Int16 one.
    SemBase* wide = code->NewTemp(IRDataType(target.Signed() ? kSInt32Type : kUInt32Type), &op->Location());
    code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(entry), nilTacAddr, wide->GetAddr());
    code->AddLine(TacOpcode::Store, wide->GetAddr(), nilTacAddr, t->GetAddr());
  } else {
    code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(entry), nilTacAddr, t->GetAddr());
  }
  return t;
}

// The operand must not be a Variant already, as that type has no row in kEntries; CompileRefAs
// returns such a value before it comes to boxing.
SemBase* CompileConvertToVariant(SemBase* op, IRDataType const& target, SemBase* code) {
  QX_ASSERT(gContext && op && code);
  IRDataType source = op->GetType();
  SemBase* t = code->NewTemp(kVariant, &op->Location());
  // Chosen by the type before widening, which still fits afterwards because the narrow rows name
  // the 32-bit entries. A UInt8 of 200 is converted to UInt32 and boxed by
  // kIntrinsicUInt32ToVariant.
  int entry = BoxingEntry(source.GetMainType());
  if (!entry) {
    TypeMismatchError(op->Location(), target, source);
    return t;
  }
  // Enumerations box by their integer type; narrow integers widen first.
  if (source.IsInteger() && source.StorageSize() < 4)
    op = CompileNumericConversion(op, IRDataType(source.Signed() ? kSInt32Type : kUInt32Type), code);
  // The widening above calls the emitter directly instead of CompileRefAs, whose numeric rung
  // refuses types with a declaration.
  ResetReturnTemp(t->GetAddr(), code);
  code->AddLine(TacOpcode::PutParam, op->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(entry), nilTacAddr, t->GetAddr());
  return t;
}
