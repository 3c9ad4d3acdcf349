// #pragma lines and the saved language options: the pragma table, the effect
// of each pragma on the current options, and the per-method save and restore.
// Relies on the compilation context (its mOptions and mOptionStack).
#include "Compiler/Frontend/Parser.h"

#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "Universal/assertToDebugStr.h"
#include "Universal/stringmap.h"

namespace {

enum pragmas : int32_t {
  kDisableBoundsChecking = 0,
  kDisableBackgroundTasks = 1,
  kDisableAutoWaitCursor = 2,
  kBoundsChecking = 3,
  kBackgroundTasks = 4,
  kStackOverflowChecking = 5,
  kNilObjectChecking = 6,
  kDebug = 7,
  kReset = 8,
  kBindingPart = 9,
  kBindingSpecification = 10,
  kDeprecated = 11,
  kLockRefCountedParameters = 12,
  kProfileCode = 13,
  kX86CallingConvention = 14,
};

// Built on the first #pragma line and kept for the process.
StringMap<pragmas>* pragmaTable = nullptr;

StringMap<pragmas>& PragmaTable() {
  if (pragmaTable) return *pragmaTable;
  static char const* const kNames[] = {
      "disableBoundsChecking", "disableBackgroundTasks", "disableAutoWaitCursor",
      "BoundsChecking",        "BackgroundTasks",        "StackOverflowChecking",
      "NilObjectChecking",     "Debug",                  "Reset",
      "BindingPart",           "BindingSpecification",   "Deprecated",
      "LockRefCountedParameters", "ProfileCode",         "X86CallingConvention"};
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == kX86CallingConvention + 1,
                "one name per pragma kind");
  pragmaTable = new StringMap<pragmas>();
  for (int i = 0; i <= kX86CallingConvention; ++i)
    pragmaTable->AddEntry(string(kNames[i]), static_cast<pragmas>(i));
  return *pragmaTable;
}

}  // namespace

// pragma_directive = HashPragma IDENTIFIER pragma_value EOL
SemBase* CompilePragma(SemBase* ident, SemBase* value) {
  QX_ASSERT(gContext);
  QX_ASSERT(ident);
  StringMap<pragmas>& table = PragmaTable();
  // The presence of a value node means on; its text is read only for X86CallingConvention.
  bool active = value != nullptr;
  pragmas kind;
  if (!table.GetEntry(ident->toString(), kind)) {
    Error(kUnknownPragma, ident->Location());
    return nullptr;
  }
  LanguageOptions& options = gContext->mOptions;
  switch (kind) {
    // The three disable forms ignore the value.
    case kDisableBoundsChecking: options.BoundsChecking = false; break;
    case kDisableBackgroundTasks: options.BackgroundTasks = false; break;
    case kDisableAutoWaitCursor: options.DisableAutoWaitCursor = true; break;
    case kBoundsChecking: options.BoundsChecking = active; break;
    case kBackgroundTasks: options.BackgroundTasks = active; break;
    case kStackOverflowChecking: options.StackOverflowChecking = active; break;
    case kNilObjectChecking: options.NilObjectChecking = active; break;
    case kDebug:
      options.Debug = active;
      if (!active) options.ProfileCode = false;
      break;
    case kReset: ResetPragmas(); break;
    // Accepted without effect, so these names are not reported as unknown.
    case kBindingPart:
    case kBindingSpecification:
    case kDeprecated: break;
    case kLockRefCountedParameters: options.LockRefCountedParameters = active; break;
    case kProfileCode: options.ProfileCode = active; break;
    case kX86CallingConvention:
      // A missing value or any other word selects 0.
      options.X86CallingConvention = (value && value->toString() == "StdCall") ? 1 : 0;
      break;
  }
  return nullptr;
}

void PushPragmas() {
  QX_ASSERT(gContext);
  gContext->mOptionStack.push_back(gContext->mOptions);
}

void PopPragmas() {
  QX_ASSERT(gContext);
  SimpleVector<LanguageOptions>& stack = gContext->mOptionStack;
  QX_ASSERT(stack.size() > 0);
  // Drops every change made since the matching PushPragmas, which must have run first.
  gContext->mOptions = stack[stack.size() - 1];
  stack.pop_back();
}

// At top level nothing was saved: the options stay as they are.
void ResetPragmas() {
  QX_ASSERT(gContext);
  SimpleVector<LanguageOptions>& stack = gContext->mOptionStack;
  // Copied without a pop, so the matching PopPragmas still finds its entry and a reset can be
  // repeated.
  if (stack.size() > 0) gContext->mOptions = stack[stack.size() - 1];
}

LanguageOptions TranslationOptions() {
  QX_ASSERT(gContext);
  LanguageOptions options = gContext->mOptions;
  // Works on the copy, so mOptions keeps what the script asked for. After disableBoundsChecking in
  // restricted mode, mOptions.BoundsChecking is false while the returned options have it true.
  if (gContext->mRestrictedMode) {
    options.StackOverflowChecking = true;
    options.LockRefCountedParameters = true;
    options.BoundsChecking = true;
    options.NilObjectChecking = true;
    options.BackgroundTasks = true;
    options.X86CallingConvention = 0;
  }
  return options;
}
