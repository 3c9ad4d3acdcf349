// The settings every compile of the engine runs with.
#include "Compiler/Intrinsics.h"
#include "Compiler/compiler.h"

void SetIntrinsicLinkNames(Compiler& compiler) {
  SimpleVector<string>& names = IntrinsicFunctionNames();
  // Names are matched by position and the shorter list ends the loop, so slots beyond the supplied
  // names keep what they held.
  for (unsigned long i = 0; i < names.size() && i < compiler.mIntrinsicNames.size(); ++i)
    compiler.mIntrinsicNames[i] = names[i];
}

void SetEngineTargets(Compiler& compiler) {
  static char const* const kTargets[] = {"TargetMacOS", "TargetMacOSClassic", "TargetPPC",
                                         "Target68K",   "TargetCarbon",       "TargetCocoa",
                                         "TargetWin32", "TargetX86",          "TargetMachO",
                                         "TargetPowerPC", "TargetLinux",      "TargetHasGUI"};
  // Every name is entered as false first, so a condition on an inactive target still finds its
  // constant. The true entries must follow, because a later entry replaces the earlier one.
  for (char const* name : kTargets) compiler.mTargetConstants.AddEntry(string(name), false);
  compiler.mTargetConstants.AddEntry(string("TargetX86"), true);
  compiler.mCodeType = Compiler::kCodeTypeIA32;
  compiler.mTargetConstants.AddEntry(string("TargetLinux"), true);
  compiler.mRestrictedMode = true;
}

namespace {

bool sCodeImprovements = true;

}  // namespace

// Takes effect at the next SetEngineCodeOptions call; a compiler already set up keeps its choice.
void SetEngineCodeImprovements(bool on) { sCodeImprovements = on; }

void SetEngineCodeOptions(Compiler& compiler) { compiler.mIA32Options.SetImprovements(sCodeImprovements); }
