// Pass 5 of the resolver: its driver, interface method
// numbers, stored-property offsets and packed structure layout; the classes'
// parents and dispatch numbers are in MinerClasses.cpp. Structure nesting is
// walked with an explicit list, and a structure that holds itself gets 0
// bytes for the inner occurrence.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "Compiler/Miner/Miner.h"
#include "Compiler/Miner/MinerInternal.h"
#include "Compiler/SymbolTable/MethodSignatures.h"
#include "Universal/assertToDebugStr.h"

namespace {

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
      return miner::Saturated(uint64_t(count) * each);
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
  c->mInstanceSize = miner::Saturated(uint64_t(property->mStorageOffset) + t.StorageSize());
}

void ComputeStructureStorage(StructureSymbol* s) {
  QX_ASSERT(s);
  if (s->LaidOut()) return;

  // One frame per structure being laid out, innermost last.
  struct Frame {
    StructureSymbol* structure;
    std::vector<StructureFieldSymbol*> fields;
    size_t next;
    uint64_t offset;
  };
  std::vector<Frame> frames;
  std::unordered_set<StructureSymbol const*> open;
  auto push = [&](StructureSymbol* item) {
    Frame frame{item, {}, 0, 0};
    FieldSymbolIterator it = item->IterateFields();
    while (it.Next()) frame.fields.push_back(it.Value());
    frames.push_back(std::move(frame));
    open.insert(item);
  };
  push(s);
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next < top.fields.size()) {
      StructureFieldSymbol* field = top.fields[top.next];
      QX_ASSERT(field);
      StructureSymbol* inner = NestedStructure(field);
      // One that holds itself counts with 0 bytes inside; the translator reports it.
      if (inner && !inner->LaidOut() && !open.count(inner)) {
        push(inner);  // invalidates top; laid out before this field
        continue;
      }
      field->mOffset = miner::Saturated(top.offset);
      top.offset += FieldSize(field);
      ++top.next;
      continue;
    }
    top.structure->mStorageSize = miner::Saturated(top.offset);
    top.structure->mLaidOut = true;
    open.erase(top.structure);
    frames.pop_back();
  }
}

void ComputeTypeMetadata(ModuleSymbol* root) {
  QX_ASSERT(root);
  std::vector<ClassSymbol*> classes;
  for (ModuleSymbol* module : miner::ModulesDepthFirst(root)) {
    TypeSymbolIterator it = module->IterateTypes();
    while (it.Next()) {
      TypeSymbol* type = it.Value();
      if (type->IsA(Symbol::kClass)) {
        classes.push_back(static_cast<ClassSymbol*>(type));
      } else if (type->IsA(Symbol::kInterface)) {
        ComputeInterfaceVtable(static_cast<InterfaceSymbol*>(type));
      } else if (type->IsA(Symbol::kStructure)) {
        ComputeStructureStorage(static_cast<StructureSymbol*>(type));
      } else if (!type->IsA(Symbol::kEnum) && !type->IsA(Symbol::kDelegate)) {
        QX_ASSERT_AT(false, __FILE__, __LINE__, "unknown type of type");
      }
    }
  }
  // Each class only needs its ancestors done first, so module order is kept
  // for the reports alone.
  miner::ComputeClassMetadata(classes, root, nullptr);
}
