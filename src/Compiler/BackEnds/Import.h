// Import: one fix-up record of a compiled block: what to patch (its kind),
// the target's name (or a string literal's text), an optional external
// library and the offset of the field within the owning block.
#pragma once

#include <cstdint>

#include "Universal/ZORVstring.h"

class Import {
 public:
  // The kinds; 8 is never written. A linker treats any value outside
  // 0..14 as a broken invariant.
  enum Type : uint32_t {
    kImportPPCBranch = 0,         // PowerPC relative branch-and-link
    kImportIA32Call = 1,          // IA-32 E8 rel32 call displacement
    kImportPPCGlobal = 2,         // PowerPC global off the data base register
    kImportDataAddress = 3,       // 32-bit absolute address of a global or static item
    kImportCodeAddressLow = 4,    // low 16 bits of a function's address
    kImportCodeAddressHigh = 5,   // high 16 bits of a function's address
    kImportCodeAddressBase = 6,   // PowerPC add of the base register
    kImportCodeAddress = 7,       // 32-bit absolute address of a function
    kImportStringLow = 9,         // low half of a literal's address
    kImportStringHigh = 10,       // high half of a literal's address
    kImportStringAddress = 11,    // 32-bit absolute address of a literal's string body
    kImportPICAnchor = 12,        // offset of a function's PIC base anchor; patches nothing
    kImportPICBaseLow = 13,       // low half of anchor-to-globals distance
    kImportPICBaseHigh = 14,      // high half of that distance
  };

  Import() : mType(kImportPPCBranch), mOffset(0) {}
  Import(Type type, string const& name, string const& library, unsigned int offset)
      : mType(type), mName(name), mSourceLibrary(library), mOffset(offset) {}
  Import(Type type, string const& name, unsigned int offset)
      : mType(type), mName(name), mOffset(offset) {}

  bool IsRelativeBranch() const { return mType == kImportPPCBranch || mType == kImportIA32Call; }
  bool IsCodePtr() const {
    return mType == kImportCodeAddressLow || mType == kImportCodeAddressHigh ||
           mType == kImportCodeAddress;
  }
  bool IsStringLiteral() const {
    return mType == kImportStringLow || mType == kImportStringHigh ||
           mType == kImportStringAddress;
  }
  // A kind that may occur in a module (0..14 without 8).
  static bool IsKnownType(uint32_t type) { return type <= 14 && type != 8; }

  Type mType;
  string mName;
  string mSourceLibrary;
  unsigned int mOffset;
  // The name's number among the link's names (LinkSymbols); the linker sets it.
  uint32_t mSymbol = 0;
};
