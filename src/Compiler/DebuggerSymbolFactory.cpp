// Debug symbol factory: the conversions from local tables, classes, modules,
// structures and enums to debug records, and the inheritance pass that
// appends each class's parent symbols to its table.
#include "Compiler/DebuggerSymbolFactory.h"

#include <memory>

#include "Compiler/DebuggerSymbols.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/SymbolTable/LocalSymbolTable.h"
#include "Universal/assertToDebugStr.h"

namespace {

// A duplicate declaration is reported with its link name after the message.
void AssertUnique(bool unique, string const& linkName, int line) {
  if (unique) return;
  string message = string(QX_ASSERT_MESSAGE) + linkName;
  // The line is the caller's, so the report tells which kind of declaration was repeated.
  xxxxxxx_printassertion(message.CString(), __FILE__, line, "duplicate link name");
}

// Builds a new table that the caller owns. Variables that are not user visible are left out, so
// the result can be empty; CopyLocalSymbolsToDebugData checks for that.
DebuggerSymbolTable* ConvertSymbolTable(string const& unitName, LocalSymbolTable* table) {
  QX_ASSERT(table);
  DebuggerSymbolTable* result = DebuggerSymbolTable::New(table->Name());
  result->mUnitName = unitName;
  result->mStartLine = table->StartLine();
  result->mEndLine = table->EndLine();
  LocalVariableIterator it(table);
  while (it.Next()) {
    VariableSymbol* variable = it.Value();
    if (!variable->UserVisible()) continue;
    DebuggerSymbol* symbol = DebuggerSymbol::New();
    symbol->mIsComputed = false;
    symbol->mStorageClass = (uint32_t)variable->GetStorageClass();
    symbol->mTypeName = variable->GetType().ToString();
    symbol->mIsReference = variable->GetType().GetMainType() == kReferenceType;
    symbol->mLinkName = variable->LinkID();
    symbol->mName = variable->Name();
    symbol->mOffset = variable->StorageOffset();
    symbol->mSize = variable->GetType().StorageSize();
    result->AddEntry(symbol);
  }
  return result;
}

// One property record; a class places stored instance properties at their
// field offset, a module leaves its stored properties to the linker.
DebuggerSymbol* ConvertProperty(PropertySymbol* property, bool inModule) {
  DebuggerSymbol* symbol = DebuggerSymbol::New();
  IRDataType const& type = property->GetType();
  symbol->mTypeName = type.ToString();
  symbol->mIsReference = type.GetMainType() == kReferenceType;
  symbol->mName = property->Name();
  symbol->mIsComputed = property->mCustomAccessors;
  // There are three outcomes. A stored property that is shared or belongs to a module gets static
  // storage and a size but no offset. A stored instance property of a class also gets its field
  // offset. A computed property gets no storage class or size here, only the way to its getter.
  if (!symbol->mIsComputed) {
    if (inModule || property->mShared) {
      symbol->mStorageClass = kDebugStaticStorage;
    } else {
      symbol->mStorageClass = kDebugFieldStorage;
      symbol->mOffset = property->mStorageOffset;
    }
    symbol->mSize = type.StorageSize();
  } else if (property->Getter()) {
    // A computed property without a getter skips both assignments and keeps just its type, name
    // and link name.
    symbol->mGetterLinkName = property->Getter()->GetLinkID();
    symbol->mPropertyOffset = property->mStorageOffset;
  }
  symbol->mLinkName = property->mLinkName;
  return symbol;
}

// Holds only the properties the class declares itself; ResolveInheritance adds the inherited ones
// later. The link name becomes the table's name, and the caller files it in classSymbols under
// that name, where ResolveInheritance looks it up.
DebuggerSymbolTable* ConvertClassDeclarationTable(ClassSymbol* decl) {
  QX_ASSERT(decl);
  QX_ASSERT(decl->mLinkName.Length() > 0);
  DebuggerSymbolTable* table = DebuggerSymbolTable::New(decl->mLinkName);
  PropertySymbolIterator it = decl->IterateProperties();
  while (it.Next()) table->AddEntry(ConvertProperty(it.Value(), false));
  return table;
}

// Recursion turns nested modules into subtables, so the module tree keeps its shape. Types
// declared in the modules are not entered here, because CollectTypeDeclarations gathers them in
// one flat list.
DebuggerSymbolTable* ConvertModuleDeclarationTable(ModuleSymbol* module) {
  QX_ASSERT(module);
  DebuggerSymbolTable* table = DebuggerSymbolTable::New(module->mLinkName);
  PropertySymbolIterator properties = module->IterateProperties();
  while (properties.Next()) table->AddEntry(ConvertProperty(properties.Value(), true));
  ModuleSymbolIterator modules = module->IterateModules();
  while (modules.Next()) table->AddSubtable(ConvertModuleDeclarationTable(modules.Value()));
  return table;
}

DebuggerSymbolTable* ConvertStructureDeclarationTable(StructureSymbol* decl) {
  QX_ASSERT(decl);
  // Held until complete, so a refused field leaves nothing behind.
  std::unique_ptr<DebuggerSymbolTable> table(DebuggerSymbolTable::New(decl->mLinkName));
  FieldSymbolIterator it = decl->IterateFields();
  while (it.Next()) {
    StructureFieldSymbol* field = it.Value();
    std::unique_ptr<DebuggerSymbol> symbol(DebuggerSymbol::New());
    symbol->mName = field->Name();
    IRDataType type = field->GetType();
    symbol->mTypeName = type.ToString();
    symbol->mStorageClass = kDebugStructureFieldStorage;
    symbol->mOffset = field->mOffset;
    // The array is unwrapped first so that the string test below sees the element type. An Int32
    // array with upper bound 9 is named by its element type followed by (9), and its size is 4,
    // that of one element.
    if (type.GetMainType() == kArrayType) {
      QX_ASSERT(type.GetDimensions() == 1);
      type = type.AsElement();
      symbol->mTypeName = type.ToString() + "(" + ultoa(field->mUpperBound) + ")";
    }
    // For strings the size comes from the field, not the type. A string size of 20 appends *20 to
    // the name, so an array of such strings with upper bound 9 ends in (9)*20 and has size 20.
    if (type.GetMainType() == kStringType) {
      symbol->mSize = field->mStringSize;
      symbol->mTypeName = symbol->mTypeName + "*" + ultoa((long)field->mStringSize);
    } else {
      symbol->mSize = type.StorageSize();
    }
    symbol->mLinkName = field->mLinkName;
    // The table takes the symbol over only once all its members are set.
    table->AddEntry(symbol.release());
  }
  return table.release();
}

DebuggerEnum* ConvertEnumDeclaration(EnumSymbol* decl) {
  QX_ASSERT(decl);
  std::unique_ptr<DebuggerEnum> result(new DebuggerEnum());
  result->mName = decl->mLinkName;
  IRDataType instance = decl->InstanceType();
  QX_ASSERT(instance.IsInteger());
  result->mElementSize = instance.StorageSize();
  ConstantSymbolIterator it = decl->IterateConstants();
  while (it.Next()) {
    ConstantSymbol* constant = it.Value();
    QX_ASSERT(constant->GetType() == instance);
    IRValue value = constant->GetValue();
    // Any element size other than 8 reads the 32-bit member, and the cast extends its sign, so -1
    // stays -1 in 64 bits.
    int64_t number = result->mElementSize == 8 ? value.uSInt64 : (int64_t)value.uSInt32;
    result->AddValue(constant->Name(), number);
  }
  return result.release();
}

// Type declarations of module's own table, then of each nested module, depth first.
void CollectTypeDeclarations(ModuleSymbol* module, SimpleVector<TypeSymbol*>& out) {
  TypeSymbolIterator types = module->IterateTypes();
  while (types.Next()) out.push_back(types.Value());
  ModuleSymbolIterator modules = module->IterateModules();
  while (modules.Next()) CollectTypeDeclarations(modules.Value(), out);
}

// Appends to each open class's table its parent's finished table. A class
// whose parent never finishes (declared elsewhere, or skipped) stays open;
// the loop ends when a pass finishes none.
void ResolveInheritance(SimpleVector<ClassSymbol*>& open, DebuggerCodeModuleData* debug) {
  StringMap<DebuggerSymbolTable*> finished;
  bool progress = true;
  // Several passes may be needed, depending on the order. With C derived from B and B from A, the
  // order A, B, C finishes one class per pass and takes three, while C, B, A is done in one.
  while (open.size() > 0 && progress) {
    progress = false;
    // Running from the end lets deleteIdx remove entry i without disturbing the entries still to
    // be visited.
    for (unsigned long i = open.size(); i-- > 0;) {
      ClassSymbol* decl = open[i];
      ClassSymbol* parent = decl->GetParent();
      DebuggerSymbolTable* parentTable = nullptr;
      // The parent has to be finished first, since its table must already contain what it
      // inherited: A's symbols reach C only through B. A class without a parent passes with
      // parentTable null and is finished as it stands.
      if (parent && !finished.GetEntry(parent->mLinkName, parentTable)) continue;
      DebuggerSymbolTable* table = nullptr;
      bool converted = debug->classSymbols.GetEntry(decl->mLinkName, table);
      QX_ASSERT(converted);
      if (parentTable) {
        QX_ASSERT(!(parentTable->Name() == table->Name()));
        table->Inherit(parentTable);
        table->mSuperclassName = parentTable->Name();
      }
      // Entered only after Inherit, so a child that finds this table gets the complete one.
      finished.AddEntry(decl->mLinkName, table);
      open.deleteIdx(i);
      progress = true;
    }
  }
}

}  // namespace

void CopyLocalSymbolsToDebugData(string const& unitName, SrcContext* context,
                                 DebuggerCodeModuleData* debug) {
  QX_ASSERT(context);
  QX_ASSERT(debug);
  Ref<LocalSymbolTableList> list = context->mLocalTables;
  if (!list) return;
  for (unsigned long i = 0; i < list->GetTableCount(); ++i) {
    LocalSymbolTable* table = list->GetTable(i);
    QX_ASSERT(table);
    if (!table->IsMethodTable()) continue;
    DebuggerSymbolTable* converted = ConvertSymbolTable(unitName, table);
    QX_ASSERT(converted);
    // A method without visible variables leaves no record, and its table is deleted because
    // nothing else owns it.
    if (converted->Count() > 0)
      debug->AddLocalTable(converted);
    else
      delete converted;
  }
}

void CopyGlobalSymbolsToDebugData(ModuleSymbol* decls, DebuggerCodeModuleData* debug) {
  QX_ASSERT(decls);
  QX_ASSERT(debug);
  SimpleVector<TypeSymbol*> types;
  // Types of all nested modules are collected before any is converted, so a class may have its
  // parent in another module or later in the list.
  CollectTypeDeclarations(decls, types);
  SimpleVector<ClassSymbol*> open;
  for (unsigned long i = 0; i < types.size(); ++i) {
    TypeSymbol* type = types[i];
    string linkName = type->mLinkName;
    QX_ASSERT(type->Name().Length() > 0);
    QX_ASSERT(linkName.Length() > 0);
    if (type->IsA(Symbol::kClass)) {
      // The first class with a link name wins and later ones are skipped silently, unlike
      // structures, enums and delegates, whose duplicates are reported. The skip also keeps a
      // second entry out of open, which would make the same table inherit twice.
      if (debug->classSymbols.HasEntry(linkName)) continue;
      ClassSymbol* decl = static_cast<ClassSymbol*>(type);
      DebuggerSymbolTable* table = ConvertClassDeclarationTable(decl);
      QX_ASSERT(table);
      debug->AddClassTable(table->Name(), table);
      open.push_back(decl);
    } else if (type->IsA(Symbol::kInterface)) {
      // Interfaces share the class map, so an interface whose link name is already taken by a
      // class adds nothing. Its table is empty and does not enter open.
      if (!debug->classSymbols.HasEntry(linkName))
        debug->AddClassTable(linkName, DebuggerSymbolTable::New(linkName));
    } else if (type->IsA(Symbol::kStructure)) {
      AssertUnique(!debug->structSymbols.HasEntry(linkName), linkName, __LINE__);
      DebuggerSymbolTable* table =
          ConvertStructureDeclarationTable(static_cast<StructureSymbol*>(type));
      QX_ASSERT(table);
      debug->AddStructTable(table->Name(), table);
    } else if (type->IsA(Symbol::kEnum)) {
      AssertUnique(!debug->enumSymbols.HasEntry(linkName), linkName, __LINE__);
      DebuggerEnum* value = ConvertEnumDeclaration(static_cast<EnumSymbol*>(type));
      QX_ASSERT(value);
      debug->AddEnum(value->mName, value);
    } else if (type->IsA(Symbol::kDelegate)) {
      AssertUnique(!debug->delegateSymbols.HasEntry(linkName), linkName, __LINE__);
      debug->AddDelegateTable(linkName, DebuggerSymbolTable::New(linkName));
    }
  }
  // Has to wait until the loop has entered all the class tables, because it looks each one up in
  // classSymbols.
  ResolveInheritance(open, debug);
  // decls itself gets no module table, only the modules directly inside it; deeper ones hang below
  // those as subtables.
  ModuleSymbolIterator modules = decls->IterateModules();
  while (modules.Next()) {
    DebuggerSymbolTable* table = ConvertModuleDeclarationTable(modules.Value());
    QX_ASSERT(table);
    debug->AddModuleTable(table->Name(), table);
  }
}
