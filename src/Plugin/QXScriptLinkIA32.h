// QXScriptLinkIA32: the IA-32 half of the script linker: rel32 call
// displacements, absolute 32-bit patches that keep the generator's addend,
// and the list callers "% initialize" / "% finalize" (an EBP frame around
// one call per registered function, so the handler search can walk
// through them).
#pragma once

#include "Plugin/QXScriptLinker.h"

class QXScriptLinkIA32 : public QXScriptLinker {
 public:
  QXScriptLinkIA32() = default;

 protected:
  void GenerateListCaller(string const& name, StringMap<string>& list) override;
  void ResolveLocalJump(unsigned long site, unsigned long target) override;
  void ResolveExternalJump(Import& record, unsigned long address) override;
  void PatchGlobalReference(Import& record, unsigned long value) override;
};
