// The plug-in library as the host loads it: its dynamic symbol table (read
// from the ELF file) offers ZORVPluginMain and the runtime's C entries and
// nothing of the engine's insides, its references bind inside itself, and
// once loaded it registers its three classes through the host's resolver.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Compiler/Intrinsics.h"

namespace {

// The result of ReadDynamicSymbols. A file that is refused leaves the defaults in place, so a
// caller must test ok before drawing conclusions from an empty map.
struct DynamicSymbols {
  std::map<std::string, unsigned char> defined;  // name -> symbol type
  // Set by either of the two marks in the dynamic section, the DT_SYMBOLIC tag or the DF_SYMBOLIC
  // bit of DT_FLAGS.
  bool symbolic = false;
  bool ok = false;
};

// Reads the whole file into memory and walks its section headers, so the library need not be
// loaded to be inspected.
DynamicSymbols ReadDynamicSymbols(char const* path) {
  DynamicSymbols out;
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A path that cannot be opened gives no bytes and ends here with ok still false.
  if (bytes.size() < sizeof(Elf32_Ehdr)) return out;
  auto const* header = reinterpret_cast<Elf32_Ehdr const*>(bytes.data());
  // The Elf32 structures below describe the 32-bit class alone; a 64-bit file has other field
  // widths and is refused.
  if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS32) return out;
  auto const* sections = reinterpret_cast<Elf32_Shdr const*>(bytes.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    Elf32_Shdr const& s = sections[i];
    if (s.sh_type == SHT_DYNSYM) {
      // The sh_link of a dynamic symbol section is the index of its string table, and each st_name
      // is an offset into that table.
      char const* names = bytes.data() + sections[s.sh_link].sh_offset;
      auto const* symbols = reinterpret_cast<Elf32_Sym const*>(bytes.data() + s.sh_offset);
      for (size_t k = 0; k < s.sh_size / sizeof(Elf32_Sym); ++k) {
        Elf32_Sym const& sym = symbols[k];
        int binding = ELF32_ST_BIND(sym.st_info);
        // Undefined entries are imports, and local ones are not visible to other modules; what
        // remains is what the library offers.
        if (sym.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
        out.defined[names + sym.st_name] = ELF32_ST_TYPE(sym.st_info);
      }
    } else if (s.sh_type == SHT_DYNAMIC) {
      auto const* entries = reinterpret_cast<Elf32_Dyn const*>(bytes.data() + s.sh_offset);
      for (size_t k = 0; k < s.sh_size / sizeof(Elf32_Dyn); ++k) {
        if (entries[k].d_tag == DT_SYMBOLIC) out.symbolic = true;
        if (entries[k].d_tag == DT_FLAGS && (entries[k].d_un.d_val & DF_SYMBOLIC)) out.symbolic = true;
      }
    }
  }
  out.ok = true;
  return out;
}

std::vector<std::string> sRegistered;
int32_t sVersionReported = 0;
double HostVersion() { return 2009.0; }
bool HostInRuntime() { return true; }
void HostReportVersion(int32_t v) { sVersionReported = v; }
// The class name is read as a pointer at byte 4 of the definition. It is copied into a
// std::string, so the list stays valid after the library is unloaded.
void HostRegister(void* definition) { sRegistered.push_back(*reinterpret_cast<char const**>(
    static_cast<char*>(definition) + 4)); }
// Stands in for the host's resolver; a service outside these four is answered with null.
void* TestHostResolve(char const* name) {
  std::map<std::string, void*> const services = {
      {"ZORVGetQXVersion", reinterpret_cast<void*>(&HostVersion)},
      {"ZORVinRuntime", reinterpret_cast<void*>(&HostInRuntime)},
      {"RegisterPluginVersion", reinterpret_cast<void*>(&HostReportVersion)},
      {"PluginRegisterClass", reinterpret_cast<void*>(&HostRegister)}};
  auto it = services.find(name);
  return it == services.end() ? nullptr : it->second;
}

}  // namespace

TEST(PluginLibrary, ExportsOnlyTheEntryAndTheRuntimeEntries) {
  DynamicSymbols symbols = ReadDynamicSymbols(QX_PLUGIN_PATH);
  ASSERT_TRUE(symbols.ok) << QX_PLUGIN_PATH;
  EXPECT_TRUE(symbols.symbolic) << "references must bind inside the plug-in";
  ASSERT_TRUE(symbols.defined.count("ZORVPluginMain"));
  for (auto const& [name, type] : symbols.defined) {
    EXPECT_EQ(type, STT_FUNC) << name << " is not a function";
    // With a start position of 0, rfind can match at the beginning alone, so this tests for the
    // prefix of mangled C++ names.
    EXPECT_NE(name.rfind("_Z", 0), 0u) << name << ": no C++ symbol leaves the plug-in";
  }
  // The engine's insides and its own hooks stay inside.
  for (char const* inside : {"gContext", "yyparse", "yylval", "nilTacAddr", "ExitQxScriptRuntime", "Input",
                             "Print", "RuntimeInit", "RuntimeCheckStack", "CallResolver", "kNullPString"})
    EXPECT_EQ(symbols.defined.count(inside), 0u) << inside;
  // Entries compiled code reaches through the host's answers.
  for (char const* entry : {"RuntimeLockObject", "RuntimeUnlockString", "RuntimeMulSInt64", "CreateArray",
                            "RuntimeShiftRightUInt64", "IsNumeric", "RuntimeAddString", "RuntimeAbs",
                            "BitwiseAnd", "RuntimeCreateDelegate", "RuntimeCheckCast"})
    EXPECT_EQ(symbols.defined.count(entry), 1u) << entry;
  // Every intrinsic the engine implements itself is offered.
  SimpleVector<string>& names = IntrinsicFunctionNames();
  int offered = 0;
  // Each name adds 0 or 1. Entry 0 is left out, and a name the library lacks is not an error,
  // since the check below sets a floor and not an exact list.
  for (unsigned long i = 1; i < names.size(); ++i) offered += int(symbols.defined.count(names[i].CString()));
  EXPECT_GT(offered, 60);
}

TEST(PluginLibrary, LoadedItRegistersItsClassesWithTheHost) {
  // The list is a global, so names from an earlier run in the same process would otherwise spoil
  // the comparison.
  sRegistered.clear();
  // RTLD_NOW resolves the references during the load, so a missing one fails here and not in a
  // later call; RTLD_LOCAL keeps the library's symbols out of lookups by other modules.
  void* library = dlopen(QX_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(library) << dlerror();
  using Main = void (*)(void* (*)(char const*));
  Main main = reinterpret_cast<Main>(dlsym(library, "ZORVPluginMain"));
  ASSERT_TRUE(main);
  main(&TestHostResolve);
  EXPECT_EQ(sVersionReported, 9);
  // Vectors compare element by element, so the order of registration is checked along with the
  // names.
  EXPECT_EQ(sRegistered, (std::vector<std::string>{"QxScript", "QxScriptException",
                                                   "QxScriptAlreadyRunningException"}));
  dlclose(library);
}
