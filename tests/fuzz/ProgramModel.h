// The program generator's model of the program it writes (ProgramGenerator.h):
// choices read from the fuzzer's bytes, the types and declarations made so
// far, what a piece of code at some place can name and call (and how it
// spells it from there), and the text of every declaration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace program_model {

// Choices read from bytes, one or two a choice; once the bytes run out
// every choice is the first (0, false).
class Choices {
 public:
  Choices(uint8_t const* data, size_t size) : mData(data), mSize(size) {}
  unsigned Below(unsigned n);
  bool Percent(unsigned percent) { return mAt < mSize && Below(100) < percent; }
  uint64_t Wide();

 private:
  uint8_t const* mData;
  size_t mSize;
  size_t mAt = 0;
};

enum class B {
  kNone, kInt8, kInt16, kInt32, kInt64, kUInt8, kUInt16, kUInt32, kUInt64, kSingle, kDouble, kCurrency,
  kBoolean, kColor, kString, kVariant, kPtr, kNil, kObject, kStructure, kEnum, kArray,
};

struct Decl;
struct Module;

struct Type {
  B base = B::kNone;
  Decl const* decl = nullptr;  // classes, interfaces, delegates (kObject), structures, enums
  std::shared_ptr<Type> element;
  int dims = 0;
  Type() = default;
  explicit Type(B b) : base(b) {}
  bool operator==(Type const& other) const;
  // The type's name as written at the top level (names are qualified).
  std::string Text(Module const* from = nullptr) const;
  bool Sortable() const;
};

Type ObjectOf(Decl const* d);
Type StructureOf(Decl const* d);
Type EnumOf(Decl const* d);
Type ArrayOf(Type const& element, int dims);

bool IsNumeric(B b);
bool IsInteger(B b);
bool IsScalar(B b);  // numbers, Boolean, Color, String, Variant
char const* MainTypeName(B b);
// Whether a value of from converts implicitly to to.
bool Converts(Type const& from, Type const& to);
// The type of a op b for the arithmetic operators + - * / \ Mod ^ (0 to 6).
Type ArithmeticResult(Type const& a, Type const& b, unsigned op);
// Whether a constant of the type may be negated (the others are error 12).
bool Negatable(Type const& t);
// A constant written for a value of type t (a default, a Const, a literal);
// pick chooses among a few.
std::string ConstantText(Type const& t, unsigned pick);
// The type of a constant's text.
Type TypeOfConstant(std::string const& text);

extern char const* const kStringKinds[4];  // "String", "CString", "PString", "WString"
extern char const* const kConditions[];    // #if conditions, the taken ones first
extern int const kConditionCount;
extern char const* const kArrayLimits[];   // upper bounds near the limits, the huge ones last
extern int const kArrayLimitCount;

struct Param {
  enum Kind { kPlain, kByRef, kOptional, kParamArray, kExtends, kAssigns };
  std::string name;
  Type type;
  Kind kind = kPlain;
  std::string defaultText;
  std::string Text() const;
};

struct Method {
  std::string name;
  std::vector<Param> params;
  Type result;                    // kNone: a Sub
  Decl* owner = nullptr;          // a class, interface or delegate
  Module* module = nullptr;       // the module, also of a module's class
  std::string scope;              // "", "Private ", "Protected "
  bool shared = false;
  bool event = false;
  std::string handles;            // the event a handler handles
  std::string special;            // Constructor, Destructor, Operator_...: not called by name
  Method const* overrides = nullptr;
  std::string body;

  bool Extension() const { return !params.empty() && params[0].kind == Param::kExtends; }
  bool Assigning() const { return !params.empty() && params.back().kind == Param::kAssigns; }
  bool Plain() const;  // parameters without modifiers, defaults or ParamArray
  bool Instance() const;
  bool Overridable() const;
  bool HasBody() const;
  bool SameName(std::string const& other) const;
  // Same parameter types and result: the signature a delegate matches.
  bool Matches(Method const& other) const;
  std::string Header() const;
};

struct Field {
  std::string name;
  Type type;
  Decl* owner = nullptr;  // a class
  Module* module = nullptr;
  std::string scope;
  bool shared = false;
  bool accessors = false;  // a property block, with getBody and setBody
  bool getter = true, setter = true;
  std::string init;    // a constant default
  std::string bounds;  // an array declared with bounds
  std::string getBody, setBody;
  bool declared = false;  // a global whose Dim is written elsewhere
  std::string Text(std::string const& pad) const;
};

struct Constant {
  std::string name, text;
  Type type;
};

struct StructField {
  std::string name;
  Type type;
  int bound = -1;       // an array field's upper bound
  int stringSize = 0;   // N of a fixed-size string field
  char const* stringKind = "String";
};

struct EnumMember {
  std::string name, value;
};

struct Decl {
  enum Kind { kClass, kInterface, kDelegate, kStructure, kEnum };
  Kind kind;
  std::string name;
  Module* module = nullptr;  // null at the top level
  // Classes and interfaces.
  Decl* parent = nullptr;
  std::vector<Decl*> interfaces;
  bool exception = false;
  std::vector<Field*> fields;
  std::vector<Method*> methods;
  std::vector<Constant> constants;
  // Delegates.
  Method* invoke = nullptr;
  // Structures and enums.
  std::vector<StructField> structFields;
  B element = B::kInt32;
  bool elementWritten = false;
  std::vector<EnumMember> members;

  std::string Qual() const;
  bool DescendsFrom(Decl const* ancestor) const;
  bool Implements(Decl const* iface) const;
  std::vector<Method const*> Constructors() const;
  bool HasConstructorsOnlyWithParameters() const;
  std::string Text(std::string const& pad) const;
};

struct Module {
  std::string name;
  Module* parent = nullptr;
  std::vector<Module*> children;
  std::vector<Field*> props;
  std::vector<Constant> constants;
  std::vector<Method*> methods;
  std::vector<Decl*> types;
  std::string Qual() const;
  bool Within(Module const* outer) const;  // this module or one inside outer
  std::string Text(std::string const& pad) const;
};

// A variable, field or property some code can name, and how.
struct Var {
  std::string name, access;
  Type type;
  bool assignable = true;
  bool byRef = true;  // may be passed to a ByRef parameter
  bool readable = true;
};

// An expression: its text, its type, and whether the compile folds it to a
// constant.
struct Ex {
  std::string text;
  Type type;
  bool constant = false;
};

class World;

// Where code is written: the method, class and module around it and the
// locals declared so far, innermost last.
struct Ctx {
  Method const* method = nullptr;
  Decl const* cls = nullptr;
  Module const* module = nullptr;
  bool instance = false;
  bool main = false;     // the top-level code
  bool routine = false;  // inside a method or an accessor
  Type result;
  int depth = 0;
  int loops = 0;
  std::vector<std::string> loopKinds;
  std::vector<std::vector<Var>> scopes;

  Ctx Nested() const;
  void Push() { scopes.emplace_back(); }
  void Declare(Var const& v);
  std::vector<Var> Visible(World const& world) const;
  std::vector<Method const*> Callable(World const& world) const;
  // How a call of m is written here (without its arguments), given an
  // object of a type when the call needs one; false when it cannot be made.
  bool Reach(Method const* m, World const& world, std::string* receiver,
             std::function<std::string(Type const&)> const& object) const;
  // A name some field, property or global visible here has, for a local that
  // shadows it; "" when there is none to shadow.
  std::string ShadowingName(World const& world, unsigned pick) const;
  // The names the locals here have.
  std::vector<std::string> LocalNames() const;

 private:
  // What a bare name reaches here: a local, a field, property or global, a
  // constant, or the methods of a class, a module or the top level.
  struct Hit {
    enum Kind { kNone, kLocal, kField, kConstant, kClassMethods, kModuleMethods, kTopMethods };
    Kind kind = kNone;
    void const* what = nullptr;
  };
  Hit Find(std::string const& name, World const& world) const;
  bool Shadowed(std::string const& name, World const& world, void const* what) const;
};

class World {
 public:
  Decl* NewDecl(Decl::Kind kind, std::string const& name, Module* module);
  Method* NewMethod(std::string const& name, Decl* owner, Module* module);
  Field* NewField(std::string const& name, Type const& type, Decl* owner, Module* module);
  Module* NewModule(std::string const& name, Module* parent);

  std::vector<Method*> AllMethods() const;
  std::vector<Field*> AllFields() const;
  std::vector<Module*> AllModules() const;
  Ctx ContextOf(Method const* m) const;
  Ctx ContextOf(Field const* f) const;
  Ctx MainContext() const;
  // Whether another method shares m's name where m is declared (AddressOf
  // of such a name is ambiguous).
  bool Overloaded(Method const* m) const;
  std::string Render() const;

  std::vector<Decl*> classes, interfaces, structures, enums, delegates, topClasses;
  std::vector<Module*> modules;
  std::vector<Method*> topMethods;
  std::vector<Field*> globals;

 private:
  std::vector<std::unique_ptr<Decl>> mDecls;
  std::vector<std::unique_ptr<Method>> mMethods;
  std::vector<std::unique_ptr<Field>> mFields;
  std::vector<std::unique_ptr<Module>> mModules;
};

}  // namespace program_model
