#include "ProgramModel.h"

#include <cctype>
#include <cstdlib>
#include <set>

namespace program_model {

namespace {

bool SameText(std::string const& a, std::string const& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsSigned(B b) {
  return b == B::kInt8 || b == B::kInt16 || b == B::kInt32 || b == B::kInt64 || b == B::kSingle || b == B::kDouble ||
         b == B::kCurrency;
}

int Bytes(B b) {
  switch (b) {
    case B::kInt8: case B::kUInt8: return 1;
    case B::kInt16: case B::kUInt16: return 2;
    case B::kInt64: case B::kUInt64: case B::kDouble: case B::kCurrency: return 8;
    default: return 4;
  }
}

// What an array-typed declaration writes after its name.
std::string ArrayMarks(Type const& t) { return t.dims == 2 ? "(,)" : "()"; }

}  // namespace

// ---------------------------------------------------------------- choices

unsigned Choices::Below(unsigned n) {
  if (n <= 1 || mAt >= mSize) return 0;
  unsigned v = mData[mAt++];
  if (n > 256 && mAt < mSize) v = v << 8 | mData[mAt++];
  return v % n;
}

uint64_t Choices::Wide() {
  uint64_t v = 0;
  for (int k = 0; k < 8 && mAt < mSize; ++k) v = v << 8 | mData[mAt++];
  return v;
}

// ---------------------------------------------------------------- types

char const* const kStringKinds[4] = {"String", "CString", "PString", "WString"};
char const* const kConditions[] = {"TargetX86", "TargetLinux", "TargetX86 And TargetLittleEndian", "Not TargetPPC",
                                   "True", "TargetWin32", "False", "TargetBigEndian"};
int const kConditionCount = 8;
char const* const kArrayLimits[] = {"-1", "0", "65535", "1000000", "268435456", "536870911", "2147483647"};
int const kArrayLimitCount = 7;

bool Type::operator==(Type const& other) const {
  if (base != other.base || decl != other.decl || dims != other.dims) return false;
  if (!element || !other.element) return !element && !other.element;
  return *element == *other.element;
}

char const* MainTypeName(B b) {
  switch (b) {
    case B::kInt8: return "Int8";
    case B::kInt16: return "Int16";
    case B::kInt32: return "Integer";
    case B::kInt64: return "Int64";
    case B::kUInt8: return "UInt8";
    case B::kUInt16: return "UInt16";
    case B::kUInt32: return "UInt32";
    case B::kUInt64: return "UInt64";
    case B::kSingle: return "Single";
    case B::kDouble: return "Double";
    case B::kCurrency: return "Currency";
    case B::kBoolean: return "Boolean";
    case B::kColor: return "Color";
    case B::kString: return "String";
    case B::kVariant: return "Variant";
    case B::kPtr: return "Ptr";
    default: return "Object";
  }
}

std::string Type::Text(Module const*) const {
  switch (base) {
    case B::kObject: return decl ? decl->Qual() : "Object";
    case B::kStructure:
    case B::kEnum: return decl->Qual();
    case B::kArray: return element->Text() + ArrayMarks(*this);
    default: return MainTypeName(base);
  }
}

bool Type::Sortable() const {
  return base == B::kArray && dims == 1 && (IsNumeric(element->base) || element->base == B::kString);
}

Type ObjectOf(Decl const* d) {
  Type t(B::kObject);
  t.decl = d;
  return t;
}

Type StructureOf(Decl const* d) {
  Type t(B::kStructure);
  t.decl = d;
  return t;
}

Type EnumOf(Decl const* d) {
  Type t(B::kEnum);
  t.decl = d;
  return t;
}

Type ArrayOf(Type const& element, int dims) {
  Type t(B::kArray);
  t.element = std::make_shared<Type>(element);
  t.dims = dims;
  return t;
}

bool IsNumeric(B b) { return b >= B::kInt8 && b <= B::kCurrency; }
bool IsInteger(B b) { return b >= B::kInt8 && b <= B::kUInt64; }
bool IsScalar(B b) { return IsNumeric(b) || (b >= B::kBoolean && b <= B::kVariant); }

bool Converts(Type const& from, Type const& to) {
  if (from == to) return true;
  if (IsNumeric(from.base) && IsNumeric(to.base)) return true;
  if (to.base == B::kVariant)
    return IsScalar(from.base) || from.base == B::kObject || from.base == B::kNil || from.base == B::kEnum;
  if (from.base == B::kVariant)
    return IsNumeric(to.base) || to.base == B::kBoolean || to.base == B::kString || to.base == B::kColor ||
           (to.base == B::kObject && !to.decl);
  if (from.base == B::kNil) return to.base == B::kObject || to.base == B::kArray || to.base == B::kPtr;
  if (from.base == B::kObject && to.base == B::kObject) {
    if (!to.decl) return true;
    if (!from.decl || from.decl->kind != Decl::kClass) return false;
    if (to.decl->kind == Decl::kClass) return from.decl->DescendsFrom(to.decl);
    if (to.decl->kind == Decl::kInterface) return from.decl->Implements(to.decl);
  }
  return false;
}

Type ArithmeticResult(Type const& a, Type const& b, unsigned op) {
  B common;
  if (a.base == b.base) common = a.base;
  else if (IsInteger(a.base) && IsInteger(b.base)) {
    bool isSigned = IsSigned(a.base) || IsSigned(b.base);
    if (Bytes(a.base) <= 4 && Bytes(b.base) <= 4) common = isSigned ? B::kInt32 : B::kUInt32;
    else common = isSigned ? B::kInt64 : B::kUInt64;
  } else {
    common = B::kDouble;
  }
  switch (op) {
    case 3: return Type(common == B::kCurrency ? B::kCurrency : B::kDouble);
    case 4:
    case 5: return Type(IsInteger(common) ? common : B::kInt32);
    case 6: return Type(B::kDouble);
    default: return Type(common);
  }
}

bool Negatable(Type const& t) {
  return t.base == B::kInt32 || t.base == B::kInt64 || t.base == B::kSingle || t.base == B::kDouble;
}

std::string ConstantText(Type const& t, unsigned pick) {
  static char const* const kIntegers[] = {"0", "1", "7", "-3", "255", "2147483647", "&hFF", "-2147483647",
                                          "40000", "&h7FFF", "12", "100"};
  static char const* const kWide[] = {"5000000000", "&hFFFFFFFFFF", "-1", "0", "9223372036854775807"};
  static char const* const kReals[] = {"1.5", "-0.25", "3.0", "1e10", "0.1", "2.5", "-7.75", "1e-5"};
  static char const* const kColors[] = {"&cFF8000", "&c000000", "&cFFFFFF", "&c123456"};
  static char const* const kTexts[] = {"\"\"", "\"word\"", "\"\xC3\xA9t\xC3\xA9\"", "\"a\"\"b\"", "\"  spaced \"",
                                       "\"1,2,3\"", "\"Zz\"", "\"x y z\""};
  switch (t.base) {
    case B::kInt64:
    case B::kUInt64:
      if (pick % 3 == 0) return kWide[pick / 3 % 5];
      return kIntegers[pick % 12];
    case B::kSingle:
    case B::kDouble:
    case B::kCurrency: return kReals[pick % 8];
    case B::kBoolean: return pick % 2 ? "True" : "False";
    case B::kColor: return kColors[pick % 4];
    case B::kString: return kTexts[pick % 8];
    case B::kVariant: return pick % 2 ? kIntegers[pick % 12] : kTexts[pick % 8];
    default:
      if (IsInteger(t.base)) return kIntegers[pick % 12];
      return "Nil";
  }
}

Type TypeOfConstant(std::string const& text) {
  if (text.empty()) return Type();
  std::string s = text[0] == '-' ? text.substr(1) : text;
  if (s.rfind("&h", 0) == 0 || s.rfind("&H", 0) == 0) return Type(s.size() > 10 ? B::kUInt64 : B::kUInt32);
  if (s.rfind("&c", 0) == 0) return Type(B::kColor);
  if (s[0] == '"') return Type(B::kString);
  if (s == "True" || s == "False") return Type(B::kBoolean);
  if (s == "Nil") return Type(B::kNil);
  if (s.find_first_of(".eE") != std::string::npos) return Type(B::kDouble);
  unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  return Type(v <= 2147483647ull ? B::kInt32 : B::kInt64);
}

// ---------------------------------------------------------------- declarations

std::string Param::Text() const {
  std::string text;
  switch (kind) {
    case kByRef: text = "ByRef "; break;
    case kParamArray: text = "ParamArray "; break;
    case kExtends: text = "Extends "; break;
    case kAssigns: text = "Assigns "; break;
    default: break;
  }
  if (type.base == B::kArray) text += name + ArrayMarks(type) + " As " + type.element->Text();
  else text += name + " As " + type.Text();
  if (kind == kOptional) text += " = " + defaultText;
  return text;
}

bool Method::Plain() const {
  for (Param const& p : params)
    if (p.kind != Param::kPlain) return false;
  return true;
}

bool Method::Instance() const { return owner && owner->kind == Decl::kClass && !shared && !event; }

bool Method::Overridable() const {
  return Instance() && special.empty() && scope.empty() && handles.empty() && !SameName("Constructor") &&
         !SameName("Destructor");
}

bool Method::HasBody() const {
  return !event && !(owner && (owner->kind == Decl::kInterface || owner->kind == Decl::kDelegate));
}

bool Method::SameName(std::string const& other) const { return SameText(name, other); }

bool Method::Matches(Method const& other) const {
  if (params.size() != other.params.size() || !(result == other.result)) return false;
  for (size_t k = 0; k < params.size(); ++k)
    if (!(params[k].type == other.params[k].type) || params[k].kind != Param::kPlain ||
        other.params[k].kind != Param::kPlain)
      return false;
  return true;
}

std::string Method::Header() const {
  std::string text;
  for (size_t k = 0; k < params.size(); ++k) text += (k ? ", " : "") + params[k].Text();
  if (event) return "Event " + name + "(" + text + ")";
  std::string head = scope + (shared ? "Shared " : "") + (result.base == B::kNone ? "Sub " : "Function ") + name +
                     "(" + text + ")";
  if (result.base != B::kNone) head += " As " + result.Text();
  if (!handles.empty()) head += " Handles " + handles;
  return head;
}

std::string Field::Text(std::string const& pad) const {
  std::string head = pad + scope + (shared ? "Shared " : "");
  if (accessors) {
    std::string text = head + "Property " + name + " As " + type.Text() + "\n";
    if (getter) text += pad + "  Get\n" + getBody + pad + "  End Get\n";
    if (setter) text += pad + "  Set\n" + setBody + pad + "  End Set\n";
    return text + pad + "End Property\n";
  }
  if (type.base == B::kArray) return head + "Dim " + name + "(" + bounds + ") As " + type.element->Text() + "\n";
  return head + "Dim " + name + " As " + type.Text() + (init.empty() ? "" : " = " + init) + "\n";
}

std::string Decl::Qual() const { return module ? module->Qual() + "." + name : name; }

bool Decl::DescendsFrom(Decl const* ancestor) const {
  int steps = 0;
  for (Decl const* c = this; c && steps < 1000; c = c->parent, ++steps)
    if (c == ancestor) return true;
  return false;
}

bool Decl::Implements(Decl const* iface) const {
  int steps = 0;
  for (Decl const* c = this; c && steps < 1000; c = c->parent, ++steps)
    for (Decl const* i : c->interfaces)
      if (i == iface) return true;
  return false;
}

std::vector<Method const*> Decl::Constructors() const {
  std::vector<Method const*> found;
  int steps = 0;
  for (Decl const* c = this; c && steps < 1000; c = c->parent, ++steps)
    for (Method const* m : c->methods)
      if (m->SameName("Constructor")) {
        bool hidden = false;
        for (Method const* f : found) hidden = hidden || f->params.size() == m->params.size();
        if (!hidden) found.push_back(m);
      }
  return found;
}

bool Decl::HasConstructorsOnlyWithParameters() const {
  std::vector<Method const*> all = Constructors();
  for (Method const* m : all)
    if (m->params.empty()) return false;
  return !all.empty();
}

std::string Decl::Text(std::string const& pad) const {
  std::string text;
  switch (kind) {
    case kClass:
      text = pad + "Class " + name + "\n";
      if (parent) text += pad + "  Inherits " + parent->Qual() + "\n";
      if (exception) text += pad + "  Inherits RuntimeException\n";
      for (Decl const* i : interfaces) text += pad + "  Implements " + i->Qual() + "\n";
      for (Constant const& c : constants) text += pad + "  Const " + c.name + " = " + c.text + "\n";
      for (Field const* f : fields) text += f->Text(pad + "  ");
      for (Method const* m : methods) {
        text += pad + "  " + m->Header() + "\n";
        if (m->event) continue;
        text += m->body + pad + (m->result.base == B::kNone ? "  End Sub\n" : "  End Function\n");
      }
      return text + pad + "End Class\n";
    case kInterface:
      text = pad + "Interface " + name + "\n";
      for (Method const* m : methods) text += pad + "  " + m->Header() + "\n";
      return text + pad + "End Interface\n";
    case kDelegate: {
      Method named = *invoke;
      named.name = name;
      return pad + "Delegate " + named.Header() + "\n";
    }
    case kStructure:
      text = pad + "Structure " + name + "\n";
      for (StructField const& f : structFields) {
        text += pad + "  " + f.name;
        if (f.bound >= 0) text += "(" + std::to_string(f.bound) + ")";
        if (f.stringSize) text += std::string(" As ") + f.stringKind + " * " + std::to_string(f.stringSize) + "\n";
        else text += " As " + f.type.Text() + "\n";
      }
      return text + pad + "End Structure\n";
    case kEnum:
      text = pad + "Enum " + name + (elementWritten ? std::string(" As ") + MainTypeName(element) : "") + "\n";
      for (EnumMember const& m : members) text += pad + "  " + m.name + (m.value.empty() ? "" : " = " + m.value) + "\n";
      return text + pad + "End Enum\n";
  }
  return text;
}

std::string Module::Qual() const { return parent ? parent->Qual() + "." + name : name; }

bool Module::Within(Module const* outer) const {
  for (Module const* m = this; m; m = m->parent)
    if (m == outer) return true;
  return false;
}

std::string Module::Text(std::string const& pad) const {
  // What a nested module declares is Protected (or Private), its modules too.
  std::string text = pad + (parent && parent->parent ? "Protected " : "") + "Module " + name + "\n";
  std::string scope = parent ? "Protected " : "";
  for (Decl const* d : types) text += d->Text(pad + "  ");
  for (Constant const& c : constants) text += pad + "  " + scope + "Const " + c.name + " = " + c.text + "\n";
  for (Field const* f : props) text += f->Text(pad + "  ");
  for (Method const* m : methods)
    text += pad + "  " + m->Header() + "\n" + m->body + pad + (m->result.base == B::kNone ? "  End Sub\n" : "  End Function\n");
  for (Module const* c : children) text += c->Text(pad + "  ");
  return text + pad + "End Module\n";
}

// ---------------------------------------------------------------- places

Ctx Ctx::Nested() const {
  Ctx inner = *this;
  ++inner.depth;
  inner.Push();
  return inner;
}

void Ctx::Declare(Var const& v) {
  if (scopes.empty()) Push();
  scopes.back().push_back(v);
}

Ctx::Hit Ctx::Find(std::string const& name, World const& world) const {
  for (size_t s = scopes.size(); s-- > 0;)
    for (size_t v = scopes[s].size(); v-- > 0;)
      if (SameText(scopes[s][v].name, name)) return Hit{Hit::kLocal, &scopes[s][v]};
  int steps = 0;
  for (Decl const* c = cls; c && steps < 1000; c = c->parent, ++steps) {
    for (Field const* f : c->fields)
      if (SameText(f->name, name) && (c == cls || f->scope.empty())) return Hit{Hit::kField, f};
    for (Constant const& k : c->constants)
      if (SameText(k.name, name)) return Hit{Hit::kConstant, &k};
    for (Method const* m : c->methods)
      if (m->SameName(name) && (c == cls || m->scope.empty())) return Hit{Hit::kClassMethods, c};
  }
  for (Module const* m = module; m; m = m->parent) {
    for (Field const* f : m->props)
      if (SameText(f->name, name)) return Hit{Hit::kField, f};
    for (Constant const& k : m->constants)
      if (SameText(k.name, name)) return Hit{Hit::kConstant, &k};
    for (Method const* f : m->methods)
      if (f->SameName(name)) return Hit{Hit::kModuleMethods, m};
  }
  for (Field const* g : world.globals)
    if (SameText(g->name, name)) return Hit{Hit::kField, g};
  for (Method const* m : world.topMethods)
    if (m->SameName(name)) return Hit{Hit::kTopMethods, nullptr};
  return Hit{};
}

bool Ctx::Shadowed(std::string const& name, World const& world, void const* what) const {
  Hit hit = Find(name, world);
  return hit.kind != Hit::kNone && hit.what != what;
}

std::vector<Var> Ctx::Visible(World const& world) const {
  std::vector<Var> vars;
  std::set<std::string> seen;
  for (size_t s = scopes.size(); s-- > 0;)
    for (size_t v = scopes[s].size(); v-- > 0;) {
      Var const& local = scopes[s][v];
      if (!seen.insert(Lower(local.name)).second) continue;
      vars.push_back(local);
    }
  size_t locals = vars.size();
  int steps = 0;
  for (Decl const* c = cls; c && steps < 1000; c = c->parent, ++steps)
    for (Field const* f : c->fields) {
      if (c != cls && !f->scope.empty()) continue;
      if (!f->shared && !instance) continue;
      Var v{f->name, f->name, f->type, !f->accessors || f->setter, false, !f->accessors || f->getter};
      if (Shadowed(f->name, world, f)) v.access = (f->shared ? c->Qual() : std::string("Self")) + "." + f->name;
      vars.push_back(v);
    }
  // Fields of objects in locals.
  for (size_t k = 0; k < locals && k < 6; ++k) {
    Var const o = vars[k];
    if (o.type.base != B::kObject || !o.type.decl || o.type.decl->kind != Decl::kClass) continue;
    steps = 0;
    for (Decl const* c = o.type.decl; c && steps < 1000; c = c->parent, ++steps)
      for (Field const* f : c->fields)
        if (f->scope.empty() || c == cls)
          vars.push_back(Var{f->name, o.access + "." + f->name, f->type, !f->accessors || f->setter, false,
                             !f->accessors || f->getter});
  }
  for (Module const* m : world.AllModules())
    for (Field const* f : m->props) {
      bool inside = module && module->Within(m);
      if (!inside && f->scope == "Private ") continue;
      Var v{f->name, f->name, f->type, !f->accessors || f->setter, !f->accessors, !f->accessors || f->getter};
      if (!inside || Shadowed(f->name, world, f)) v.access = m->Qual() + "." + f->name;
      vars.push_back(v);
    }
  for (Field const* g : world.globals) {
    if (Shadowed(g->name, world, g)) continue;
    vars.push_back(Var{g->name, g->name, g->type, true, true, true});
  }
  std::vector<Var> readable;
  for (Var const& v : vars)
    if (v.readable) readable.push_back(v);
  return readable;
}

std::vector<Method const*> Ctx::Callable(World const& world) const {
  std::vector<Method const*> found;
  auto consider = [&](Method const* m) {
    if (m->event || !m->special.empty() || m->SameName("Constructor") || m->SameName("Destructor")) return;
    if (m->scope == "Private ") {
      if (m->owner && m->owner->kind == Decl::kClass && m->owner != cls) return;
      if (!m->owner && !(module && module->Within(m->module))) return;
    }
    found.push_back(m);
  };
  for (Method const* m : world.topMethods) consider(m);
  for (Module const* mod : world.AllModules())
    for (Method const* m : mod->methods) consider(m);
  for (Decl const* c : world.classes)
    for (Method const* m : c->methods) consider(m);
  for (Decl const* i : world.interfaces)
    for (Method const* m : i->methods) consider(m);
  for (Decl const* d : world.delegates) consider(d->invoke);
  return found;
}

bool Ctx::Reach(Method const* m, World const& world, std::string* receiver,
                std::function<std::string(Type const&)> const& object) const {
  if (m->Extension()) {
    // Extension methods are found from the module that declares them and
    // the modules inside it.
    if (m->module && !(module && module->Within(m->module))) return false;
    std::string value = object(m->params[0].type);
    if (value.empty()) return false;
    *receiver = value + "." + m->name;
    return true;
  }
  if (!m->owner) {
    bool inside = m->module && module && module->Within(m->module);
    if (!m->module || inside) {
      Hit hit = Find(m->name, world);
      bool reaches = m->module ? hit.kind == Hit::kModuleMethods && hit.what == m->module
                               : hit.kind == Hit::kTopMethods;
      if (reaches) {
        *receiver = m->name;
        return true;
      }
      if (!m->module) return false;
    }
    *receiver = m->module->Qual() + "." + m->name;
    return true;
  }
  Decl const* owner = m->owner;
  if (owner->kind == Decl::kDelegate) {
    std::string d = object(ObjectOf(owner));
    if (d.empty()) return false;
    *receiver = d + ".Invoke";
    return true;
  }
  if (owner->kind == Decl::kClass && m->shared) {
    *receiver = owner->Qual() + "." + m->name;
    return true;
  }
  if (owner->kind == Decl::kClass && instance && cls && cls->DescendsFrom(owner)) {
    Hit hit = Find(m->name, world);
    bool reaches = hit.kind == Hit::kClassMethods && cls->DescendsFrom(static_cast<Decl const*>(hit.what));
    *receiver = reaches ? m->name : "Self." + m->name;
    return true;
  }
  std::string o = object(ObjectOf(owner));
  if (o.empty()) return false;
  *receiver = o + "." + m->name;
  return true;
}

std::string Ctx::ShadowingName(World const& world, unsigned pick) const {
  if (main) return std::string();
  std::vector<std::string> names;
  for (Decl const* c = cls; c; c = c->parent)
    for (Field const* f : c->fields) names.push_back(f->name);
  for (Module const* m = module; m; m = m->parent)
    for (Field const* f : m->props) names.push_back(f->name);
  for (Field const* g : world.globals)
    if (g->type.base != B::kStructure) names.push_back(g->name);
  std::vector<std::string> free;
  for (std::string const& n : names) {
    bool taken = false;
    for (auto const& scope : scopes)
      for (Var const& v : scope) taken = taken || SameText(v.name, n);
    if (!taken) free.push_back(n);
  }
  if (free.empty()) return std::string();
  return free[pick % free.size()];
}

std::vector<std::string> Ctx::LocalNames() const {
  std::vector<std::string> names;
  for (auto const& scope : scopes)
    for (Var const& v : scope) names.push_back(v.name);
  return names;
}

// ---------------------------------------------------------------- the world

Decl* World::NewDecl(Decl::Kind kind, std::string const& name, Module* module) {
  mDecls.push_back(std::make_unique<Decl>());
  Decl* d = mDecls.back().get();
  d->kind = kind;
  d->name = name;
  d->module = module;
  return d;
}

Method* World::NewMethod(std::string const& name, Decl* owner, Module* module) {
  mMethods.push_back(std::make_unique<Method>());
  Method* m = mMethods.back().get();
  m->name = name;
  m->owner = owner;
  m->module = owner ? owner->module : module;
  if (m->SameName("Constructor") || m->SameName("Destructor") || name.rfind("Operator_", 0) == 0)
    m->special = name;
  return m;
}

Field* World::NewField(std::string const& name, Type const& type, Decl* owner, Module* module) {
  mFields.push_back(std::make_unique<Field>());
  Field* f = mFields.back().get();
  f->name = name;
  f->type = type;
  f->owner = owner;
  f->module = owner ? owner->module : module;
  return f;
}

Module* World::NewModule(std::string const& name, Module* parent) {
  mModules.push_back(std::make_unique<Module>());
  Module* m = mModules.back().get();
  m->name = name;
  m->parent = parent;
  return m;
}

std::vector<Module*> World::AllModules() const {
  std::vector<Module*> all;
  for (auto const& m : mModules) all.push_back(m.get());
  return all;
}

std::vector<Method*> World::AllMethods() const {
  std::vector<Method*> all;
  for (auto const& m : mMethods)
    if (!m->owner || m->owner->kind == Decl::kClass) all.push_back(m.get());
  return all;
}

std::vector<Field*> World::AllFields() const {
  std::vector<Field*> all;
  for (auto const& f : mFields) all.push_back(f.get());
  return all;
}

Ctx World::ContextOf(Method const* m) const {
  Ctx ctx;
  ctx.method = m;
  ctx.cls = m->owner && m->owner->kind == Decl::kClass ? m->owner : nullptr;
  ctx.module = m->module;
  ctx.instance = m->Instance();
  ctx.result = m->result;
  ctx.routine = true;
  ctx.Push();
  for (Param const& p : m->params) {
    Type t = p.kind == Param::kParamArray ? ArrayOf(p.type, 1) : p.type;
    ctx.Declare(Var{p.name, p.name, t, true, true, true});
  }
  return ctx;
}

Ctx World::ContextOf(Field const* f) const {
  Ctx ctx;
  ctx.cls = f->owner;
  ctx.module = f->module;
  ctx.instance = f->owner && !f->shared;
  ctx.routine = true;
  ctx.Push();
  return ctx;
}

Ctx World::MainContext() const {
  Ctx ctx;
  ctx.main = true;
  ctx.Push();
  return ctx;
}

bool World::Overloaded(Method const* m) const {
  std::vector<Method*> const* list = &topMethods;
  if (m->owner) list = &m->owner->methods;
  else if (m->module) list = &m->module->methods;
  int same = 0;
  for (Method const* other : *list) same += other->SameName(m->name) ? 1 : 0;
  return same > 1;
}

std::string World::Render() const {
  std::string text;
  for (Decl const* i : interfaces) text += i->Text("");
  for (Module const* m : modules) text += m->Text("");
  for (Decl const* c : topClasses) text += c->Text("");
  for (Method const* m : topMethods)
    text += m->Header() + "\n" + m->body + (m->result.base == B::kNone ? "End Sub\n" : "End Function\n");
  return text;
}

}  // namespace program_model
