/*
 * Turns a string of input bytes into the text of one script program, each decision being a draw
 * from a chooser built over those bytes. The declarations come first and are kept as a model; the
 * bodies are written after them, so a body can use any method or type, even one declared later.
 * Expressions are built as text together with a type and a constant flag, which the enclosing
 * expression uses to choose what it may do with them. Depth limits, a shared statement budget and
 * a call counter in the script keep both the text and its run finite. Run fixes the order of the
 * parts and joins them.
 */
#include "ProgramGenerator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <set>

#include "FoldingChecks.h"
#include "ProgramModel.h"

namespace {

using namespace program_model;

// Every method starts by counting itself in this global and leaves at once
// past the limit, so that any call graph (recursion, virtual, interface and
// event calls that come back) ends.
constexpr char kCallCount[] = "gCalls";
// The guard adds one before it tests for greater, so the 120th call still runs its body and the
// 121st leaves at once.
constexpr int kCallLimit = 120;

// Name pools. Apart, their names never meet; drawn across (in a colliding
// program), one name becomes a variable, a type and a method at once.
char const* const kVariablePool[] = {"a", "b", "n", "x", "value", "count", "total", "item"};
char const* const kTypePool[] = {"Box", "Node", "Shape", "Pair", "Tone", "Step"};
char const* const kMethodPool[] = {"Run", "Make", "Show", "Apply", "Add", "Twice"};
char const* const kModulePool[] = {"Tools", "Inner", "Util"};
char const* const kEventPool[] = {"Changed", "Poked"};
// Words a colliding program may also use: built-in functions, members of
// built-in values, names the runtime and the context declare.
char const* const kHostilePool[] = {"Str", "Len", "Size", "StringValue", "Name", "Red", "Append", "Sort", "Ubound",
                                    "Invoke", "Constructor", "Print", "ScriptName", "Property", "Value", "Get",
                                    "Set", "RuntimeException", "Nil"};

enum class Pool { kVariable, kType, kMethod, kModule, kEvent };

// Compares two names without regard to letter case. The length test comes first so that one index
// serves both strings, and the cast keeps tolower from getting a negative char, for which it is
// undefined.
bool SameWord(std::string const& a, std::string const& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Collects the names a method's parameters have so far, in the form MemberName takes them, so that
// the next parameter can avoid them.
std::vector<std::string> ParamNames(Method const* m) {
  std::vector<std::string> names;
  for (Param const& p : m->params) names.push_back(p.name);
  return names;
}

// Makes one program per object: the world, the used names, the counters and the statement budget
// build up during Run and are not set back afterwards. The methods fall into layers, with
// declarations filling mWorld, statements calling expressions, and expressions calling each other
// with a growing depth.
class Generator {
 public:
  Generator(uint8_t const* data, size_t size, GeneratorOptions const& options)
      : mChoose(data, size), mOptions(options) {}
  GeneratedProgram Run();

 private:
  // Names.
  std::string Fresh(Pool pool);
  std::string NameFor(Pool pool);
  std::string MemberName(std::vector<std::string> const& taken);

  // The declarations.
  void DeclareWorld();
  Decl* NewInterface();
  Decl* NewClass(Module* module);
  void AddClassMembers(Decl* c);
  Module* NewModule(Module* parent, int depth);
  Decl* NewStructure(Module* m);
  Decl* NewEnum(Module* m);
  Decl* NewDelegate(Module* m);
  Method* NewMethod(std::string const& name, Decl* owner, Module* module, bool function);
  void AddParameters(Method* m, bool plain);
  Field* NewField(Decl* owner, Module* module, bool shared, bool accessors);
  Type AnyType(int depth = 0, bool valueOnly = false);
  Type ScalarType();
  Type NumberType();

  // Bodies.
  void WriteBodies();
  std::string Body(Method* m);
  std::string Statements(Ctx& ctx, int count, int indent);
  std::string Statement(Ctx& ctx, int indent);
  std::string Assignment(Ctx& ctx);
  std::string CallStatement(Ctx& ctx, std::string const& pad);
  std::string Loop(Ctx& ctx, int indent);
  std::string TryBlock(Ctx& ctx, int indent);
  std::string LocalDeclaration(Ctx& ctx);
  std::string ArrayStatement(Ctx& ctx);
  std::string StructureStatement(Ctx& ctx);

  // Expressions.
  Ex Expr(Type const& want, Ctx& ctx, int depth);
  Ex Number(Ctx& ctx, int depth);
  Ex Int32Expr(Ctx& ctx, int depth);
  Ex Truth(Ctx& ctx, int depth);
  Ex Text(Ctx& ctx, int depth);
  Ex ColorExpr(Ctx& ctx, int depth);
  Ex Boxed(Ctx& ctx, int depth);
  Ex ObjectExpr(Type const& want, Ctx& ctx, int depth);
  Ex ArrayExpr(Type const& want, Ctx& ctx, int depth);
  Ex StructureExpr(Type const& want, Ctx& ctx);
  Ex EnumExpr(Type const& want, Ctx& ctx);
  Ex Literal(Type const& t);
  std::string Show(Ex const& e);
  bool PickVariable(Ctx& ctx, std::function<bool(Type const&)> const& fits, Var* out, bool assignable = false);
  bool PickVar(Ctx& ctx, std::function<bool(Var const&)> const& fits, Var* out);
  // A variable whose type has the base: its access becomes e's text.
  bool VariableOf(Ctx& ctx, B base, Ex* e);
  bool PickCall(Ctx& ctx, std::function<bool(Type const&)> const& fits, int depth, Ex* out);
  bool Arguments(Method const* m, Ctx& ctx, int depth, std::string* out);
  std::string Held(Ctx& ctx, Type const& t, std::string* prefix, std::string const& pad);
  std::string CallOf(Method const* m, Ctx& ctx, std::string const& receiver, int depth, bool statement);
  std::string Constructed(Decl const* c, Ctx& ctx, int depth);

  // The parts past the declarations.
  std::string MainCode();
  std::string LimitProbe();
  std::string Conditional(std::string const& declaration, std::string const& twin);
  void AddFoldChecks(FoldScript& folds, int count);

  // One of a non-empty vector's elements.
  template <class T>
  T const& Pick(std::vector<T> const& v) {
    // The vector must have an element, so callers test for emptiness first or rely on a rule such
    // as an enum having at least one member. The result refers into v and must not be used after v
    // is gone.
    return v[mChoose.Below(unsigned(v.size()))];
  }

  Choices mChoose;
  GeneratorOptions mOptions;
  World mWorld;
  int mCollide = 0;  // how often a name is drawn across the pools, in percent
  // The number put after fresh names, loop counters, caught errors and held variables. It is
  // raised before each use and shared by all of these, so a number is given out once: Box1 may be
  // followed by i2, not by i1.
  int mCounter = 0;
  int mLabels = 0;
  // Counts the statements still to be written for the whole program, not for one body. Run sets
  // it, Statement takes one off, and Statements stops when it reaches 0.
  int mStatementBudget = 0;
  // Names given out by Fresh, from which NameFor draws in a colliding program. Bare pool words and
  // the hostile words are not entered here.
  std::set<std::string> mUsed;
};

// ---------------------------------------------------------------- names

std::string Generator::Fresh(Pool pool) {
  // Joins a word of the pool to the next number. The bounds below are the lengths of the pools
  // written out, so a word added to a pool is not drawn until its number here grows, and a removed
  // word needs a smaller number to keep the index inside the array.
  char const* base = nullptr;
  switch (pool) {
    case Pool::kVariable: base = kVariablePool[mChoose.Below(8)]; break;
    case Pool::kType: base = kTypePool[mChoose.Below(6)]; break;
    case Pool::kMethod: base = kMethodPool[mChoose.Below(6)]; break;
    case Pool::kModule: base = kModulePool[mChoose.Below(3)]; break;
    case Pool::kEvent: base = kEventPool[mChoose.Below(2)]; break;
  }
  // With mCounter at 6, the word Node becomes Node7. No pool word ends in a digit, so two calls
  // cannot arrive at the same name.
  std::string name = base + std::to_string(++mCounter);
  mUsed.insert(name);
  return name;
}

// A fresh name, or, in a colliding program, one already used for anything.
std::string Generator::NameFor(Pool pool) {
  if (mCollide && mChoose.Percent(mCollide)) {
    // With mCollide at 30, about 24 of 100 names repeat a used one, 6 come from the hostile words
    // and 70 are fresh. While nothing has been used yet, a colliding draw has to take a hostile
    // word.
    if (!mUsed.empty() && !mChoose.Percent(20)) {
      auto it = mUsed.begin();
      std::advance(it, mChoose.Below(unsigned(mUsed.size())));
      return *it;
    }
    return kHostilePool[mChoose.Below(sizeof kHostilePool / sizeof *kHostilePool)];
  }
  return Fresh(pool);
}

// A variable's or member's name: often a bare word of the pool that its
// container has not used yet (one name then meets itself in other classes,
// modules, structures, enums and scopes, where it may), else a fresh one.
std::string Generator::MemberName(std::vector<std::string> const& taken) {
  // A colliding program does not look at taken, so two members of one container may get the same
  // name there.
  if (mCollide) return NameFor(Pool::kVariable);
  if (mChoose.Percent(50)) {
    // The word is drawn once. If the container has it already, a numbered name takes its place
    // instead of another draw, so a container with all eight words still gets a name.
    std::string word = kVariablePool[mChoose.Below(8)];
    bool free = true;
    for (std::string const& t : taken) free = free && !SameWord(t, word);
    if (free) return word;
  }
  return Fresh(Pool::kVariable);
}

// ---------------------------------------------------------------- types

Type Generator::NumberType() {
  // Int32 stands in the table twice and so takes two of the twelve draws. The bound below is the
  // table's length and has to change with it.
  static B const kNumbers[] = {B::kInt8,   B::kInt16,  B::kInt32,  B::kInt32,  B::kInt64,  B::kUInt8,
                               B::kUInt16, B::kUInt32, B::kUInt64, B::kSingle, B::kDouble, B::kCurrency};
  return Type(kNumbers[mChoose.Below(12)]);
}

// Half of the ten draws give a number and two give a String; Boolean, Color and Variant have one
// each.
Type Generator::ScalarType() {
  switch (mChoose.Below(10)) {
    case 0: return Type(B::kString);
    case 1: return Type(B::kBoolean);
    case 2: return Type(B::kColor);
    case 3: return Type(B::kVariant);
    case 4: return Type(B::kString);
    default: return NumberType();
  }
}

// Half of the twelve draws go straight to a scalar, and a draw for a kind of which nothing is
// declared yet ends there too. The lists hold finished declarations, so the type chosen is one
// made before the caller's.
Type Generator::AnyType(int depth, bool valueOnly) {
  switch (mChoose.Below(12)) {
    case 0:
      if (!mWorld.classes.empty()) return ObjectOf(Pick(mWorld.classes));
      break;
    case 1:
      if (!mWorld.interfaces.empty()) return ObjectOf(Pick(mWorld.interfaces));
      break;
    case 2:
      if (!mWorld.structures.empty()) return StructureOf(Pick(mWorld.structures));
      break;
    case 3:
      if (!mWorld.enums.empty()) return EnumOf(Pick(mWorld.enums));
      break;
    case 4:
      if (!mWorld.delegates.empty()) return ObjectOf(Pick(mWorld.delegates));
      break;
    case 5:
      // The element is drawn with valueOnly set and a depth of 1, either of which closes this
      // branch, so an array never gets arrays as its elements.
      if (!valueOnly && depth == 0) return ArrayOf(AnyType(depth + 1, true), mChoose.Percent(15) ? 2 : 1);
      break;
    default:
      break;
  }
  return ScalarType();
}

// ---------------------------------------------------------------- declarations

Decl* Generator::NewInterface() {
  // Makes an interface of one to three methods. It enters the world's list after its methods are
  // made, so their types can name earlier interfaces but not this one.
  Decl* i = mWorld.NewDecl(Decl::kInterface, NameFor(Pool::kType), nullptr);
  int methods = 1 + int(mChoose.Below(3));
  for (int k = 0; k < methods; ++k) {
    Method* m = NewMethod(NameFor(Pool::kMethod), i, nullptr, mChoose.Percent(60));
    // The parameters are plain because AddClassMembers copies them into the classes that implement
    // the interface.
    AddParameters(m, true);
    i->methods.push_back(m);
  }
  mWorld.interfaces.push_back(i);
  return i;
}

// Makes a method with no parameters, a Sub unless function is set. It is not in its owner's or
// module's list until the caller puts it there, which lets a caller fill in the signature first or
// drop the method.
Method* Generator::NewMethod(std::string const& name, Decl* owner, Module* module, bool function) {
  Method* m = mWorld.NewMethod(name, owner, module);
  if (function) m->result = AnyType();
  return m;
}

// Parameters of every form: ByVal, ByRef, Optional with a default,
// ParamArray last; plain parameters only where overloads or signatures
// must match exactly.
void Generator::AddParameters(Method* m, bool plain) {
  int count = int(mChoose.Below(4));
  // Set at the first optional parameter and not cleared. If parameter 1 of three becomes optional,
  // parameter 2 does as well, whatever form is drawn for it.
  bool optional = false;
  for (int k = 0; k < count; ++k) {
    Param p;
    p.name = MemberName(ParamNames(m));
    p.type = AnyType();
    if (!plain) {
      unsigned form = mChoose.Below(10);
      if (optional || form == 0) {
        // Optional parameters come last, and only scalars have defaults.
        if (!IsScalar(p.type.base)) p.type = ScalarType();
        p.kind = Param::kOptional;
        p.defaultText = ConstantText(p.type, mChoose.Below(8));
        optional = true;
      } else if (form == 1) {
        p.kind = Param::kByRef;
      } else if (form == 2 && k == count - 1 && (IsScalar(p.type.base) || p.type.base == B::kObject)) {
        // Reached for the last parameter alone, and not after an optional one, because the first
        // branch takes every parameter that follows an optional.
        p.kind = Param::kParamArray;
      }
    }
    m->params.push_back(p);
  }
}

// Makes a property or variable for a class, a module or, with both pointers null, the top level.
// The caller adds it to the list it belongs in. Names already in that container are collected
// first so that MemberName can keep clear of them.
Field* Generator::NewField(Decl* owner, Module* module, bool shared, bool accessors) {
  std::vector<std::string> taken;
  if (owner) {
    // The walk goes up through the parents, so that a field does not take the name of an inherited
    // field or constant either.
    for (Decl const* c = owner; c; c = c->parent) {
      for (Field const* g : c->fields) taken.push_back(g->name);
      for (Constant const& k : c->constants) taken.push_back(k.name);
    }
  } else if (module) {
    for (Field const* g : module->props) taken.push_back(g->name);
    for (Constant const& k : module->constants) taken.push_back(k.name);
  } else {
    for (Field const* g : mWorld.globals) taken.push_back(g->name);
  }
  Field* f = mWorld.NewField(MemberName(taken), AnyType(), owner, module);
  f->shared = shared;
  f->accessors = accessors;
  // A property block's type is a type name, never an array.
  if (accessors && f->type.base == B::kArray) f->type = Type(*f->type.element);
  if (accessors) {
    // Of six values, 0 leaves out the getter and 1 leaves out the setter, while 2 to 5 give both.
    // No value leaves out both, so a property with accessors has at least one.
    unsigned which = mChoose.Below(6);
    f->getter = which != 0;
    f->setter = which != 1;
  } else if (f->type.base == B::kArray) {
    // The text that goes between the parentheses of the declaration: "3" for one dimension, "3, 1"
    // for two. An array gets bounds and no initial value.
    f->bounds = std::to_string(mChoose.Below(5));
    if (f->type.dims == 2) f->bounds += ", " + std::to_string(mChoose.Below(3));
  } else if (IsScalar(f->type.base) && mChoose.Percent(50)) {
    f->init = ConstantText(f->type, mChoose.Below(8));
  }
  return f;
}

// Makes a structure of up to four fields. It joins the world's list at the end, so a field of
// structure type names an earlier structure, and no structure can contain itself, directly or
// through another.
Decl* Generator::NewStructure(Module* m) {
  Decl* s = mWorld.NewDecl(Decl::kStructure, NameFor(Pool::kType), m);
  // None is possible, so code that picks a field has to check structFields for emptiness first.
  int fields = int(mChoose.Below(5));
  for (int k = 0; k < fields; ++k) {
    StructField f;
    std::vector<std::string> taken;
    for (StructField const& g : s->structFields) taken.push_back(g.name);
    f.name = MemberName(taken);
    switch (mChoose.Below(8)) {
      case 0:
        f.type = Type(B::kString);
        f.stringSize = 1 + int(mChoose.Below(12));
        if (mChoose.Percent(30)) f.stringKind = kStringKinds[mChoose.Below(4)];
        break;
      case 1:
        f.type = NumberType();
        // The bound is the last index, not the length: 4 gives five elements, 0 gives one. A
        // negative bound marks a field that is no array, which is why users of the field test for
        // bound >= 0.
        f.bound = int(mChoose.Below(5));
        break;
      case 2:
        if (!mWorld.structures.empty()) {
          f.type = StructureOf(Pick(mWorld.structures));
          if (mChoose.Percent(30)) f.bound = int(mChoose.Below(3));
          break;
        }
        // With no earlier structure to hold, the field becomes a Boolean.
        [[fallthrough]];
      case 3:
        f.type = Type(B::kBoolean);
        break;
      case 4:
        f.type = Type(B::kColor);
        break;
      case 5:
        if (!mWorld.enums.empty()) {
          f.type = EnumOf(Pick(mWorld.enums));
          break;
        }
        [[fallthrough]];
      default:
        f.type = NumberType();
        break;
    }
    s->structFields.push_back(f);
  }
  mWorld.structures.push_back(s);
  return s;
}

Decl* Generator::NewEnum(Module* m) {
  Decl* e = mWorld.NewDecl(Decl::kEnum, NameFor(Pool::kType), m);
  static B const kElements[] = {B::kInt32, B::kInt8, B::kUInt8, B::kInt16, B::kUInt16, B::kUInt32, B::kInt64,
                                B::kUInt64};
  e->element = kElements[mChoose.Below(8)];
  // Int32 is the element type an enum has when none is written, so for it the type may be left
  // out. For the other widths it has to be written, or the text would declare a different enum
  // from the model.
  e->elementWritten = e->element != B::kInt32 || mChoose.Percent(50);
  // At least one member, which EnumExpr counts on when it picks one without a test.
  int members = 1 + int(mChoose.Below(4));
  for (int k = 0; k < members; ++k) {
    EnumMember member;
    std::vector<std::string> taken;
    for (EnumMember const& m : e->members) taken.push_back(m.name);
    member.name = MemberName(taken);
    // A written value runs from 0 to 99 and so fits the narrowest element types too, Int8 ending
    // at 127.
    if (mChoose.Percent(40)) member.value = std::to_string(mChoose.Below(100));
    e->members.push_back(member);
  }
  mWorld.enums.push_back(e);
  return e;
}

// Makes a delegate, whose signature lives in a method named Invoke that is kept apart from the
// ordinary method lists. ObjectExpr compares other methods with it to find one for AddressOf.
Decl* Generator::NewDelegate(Module* m) {
  Decl* d = mWorld.NewDecl(Decl::kDelegate, NameFor(Pool::kType), m);
  d->invoke = NewMethod("Invoke", d, m, mChoose.Percent(60));
  AddParameters(d->invoke, true);
  // Invoker stubs pass no structures.
  for (Param& p : d->invoke->params)
    if (p.type.base == B::kStructure || (p.type.element && p.type.element->base == B::kStructure)) p.type = ScalarType();
  // This and the loop above settle the signature before the target below copies it; a later change
  // would leave the two unlike.
  if (d->invoke->result.base == B::kStructure) d->invoke->result = ScalarType();
  // A method of its signature beside it, so that AddressOf has one to take.
  if (m && mChoose.Percent(70)) {
    // Fresh is used even in a colliding program, because ObjectExpr does not take an overloaded
    // method for AddressOf and a repeated name could make this one such.
    Method* target = NewMethod(Fresh(Pool::kMethod), nullptr, m, false);
    target->params = d->invoke->params;
    target->result = d->invoke->result;
    m->methods.push_back(target);
  }
  mWorld.delegates.push_back(d);
  return d;
}

// Makes a module with its types, properties, constant and methods. A nested module gets no types,
// extension methods or assigned-to methods, and its members are Protected. The enums precede the
// structures and these the delegates, so that each kind can use the ones before it.
Module* Generator::NewModule(Module* parent, int depth) {
  Module* m = mWorld.NewModule(NameFor(Pool::kModule), parent);
  int structures = int(mChoose.Below(3)), enums = int(mChoose.Below(3)), delegates = int(mChoose.Below(2));
  if (!parent) {
    for (int k = 0; k < enums; ++k) m->types.push_back(NewEnum(m));
    for (int k = 0; k < structures; ++k) m->types.push_back(NewStructure(m));
    for (int k = 0; k < delegates; ++k) m->types.push_back(NewDelegate(m));
  }
  int props = int(mChoose.Below(4));
  for (int k = 0; k < props; ++k) {
    Field* f = NewField(nullptr, m, false, mChoose.Percent(20));
    // The scope text carries its own trailing space because it is put directly in front of the
    // declaration; an empty text means no keyword at all.
    f->scope = parent ? "Protected " : mChoose.Percent(15) ? "Private " : "";
    m->props.push_back(f);
  }
  if (mChoose.Percent(50)) {
    Constant c;
    // The numbered name needs no check against the properties: outside a colliding program it can
    // match neither a bare pool word nor another numbered name.
    c.name = mCollide ? NameFor(Pool::kVariable) : Fresh(Pool::kVariable);
    c.type = ScalarType();
    // A constant is not declared as Variant; Int32 stands in when that type is drawn.
    if (c.type.base == B::kVariant) c.type = Type(B::kInt32);
    c.text = ConstantText(c.type, mChoose.Below(8));
    m->constants.push_back(c);
  }
  int methods = int(mChoose.Below(4));
  for (int k = 0; k < methods; ++k) {
    Method* f = NewMethod(NameFor(Pool::kMethod), nullptr, m, mChoose.Percent(60));
    f->scope = parent ? "Protected " : mChoose.Percent(10) ? "Private " : "";
    unsigned form = mChoose.Below(8);
    if (form == 0 && !parent) {
      // An extension method: its first parameter Extends.
      Param p;
      p.name = MemberName({});
      p.type = ScalarType();
      p.kind = Param::kExtends;
      f->params.push_back(p);
      AddParameters(f, true);
    } else if (form == 1 && !parent) {
      // An assigned-to method: its last parameter Assigns.
      AddParameters(f, true);
      Param p;
      p.name = MemberName(ParamNames(f));
      p.type = ScalarType();
      p.kind = Param::kAssigns;
      f->params.push_back(p);
      // The method may have been made as a Function. Since it is called as the left side of an
      // assignment, the result is taken away again.
      f->result = Type();
    } else {
      AddParameters(f, false);
    }
    m->methods.push_back(f);
    // An overload of another arity.
    if (mChoose.Percent(20) && f->Plain()) {
      Method* g = NewMethod(f->name, nullptr, m, mChoose.Percent(50));
      g->scope = f->scope;
      // The loop runs once more than f has parameters: an f with two gets an overload with three.
      // The arity therefore differs even when the types drawn happen to be the same.
      for (size_t p = 0; p <= f->params.size(); ++p) {
        Param q;
        q.name = MemberName(ParamNames(g));
        q.type = AnyType();
        g->params.push_back(q);
      }
      m->methods.push_back(g);
    }
  }
  // A top module has depth 0, so modules nest three deep at most, at depths 0, 1 and 2.
  if (depth < 2 && mChoose.Percent(25)) m->children.push_back(NewModule(m, depth + 1));
  if (!parent && mChoose.Percent(30)) m->types.push_back(NewClass(m));
  return m;
}

Decl* Generator::NewClass(Module* module) {
  Decl* c = mWorld.NewDecl(Decl::kClass, NameFor(Pool::kType), module);
  // A parent among the classes so far (never a module's class, which a
  // subclass elsewhere would need to qualify), and interfaces.
  if (!mWorld.classes.empty() && mChoose.Percent(45)) {
    // If an exception class is drawn, the new class stays without a parent instead of drawing
    // again, so no class here inherits from one of the script's own exception classes.
    Decl* parent = Pick(mWorld.classes);
    if (!parent->exception) c->parent = parent;
  }
  if (!c->parent && mChoose.Percent(10)) c->exception = true;
  for (Decl* i : mWorld.interfaces)
    if (mChoose.Percent(30)) c->interfaces.push_back(i);
  // The members are made while the class is not yet in mWorld.classes, so the types AnyType draws
  // for them name earlier classes. The operator methods set the class's own type directly.
  AddClassMembers(c);
  mWorld.classes.push_back(c);
  return c;
}

// Fills a class in a fixed order: fields, constant, constructors, event, handlers, overrides,
// interface methods, own methods, operators. Overrides and interface methods skip a name that
// c->methods has by then, so moving a part changes which methods are left out.
void Generator::AddClassMembers(Decl* c) {
  int fields = int(mChoose.Below(4));
  for (int k = 0; k < fields; ++k) c->fields.push_back(NewField(c, nullptr, mChoose.Percent(20), false));
  if (mChoose.Percent(40)) c->fields.push_back(NewField(c, nullptr, mChoose.Percent(15), true));
  if (mChoose.Percent(30)) {
    Constant k;
    k.name = mCollide ? NameFor(Pool::kVariable) : Fresh(Pool::kVariable);
    k.type = Type(mChoose.Percent(50) ? B::kInt32 : B::kString);
    k.text = ConstantText(k.type, mChoose.Below(8));
    c->constants.push_back(k);
  }
  // Constructors of distinct arities.
  int constructors = int(mChoose.Below(3));
  for (int k = 0; k < constructors; ++k) {
    Method* m = NewMethod("Constructor", c, nullptr, false);
    // The limit is drawn again at each test. Constructor 0 ends with no parameter or one,
    // constructor 1 with one or two. When both have one, the check below leaves the second out,
    // since they could not be told apart by arity.
    for (int p = 0; p < k + int(mChoose.Below(2)); ++p) {
      Param q;
      q.name = MemberName(ParamNames(m));
      q.type = ScalarType();
      m->params.push_back(q);
    }
    bool taken = false;
    for (Method* other : c->methods)
      if (other->name == "Constructor" && other->params.size() == m->params.size()) taken = true;
    if (!taken) c->methods.push_back(m);
  }
  if (mChoose.Percent(20)) c->methods.push_back(NewMethod("Destructor", c, nullptr, false));
  if (mChoose.Percent(30)) {
    Method* e = NewMethod(NameFor(Pool::kEvent), c, nullptr, false);
    // An event takes plain parameters because the handlers in subclasses copy them.
    e->event = true;
    AddParameters(e, true);
    c->methods.push_back(e);
  }
  // Handlers of a parent's events.
  for (Decl* p = c->parent; p; p = p->parent)
    for (Method* e : p->methods)
      if (e->event && mChoose.Percent(50)) {
        // The search starts at the parent, so a class handles events of its ancestors and not its
        // own. The handler has a name of its own; the handles field ties it to the event.
        Method* h = NewMethod(NameFor(Pool::kMethod), c, nullptr, false);
        h->params = e->params;
        h->handles = e->name;
        c->methods.push_back(h);
      }
  // Overrides of the parent's methods, with the same signature.
  for (Decl* p = c->parent; p; p = p->parent)
    for (Method* m : p->methods)
      if (m->Overridable() && mChoose.Percent(40)) {
        bool taken = false;
        for (Method* other : c->methods) taken = taken || other->SameName(m->name);
        if (taken) continue;
        // Made as a Sub and then given the parent's result. Asking NewMethod for a Function would
        // draw a type that has to be thrown away.
        Method* o = NewMethod(m->name, c, nullptr, false);
        o->params = m->params;
        o->result = m->result;
        o->overrides = m;
        c->methods.push_back(o);
      }
  // The interfaces' methods, unless the class has one of that name.
  for (Decl* i : c->interfaces)
    for (Method* m : i->methods) {
      bool taken = false;
      for (Method* other : c->methods) taken = taken || other->SameName(m->name);
      if (taken) continue;
      Method* o = NewMethod(m->name, c, nullptr, false);
      o->params = m->params;
      o->result = m->result;
      c->methods.push_back(o);
    }
  int methods = int(mChoose.Below(4));
  for (int k = 0; k < methods; ++k) {
    // Not checked against the names above: outside a colliding program NameFor returns a numbered
    // name, which none of them can have.
    Method* m = NewMethod(NameFor(Pool::kMethod), c, nullptr, mChoose.Percent(60));
    m->shared = mChoose.Percent(20);
    if (mChoose.Percent(15)) m->scope = "Private ";
    AddParameters(m, false);
    c->methods.push_back(m);
  }
  // Operator methods.
  if (mChoose.Percent(20)) {
    Method* m = NewMethod("Operator_Add", c, nullptr, true);
    m->result = ObjectOf(c);
    Param p;
    p.name = NameFor(Pool::kVariable);
    p.type = ObjectOf(c);
    m->params.push_back(p);
    c->methods.push_back(m);
  }
  if (mChoose.Percent(20)) {
    Method* m = NewMethod("Operator_Compare", c, nullptr, true);
    // The result type that NewMethod drew is replaced, as in the other two operator methods; a
    // comparison yields an Int32 or now and then a Double.
    m->result = Type(mChoose.Percent(70) ? B::kInt32 : B::kDouble);
    Param p;
    p.name = NameFor(Pool::kVariable);
    p.type = ObjectOf(c);
    m->params.push_back(p);
    c->methods.push_back(m);
  }
  if (mChoose.Percent(8)) {
    Method* m = NewMethod("Operator_Lookup", c, nullptr, true);
    m->result = Type(B::kString);
    Param p;
    p.name = NameFor(Pool::kVariable);
    p.type = Type(B::kString);
    m->params.push_back(p);
    c->methods.push_back(m);
  }
}

// Fills the world in the order that decides what can refer to what, since AnyType sees the lists
// as they stand. Interfaces come first and so have no classes, structures or enums in their
// signatures; the globals come last and can have any type declared.
void Generator::DeclareWorld() {
  int interfaces = int(mChoose.Below(3));
  for (int k = 0; k < interfaces; ++k) NewInterface();
  mWorld.modules.push_back(NewModule(nullptr, 0));
  if (mChoose.Percent(30)) mWorld.modules.push_back(NewModule(nullptr, 0));
  int classes = int(mChoose.Below(5));
  for (int k = 0; k < classes; ++k) mWorld.topClasses.push_back(NewClass(nullptr));
  int methods = 1 + int(mChoose.Below(4));
  for (int k = 0; k < methods; ++k) {
    Method* m = NewMethod(NameFor(Pool::kMethod), nullptr, nullptr, mChoose.Percent(50));
    AddParameters(m, false);
    mWorld.topMethods.push_back(m);
  }
  int globals = int(mChoose.Below(5));
  for (int k = 0; k < globals; ++k) mWorld.globals.push_back(NewField(nullptr, nullptr, false, false));
  // A value of every structure type in reach of all code.
  for (Decl* s : mWorld.structures) mWorld.globals.push_back(mWorld.NewField(Fresh(Pool::kVariable), StructureOf(s), nullptr, nullptr));
}

// ---------------------------------------------------------------- bodies

void Generator::WriteBodies() {
  // Needs the finished declarations, because a body may call any of them. The budget is spent in
  // the order of this loop, so methods late in a large world can be left with little more than
  // their guard and a Return.
  for (Method* m : mWorld.AllMethods())
    if (m->HasBody()) m->body = Body(m);
  for (Field* f : mWorld.AllFields()) {
    if (!f->accessors) continue;
    Ctx ctx = mWorld.ContextOf(f);
    std::string guard = "      " + std::string(kCallCount) + " = " + kCallCount + " + 1\n";
    if (f->getter) {
      // Getter and setter each work on a copy of the context, so a variable declared in one is not
      // visible in the other.
      Ctx get = ctx;
      get.result = f->type;
      f->getBody = guard + "      If " + kCallCount + " > " + std::to_string(kCallLimit) + " Then Exit Function\n" +
                   Statements(get, int(mChoose.Below(2)), 6) + "      Return " + Expr(f->type, get, 1).text + "\n";
    }
    if (f->setter) {
      Ctx set = ctx;
      set.Push();
      set.Declare(Var{"value", "value", f->type, true, true});
      f->setBody = guard + "      If " + kCallCount + " > " + std::to_string(kCallLimit) + " Then Exit Sub\n" +
                   Statements(set, int(mChoose.Below(3)), 6);
    }
  }
}

std::string Generator::Body(Method* m) {
  // Builds a method's text from the call guard down to the final Return. Each declaration is
  // entered in ctx as it is written, so the later parts can use it. The guard stands before
  // anything that might call, or a recursion could get past it.
  Ctx ctx = mWorld.ContextOf(m);
  std::string exit = m->result.base == B::kNone ? "Exit Sub" : "Exit Function";
  std::string text = "  " + std::string(kCallCount) + " = " + kCallCount + " + 1\n  If " + kCallCount + " > " +
                     std::to_string(kCallLimit) + " Then " + exit + "\n";
  if (mChoose.Percent(5)) text += "  #pragma BoundsChecking False\n";
  if (mChoose.Percent(5)) text += "  #pragma NilObjectChecking False\n";
  if (mChoose.Percent(15)) {
    Type t = ScalarType();
    std::string name = MemberName(ctx.LocalNames());
    text += "  Static " + name + " As " + t.Text(ctx.module) + " = " + ConstantText(t, mChoose.Below(8)) + "\n";
    ctx.Declare(Var{name, name, t, true, true});
  }
  if (m->overrides && mChoose.Percent(40) && m->overrides->owner) {
    // The parent's implementation, through Super.
    std::string args;
    // A ByRef parameter may find no variable to take; the call to the parent is then left out.
    if (Arguments(m->overrides, ctx, 1, &args)) {
      std::string call = "Super." + m->name + "(" + args + ")";
      text += std::string(m->result.base == B::kNone ? "  " : "  Call ") + call + "\n";
    }
  }
  text += Statements(ctx, 1 + int(mChoose.Below(6)), 2);
  if (m->result.base != B::kNone && mChoose.Percent(90)) text += "  Return " + Expr(m->result, ctx, 0).text + "\n";
  // A method body's own Catch, without Try.
  if (mChoose.Percent(10)) text += "Exception err" + std::to_string(++mCounter) + "\n  Print \"caught in " + m->name + "\"\n";
  return text;
}

// Writes up to count statements, and none once the budget is gone. Callers write the opening and
// closing lines of a block themselves, so an empty result still leaves the block complete.
std::string Generator::Statements(Ctx& ctx, int count, int indent) {
  std::string text;
  for (int k = 0; k < count && mStatementBudget > 0; ++k) text += Statement(ctx, indent);
  return text;
}

std::string Generator::Statement(Ctx& ctx, int indent) {
  // Counted on entry, so the statements nested inside this one find the budget already lowered.
  --mStatementBudget;
  std::string pad(size_t(indent), ' ');
  // At depth 3 no further block is opened. An If shrinks to its one-line form there, and loops,
  // Try and Select fall through to the assignment at the end.
  bool nest = ctx.depth < 3;
  switch (mChoose.Below(20)) {
    case 0:
    case 1:
      return pad + LocalDeclaration(ctx) + "\n";
    case 2:
    case 3:
    case 4:
      return pad + Assignment(ctx) + "\n";
    case 5:
    case 6:
      return CallStatement(ctx, pad);
    case 7:
      return pad + "Print " + Show(Expr(AnyType(), ctx, 1)) + "\n";
    case 8:
      if (nest) {
        // Each branch gets its own nested context. Variables declared in one branch are then not
        // used in another or after End If, where they are out of scope.
        Ctx inner = ctx.Nested();
        std::string text = pad + "If " + Truth(ctx, 1).text + " Then\n" + Statements(inner, 1 + int(mChoose.Below(3)), indent + 2);
        if (mChoose.Percent(30)) {
          Ctx other = ctx.Nested();
          text += pad + "ElseIf " + Truth(ctx, 1).text + " Then\n" + Statements(other, 1, indent + 2);
        }
        if (mChoose.Percent(40)) {
          Ctx other = ctx.Nested();
          text += pad + "Else\n" + Statements(other, 1 + int(mChoose.Below(2)), indent + 2);
        }
        return text + pad + "End If\n";
      }
      return pad + "If " + Truth(ctx, 1).text + " Then " + Assignment(ctx) + "\n";
    case 9:
      if (nest) return Loop(ctx, indent);
      break;
    case 10:
      if (nest) return TryBlock(ctx, indent);
      break;
    case 11:
      if (nest) {
        Ex selector = mChoose.Percent(60) ? Int32Expr(ctx, 1) : Text(ctx, 1);
        std::string text = pad + "Select Case " + selector.text + "\n";
        int cases = 1 + int(mChoose.Below(3));
        for (int k = 0; k < cases; ++k) {
          Ctx inner = ctx.Nested();
          std::string test;
          if (selector.type.base == B::kString) {
            test = Literal(Type(B::kString)).text;
          } else {
            switch (mChoose.Below(3)) {
              case 0: test = std::to_string(mChoose.Below(5)); break;
              case 1: test = "Is > " + std::to_string(mChoose.Below(5)); break;
              // The low end is 0 to 2 and the high end 3 to 5, as in "1 To 4, 9", so the range is
              // never upside down.
              default: test = std::to_string(mChoose.Below(3)) + " To " + std::to_string(3 + mChoose.Below(3)) + ", 9"; break;
            }
          }
          text += pad + "Case " + test + "\n" + Statements(inner, 1, indent + 2);
        }
        if (mChoose.Percent(50)) {
          Ctx inner = ctx.Nested();
          text += pad + "Case Else\n" + Statements(inner, 1, indent + 2);
        }
        return text + pad + "End Select\n";
      }
      break;
    case 12:
      return pad + ArrayStatement(ctx) + "\n";
    case 13:
      return pad + StructureStatement(ctx) + "\n";
    case 14:
      if (ctx.loops > 0 && mChoose.Percent(50)) {
        char const* word = mChoose.Percent(50) ? "Exit" : "Continue";
        // The kind is that of the innermost loop, which Loop pushed before its body was written.
        // Half of the time it is cleared and the bare word is written.
        std::string kind = ctx.loopKinds.back();
        if (mChoose.Percent(50)) kind.clear();
        return pad + "If " + Truth(ctx, 1).text + " Then " + word + (kind.empty() ? "" : " " + kind) + "\n";
      }
      if (ctx.routine && mChoose.Percent(50)) {
        // A jump forward over a statement (of this block), to a label of its own.
        std::string label = "skip" + std::to_string(++mLabels);
        std::string test = pad + "If " + Truth(ctx, 1).text + " Then GoTo " + label + "\n";
        // The jumped-over statement is written with ctx itself and not a nested copy. A label
        // opens no block, so a variable declared in that statement is still in scope behind the
        // label.
        return test + Statements(ctx, 1, indent) + label + ":\n";
      }
      break;
    case 15:
      if (ctx.routine && mChoose.Percent(60)) {
        if (ctx.result.base == B::kNone) return pad + "If " + Truth(ctx, 1).text + " Then Return\n";
        return pad + "If " + Truth(ctx, 1).text + " Then Return " + Expr(ctx.result, ctx, 1).text + "\n";
      }
      if (mChoose.Percent(50)) {
        // Raise: a runtime exception class, or the script's own.
        Decl const* own = nullptr;
        for (Decl* c : mWorld.classes)
          if (c->exception && !c->module) own = c;
        std::string what = own && mChoose.Percent(60) ? Constructed(own, ctx, 1)
                                                      : mChoose.Percent(50) ? "New OutOfBoundsException"
                                                                            : "New RuntimeException";
        // Constructed answers Nil when it finds no arguments for the constructor, and raising Nil
        // is not wanted here; the statement then becomes an assignment.
        if (what != "Nil") return pad + "If " + Truth(ctx, 1).text + " Then Raise " + what + "\n";
      }
      break;
    case 16:
      if (mChoose.Percent(30))
        return pad + "#if " + kConditions[mChoose.Below(kConditionCount)] + " Then " + Assignment(ctx) + "\n";
      break;
    default:
      break;
  }
  // Three of the twenty draws come straight here, together with each case above that could not be
  // carried out, so a statement is written in any event.
  return pad + Assignment(ctx) + "\n";
}

std::string Generator::LocalDeclaration(Ctx& ctx) {
  // A quarter of the time the name is meant to hide another one in reach. ShadowingName can answer
  // with an empty string, and an ordinary name is then drawn.
  std::string name = mChoose.Percent(25) ? ctx.ShadowingName(mWorld, mChoose.Below(64)) : std::string();
  // The top level's variables are the unit's, declared once each.
  if (name.empty()) name = ctx.main ? NameFor(Pool::kVariable) : MemberName(ctx.LocalNames());
  Type t = AnyType();
  std::string type = t.Text(ctx.module);
  std::string text;
  if (t.base == B::kArray) {
    std::string bounds;
    if (mChoose.Percent(80)) {
      bounds = std::to_string(mChoose.Below(6));
      if (t.dims == 2) bounds += ", " + std::to_string(mChoose.Below(4));
    } else if (t.dims == 2) {
      // Empty parentheses would not show that there are two dimensions, so an array with no
      // elements writes both bounds as -1.
      bounds = "-1, -1";
    }
    text = "Dim " + name + "(" + bounds + ") As " + t.element->Text(ctx.module);
  } else if (t.base == B::kObject && t.decl && t.decl->kind == Decl::kClass && mChoose.Percent(30) &&
             !t.decl->HasConstructorsOnlyWithParameters()) {
    text = "Dim " + name + " As New " + type;
  } else if (mChoose.Percent(60) && t.base != B::kStructure) {
    text = "Dim " + name + " As " + type + " = " + Expr(t, ctx, 1).text;
  } else {
    text = "Dim " + name + " As " + type;
  }
  // Entered after the initial value has been written, so that the value cannot refer to the
  // variable being declared.
  ctx.Declare(Var{name, name, t, true, true});
  return text;
}

// An assignment, a simple statement; a Print where nothing can be assigned.
std::string Generator::Assignment(Ctx& ctx) {
  // Picks a target first and then an expression of its type. For a structure, mostly a single
  // field is set instead, of a variable that StructureStatement draws for itself. A third or so of
  // the array targets are assigned whole.
  Var target;
  if (!PickVariable(ctx, [](Type const&) { return true; }, &target, true)) return "Print " + Text(ctx, 1).text;
  if (target.type.base == B::kStructure && mChoose.Percent(70)) return StructureStatement(ctx);
  if (target.type.base == B::kArray && mChoose.Percent(70)) {
    // An element.
    std::string index = Int32Expr(ctx, 2).text;
    if (target.type.dims == 2) index += ", " + Int32Expr(ctx, 2).text;
    return target.access + "(" + index + ") = " + Expr(*target.type.element, ctx, 1).text;
  }
  return target.access + " = " + Expr(target.type, ctx, 0).text;
}

// A variable of type t to pass or call through: one in reach, or a new one
// declared in prefix (empty when none can be made here).
std::string Generator::Held(Ctx& ctx, Type const& t, std::string* prefix, std::string const& pad) {
  Var v;
  if (PickVariable(ctx, [&](Type const& u) { return u == t; }, &v) && mChoose.Percent(70)) return v.access;
  // An expression has no place for a Dim, so its callers pass no prefix and get whatever was
  // found. That can be empty, which says there is no variable of the type.
  if (!prefix || t.base == B::kArray) return v.access;
  std::string name = "held" + std::to_string(++mCounter);
  // The value is made before the new variable is declared. For a structure it can come back empty,
  // and the Dim is then written without one.
  Ex value = Expr(t, ctx, 1);
  *prefix += pad + "Dim " + name + " As " + t.Text() + (value.text.empty() ? "" : " = " + value.text) + "\n";
  ctx.Declare(Var{name, name, t, true, true});
  return name;
}

// The call of m through receiver, with its arguments; a statement calls a
// Function through Call, and an assigning method with its value.
std::string Generator::CallOf(Method const* m, Ctx& ctx, std::string const& receiver, int depth, bool statement) {
  std::string args;
  // An empty result means the call cannot be written, and callers must test for it.
  if (!Arguments(m, ctx, depth, &args)) return std::string();
  // The value goes behind the equals sign and not into the parentheses: a method with an index and
  // an assigned value is written as Run4(2) = 7. Arguments has left the last parameter out for
  // this.
  if (m->Assigning()) return receiver + "(" + args + ") = " + Expr(m->params.back().type, ctx, depth).text;
  bool bare = args.empty() && mChoose.Percent(40);
  std::string call = receiver + (bare ? "" : "(" + args + ")");
  if (statement && m->result.base != B::kNone) return "Call " + call;
  return call;
}

std::string Generator::CallStatement(Ctx& ctx, std::string const& pad) {
  // RaiseEvent of the class's own events.
  if (ctx.cls && ctx.instance && mChoose.Percent(25))
    for (Method const* e : ctx.cls->methods)
      if (e->event) {
        std::string args;
        if (Arguments(e, ctx, 1, &args)) return pad + "RaiseEvent " + e->name + "(" + args + ")\n";
      }
  std::vector<Method const*> callable = ctx.Callable(mWorld);
  // Three tries at most, as a method may have no receiver in reach or a ByRef parameter without a
  // variable. After that a Print takes the call's place.
  for (int attempt = 0; attempt < 3 && !callable.empty(); ++attempt) {
    Method const* m = Pick(callable);
    std::string prefix, receiver;
    auto scopes = ctx.scopes;
    if (ctx.Reach(m, mWorld, &receiver, [&](Type const& t) { return Held(ctx, t, &prefix, pad); })) {
      std::string call = CallOf(m, ctx, receiver, 1, true);
      if (!call.empty()) return prefix + pad + call + "\n";
    }
    // Nothing is written: neither are the variables held for it.
    ctx.scopes = scopes;
  }
  return pad + "Print " + Text(ctx, 1).text + "\n";
}

// Writes one of four loop forms, each with an end that the statements inside cannot put off. The
// For counters are declared as not assignable; the While and Do counters are not entered in the
// context at all, so no generated assignment finds them.
std::string Generator::Loop(Ctx& ctx, int indent) {
  std::string pad(size_t(indent), ' ');
  Ctx inner = ctx.Nested();
  ++inner.loops;
  std::string counter = "i" + std::to_string(++mCounter);
  switch (mChoose.Below(4)) {
    case 0: {
      inner.loopKinds.push_back("For");
      inner.Declare(Var{counter, counter, Type(B::kInt32), false, false});
      bool down = mChoose.Percent(30);
      std::string from = std::to_string(mChoose.Below(4)), to = std::to_string(mChoose.Below(5));
      // The ends trade places for a downward loop: 1 and 4 give "4 DownTo 1". They are drawn
      // independently, so the start may lie past the end and the body does not run.
      if (down) std::swap(from, to);
      std::string step = mChoose.Percent(30) ? " Step " + std::to_string(1 + mChoose.Below(2)) : "";
      return pad + "For " + counter + " As Integer = " + from + (down ? " DownTo " : " To ") + to + step + "\n" +
             Statements(inner, 1 + int(mChoose.Below(3)), indent + 2) + pad + "Next\n";
    }
    case 1: {
      Var array;
      if (PickVariable(ctx, [](Type const& t) { return t.base == B::kArray && t.dims == 1; }, &array)) {
        inner.loopKinds.push_back("For");
        inner.Declare(Var{counter, counter, *array.type.element, false, false});
        return pad + "For Each " + counter + " As " + array.type.element->Text(ctx.module) + " In " + array.access +
               "\n" + Statements(inner, 1 + int(mChoose.Below(2)), indent + 2) + pad + "Next\n";
      }
      [[fallthrough]];
    }
    case 2: {
      // The counter moves first, so Continue cannot skip it.
      inner.loopKinds.push_back("While");
      std::string text = pad + "Dim " + counter + " As Integer\n" + pad + "While " + counter + " < " +
                         std::to_string(1 + mChoose.Below(4)) + "\n" + pad + "  " + counter + " = " + counter + " + 1\n";
      return text + Statements(inner, 1 + int(mChoose.Below(2)), indent + 2) + pad + "Wend\n";
    }
    default: {
      inner.loopKinds.push_back("Do");
      std::string limit = std::to_string(1 + mChoose.Below(4));
      // The counter is raised at the start of the body, so both places of the test give the same
      // number of passes: with a limit of 3 the body runs three times unless something leaves it
      // early.
      bool top = mChoose.Percent(50);
      std::string text = pad + "Dim " + counter + " As Integer\n" + pad + "Do" +
                         (top ? " Until " + counter + " >= " + limit : "") + "\n" + pad + "  " + counter + " = " +
                         counter + " + 1\n";
      return text + Statements(inner, 1 + int(mChoose.Below(2)), indent + 2) + pad + "Loop" +
             (top ? "" : " Until " + counter + " >= " + limit) + "\n";
    }
  }
}

// Writes a Try with up to two Catch clauses. The body, each clause and Finally have nested
// contexts of their own, so a variable declared in the body is not used in the clauses.
std::string Generator::TryBlock(Ctx& ctx, int indent) {
  std::string pad(size_t(indent), ' ');
  Ctx body = ctx.Nested();
  std::string text = pad + "Try\n" + Statements(body, 1 + int(mChoose.Below(3)), indent + 2);
  int clauses = int(mChoose.Below(3));
  for (int k = 0; k < clauses; ++k) {
    Ctx inner = ctx.Nested();
    std::string e = "e" + std::to_string(++mCounter);
    switch (mChoose.Below(4)) {
      case 0:
        text += pad + "Catch\n";
        break;
      case 1:
        text += pad + "Catch " + e + "\n";
        inner.Declare(Var{e, e, Type(B::kObject), false, false});
        break;
      default: {
        static char const* const kClasses[] = {"OutOfBoundsException", "NilObjectException", "IllegalCastException",
                                               "RuntimeException"};
        std::string what = kClasses[mChoose.Below(4)];
        // The loop does not stop at the first match, so with several exception classes a later one
        // can replace the one chosen before it.
        for (Decl* c : mWorld.classes)
          if (c->exception && !c->module && mChoose.Percent(50)) what = c->Qual();
        text += pad + "Catch " + e + " As " + what + "\n";
        break;
      }
    }
    text += Statements(inner, int(mChoose.Below(2)), indent + 2);
  }
  // Without a Catch the Finally is forced, so that no Try is written with neither.
  if (clauses == 0 || mChoose.Percent(40)) {
    Ctx inner = ctx.Nested();
    text += pad + "Finally\n" + Statements(inner, int(mChoose.Below(2)), indent + 2);
  }
  return text + pad + "End Try\n";
}

std::string Generator::ArrayStatement(Ctx& ctx) {
  Var a;
  if (!PickVariable(ctx, [](Type const& t) { return t.base == B::kArray; }, &a))
    return LocalDeclaration(ctx);
  Type const& element = *a.type.element;
  // A two-dimensional array gets only Redim and Shuffle here. The methods below work with one
  // index.
  if (a.type.dims == 2) {
    if (mChoose.Percent(50)) return "Redim " + a.access + "(" + Int32Expr(ctx, 2).text + ", " + std::to_string(mChoose.Below(4)) + ")";
    return a.access + ".Shuffle";
  }
  switch (mChoose.Below(9)) {
    case 0: return a.access + ".Append " + Expr(element, ctx, 1).text;
    case 1: return a.access + ".Insert " + Int32Expr(ctx, 2).text + ", " + Expr(element, ctx, 1).text;
    case 2: return a.access + ".Remove " + Int32Expr(ctx, 2).text;
    case 3:
      if (element.Sortable()) return a.access + ".Sort";
      return a.access + ".Shuffle";
    case 4: {
      Var b;
      if (element.Sortable() &&
          PickVariable(ctx, [](Type const& t) { return t.base == B::kArray && t.dims == 1; }, &b))
        return a.access + ".SortWith " + b.access;
      return a.access + ".Shuffle";
    }
    case 5: {
      std::string size = std::to_string(mChoose.Below(8));
      // One size in twenty comes from the table of limits. Without hugeAllocations the draw stays
      // within its first four entries, so the order of that table matters: a size meant for
      // hugeAllocations must not stand among them.
      if (mChoose.Percent(5)) size = kArrayLimits[mChoose.Below(mOptions.hugeAllocations ? kArrayLimitCount : 4)];
      return "Redim " + a.access + "(" + size + ")";
    }
    case 6:
      if (element.base != B::kStructure) {
        std::string v = "found" + std::to_string(++mCounter);
        std::string text = "Dim " + v + " As Integer = " + a.access + ".IndexOf(" + Expr(element, ctx, 1).text + ")";
        ctx.Declare(Var{v, v, Type(B::kInt32), true, true});
        return text;
      }
      return a.access + ".Shuffle";
    case 7: {
      // Popping and searching are left out for elements of structure type; a Shuffle takes their
      // place.
      if (element.base == B::kStructure) return a.access + ".Shuffle";
      std::string v = "popped" + std::to_string(++mCounter);
      ctx.Declare(Var{v, v, element, true, true});
      return "Dim " + v + " As " + element.Text() + " = " + a.access + ".Pop";
    }
    default:
      return a.access + "(" + Int32Expr(ctx, 2).text + ") = " + Expr(element, ctx, 1).text;
  }
}

std::string Generator::StructureStatement(Ctx& ctx) {
  Var s;
  if (!PickVariable(ctx, [](Type const& t) { return t.base == B::kStructure; }, &s, true))
    return LocalDeclaration(ctx);
  Decl const* d = s.type.decl;
  // A structure without fields leaves nothing to pick, so it is read or written as a whole through
  // StringValue.
  if (d->structFields.empty() || mChoose.Percent(20)) {
    if (mChoose.Percent(50)) return s.access + ".StringValue(" + (mChoose.Percent(50) ? "True" : "False") + ") = " + Text(ctx, 1).text;
    return "Print " + s.access + ".StringValue(" + (mChoose.Percent(50) ? "True" : "False") + ") + Str(" + s.access + ".Size)";
  }
  StructField const& f = Pick(d->structFields);
  std::string target = s.access + "." + f.name;
  // The index goes up to one past the last element: a bound of 4 allows 0 to 5. The script thus
  // also reaches the engine's handling of an index out of range.
  if (f.bound >= 0) target += "(" + std::to_string(mChoose.Below(unsigned(f.bound + 2))) + ")";
  if (f.type.base == B::kStructure && !f.type.decl->structFields.empty() && mChoose.Percent(50)) {
    StructField const& g = f.type.decl->structFields[0];
    // Only a nested first field that is no array is set by itself. Otherwise the field of the
    // outer structure is assigned as a whole below.
    if (g.bound < 0) return target + "." + g.name + " = " + Expr(g.type, ctx, 1).text;
  }
  return target + " = " + Expr(f.type, ctx, 1).text;
}

// ---------------------------------------------------------------- expressions

bool Generator::PickVariable(Ctx& ctx, std::function<bool(Type const&)> const& fits, Var* out, bool assignable) {
  // Collects the visible variables that pass the test and draws one of them. When there is none it
  // returns false and leaves out as it was, which Held relies on when it hands back an empty
  // access.
  std::vector<Var> vars = ctx.Visible(mWorld);
  std::vector<Var> fitting;
  for (Var const& v : vars)
    if (fits(v.type) && (!assignable || v.assignable)) fitting.push_back(v);
  if (fitting.empty()) return false;
  *out = Pick(fitting);
  return true;
}

bool Generator::VariableOf(Ctx& ctx, B base, Ex* e) {
  Var v;
  if (!PickVariable(ctx, [base](Type const& t) { return t.base == base; }, &v)) return false;
  e->text = v.access;
  return true;
}

// Like PickVariable, but the test sees the whole variable and not just its type. Arguments needs
// this to ask whether it may be passed ByRef.
bool Generator::PickVar(Ctx& ctx, std::function<bool(Var const&)> const& fits, Var* out) {
  std::vector<Var> fitting;
  for (Var const& v : ctx.Visible(mWorld))
    if (fits(v)) fitting.push_back(v);
  if (fitting.empty()) return false;
  *out = Pick(fitting);
  return true;
}

// The arguments of a call of m (the receiver of an extension method and the
// value of an assigning one apart); false when a ByRef parameter finds no
// variable of its type.
bool Generator::Arguments(Method const* m, Ctx& ctx, int depth, std::string* out) {
  std::string text;
  size_t last = m->params.size();
  if (m->Assigning()) --last;
  for (size_t k = m->Extension() ? 1 : 0; k < last; ++k) {
    Param const& p = m->params[k];
    // Stopping here leaves out this parameter and the rest, which is allowed because no required
    // parameter follows an optional one.
    if (p.kind == Param::kOptional && mChoose.Percent(40)) break;
    std::string arg;
    if (p.kind == Param::kByRef) {
      Var v;
      // The type must be equal, not merely convertible, since the callee writes through the
      // reference. Without such a variable the whole call is given up, and out is not touched.
      if (!PickVar(ctx, [&](Var const& u) { return u.byRef && u.assignable && u.type == p.type; }, &v)) return false;
      arg = v.access;
    } else if (p.kind == Param::kParamArray) {
      int n = int(mChoose.Below(4));
      for (int i = 0; i < n; ++i) arg += (i ? ", " : "") + Expr(p.type, ctx, depth + 1).text;
      // No values were drawn for the ParamArray. Leaving now avoids a comma with nothing behind
      // it.
      if (arg.empty()) break;
    } else {
      arg = Expr(p.type, ctx, depth + 1).text;
    }
    text += (text.empty() ? "" : ", ") + arg;
  }
  *out = text;
  return true;
}

// Writes a New expression with one of the class's constructors. If that constructor's arguments
// cannot be made, the result is the text Nil, which is a valid object value but not one to raise,
// so Statement checks for it.
std::string Generator::Constructed(Decl const* c, Ctx& ctx, int depth) {
  Method const* constructor = nullptr;
  std::vector<Method const*> all = c->Constructors();
  if (!all.empty()) constructor = Pick(all);
  if (!constructor) return "New " + c->Qual();
  std::string args;
  if (!Arguments(constructor, ctx, depth, &args)) return "Nil";
  if (args.empty() && constructor->params.empty()) return "New " + c->Qual();
  return "New " + c->Qual() + "(" + args + ")";
}

bool Generator::PickCall(Ctx& ctx, std::function<bool(Type const&)> const& fits, int depth, Ex* out) {
  // Calls as arguments of calls are cut off here, since each level adds to depth.
  if (depth > 3) return false;
  std::vector<Method const*> fitting;
  // A result is needed, so Subs are passed over, along with events, special methods and methods
  // that are assigned to. None of these can stand inside an expression.
  for (Method const* m : ctx.Callable(mWorld))
    if (m->result.base != B::kNone && !m->event && m->special.empty() && !m->Assigning() && fits(m->result))
      fitting.push_back(m);
  if (fitting.empty()) return false;
  Method const* m = Pick(fitting);
  std::string receiver;
  if (!ctx.Reach(m, mWorld, &receiver, [&](Type const& t) { return Held(ctx, t, nullptr, ""); })) return false;
  std::string args;
  if (!Arguments(m, ctx, depth, &args)) return false;
  out->text = receiver + "(" + args + ")";
  out->type = m->result;
  return true;
}

Ex Generator::Literal(Type const& t) {
  Ex e;
  e.constant = true;
  e.text = ConstantText(t, mChoose.Below(12));
  // The type is read back from the text and may differ from t, since a literal has the type its
  // spelling gives it. ArrayExpr checks for this where the exact type counts.
  e.type = TypeOfConstant(e.text);
  return e;
}

// Builds a numeric expression of any number type and reports the type it comes to. Past depth 3 it
// is limited to a literal or a variable, which ends the recursion. A way that finds nothing
// suitable breaks out to the literal at the end.
Ex Generator::Number(Ctx& ctx, int depth) {
  Ex e;
  unsigned way = depth > 3 ? mChoose.Below(2) : mChoose.Below(12);
  switch (way) {
    case 0:
      return Literal(NumberType());
    case 1: {
      Var v;
      if (PickVariable(ctx, [](Type const& t) { return IsNumeric(t.base); }, &v)) {
        e.text = v.access;
        e.type = v.type;
        return e;
      }
      return Literal(Type(B::kInt32));
    }
    case 2:
    case 3: {
      static char const* const kOps[] = {" + ", " - ", " * ", " / ", " \\ ", " Mod ", " ^ "};
      Ex a = Number(ctx, depth + 1), b = Number(ctx, depth + 1);
      // The index goes to ArithmeticResult as well, so the order of kOps has to match the
      // numbering used there.
      unsigned op = mChoose.Below(7);
      e.text = "(" + a.text + kOps[op] + b.text + ")";
      e.type = ArithmeticResult(a.type, b.type, op);
      e.constant = a.constant && b.constant;
      return e;
    }
    case 4: {
      Ex a = Number(ctx, depth + 1);
      // A constant whose type cannot be negated is returned as it is. For a variable no such test
      // is made, because nothing is folded.
      if (a.constant && !Negatable(a.type)) return a;
      e.text = "-" + a.text;
      e.type = a.type;
      e.constant = a.constant;
      return e;
    }
    case 5:
      if (PickCall(ctx, [](Type const& t) { return IsNumeric(t.base); }, depth + 1, &e)) return e;
      break;
    case 6: {
      static char const* const kMath[] = {"Abs", "Sqrt", "Round", "Floor", "Ceil", "Sin", "Sign", "Exp", "Log"};
      e.text = std::string(kMath[mChoose.Below(9)]) + "(" + Number(ctx, depth + 1).text + ")";
      e.type = Type(B::kDouble);
      return e;
    }
    case 7: {
      static char const* const kOfText[] = {"Len", "Asc", "Val", "LenB", "CountFields"};
      unsigned f = mChoose.Below(5);
      // CountFields is the one function of the five that needs a second argument, the separator.
      e.text = std::string(kOfText[f]) + "(" + Text(ctx, depth + 1).text + (f == 4 ? ", \",\"" : "") + ")";
      e.type = Type(f == 2 ? B::kDouble : B::kInt32);
      return e;
    }
    case 8: {
      Var a;
      if (PickVariable(ctx, [](Type const& t) { return t.base == B::kArray; }, &a)) {
        e.type = Type(B::kInt32);
        if (a.type.dims == 2) {
          e.text = "UBound(" + a.access + ", " + std::to_string(1 + mChoose.Below(2)) + ")";
        } else if (IsNumeric(a.type.element->base) && mChoose.Percent(50)) {
          e.text = a.access + "(" + Int32Expr(ctx, depth + 2).text + ")";
          e.type = *a.type.element;
        } else {
          e.text = mChoose.Percent(50) ? a.access + ".Ubound" : "UBound(" + a.access + ")";
        }
        return e;
      }
      break;
    }
    case 9: {
      Var c;
      if (PickVariable(ctx, [](Type const& t) { return t.base == B::kColor || t.base == B::kStructure; }, &c)) {
        if (c.type.base == B::kStructure) {
          e.text = c.access + ".Size";
          e.type = Type(B::kInt32);
          return e;
        }
        static char const* const kMembers[] = {"Red", "Green", "Blue", "Hue", "Saturation", "Value", "Cyan"};
        unsigned k = mChoose.Below(7);
        e.text = c.access + "." + kMembers[k];
        // Red, Green and Blue are the first three entries and integers; the others are Doubles. A
        // new member must be placed with this in mind.
        e.type = Type(k < 3 ? B::kInt32 : B::kDouble);
        return e;
      }
      break;
    }
    case 10: {
      Var v;
      if (PickVariable(ctx, [](Type const& t) { return t.base == B::kVariant || t.base == B::kEnum; }, &v)) {
        if (v.type.base == B::kEnum) {
          // An enum variable does not enter arithmetic directly. It is converted by its element
          // type, as in Int8(v), and the expression has that type from then on.
          e.text = std::string(MainTypeName(v.type.decl->element)) + "(" + v.access + ")";
          e.type = Type(v.type.decl->element);
          return e;
        }
        static char const* const kMembers[] = {"IntegerValue", "DoubleValue", "Type", "Int64Value", "CurrencyValue"};
        unsigned k = mChoose.Below(5);
        e.text = v.access + "." + kMembers[k];
        e.type = Type(k == 1 ? B::kDouble : k == 3 ? B::kInt64 : k == 4 ? B::kCurrency : B::kInt32);
        return e;
      }
      break;
    }
    default: {
      Var s;
      if (PickVariable(ctx, [](Type const& t) {
            return t.base == B::kStructure && !t.decl->structFields.empty();
          }, &s)) {
        for (StructField const& f : s.type.decl->structFields)
          if (IsNumeric(f.type.base)) {
            // Reading keeps to valid elements, 0 to bound, whereas StructureStatement may write
            // one past them.
            e.text = s.access + "." + f.name + (f.bound >= 0 ? "(" + std::to_string(mChoose.Below(unsigned(f.bound + 1))) + ")" : "");
            e.type = f.type;
            return e;
          }
      }
      break;
    }
  }
  return Literal(NumberType());
}

// Gives a literal in at least six of ten cases. The rest is any numeric expression, so the result
// may be a Double or an Int64 that the language converts where an index or a count is expected.
Ex Generator::Int32Expr(Ctx& ctx, int depth) {
  if (mChoose.Percent(60) || depth > 3) return Literal(Type(B::kInt32));
  return Number(ctx, depth);
}

// Builds a Boolean expression. Comparisons and logic keep their parentheses so that the operands
// group as built when the text lands inside a larger expression. The constant flag holds when both
// sides are constant.
Ex Generator::Truth(Ctx& ctx, int depth) {
  Ex e;
  e.type = Type(B::kBoolean);
  unsigned way = depth > 3 ? 0 : mChoose.Below(10);
  switch (way) {
    case 0:
      return Literal(Type(B::kBoolean));
    case 1:
    case 2: {
      static char const* const kCompare[] = {" = ", " <> ", " < ", " > ", " <= ", " >= "};
      if (mChoose.Percent(30)) {
        Ex a = Text(ctx, depth + 1), b = Text(ctx, depth + 1);
        e.text = "(" + a.text + kCompare[mChoose.Below(6)] + b.text + ")";
        e.constant = a.constant && b.constant;
        return e;
      }
      Ex a = Number(ctx, depth + 1), b = Number(ctx, depth + 1);
      e.text = "(" + a.text + kCompare[mChoose.Below(6)] + b.text + ")";
      e.constant = a.constant && b.constant;
      return e;
    }
    case 3: {
      static char const* const kLogic[] = {" And ", " Or ", " Xor "};
      Ex a = Truth(ctx, depth + 1), b = Truth(ctx, depth + 1);
      e.text = "(" + a.text + kLogic[mChoose.Below(3)] + b.text + ")";
      e.constant = a.constant && b.constant;
      return e;
    }
    case 4: {
      Ex a = Truth(ctx, depth + 1);
      e.text = "Not " + a.text;
      e.constant = a.constant;
      return e;
    }
    case 5:
      if (VariableOf(ctx, B::kBoolean, &e)) return e;
      break;
    case 6: {
      Var o;
      if (PickVariable(ctx, [](Type const& t) { return t.base == B::kObject; }, &o)) {
        switch (mChoose.Below(3)) {
          case 0:
            e.text = "(" + o.access + " Is Nil)";
            break;
          case 1:
            // IsA needs a class to name; with none declared, the case goes on to a comparison of
            // two objects.
            if (!mWorld.classes.empty()) {
              e.text = "(" + o.access + " IsA " +
                       Pick(mWorld.classes)->Qual() + ")";
              break;
            }
            [[fallthrough]];
          default: {
            Var p;
            if (PickVariable(ctx, [&](Type const& t) { return t == o.type; }, &p))
              e.text = "(" + o.access + (mChoose.Percent(50) ? " = " : " Is ") + p.access + ")";
            else
              e.text = "(" + o.access + " = Nil)";
          }
        }
        return e;
      }
      break;
    }
    case 7:
      if (PickCall(ctx, [](Type const& t) { return t.base == B::kBoolean; }, depth + 1, &e)) return e;
      break;
    case 8: {
      Var v;
      if (PickVariable(ctx, [](Type const& t) { return t.base == B::kVariant; }, &v)) {
        e.text = v.access + (mChoose.Percent(50) ? ".IsNull" : ".IsNumeric");
        return e;
      }
      break;
    }
    default: {
      Var c;
      if (PickVariable(ctx, [](Type const& t) { return t.base == B::kColor; }, &c)) {
        e.text = "(" + c.access + " = " + ColorExpr(ctx, depth + 1).text + ")";
        return e;
      }
      break;
    }
  }
  return Literal(Type(B::kBoolean));
}

// Builds a String expression. Past depth 3 it is always a literal. The ways that need a variable
// or a call fall back to a literal too when there is none.
Ex Generator::Text(Ctx& ctx, int depth) {
  Ex e;
  e.type = Type(B::kString);
  unsigned way = depth > 3 ? 0 : mChoose.Below(10);
  switch (way) {
    case 0:
      return Literal(Type(B::kString));
    case 1: {
      Ex a = Text(ctx, depth + 1), b = Text(ctx, depth + 1);
      e.text = "(" + a.text + " + " + b.text + ")";
      e.constant = a.constant && b.constant;
      return e;
    }
    case 2:
      e.text = "Str(" + Number(ctx, depth + 1).text + ")";
      return e;
    case 3: {
      static char const* const kOne[] = {"Trim", "Uppercase", "Lowercase", "Titlecase", "LTrim", "RTrim"};
      e.text = std::string(kOne[mChoose.Below(6)]) + "(" + Text(ctx, depth + 1).text + ")";
      return e;
    }
    case 4: {
      static char const* const kCut[] = {"Left", "Right", "Mid"};
      e.text = std::string(kCut[mChoose.Below(3)]) + "(" + Text(ctx, depth + 1).text + ", " + Int32Expr(ctx, depth + 1).text + ")";
      return e;
    }
    case 5:
      if (VariableOf(ctx, B::kString, &e)) return e;
      break;
    case 6:
      if (PickCall(ctx, [](Type const& t) { return t.base == B::kString; }, depth + 1, &e)) return e;
      break;
    case 7: {
      Var v;
      if (PickVariable(ctx, [](Type const& t) {
            return t.base == B::kVariant || (t.base == B::kArray && t.element->base == B::kString && t.dims == 1);
          }, &v)) {
        // The test above lets two kinds through, and each has its own way to a String: a Variant
        // by its member, a String array by Join.
        e.text = v.type.base == B::kVariant ? v.access + ".StringValue" : "Join(" + v.access + ", \",\")";
        return e;
      }
      break;
    }
    case 8: {
      static char const* const kOfNumber[] = {"Hex", "Oct", "Bin", "Chr"};
      e.text = std::string(kOfNumber[mChoose.Below(4)]) + "(" + Int32Expr(ctx, depth + 1).text + ")";
      return e;
    }
    default: {
      Var s;
      if (PickVariable(ctx, [](Type const& t) { return t.base == B::kStructure; }, &s)) {
        for (StructField const& f : s.type.decl->structFields)
          if (f.type.base == B::kString) {
            e.text = s.access + "." + f.name + (f.bound >= 0 ? "(0)" : "");
            return e;
          }
        // No field of the structure is a String, so all of its bytes are taken as one.
        e.text = s.access + ".StringValue(True)";
        return e;
      }
      e.text = "NthField(" + Text(ctx, depth + 1).text + ", \" \", " + Int32Expr(ctx, depth + 1).text + ")";
      return e;
    }
  }
  return Literal(Type(B::kString));
}

Ex Generator::ColorExpr(Ctx& ctx, int depth) {
  Ex e;
  e.type = Type(B::kColor);
  // The draw 0 and a depth past 3 both lead to the literal, so nested RGB and HSV calls come to an
  // end.
  switch (depth > 3 ? 0 : mChoose.Below(4)) {
    case 1:
      e.text = "RGB(" + Int32Expr(ctx, depth + 1).text + ", " + Int32Expr(ctx, depth + 1).text + ", " +
               Int32Expr(ctx, depth + 1).text + ")";
      return e;
    case 2:
      if (VariableOf(ctx, B::kColor, &e)) return e;
      break;
    case 3:
      e.text = "HSV(" + Number(ctx, depth + 1).text + ", 0.5, 0.5)";
      return e;
    default:
      break;
  }
  return Literal(Type(B::kColor));
}

// Anything can go into a Variant, so the result is often an expression of another type and says so
// in e.type. Show depends on that to pick the right conversion.
Ex Generator::Boxed(Ctx& ctx, int depth) {
  Ex e;
  e.type = Type(B::kVariant);
  switch (depth > 3 ? 0 : mChoose.Below(5)) {
    case 1: {
      Var v;
      if (PickVariable(ctx, [](Type const& t) { return t.base == B::kVariant; }, &v)) {
        e.text = mChoose.Percent(50) ? v.access : "(" + v.access + " + " + Number(ctx, depth + 1).text + ")";
        return e;
      }
      break;
    }
    case 2:
      return Text(ctx, depth + 1);
    case 3:
      return Truth(ctx, depth + 1);
    case 4: {
      Var o;
      if (PickVariable(ctx, [](Type const& t) { return t.base == B::kObject; }, &o)) {
        e.text = o.access;
        e.type = o.type;
        return e;
      }
      break;
    }
    default:
      break;
  }
  return Number(ctx, depth + 1);
}

// Looks for a value that converts to the wanted type: a variable, a call, then a new object or a
// delegate, and Nil when nothing fits. The type returned is the one found, which can be a subclass
// of the one asked for.
Ex Generator::ObjectExpr(Type const& want, Ctx& ctx, int depth) {
  Ex e;
  e.type = want;
  Decl const* d = want.decl;
  switch (depth > 3 ? 0 : mChoose.Below(5)) {
    case 1: {
      Var v;
      if (PickVariable(ctx, [&](Type const& t) { return Converts(t, want); }, &v)) {
        e.text = v.access;
        e.type = v.type;
        return e;
      }
      break;
    }
    case 2:
      if (PickCall(ctx, [&](Type const& t) { return Converts(t, want); }, depth + 1, &e)) return e;
      break;
    default:
      break;
  }
  // A new object of a class that fits, when there is one.
  auto construct = [&](std::function<bool(Decl const*)> const& fits, unsigned percent) {
    // Reports false when no class fits or the percentage says no, and e is then still unset. The
    // caller goes on to Nil.
    std::vector<Decl const*> kinds;
    for (Decl const* c : mWorld.classes)
      if (fits(c)) kinds.push_back(c);
    if (kinds.empty() || !mChoose.Percent(percent)) return false;
    Decl const* c = Pick(kinds);
    e.text = Constructed(c, ctx, depth);
    e.type = ObjectOf(c);
    return true;
  };
  // No declaration means plain Object, which takes any class.
  if (!d) {
    if (construct([](Decl const*) { return true; }, 70)) return e;
  } else if (d->kind == Decl::kClass) {
    // The class or one of its subclasses.
    if (construct([&](Decl const* c) { return c->DescendsFrom(d); }, 80)) return e;
  } else if (d->kind == Decl::kInterface) {
    if (construct([&](Decl const* c) { return c->Implements(d); }, 80)) return e;
  } else if (d->kind == Decl::kDelegate) {
    // A target must have exactly the delegate's signature. Overloaded methods are passed over
    // because their name alone would not say which is meant, and methods of an interface have no
    // body to point to.
    std::vector<Method const*> targets;
    for (Method const* m : ctx.Callable(mWorld))
      if (m->special.empty() && !m->event && !m->Extension() && !m->Assigning() && m->Matches(*d->invoke) &&
          !(m->owner && m->owner->kind != Decl::kClass) && !mWorld.Overloaded(m))
        targets.push_back(m);
    if (!targets.empty() && mChoose.Percent(80)) {
      Method const* m = Pick(targets);
      std::string receiver;
      if (ctx.Reach(m, mWorld, &receiver, [&](Type const& t) { return Held(ctx, t, nullptr, ""); }) &&
          receiver.find('(') == std::string::npos) {
        e.text = "AddressOf " + receiver;
        return e;
      }
    }
  }
  e.text = "Nil";
  e.type = Type(B::kNil);
  return e;
}

// Tries a variable, a call, an Array of literals and a Split, in that order, before settling for
// Nil. Types are compared for equality, so an array of another element type is not offered.
Ex Generator::ArrayExpr(Type const& want, Ctx& ctx, int depth) {
  Ex e;
  e.type = want;
  Var v;
  if (PickVariable(ctx, [&](Type const& t) { return t == want; }, &v) && mChoose.Percent(70)) {
    e.text = v.access;
    return e;
  }
  if (depth < 3 && PickCall(ctx, [&](Type const& t) { return t == want; }, depth + 1, &e)) return e;
  B element = want.element->base;
  if (want.dims == 1 && (element == B::kInt32 || element == B::kString || element == B::kDouble) &&
      mChoose.Percent(60)) {
    // Literals of exactly the element type: the array takes their type.
    int n = 1 + int(mChoose.Below(4));
    e.text = "Array(";
    for (int k = 0; k < n; ++k) {
      Ex item = Literal(*want.element);
      // Array takes its type from its items. A literal that came out with another type, say one
      // for Int32 that reads as Int64, is replaced by a fixed one of the right type.
      if (!(item.type == *want.element)) item.text = element == B::kString ? "\"s\"" : element == B::kDouble ? "0.5" : "1";
      e.text += (k ? ", " : "") + item.text;
    }
    e.text += ")";
    return e;
  }
  if (want.dims == 1 && element == B::kString) {
    e.text = "Split(" + Text(ctx, depth + 1).text + ", \" \")";
    return e;
  }
  e.text = "Nil";
  e.type = Type(B::kNil);
  return e;
}

Ex Generator::StructureExpr(Type const& want, Ctx& ctx) {
  Ex e;
  e.type = want;
  Var v;
  if (PickVariable(ctx, [&](Type const& t) { return t == want; }, &v)) {
    e.text = v.access;
    return e;
  }
  // A fixed depth stands in for the one this method is not given; it keeps the call's arguments
  // short.
  if (PickCall(ctx, [&](Type const& t) { return t == want; }, 2, &e)) return e;
  // A global of every structure type exists; it may be shadowed here.
  for (Field const* g : mWorld.globals)
    if (g->type == want) {
      e.text = g->name;
      return e;
    }
  // DeclareWorld makes a global of every structure type, so one is normally found above. Before
  // that, or without one, the empty text tells the caller there is no value.
  e.text.clear();
  return e;
}

// Mostly names a member of the enum, qualified by its type, and otherwise uses a variable of
// exactly that enum. Only the member counts as a constant.
Ex Generator::EnumExpr(Type const& want, Ctx& ctx) {
  Ex e;
  e.type = want;
  Var v;
  if (mChoose.Percent(30) && PickVariable(ctx, [&](Type const& t) { return t == want; }, &v)) {
    e.text = v.access;
    return e;
  }
  Decl const* d = want.decl;
  e.text = d->Qual() + "." + Pick(d->members).name;
  e.constant = true;
  return e;
}

// Hands the wanted type to the builder for it. The types without a case of their own are the
// numbers, and for these the result may have another number type, which the script converts.
Ex Generator::Expr(Type const& want, Ctx& ctx, int depth) {
  switch (want.base) {
    case B::kBoolean:
      return Truth(ctx, depth);
    case B::kString:
      return Text(ctx, depth);
    case B::kColor:
      return ColorExpr(ctx, depth);
    case B::kVariant:
      return Boxed(ctx, depth);
    case B::kObject:
      return ObjectExpr(want, ctx, depth);
    case B::kArray:
      return ArrayExpr(want, ctx, depth);
    case B::kEnum:
      return EnumExpr(want, ctx);
    case B::kStructure:
      return StructureExpr(want, ctx);
    case B::kPtr: {
      Ex e;
      e.text = "Nil";
      e.type = Type(B::kNil);
      return e;
    }
    default:
      // Now and then a Variant is given where a number is wanted, so that the conversion happens
      // at run time.
      if (mChoose.Percent(10)) {
        Var v;
        if (PickVariable(ctx, [](Type const& t) { return t.base == B::kVariant; }, &v)) {
          Ex e;
          e.text = v.access;
          e.type = v.type;
          return e;
        }
      }
      return Number(ctx, depth);
  }
}

// Wraps an expression so that Print and Str get something they can take. The ShowTruth, ShowColor,
// ShowVariant and ShowObject functions it names are written by Run at the head of every program.
std::string Generator::Show(Ex const& e) {
  switch (e.type.base) {
    case B::kString: return e.text;
    case B::kBoolean: return "ShowTruth(" + e.text + ")";
    case B::kColor: return "ShowColor(" + e.text + ")";
    case B::kVariant: return "ShowVariant(" + e.text + ")";
    case B::kObject:
    case B::kNil: return "ShowObject(" + e.text + ")";
    case B::kEnum: return "Str(" + std::string(MainTypeName(e.type.decl->element)) + "(" + e.text + "))";
    case B::kArray: return "Str(UBound(" + e.text + "))";
    case B::kStructure: return "Str(" + e.text + ".Size)";
    default:
      if (IsNumeric(e.type.base)) return "Str(" + e.text + ")";
      return "\"?\"";
  }
}

// ---------------------------------------------------------------- the rest

std::string Generator::Conditional(std::string const& declaration, std::string const& twin) {
  // The declaration where conditional compilation takes it, its twin (the
  // same name, another type or kind) where it does not. A skipped region
  // ends after a whole Sub, so a Sub is never followed by the branch taken.
  unsigned form = mChoose.Below(4);
  if (form == 2 && twin.rfind("Sub ", 0) == 0) form = 0;
  switch (form) {
    case 0: return "#if TargetX86\n" + declaration + "#else\n" + twin + "#endif\n";
    case 1: return "#if TargetWin32\n" + twin + "#elseif TargetLinux\n" + declaration + "#else\n" + twin + "#endif\n";
    case 2: return "#if Not TargetX86\n" + twin + "#else\n" + declaration + "#endif\n";
    default: return "#if False\n" + twin + "#endif\n" + declaration;
  }
}

void Generator::AddFoldChecks(FoldScript& folds, int count) {
  for (int k = 0; k < count; ++k) {
    // Operator, kinds and values are drawn independently, so many combinations have no meaning.
    // That does no harm, because Add sorts them out.
    FoldCase c;
    c.op = FoldOp(mChoose.Below(kFoldOpCount));
    c.left = FoldValueFrom(FoldKind(mChoose.Below(kFoldKindCount)), mChoose.Wide());
    // The right operand mostly of a kind that meets the left one.
    FoldKind right = mChoose.Percent(30) ? c.left.kind : FoldKind(mChoose.Below(kFoldKindCount));
    c.right = FoldValueFrom(right, mChoose.Wide());
    if (mChoose.Percent(40)) {
      // In four of ten cases an edge value of the same kind replaces the one drawn, since a value
      // drawn from the whole range would seldom hit an edge.
      std::vector<FoldValue> edges = FoldEdgeValues(c.left.kind);
      c.left = Pick(edges);
    }
    if (mChoose.Percent(40)) {
      std::vector<FoldValue> edges = FoldEdgeValues(c.right.kind);
      c.right = Pick(edges);
    }
    // The answer is ignored: a refused case adds nothing, so the script may hold fewer than count
    // checks.
    folds.Add(c);
  }
}

std::string Generator::MainCode() {
  Ctx ctx = mWorld.MainContext();
  std::string text = "Dim " + std::string(kCallCount) + " As Integer\n";
  for (Field* g : mWorld.globals) {
    // Marks a global that Run has written itself under conditional compilation. A second Dim would
    // declare it twice.
    if (g->declared) continue;
    text += "Dim " + g->name;
    if (g->type.base == B::kArray) text += "(" + g->bounds + ") As " + g->type.element->Text();
    else text += " As " + g->type.Text() + (g->init.empty() ? "" : " = " + g->init);
    text += "\n";
  }
  // Most methods called once each, from inside a Try, so that the run goes
  // on past what they raise.
  for (Method const* m : ctx.Callable(mWorld)) {
    if (!mChoose.Percent(70)) continue;
    Ctx inner = ctx.Nested();
    std::string prefix, receiver;
    // Variables held for the receiver are written inside the Try and entered in inner, which ends
    // with this turn of the loop. They are therefore not used further down, where they are out of
    // scope.
    if (!inner.Reach(m, mWorld, &receiver, [&](Type const& t) { return Held(inner, t, &prefix, "  "); })) continue;
    std::string call = CallOf(m, inner, receiver, 1, true);
    if (call.empty()) continue;
    text += "Try\n" + prefix + "  " + call + "\nCatch err" + std::to_string(++mCounter) +
            " As RuntimeException\n  Print \"raised\"\nEnd Try\n";
  }
  // What is left of the budget is used here. When the bodies have used it up, the main code ends
  // with the calls above.
  text += Statements(ctx, 3 + int(mChoose.Below(8)), 0);
  return text;
}

// Writes one construct at a drawn size, from ordinary to very large: nesting, long expressions,
// chains of types, many parameters, cases or dimensions. Each probe stands by itself, and its
// names end in a number of its own so that they meet nothing else in the program.
std::string Generator::LimitProbe() {
  std::string text;
  auto sized = [&](std::initializer_list<int> sizes) {
    std::vector<int> v(sizes);
    // The lambda returns an int by value, so the element is copied before v is destroyed.
    return Pick(v);
  };
  std::string id = std::to_string(++mCounter);
  switch (mChoose.Below(12)) {
    case 0: {
      int depth = sized({50, 400, 2000, 9990, 10010});
      text = "Dim deep" + id + " As Integer = " + std::string(size_t(depth), '(') + "1" + std::string(size_t(depth), ')') + "\n";
      break;
    }
    case 1: {
      int terms = sized({100, 1000, 20000});
      text = "Dim chain" + id + " As Integer = 1";
      // Every third operator is a multiplication by 1, which keeps the value small while mixing
      // two precedences: 100 terms have 66 additions and come to 67.
      for (int k = 1; k < terms; ++k) text += k % 3 ? " + 1" : " * 1";
      text += "\nPrint Str(chain" + id + ")\n";
      break;
    }
    case 2: {
      int depth = sized({20, 120, 600});
      text = "Sub Nested" + id + "()\n  Dim k As Integer\n";
      for (int k = 0; k < depth; ++k) text += std::string(size_t(k % 60) + 2, ' ') + (k % 2 ? "If k < 5 Then\n" : "For j" + std::to_string(k) + " As Integer = 0 To 0\n");
      text += "  k = k + 1\n";
      // Closes the blocks from the inside out. The parity of k has to decide as in the loop above,
      // with If for odd and For for even, or the ends would not match their openings.
      for (int k = depth - 1; k >= 0; --k) text += std::string(size_t(k % 60) + 2, ' ') + (k % 2 ? "End If\n" : "Next\n");
      text += "End Sub\nNested" + id + "\n";
      break;
    }
    case 3: {
      int count = sized({10, 300, 3000});
      text = "Module Chain" + id + "\n";
      for (int k = 0; k < count; ++k) {
        text += "  Structure Link" + std::to_string(k) + "\n";
        // Each structure holds the one before it, so the last contains all the others: with a
        // count of 10, Link9 holds ten Integers. Link0 has no predecessor and starts the chain.
        if (k) text += "    inner As Link" + std::to_string(k - 1) + "\n";
        text += "    v As Integer\n  End Structure\n";
      }
      text += "End Module\nDim linked" + id + " As Chain" + id + ".Link" + std::to_string(count - 1) + "\nlinked" + id + ".v = 3\n";
      break;
    }
    case 4: {
      int count = sized({10, 100, 600});
      for (int k = 0; k < count; ++k) {
        text += "Class Level" + id + "_" + std::to_string(k) + "\n";
        if (k) text += "  Inherits Level" + id + "_" + std::to_string(k - 1) + "\n";
        text += "  Function Depth() As Integer\n    Return " + std::to_string(k) + "\n  End Function\nEnd Class\n";
      }
      // The variable has the type of the topmost class and holds an object of the lowest, so Depth
      // is found through every level of overriding: ten classes print 9.
      text += "Dim leaf" + id + " As Level" + id + "_0 = New Level" + id + "_" + std::to_string(count - 1) + "\nPrint Str(leaf" + id + ".Depth)\n";
      break;
    }
    case 5: {
      int depth = sized({10, 255, 256, 257});
      std::string open, close;
      for (int k = 0; k < depth; ++k) {
        open += (k ? "Protected Module Deep" : "Module Deep") + id + "_" + std::to_string(k) + "\n";
        close = "End Module\n" + close;
      }
      text = open + "Protected Const Bottom = 1\n" + close;
      break;
    }
    case 6: {
      int bytes = sized({32767, 32768, 32769, 65536});
      // The number in parentheses is the last index, so one less than bytes makes the structure
      // exactly bytes long: 32768 is written as pad(32767).
      text = "Module Big" + id + "\n  Structure Blob\n    pad(" + std::to_string(bytes - 1) + ") As UInt8\n  End Structure\n"
             "  Function Echo(b As Blob) As Integer\n    Return b.pad(0)\n  End Function\nEnd Module\n"
             "Dim blob" + id + " As Big" + id + ".Blob\nblob" + id + ".pad(0) = 7\nPrint Str(Big" + id + ".Echo(blob" + id + "))\n";
      break;
    }
    case 7: {
      int length = sized({2047, 2048, 2049, 4095, 4096, 4097});
      // The text is split into two literals joined by a plus, so the length is reached by the sum:
      // 2049 is made of 1024 and 1025 characters.
      std::string a(size_t(length / 2), 'a'), b(size_t(length - length / 2), 'b');
      text = "Dim long" + id + " As String = \"" + a + "\" + \"" + b + "\"\nPrint Str(Len(long" + id + "))\n";
      break;
    }
    case 8: {
      int count = sized({50, 300, 1500});
      text = "Function Many" + id + "(";
      for (int k = 0; k < count; ++k) text += (k ? ", p" : "p") + std::to_string(k) + " As Integer";
      // The function adds its first and last parameter. Argument k has the value k, so 300
      // parameters print 299.
      text += ") As Integer\n  Return p0 + p" + std::to_string(count - 1) + "\nEnd Function\nPrint Str(Many" + id + "(";
      for (int k = 0; k < count; ++k) text += (k ? ", " : "") + std::to_string(k);
      text += "))\n";
      break;
    }
    case 9: {
      int dims = sized({2, 60, 255, 256});
      std::string bounds;
      // A first bound of 1 and zeros after it keep the array at two elements however many
      // dimensions it has, so the size probed is the number of dimensions and not the memory.
      for (int k = 0; k < dims; ++k) bounds += k ? ", 0" : "1";
      text = "Dim wide" + id + "(" + bounds + ") As Integer\nPrint Str(UBound(wide" + id + ", " + std::to_string(dims) + "))\n";
      break;
    }
    case 10: {
      int bytes = sized({300000, 1100000, 5000000});
      text = "Module Stack" + id + "\n  Structure Slab\n    pad(" + std::to_string(bytes / 4) + ") As Integer\n  End Structure\n"
             "  Sub Hold()\n    Dim s As Slab\n    s.pad(3) = 1\n    Print Str(s.pad(3))\n  End Sub\nEnd Module\n"
             "Try\n  Stack" + id + ".Hold\nCatch e" + id + " As RuntimeException\n  Print \"too deep\"\nEnd Try\n";
      break;
    }
    default: {
      int count = sized({100, 2000});
      text = "Sub Cases" + id + "(k As Integer)\n  Select Case k\n";
      for (int k = 0; k < count; ++k) text += "  Case " + std::to_string(k) + "\n    Print \"" + std::to_string(k) + "\"\n";
      // The call asks for the case in the middle, number 1000 of 2000, so the Select has cases
      // before and after it.
      text += "  End Select\nEnd Sub\nCases" + id + "(" + std::to_string(count / 2) + ")\n";
      break;
    }
  }
  return text;
}

GeneratedProgram Generator::Run() {
  GeneratedProgram program;
  mStatementBudget = 250;
  // One program in eight collides lightly, one heavily, and six not at all. This has to be settled
  // before DeclareWorld, where the first names are drawn.
  switch (mChoose.Below(8)) {
    case 0: mCollide = 8; break;
    case 1: mCollide = 30; break;
    default: mCollide = 0; break;
  }
  // Declarations, then bodies, then Render below: the bodies need the whole world, and the
  // rendered text needs the bodies.
  DeclareWorld();
  WriteBodies();
  FoldScript folds;
  AddFoldChecks(folds, 2 + int(mChoose.Below(24)));
  std::string text = "' generated" + (mCollide ? ", names colliding " + std::to_string(mCollide) + "%" : std::string()) + "\n";
  if (mChoose.Percent(10)) text += "#pragma BoundsChecking False\n";
  text += "Function ShowTruth(b As Boolean) As String\n  If b Then Return \"True\"\n  Return \"False\"\nEnd Function\n"
          "Function ShowVariant(v As Variant) As String\n  Return v.StringValue\nEnd Function\n"
          "Function ShowColor(c As Color) As String\n  Return Str(c.Red) + \",\" + Str(c.Green) + \",\" + Str(c.Blue)\nEnd Function\n"
          "Function ShowObject(o As Object) As String\n  If o Is Nil Then Return \"Nil\"\n  Dim k As Class = Class Of o\n"
          "  Return k.Name\nEnd Function\n";
  std::string declarations = mWorld.Render();
  text += declarations;
  // A twin under conditional compilation: one name, two declarations, of
  // which only one is compiled.
  if (mChoose.Percent(40)) {
    std::string name = Fresh(Pool::kVariable);
    Type a = ScalarType(), b = ScalarType();
    std::string first = "Dim " + name + " As " + a.Text(nullptr) + "\n";
    std::string second = mChoose.Percent(50) ? "Dim " + name + " As " + b.Text(nullptr) + "\n"
                                             : "Sub " + name + "()\nEnd Sub\n";
    if (mChoose.Percent(30)) second = "Declare Function " + name + " Lib \"libc.so.6\" () As Integer\n";
    text += Conditional(first, second);
    // The twin joins the globals after the bodies are written and before MainCode, so it can be
    // used by the main code. It has the type of the declaration that is compiled.
    Field* twin = mWorld.NewField(name, a, nullptr, nullptr);
    twin->declared = true;
    mWorld.globals.push_back(twin);
  }
  text += folds.Script("FoldAll");
  std::string main = MainCode();
  text += main;
  // Calls the entry Sub that the fold script declared above. It comes after the main code, so the
  // checks are reached when that code runs to its end.
  text += "FoldAll\n";
  if (mChoose.Percent(12)) text += LimitProbe();
  program.source = text;
  // The tags count from 0 here, so a tag is also the index of its description in this list.
  program.checks = folds.Descriptions();
  return program;
}

}  // namespace

GeneratedProgram GenerateProgram(uint8_t const* data, size_t size, GeneratorOptions const& options) {
  Generator generator(data, size, options);
  return generator.Run();
}

std::vector<uint8_t> GeneratorSeed(unsigned index) {
  // The state must not be 0, because shifts and exclusive ors would leave it there. Adding 1 keeps
  // index 0 from giving it, and each index starts a sequence of its own that is the same on every
  // call.
  uint64_t state = 0x9E3779B97F4A7C15ull * (index + 1);
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // Between 1024 and 4095 bytes, the length being the first number of the sequence.
  std::vector<uint8_t> bytes(1024 + size_t(next() % 3072));
  for (uint8_t& b : bytes) b = uint8_t(next() >> 24);
  return bytes;
}
