// Structures in translation: the declaration re-checks each field line
// against the layout the resolver made and collects the functions a
// structure needs at run time (its byte-order swapper, the StringValue
// getter and setter, and the field accessors of StructureFields.cpp);
// member access reads and writes fields through the structure's address,
// and answers Size and StringValue.
#include "Compiler/Frontend/Structures.h"

#include <climits>
#include <cstdint>
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Compiler/Frontend/Arrays.h"
#include "Compiler/Frontend/Classes.h"
#include "Compiler/Frontend/DeclarationTranslators.h"
#include "Compiler/Frontend/FunctionCalls.h"
#include "Compiler/Frontend/LabelUtilities.h"
#include "Compiler/Frontend/NameMangler.h"
#include "Compiler/Frontend/Namespaces.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/StructureGeneration.h"
#include "Compiler/Frontend/SymbolUtilities.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Compiler/SymbolTable/MemberSymbols.h"
#include "Compiler/SymbolTable/TypeSymbols.h"
#include "Universal/assertToDebugStr.h"

using namespace structures;

// Components of the structure containment graph found so far in a compile.
struct StructureComponents {
  // Maps a structure to the id of its component. Ids are unique but not consecutive, because
  // ComponentOf takes the map's size before it adds the members: after a first component of three
  // structures has id 0, the next one gets id 3. Compare ids for equality and nothing else.
  std::unordered_map<StructureSymbol*, unsigned> component;
};

namespace {

SimpleVector<string> Texts(string const& text) {
  SimpleVector<string> texts;
  texts.push_back(text);
  return texts;
}

bool SameText(string const& a, char const* b) { return a.Compare(string(b)) == 0; }

// The value True when the target's byte order is little-endian.
TacAddr const* TargetIsLittleEndian() {
  // The StringValue getter and setter compare their Boolean flag with this constant, so a flag of
  // True asks for little-endian bytes and equality means that no swap is needed.
  return gContext->mBigEndian ? gTacFalse : gTacTrue;
}

// Builds the link name from the structure's link name, "StringValue" and which. The generated
// functions and the calls to them both take their name from here, so the two cannot drift apart.
string StringValueName(StructureSymbol* s, char const* which) {
  return QualifyName(s->mLinkName, QualifyName(string("StringValue"), string(which)));
}

bool IsSizedString(StructureFieldSymbol const* field) {
  SimpleDataType main = field->GetType().GetMainType();
  // A String field counts whatever its size, while the external string types count when a size was
  // given. A CString without a size is a plain pointer and goes through HandleSimpleField and the
  // swapper's width switch instead.
  return main == kStringType || (field->mStringSize != 0 && (main == kExternalCStringType ||
                                                             main == kExternalPStringType ||
                                                             main == kExternalWStringType));
}

// stringSize matters for CString and PString alone: with a size the characters lie inside the
// structure, and with 0 the field is a pointer. WString is not covered;
// RefuseRestrictedStructureFields tests it separately.
bool IsPointerLike(IRDataType const& type, uint32_t stringSize) {
  switch (type.GetMainType()) {
    case kPtrType:
    case kClassType:
    case kWindowPtrType:
      return true;
    case kExternalCStringType:
    case kExternalPStringType:
      return stringSize == 0;
    default:
      return false;
  }
}

// The structure a field holds, itself or as an array field's elements.
StructureSymbol* HeldStructure(IRDataType type) {
  if (type.GetMainType() == kArrayType) type = type.AsElement();
  return StructureOf(type);
}

// The component of root in the graph of structures holding structures: two
// structures hold each other, through any chain of fields, when they share
// one. Tarjan's walk with explicit stacks, so nesting depth costs no native
// stack; what a walk finishes is kept for the compile, so every structure
// and field is visited once in all.
unsigned ComponentOf(StructureSymbol* root) {
  if (!gContext->mStructureComponents)
    gContext->mStructureComponents = std::make_shared<StructureComponents>();
  // Holds finished structures alone, and it outlives this call. A structure gets its entry when
  // its whole component has been closed, so an entry found here is final and needs no further
  // walk.
  std::unordered_map<StructureSymbol*, unsigned>& component = gContext->mStructureComponents->component;
  auto known = component.find(root);
  if (known != component.end()) return known->second;
  // One suspended visit: next is the position in held at which the visit resumes once the
  // structure entered from there is done. This takes the place of a recursive call's local state.
  struct Frame {
    StructureSymbol* s;
    std::vector<StructureSymbol*> held;
    size_t next;
  };
  std::vector<Frame> frames;
  // Structures visited but not yet given a component, in order of visit. A structure can stay here
  // after its frame is popped, until the first visited member of its component closes and takes it
  // off.
  std::vector<StructureSymbol*> open;
  std::unordered_map<StructureSymbol*, unsigned> index, low;
  auto enter = [&](StructureSymbol* s) {
    // Numbers rise in order of visit. low starts at the structure's own number and falls when an
    // earlier structure that is still open can be reached from it.
    index[s] = low[s] = static_cast<unsigned>(index.size());
    open.push_back(s);
    Frame frame{s, {}, 0};
    FieldSymbolIterator it = s->IterateFields();
    while (it.Next())
      if (StructureSymbol* held = HeldStructure(it.Value()->GetType())) frame.held.push_back(held);
    frames.push_back(std::move(frame));
  };
  enter(root);
  while (!frames.empty()) {
    // This reference lasts until enter pushes a frame, which can move the vector's storage. That
    // is why next is advanced before the call and nothing reads top after it.
    Frame& top = frames.back();
    if (top.next < top.held.size()) {
      StructureSymbol* next = top.held[top.next++];
      // This test has to come before the one on index, which keeps its entries for structures
      // finished during this walk. Without it, a link to a closed component would lower low[top.s]
      // and could merge two components that do not hold each other.
      if (component.count(next)) continue;  // finished: in a component of its own
      if (!index.count(next)) enter(next);
      else low[top.s] = std::min(low[top.s], index[next]);  // still open: a cycle
      continue;
    }
    // Copied out first, because pop_back destroys the frame that top refers to.
    StructureSymbol* done = top.s;
    frames.pop_back();
    if (!frames.empty()) low[frames.back().s] = std::min(low[frames.back().s], low[done]);
    // A lower low means that done can reach a structure visited before it, so it waits on open for
    // that one to close. Suppose A and B hold each other, numbered 0 and 1: B's link back to A
    // gives low[B] = 0, so B waits; A then ends with low 0 equal to its number, and the loop below
    // pops B and A under one id.
    if (low[done] != index[done]) continue;
    unsigned id = static_cast<unsigned>(component.size());
    StructureSymbol* member = nullptr;
    do {
      member = open.back();
      open.pop_back();
      component[member] = id;
    } while (member != done);
  }
  // The entry exists by now: root has the smallest number of the walk, so its low equals its index
  // when its frame is popped, and the loop has closed its component.
  return component[root];
}

}  // namespace

void ReportTooLarge(uint64_t bytes, uint64_t bound, SourceLocation const& location) {
  SimpleVector<string> texts;
  // Integer division rounds down, so a structure of 40000 bytes against a bound of 32768 is
  // reported as 39 and 32.
  texts.push_back(ultoa(static_cast<long>(bytes / 1024)));
  texts.push_back(ultoa(static_cast<long>(bound / 1024)));
  Error(kStackOffsetOutOfRange, location, texts);
}

bool ArrayFieldNeedsSwapping(StructureFieldSymbol* field) {
  QX_ASSERT(field);
  IRDataType element = field->GetType().AsElement();
  if (element.Null() || element.GetMainType() == kStringType) return false;
  StructureSymbol* inner = StructureOf(element);
  // For a structure element the size comes from its symbol. An Int32 element (4 bytes) needs
  // swapping, while an Int8 or a structure of one byte does not, since a single byte reads the
  // same in either order. MakeEndianSwapper relies on this answer when it decides whether to call
  // the field's own swapper.
  return (inner ? inner->GetStorageSize() : element.StorageSize()) > 1;
}

bool CheckStructureRecursion(StructureSymbol* s, StructureFieldSymbol* field) {
  QX_ASSERT(s && field);
  // An array field is judged by its elements, so a structure with an array of itself is caught
  // too. The direct case, inner == s, is answered without a walk of the graph.
  StructureSymbol* inner = HeldStructure(field->GetType());
  // s holds inner, so inner holds s exactly when the two share a component.
  return inner && (inner == s || ComponentOf(inner) == ComponentOf(s));
}

// structure_definition = "Structure" IDENTIFIER EOL structure_begin ...
SemBase* CompileStructure(SemBase* name) {
  QX_ASSERT(gContext && name);
  // Pushed before the declaration is looked up, so it is in place even when the look-up fails.
  // CompileEndStructure pops a table whether or not a structure is open, which keeps the two
  // balanced.
  int index = PushSymTable(new ObjectSymbolTable(name->toString()));
  Symbol* module = gContext->blocks.CurrentModule();
  // The look-up takes the unit and the starting line as well as the name, so that of two
  // structures with one name each declaration finds its own symbol. When none matches, no
  // structure is entered here, and the field and end handlers both test for a current structure
  // before using it.
  Symbol* declared =
      module ? static_cast<ModuleSymbol*>(module)->LookupDeclaration(name->toString(), gContext->mUnitName,
                                                                      name->Location().mStartLine)
             : nullptr;
  if (declared && declared->IsA(Symbol::kStructure) && declared->SourceLine() == name->Location().mStartLine)
    gContext->blocks.Enter(declared);
  else
    Error(kDuplicateLocalName, name->Location());
  return SemValue::New(Int32(index), nullptr);
}

// structure_field = IDENTIFIER [ "(" bound ")" ] "As" type [ "*" size ] EOL
SemBase* CompileStructureField(SemBase* ident, SemBase* ubound, SemBase* type, SemBase* stringSize) {
  QX_ASSERT(gContext && ident && type);
  Symbol* open = gContext->blocks.CurrentStructure();
  if (!open) return ident;
  StructureSymbol* s = static_cast<StructureSymbol*>(open);
  string name = ident->toString();
  // This line's own field: a name declared twice has two, each of its own type.
  Symbol* own = s->mFields.LookupDeclaration(name, gContext->mUnitName, ident->Location().mStartLine);
  if (!own || !own->IsA(Symbol::kStructureField)) return ident;
  StructureFieldSymbol* field = static_cast<StructureFieldSymbol*>(own);
  // A refused line generates nothing; its checks still run.
  bool refused = s->LookupField(name) != field;
  // StructureScopeLookup searches the fields before it considers these two names, so a field
  // called Size or StringValue would hide the built-in member.
  if (SameText(name, "Size") || SameText(name, "StringValue")) refused = true;
  if (refused) Error(kDuplicateLocalName, ident->Location());
  if (CheckStructureRecursion(s, field)) Error(kRecursiveStructure, type->Location());
  IRDataType declared = type->GetType();
  SimpleDataType main = declared.GetMainType();
  SemBase* accessors = nullptr;
  if (ubound) {
    // A list of bounds means several dimensions. After this error no accessors are made, but the
    // element type is still checked below.
    if (ubound->IsList() || field->GetType().GetDimensions() != 1) {
      Error(kFieldArrayNotOneDimension, ubound->Location());
      refused = true;
    } else {
      ValidateArrayUbound(ubound);
    }
    if (!refused) accessors = StructureArrayField(field);
    // For an array, declared is the element type. String is left out of this test so that it
    // reaches the next one, which reports the missing size. Unlike a plain field, an array gets no
    // exception for WString.
    if (declared.RefCounted() && main != kStringType)
      Error(kReferenceCountedField, type->Location(), Texts(type->toString()));
    else if (main == kStringType && !stringSize)
      Error(kStringFieldWithoutSize, type->Location());
  } else if (stringSize) {
    // The pre-pass took the size by its value, whatever literal type wrote it.
    if (field->mStringSize < 1) Error(kFieldSizeBelowOne, stringSize->Location());
    // Stays null for a type that takes no size, so after that error no accessors are generated.
    // The four makers share one signature, and the switch merely picks among them.
    SemBase* (*text)(StructureFieldSymbol*, int) = nullptr;
    switch (main) {
      case kStringType: text = StructureStringField; break;
      case kExternalCStringType: text = StructureCStringField; break;
      case kExternalPStringType: text = StructurePStringField; break;
      case kExternalWStringType: text = StructureWStringField; break;
      default: Error(kSizeOnNonStringType, type->Location() + stringSize->Location()); break;
    }
    if (text && !refused) accessors = text(field, static_cast<int>(field->mStringSize));
  } else if (main == kStringType) {
    Error(kStringFieldWithoutSize, ident->Location() + type->Location());
  } else if (declared.RefCounted() && main != kExternalWStringType) {
    // A WString without a size does not get here: it is accepted as an ordinary field, and
    // RefuseRestrictedStructureFields turns it down in restricted compiles.
    Error(kReferenceCountedField, type->Location(), Texts(type->toString()));
  }
  // With no accessors, ident stands in for the line. CompileEndStructure appends just those items
  // that have code.
  return accessors ? accessors : ident;
}

// structure_definition = ... structure_fields "End" "Structure" EOL
SemBase* CompileEndStructure(SemBase* name, SemBase* scopeIndex, SemBase* fields) {
  (void)scopeIndex;
  QX_ASSERT(gContext && name);
  SemCode* code = SemCode::New(IRDataType(), nullptr);
  SimpleVector<SemBase*> items;
  bool list = fields && fields->IsList();
  // fields can be a list or a single item. For a single item the step expression yields null, so
  // the loop runs once and does not follow that item's own links.
  for (SemBase* item = list ? fields->GetContents() : fields; item; item = list ? item->GetNext() : nullptr)
    items.push_back(item);
  if (Symbol* open = gContext->blocks.CurrentStructure()) {
    StructureSymbol* s = static_cast<StructureSymbol*>(open);
    // Sizes and offsets travel as Int32 values in generated code and the runtime.
    if (s->GetStorageSize() > static_cast<uint32_t>(INT32_MAX))
      ReportTooLarge(s->GetStorageSize(), static_cast<uint32_t>(INT32_MAX) + 1, name->Location());
    // The StringValue getter and setter call this function by name, and so do the swappers of
    // structures that hold s, so it is made for every structure, even one whose fields need no
    // swap.
    items.push_back(MakeEndianSwapper(s));
    items.push_back(MakeStringValueGetter(s));
    items.push_back(MakeStringValueSetter(s));
    gContext->blocks.Leave(open);
  }
  for (unsigned long i = 0; i < items.size(); ++i)
    if (items[i] && items[i]->Code()) code->Append(items[i]);
  PopSymTable();
  return code;
}

SemCode* MakeEndianSwapper(StructureSymbol* s) {
  QX_ASSERT(s);
  Generated f(SwapperName(s), string("EndianSwap"));
  TacAddr const* p = Temp(f.code, IRDataType(kPtrType));
  // One temporary per width serves all fields of that width. A field is moved as raw bits whatever
  // its type, so a four-byte floating-point value passes through the Int32 temporary unchanged but
  // for its byte order.
  TacAddr const* t2 = Temp(f.code, IRDataType(kSInt16Type));
  TacAddr const* t4 = Temp(f.code, IRDataType(kSInt32Type));
  TacAddr const* t8 = Temp(f.code, IRDataType(kSInt64Type));
  TacAddr const* q = Temp(f.code, IRDataType(kPtrType));
  f.code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, p);
  FieldSymbolIterator it = s->IterateFields();
  while (it.Next()) {
    StructureFieldSymbol* field = it.Value();
    IRDataType const& type = field->GetType();
    if (type.Null() || !type.IsResolved()) continue;
    TacAddr const* off = Int32(static_cast<long>(field->mOffset));
    if (StructureSymbol* inner = type.GetMainType() == kStructureType ? StructureOf(type) : nullptr) {
      // A structure holding itself has no layout; its swapper must not recurse.
      if (inner == s) continue;
      // The inner swapper expects the address of its own structure: for a field at offset 8 it
      // receives p + 8 and adds its own field offsets to that.
      f.code->AddLine(TacOpcode::Add, p, off, q);
      f.code->AddLine(TacOpcode::PutParam, q, nilTacAddr, nilTacAddr);
      f.code->AddLine(TacOpcode::Call, Text(SwapperName(inner)), nilTacAddr, nilTacAddr);
      continue;
    }
    if (type.GetMainType() == kArrayType) {
      // The test must match the one that decides whether the field's swapper is generated;
      // otherwise this would call a function that does not exist.
      if (ArrayFieldNeedsSwapping(field)) {
        f.code->AddLine(TacOpcode::Add, p, off, q);
        f.code->AddLine(TacOpcode::PutParam, q, nilTacAddr, nilTacAddr);
        f.code->AddLine(TacOpcode::Call, Text(FieldFunctionName(field, "EndianSwap")), nilTacAddr,
                        nilTacAddr);
      }
      continue;
    }
    // Text stored in the structure is left as it is. Without this line the field would be judged
    // by its type's storage size, and its first bytes might be reversed as if they were a number.
    if (IsSizedString(field)) continue;
    TacAddr const* t = nullptr;
    switch (type.StorageSize()) {
      case 2: t = t2; break;
      case 4: t = t4; break;
      case 8: t = t8; break;
      // This continues the field loop, not the switch: one-byte fields and those of other widths
      // get no code.
      default: continue;
    }
    // Swaps in place. A 16-bit &h0102 at offset 4 is loaded from p + 4, becomes &h0201 and is
    // stored back at p + 4.
    f.code->AddLine(TacOpcode::Peek, p, off, t);
    f.code->AddLine(TacOpcode::EndianSwap, t, nilTacAddr, t);
    f.code->AddLine(TacOpcode::Poke, t, off, p);
  }
  return f.Finish(nilTacAddr);
}

SemCode* MakeStringValueGetter(StructureSymbol* s) {
  QX_ASSERT(s);
  Generated f(StringValueName(s, "Get"), QualifyName(string("StringValue"), string("Get")));
  IRDataType instance = s->InstanceType();
  TacAddr const* r = Temp(f.code, instance.AsReference());
  TacAddr const* b = Temp(f.code, IRDataType(kBooleanType));
  TacAddr const* str = Temp(f.code, IRDataType(kStringType));
  // Parameters are fetched in the reverse of the order in which they were pushed:
  // CallStringValueGetter pushes the reference and then the flag, so the flag comes first here.
  // Change both sides together.
  f.code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, b);
  f.code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, r);
  TacAddr const* same = NewLabel();
  f.code->AddLine(TacOpcode::IfEQI, b, TargetIsLittleEndian(), same);
  // A structure of exactly 32768 bytes still takes the stack copy below; one of 32769 bytes comes
  // here. Either way the swap works on a copy, so reading StringValue leaves the caller's
  // structure unchanged.
  if (s->GetStorageSize() > kLargestStackStructure) {
    // Too large for a copy on the stack: the bytes are read into a fresh
    // string, whose buffer is then swapped.
    TacAddr const* bytes = Temp(f.code, IRDataType(kPtrType));
    TacAddr const* done = NewLabel();
    Put(f.code, r);
    Put(f.code, Int32(static_cast<long>(s->GetStorageSize())));
    CallEntry(f.code, kIntrinsicRuntimeGetStructureContents, str);
    // A result of 0 has no buffer to look into, so the swap is skipped and 0 is returned.
    f.code->AddLine(TacOpcode::IfEQI, str, Int32(0), done);
    f.code->AddLine(TacOpcode::Peek, str, Int32(kStringBufferOffset), bytes);
    // Steps over the buffer's first byte to the place where the structure's bytes begin, which is
    // the address the swapper needs.
    f.code->AddLine(TacOpcode::Add, bytes, Int32(1), bytes);
    Put(f.code, bytes);
    CallNamed(f.code, SwapperName(s), nilTacAddr);
    f.code->AddLine(TacOpcode::Jump, nilTacAddr, nilTacAddr, done);
    f.code->AddLine(TacOpcode::Label, same, nilTacAddr, nilTacAddr);
    Put(f.code, r);
    Put(f.code, Int32(static_cast<long>(s->GetStorageSize())));
    CallEntry(f.code, kIntrinsicRuntimeGetStructureContents, str);
    f.code->AddLine(TacOpcode::Label, done, nilTacAddr, nilTacAddr);
    return f.Finish(str);
  }
  // Created after the large case has returned, so that a large structure's getter never holds a
  // temporary of the whole structure.
  TacAddr const* c = Temp(f.code, instance);
  f.code->AddLine(TacOpcode::Peek, r, Int32(0), c);
  // Points r at the copy. The code after the label can then read through r on both paths: it is
  // the original when no swap was needed and the swapped copy otherwise.
  f.code->AddLine(TacOpcode::Varptr, c, nilTacAddr, r);
  f.code->AddLine(TacOpcode::PutParam, r, nilTacAddr, nilTacAddr);
  f.code->AddLine(TacOpcode::Call, Text(SwapperName(s)), nilTacAddr, nilTacAddr);
  f.code->AddLine(TacOpcode::Label, same, nilTacAddr, nilTacAddr);
  f.code->AddLine(TacOpcode::PutParam, r, nilTacAddr, nilTacAddr);
  f.code->AddLine(TacOpcode::PutParam, Int32(static_cast<long>(s->GetStorageSize())), nilTacAddr, nilTacAddr);
  f.code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeGetStructureContents), nilTacAddr, str);
  return f.Finish(str);
}

SemCode* MakeStringValueSetter(StructureSymbol* s) {
  QX_ASSERT(s);
  Generated f(StringValueName(s, "Set"), QualifyName(string("StringValue"), string("Set")));
  TacAddr const* p = Temp(f.code, IRDataType(kPtrType));
  TacAddr const* b = Temp(f.code, IRDataType(kBooleanType));
  TacAddr const* str = Temp(f.code, IRDataType(kStringType));
  f.code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, str);
  f.code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, b);
  f.code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, p);
  // The bytes are stored first and swapped afterwards, in the structure itself. The swapper works
  // on an address, so it has to run once the new contents are in place; no copy is needed because
  // the structure is what should change.
  f.code->AddLine(TacOpcode::PutParam, p, nilTacAddr, nilTacAddr);
  f.code->AddLine(TacOpcode::PutParam, Int32(0), nilTacAddr, nilTacAddr);
  f.code->AddLine(TacOpcode::PutParam, Int32(static_cast<long>(s->GetStorageSize())), nilTacAddr, nilTacAddr);
  f.code->AddLine(TacOpcode::PutParam, str, nilTacAddr, nilTacAddr);
  f.code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(kIntrinsicRuntimeSetStructureString), nilTacAddr,
                  nilTacAddr);
  TacAddr const* same = NewLabel();
  f.code->AddLine(TacOpcode::IfEQI, b, TargetIsLittleEndian(), same);
  f.code->AddLine(TacOpcode::PutParam, p, nilTacAddr, nilTacAddr);
  f.code->AddLine(TacOpcode::Call, Text(SwapperName(s)), nilTacAddr, nilTacAddr);
  f.code->AddLine(TacOpcode::Label, same, nilTacAddr, nilTacAddr);
  return f.Finish(nilTacAddr);
}

namespace {

// The structure's address: a reference base as it is, else a Varptr of the value.
SemBase* AddressOf(SemBase* expr) {
  if (expr->GetType().GetMainType() == kReferenceType) return expr;
  SemCode* node = SemCode::New(expr->GetType().AsReference(), &expr->Location());
  // Flattening moves the expression's code and temporaries into node, so callers must go on with
  // the returned node and not with expr.
  SemBase* value = FlattenExpression(expr, node);
  node->AddLine(TacOpcode::Varptr, value->GetAddr(), nilTacAddr, node->GetAddr());
  return node;
}

bool MoreThanOne(SemBase* args) {
  // A lone argument may arrive bare or as a list of one, and neither counts as more than one.
  return args && args->IsList() && args->GetContents() && args->GetContents()->GetNext();
}

}  // namespace

SemBase* HandleSimpleField(SemBase* base, StructureFieldSymbol* field, SemBase* args, SemBase* rhs,
                           CompileErrorCode& error) {
  QX_ASSERT(base && field);
  // Refused before anything is flattened, so the base is still intact when the caller hands it to
  // ExtensionLookup.
  if (args) {
    error = kTooManyArguments;
    return nullptr;
  }
  SemCode* code = SemCode::New(rhs ? IRDataType() : field->GetType().AsReference(), &base->Location());
  TacAddr const* offset = Int32(static_cast<long>(field->mOffset));
  if (rhs) {
    // The value is worked out before the base's code is added, so calls made by the value cannot
    // run between finding the address and storing through it.
    SemBase* value = ValueFirst(rhs, field->GetType(), code);
    SemBase* address = FlattenExpression(base, code);
    code->AddLine(TacOpcode::Poke, value->GetAddr(), offset, address->GetAddr());
    return code;
  }
  SemBase* address = FlattenExpression(base, code);
  // A read yields the field's address as a reference, not its value. AddressOf passes such a
  // reference through as it is, so nested accesses add up: offsets 8 and then 4 end at the outer
  // structure's address plus 12.
  code->AddLine(TacOpcode::Add, address->GetAddr(), offset, code->GetAddr());
  return code;
}

SemBase* CallStringValueGetter(SemBase* expr, SemBase* args) {
  QX_ASSERT(expr && args);
  StructureSymbol* s = StructureOf(expr->GetType());
  QX_ASSERT(s);
  SemCode* code = SemCode::New(IRDataType(kStringType), &expr->Location());
  // The flag's calls run before the base's code, as an assigned value's do.
  SemBase* flag = CompileRefAs(args, IRDataType(kBooleanType), code);
  SemBase* reference = FlattenExpression(AddressOf(expr), code);
  // Before the arguments: the release it makes is a call of its own.
  ResetReturnTemp(code->GetAddr(), code);
  code->AddLine(TacOpcode::PutParam, reference->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, flag->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Call, Text(StringValueName(s, "Get")), nilTacAddr, code->GetAddr());
  return code;
}

SemBase* CallStringValueSetter(SemBase* expr, SemBase* args, SemBase* rhs) {
  QX_ASSERT(expr && args && rhs);
  StructureSymbol* s = StructureOf(expr->GetType());
  QX_ASSERT(s);
  SemCode* code = SemCode::New(IRDataType(), &expr->Location());
  // The bytes first: the base's code comes after every call the value makes.
  SemBase* bytes = ValueFirst(rhs, IRDataType(kStringType), code);
  SemBase* flag = CompileRefAs(args, IRDataType(kBooleanType), code);
  SemBase* reference = FlattenExpression(AddressOf(expr), code);
  // All three operands are ready before the first push, so no other call falls between the pushes.
  // The setter fetches them in reverse: bytes, flag, address.
  code->AddLine(TacOpcode::PutParam, reference->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, flag->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::PutParam, bytes->GetAddr(), nilTacAddr, nilTacAddr);
  code->AddLine(TacOpcode::Call, Text(StringValueName(s, "Set")), nilTacAddr, nilTacAddr);
  return code;
}

// reference = expr "." IDENTIFIER [ "(" args ")" ]   where expr is a structure
SemBase* StructureScopeLookup(SemBase* expr, SemBase* ident, SemBase* args, SemBase* rhs,
                              FunctionResultMode mode) {
  QX_ASSERT(gContext && expr && ident);
  StructureSymbol* s = StructureOf(expr->GetType());
  QX_ASSERT(s);
  StructureFieldSymbol* field = s->LookupField(ident->toString());
  CompileErrorCode why = kNoCompileError;
  if (!field) {
    // Size is a constant taken from the layout, and the result carries none of expr's code. The
    // refusals are checked in order, so with both arguments and an assigned value the arguments
    // are the ones reported.
    if (SameText(ident->toString(), "Size")) {
      if (args) why = kTooManyArguments;
      else if (rhs) why = kConstantMisuse;
      else if (mode == kProhibitFunctionResult) why = kVariableUsedAsStatement;
      else return SemValue::New(Int32(static_cast<long>(s->GetStorageSize())), &ident->Location());
    } else if (SameText(ident->toString(), "StringValue")) {
      if (!args) why = kTooFewArguments;
      else if (MoreThanOne(args)) why = kTooManyArguments;
      else if (rhs) {
        // An assignment produces no value, so it is refused where the surrounding expression needs
        // one.
        if (mode == kRequireFunctionResult) why = kValueRequired;
        else return CallStringValueSetter(expr, args, rhs);
      } else if (mode == kProhibitFunctionResult) {
        why = kVariableUsedAsStatement;
      } else {
        return CallStringValueGetter(expr, args);
      }
    } else {
      why = kNameNotFound;
    }
    return ExtensionLookup(expr, ident, args, rhs, mode, why);
  }
  SemBase* base = AddressOf(expr);
  SemBase* result = nullptr;
  // A default reason, which a field handler replaces when it returns null with an error of its
  // own.
  why = kNameNotFound;
  if (field->GetType().GetMainType() == kArrayType) result = HandleArrayField(base, field, args, rhs, why);
  else if (IsSizedString(field)) result = HandleStringField(base, field, args, rhs, why);
  else result = HandleSimpleField(base, field, args, rhs, why);
  // Reading a field is no statement by itself, so it is refused even when the access was built; an
  // assignment passes.
  if (mode == kProhibitFunctionResult && !rhs) why = kVariableUsedAsStatement;
  else if (result) return result;
  // Passes base and not expr, because AddressOf may already have moved expr's code into base.
  return ExtensionLookup(base, ident, args, rhs, mode, why);
}

// reference = IDENTIFIER "." IDENTIFIER   where the first names a structure type
SemBase* StaticStructureScopeLookup(SemBase* expr, SemBase* ident, SemBase* args, SemBase* rhs,
                                    FunctionResultMode mode) {
  QX_ASSERT(gContext && expr && ident);
  CompileErrorCode why = kNoCompileError;
  if (!SameText(ident->toString(), "Size")) why = kNameNotFound;
  else if (args) why = kTooManyArguments;
  else if (rhs) why = kConstantMisuse;
  else if (mode == kProhibitFunctionResult) why = kVariableUsedAsStatement;
  // A qualified name (M.S) arrives as the structure's namespace.
  Symbol* named = expr->IsNamespace() ? static_cast<SemNamespace*>(expr)->Symbol() : nullptr;
  // A namespace that belongs to something other than a structure gives null here, so no size is
  // taken from it.
  StructureSymbol* s = named ? (named->IsA(Symbol::kStructure) ? static_cast<StructureSymbol*>(named) : nullptr)
                             : StructureOf(expr->GetType());
  if (why == kNoCompileError && s) return SemValue::New(Int32(static_cast<long>(s->GetStorageSize())), &ident->Location());
  if (why == kNameNotFound) Error(why, expr->Location() + ident->Location(), Texts(ident->toString()));
  else Error(why, expr->Location() + ident->Location());
  // An empty piece of code, so the caller gets a usable node after the error.
  return SemCode::New(IRDataType(), nullptr);
}

void RefuseLargeStructureValues(MethodSymbol* method, SourceLocation const& location) {
  QX_ASSERT(method);
  auto refuse = [&location](IRDataType const& type) {
    // A ByRef parameter has a reference as its main type and so is not measured, since just an
    // address is passed for it.
    StructureSymbol* s = type.GetMainType() == kStructureType ? StructureOf(type) : nullptr;
    if (s && s->GetStorageSize() > kLargestStackStructure)
      ReportTooLarge(s->GetStorageSize(), kLargestStackStructure, location);
  };
  refuse(method->GetReturnType());
  for (unsigned int i = 0; i < method->CountParameters(); ++i) refuse(method->GetParameter(i)->GetType());
}

void RefuseRestrictedStructureFields(ModuleSymbol* root) {
  QX_ASSERT(gContext && root);
  if (!gContext->mRestrictedMode) return;
  ForEachUnitDeclaration(root, [](Symbol* symbol, Symbol* owner) {
    if (!symbol->IsA(Symbol::kStructureField) || !owner || !owner->IsA(Symbol::kStructure)) return;
    StructureFieldSymbol* field = static_cast<StructureFieldSymbol*>(symbol);
    IRDataType type = field->GetType();
    bool array = type.GetMainType() == kArrayType;
    if (array) type = type.AsElement();
    // An array passes 0 as the size, so CString and PString elements count as pointers, while a
    // single CString field of size 16 does not.
    if (IsPointerLike(type, array ? 0 : field->mStringSize))
      Error(kRestrictedPointerAccess, SourceLocation(field->SourceLine()));
    else if (!array && type.GetMainType() == kExternalWStringType && field->mStringSize == 0)
      Error(kReferenceCountedField, SourceLocation(field->SourceLine()), Texts(string("WString")));
  });
}
