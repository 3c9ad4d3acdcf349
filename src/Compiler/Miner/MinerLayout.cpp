// Pass 5 of the resolver: class parents, dispatch numbers (an override keeps
// the slot of the method it overrides, so slots never move down a chain),
// interface method numbers, stored-property offsets and packed structure
// layout. Inheritance chains and structure nesting are walked with explicit
// lists, and cycles in either are refused and reported, never followed.
#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "Compiler/Miner/Miner.h"
#include "Compiler/Miner/MinerInternal.h"
#include "Universal/assertToDebugStr.h"

namespace {

char const kOperatorConvertName[] = "Operator_Convert";
char const kExtraBytesName[] = "_compiler_extrabytes";

// The structures being laid out, innermost last; empty between calls.
SimpleVector<StructureSymbol*>& ComputationList() {
  static SimpleVector<StructureSymbol*> computationList;
  return computationList;
}

bool OnComputationList(StructureSymbol* s) {
  SimpleVector<StructureSymbol*>& list = ComputationList();
  for (unsigned long i = 0; i < list.size(); ++i)
    if (list[i] == s) return true;
  return false;
}

uint32_t Saturated(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

// The class a superclass type names, or null (none, unresolved, an interface).
ClassSymbol* DeclaredParent(ClassSymbol* c) {
  IRDataType const& t = c->GetSuperclassType();
  TypeSymbol* decl = t.Declaration();
  if (t.GetMainType() != kObjectType || !decl || !decl->IsA(Symbol::kClass)) return nullptr;
  return static_cast<ClassSymbol*>(decl);
}

bool CountersComputed(ClassSymbol const* c) {
  return c->mVtableCount || c->mNormalCount || c->mPropertyCount || c->mEventCount ||
         c->mInstanceSize;
}

void AddExtraBytes(ClassSymbol* c) {
  ConstantSymbol* extra = c->LookupConstant(string(kExtraBytesName));
  if (!extra) return;
  int32_t bytes = extra->GetValue().uSInt32;
  // A negative count would wrap the instance size.
  if (bytes > 0) c->mInstanceSize = Saturated(uint64_t(c->mInstanceSize) + uint64_t(bytes));
}

void NumberProperties(ClassSymbol* c) {
  PropertySymbolIterator it = c->IterateProperties();
  while (it.Next()) {
    ComputePropertyStorage(c, it.Value());
    it.Value()->mPropertyIndex = static_cast<int32_t>(c->mPropertyCount++);
  }
}

// Steps 3 on of linking child to its computed parent.
void LinkToParent(ClassSymbol* child, ClassSymbol* parent) {
  child->SetParent(parent);
  child->mInstanceSize = parent->mInstanceSize;
  child->mPropertyCount = parent->mPropertyCount;
  NumberProperties(child);
  AddExtraBytes(child);

  // Events never take over an ancestor's number, even under the same name.
  uint32_t events = parent->mEventCount;
  EventSymbolIterator it = child->IterateEvents();
  while (it.Next()) it.Value()->SetDispatchID(events++);
  child->mEventCount = events;

  for (unsigned int i = 0; i < parent->CountImplementedInterfaces(); ++i)
    child->InsertImplementedInterface(i, parent->GetImplementedInterface(i));

  InheritMethods(child, parent);
}

// The size of one field's own bytes; nested structures must be laid out.
uint32_t BytesOfType(IRDataType const& t) {
  if (t.Null() || !t.IsResolved()) return 0;
  if (t.GetMainType() == kStructureType) {
    TypeSymbol* decl = t.Declaration();
    return (decl && decl->IsA(Symbol::kStructure)) ? static_cast<StructureSymbol*>(decl)->mStorageSize
                                                   : 0;
  }
  return t.StorageSize();
}

uint32_t FieldSize(StructureFieldSymbol* f) {
  IRDataType const& t = f->GetType();
  switch (t.GetMainType()) {
    case kArrayType: {
      int64_t count = int64_t(f->mUpperBound) + 1;
      if (count <= 0) return 0;
      IRDataType element = t.AsElement();
      uint64_t each = element.GetMainType() == kStringType ? f->mStringSize : BytesOfType(element);
      return Saturated(uint64_t(count) * each);
    }
    case kStringType:
      return f->mStringSize;
    case kExternalCStringType:
    case kExternalPStringType:
    case kExternalWStringType:
      return f->mStringSize ? f->mStringSize : t.StorageSize();
    default:
      return BytesOfType(t);
  }
}

// The structure a field holds directly or as array elements, else null.
StructureSymbol* NestedStructure(StructureFieldSymbol* f) {
  IRDataType t = f->GetType();
  if (t.GetMainType() == kArrayType) t = t.AsElement();
  if (t.GetMainType() != kStructureType) return nullptr;
  TypeSymbol* decl = t.Declaration();
  return (decl && decl->IsA(Symbol::kStructure)) ? static_cast<StructureSymbol*>(decl) : nullptr;
}

}  // namespace

bool SignaturesMatchExactly(MethodSymbol* a, MethodSymbol* b) {
  QX_ASSERT(a);
  QX_ASSERT(b);
  if (a->GetReturnType().Null() != b->GetReturnType().Null()) return false;
  if (a->CountParameters() != b->CountParameters()) return false;
  // Only two implicit selves are left out; a shared method's first parameter
  // is its own, so overloads that differ there stay apart.
  unsigned int first = (a->IsInstanceMethod() && b->IsInstanceMethod()) ? 1 : 0;
  for (unsigned int i = first; i < a->CountParameters(); ++i) {
    ParameterSymbol* pa = a->GetParameter(i);
    ParameterSymbol* pb = b->GetParameter(i);
    if (pa->GetType() != pb->GetType() || pa->mRole != pb->mRole) return false;
  }
  if (a->Name() != kOperatorConvertName) return true;
  // Conversion operators differ by their result only.
  if (b->Name() != kOperatorConvertName) return false;
  return a->GetReturnType() == b->GetReturnType();
}

MethodSymbol* LocateOverriddenMethod(MethodSymbol* method,
                                     Ref<SimpleVector<MethodSymbol*> > candidates) {
  QX_ASSERT(method);
  if (!candidates) return nullptr;
  for (unsigned long i = 0; i < candidates->size(); ++i) {
    MethodSymbol* potentiallyOverridden = (*candidates)[i];
    QX_ASSERT(potentiallyOverridden);
    if (SignaturesMatchExactly(potentiallyOverridden, method)) return potentiallyOverridden;
  }
  return nullptr;
}

void InheritMethods(ClassSymbol* child, ClassSymbol* parent) {
  QX_ASSERT(child);
  QX_ASSERT(parent);
  uint32_t vtable = parent->mVtableCount;
  uint32_t normal = parent->mNormalCount;
  MethodSymbolIterator it = child->IterateMethods();
  while (it.Next()) {
    MethodSymbol* method = it.Value();
    if (method->GetScope() == MemberSymbol::kPrivate) continue;
    MethodSymbol* overridden =
        LocateOverriddenMethod(method, parent->LookupMethods(method->Name(), kAllMethods));
    if (overridden) {
      method->SetDispatchMethod(overridden->GetDispatchMethod());
      method->SetDispatchID(overridden->GetDispatchID());
    } else if (method->GetDispatchMethod() == MethodSymbol::Vtable) {
      method->SetDispatchID(vtable++);
    } else if (method->GetDispatchMethod() == MethodSymbol::Normal) {
      method->SetDispatchID(normal++);
    }
  }
  child->mVtableCount = vtable;
  child->mNormalCount = normal;
}

void ComputeBaseClass(ClassSymbol* c, ModuleSymbol* module) {
  (void)module;
  QX_ASSERT(c);
  if (CountersComputed(c) || c->GetParent()) return;
  {
    MethodSymbolIterator it = c->IterateMethods();
    while (it.Next()) {
      MethodSymbol* method = it.Value();
      if (method->GetDispatchMethod() == MethodSymbol::Vtable)
        method->SetDispatchID(c->mVtableCount++);
      else if (method->GetDispatchMethod() == MethodSymbol::Normal)
        method->SetDispatchID(c->mNormalCount++);
    }
  }
  {
    EventSymbolIterator it = c->IterateEvents();
    while (it.Next()) it.Value()->SetDispatchID(c->mEventCount++);
  }
  NumberProperties(c);
  AddExtraBytes(c);
}

void ComputeInheritance(ClassSymbol* child, ClassSymbol* parent, ModuleSymbol* module) {
  QX_ASSERT(child);
  if (!parent || child->GetParent()) return;

  // chain[i + 1] is the parent chain[i] is to get. It ends at a class already
  // linked (computed with its ancestors) or one with no class to inherit.
  std::vector<ClassSymbol*> chain{child};
  size_t cycleStart = SIZE_MAX;
  for (ClassSymbol* next = parent; next;) {
    auto seen = std::find(chain.begin(), chain.end(), next);
    if (seen != chain.end()) {
      cycleStart = static_cast<size_t>(seen - chain.begin());
      break;
    }
    if (next->GetParent()) {
      // Linked ancestors never cycle among themselves, but may lead back here.
      for (ClassSymbol* up = next; up && cycleStart == SIZE_MAX; up = up->GetParent()) {
        auto back = std::find(chain.begin(), chain.end(), up);
        if (back != chain.end()) cycleStart = static_cast<size_t>(back - chain.begin());
      }
      if (cycleStart != SIZE_MAX) break;
      chain.push_back(next);
      break;
    }
    chain.push_back(next);
    next = DeclaredParent(next);
  }

  // The classes of a cycle inherit nothing: each is numbered on its own.
  size_t linked = chain.size();
  if (cycleStart != SIZE_MAX) {
    for (size_t i = cycleStart; i < chain.size(); ++i) {
      if (miner::FirstReport(chain[i])) miner::ReportDeclarationError(kCompileError69, chain[i]);
      ComputeBaseClass(chain[i], module);
    }
    linked = cycleStart + 1;
  } else if (!chain.back()->GetParent()) {
    ComputeBaseClass(chain.back(), module);
  }
  for (size_t i = linked - 1; i-- > 0;) LinkToParent(chain[i], chain[i + 1]);
}

void ComputeInterfaceVtable(InterfaceSymbol* i) {
  QX_ASSERT(i);
  i->mMethodCount = 0;
  MethodSymbolIterator it = i->IterateMethods();
  while (it.Next())
    if (it.Value()->GetDispatchMethod() == MethodSymbol::Vtable)
      it.Value()->SetDispatchID(i->mMethodCount++);
}

void ComputePropertyStorage(ClassSymbol* c, PropertySymbol* property) {
  QX_ASSERT(c);
  QX_ASSERT(property);
  if (property->mCustomAccessors || property->mShared) return;
  IRDataType const& t = property->GetType();
  if (t.Null() || !t.IsResolved()) return;
  if (t.GetMainType() == kStructureType) {
    TypeSymbol* decl = t.Declaration();
    if (!decl || !decl->IsA(Symbol::kStructure)) return;
    ComputeStructureStorage(static_cast<StructureSymbol*>(decl));
  }
  property->mStorageOffset = t.StorageAlign(c->mInstanceSize);
  c->mInstanceSize = Saturated(uint64_t(property->mStorageOffset) + t.StorageSize());
}

void ComputeStructureStorage(StructureSymbol* s) {
  QX_ASSERT(s);
  if (s->mStorageSize != 0 || OnComputationList(s)) return;

  // One frame per structure on the computation list, innermost last.
  struct Frame {
    StructureSymbol* structure;
    std::vector<StructureFieldSymbol*> fields;
    size_t next;
    uint64_t offset;
  };
  SimpleVector<StructureSymbol*>& list = ComputationList();
  std::vector<Frame> frames;
  // Laid out in this walk; a size of 0 alone does not say so (a structure
  // holding itself, or one without fields).
  std::set<StructureSymbol*> laidOut;
  auto push = [&](StructureSymbol* item) {
    Frame frame{item, {}, 0, 0};
    FieldSymbolIterator it = item->IterateFields();
    while (it.Next()) frame.fields.push_back(it.Value());
    frames.push_back(std::move(frame));
    list.push_back(item);
  };
  push(s);
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next < top.fields.size()) {
      StructureFieldSymbol* field = top.fields[top.next];
      QX_ASSERT(field);
      StructureSymbol* inner = NestedStructure(field);
      if (inner && inner->mStorageSize == 0 && laidOut.count(inner) == 0) {
        if (!OnComputationList(inner)) {
          push(inner);  // invalidates top; laid out before this field
          continue;
        }
        // It holds itself: the inner occurrence counts with 0 bytes; the
        // translation of the field line reports it (118).
      }
      field->mOffset = Saturated(top.offset);
      top.offset += FieldSize(field);
      ++top.next;
      continue;
    }
    top.structure->mStorageSize = Saturated(top.offset);
    laidOut.insert(top.structure);
    StructureSymbol* done = list.pop_back();
    QX_ASSERT(done == top.structure);
    frames.pop_back();
  }
}

void ComputeTypeMetadata(ModuleSymbol* root) {
  QX_ASSERT(root);
  for (ModuleSymbol* module : miner::ModulesDepthFirst(root)) {
    TypeSymbolIterator it = module->IterateTypes();
    while (it.Next()) {
      TypeSymbol* type = it.Value();
      if (type->IsA(Symbol::kClass)) {
        ClassSymbol* c = static_cast<ClassSymbol*>(type);
        if (ClassSymbol* parent = DeclaredParent(c))
          ComputeInheritance(c, parent, module);
        else
          ComputeBaseClass(c, module);
      } else if (type->IsA(Symbol::kInterface)) {
        ComputeInterfaceVtable(static_cast<InterfaceSymbol*>(type));
      } else if (type->IsA(Symbol::kStructure)) {
        ComputeStructureStorage(static_cast<StructureSymbol*>(type));
      } else if (!type->IsA(Symbol::kEnum) && !type->IsA(Symbol::kDelegate)) {
        QX_ASSERT_AT(false, __FILE__, __LINE__, "unknown type of type");
      }
    }
  }
}
