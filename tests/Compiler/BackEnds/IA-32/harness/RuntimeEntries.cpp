// Runtime entries by link name for the generated-code tests.
#include "harness/RuntimeEntries.h"

#include "Common/RuntimeInt64Foundation.h"
#include "Common/RuntimeMathFoundation.h"
#include "harness/TestLinker.h"

// Registers runtime functions with a TestLinker, so that calls in generated code reach the
// implementations linked into the test program. It has to run before Link, which looks the names
// up while it patches and stops with an "unresolved" error at a called name it cannot find.
// Generated code that starts to use another runtime function therefore needs a new line here.
void AddRuntimeEntries(TestLinker& linker) {
// One token supplies both the link name and the address, so they cannot disagree:
// QX_ENTRY(RuntimePow) registers "RuntimePow" with &RuntimePow.
#define QX_ENTRY(name) linker.AddSymbol(#name, reinterpret_cast<void*>(&name))
  QX_ENTRY(RuntimePow);
  QX_ENTRY(RuntimeMulSInt64);
  QX_ENTRY(RuntimeMulUInt64);
  QX_ENTRY(RuntimeDivSInt64);
  QX_ENTRY(RuntimeDivUInt64);
  QX_ENTRY(RuntimeModSInt64);
  QX_ENTRY(RuntimeModUInt64);
  QX_ENTRY(RuntimeShiftLeftInt64);
  QX_ENTRY(RuntimeShiftRightInt64);
  QX_ENTRY(RuntimeShiftRightUInt64);
  QX_ENTRY(RuntimeMulCurrency);
  QX_ENTRY(RuntimeDivCurrency);
  QX_ENTRY(RuntimeCvtSInt32ToReal64);
  QX_ENTRY(RuntimeCvtSInt32ToCurrency);
  QX_ENTRY(RuntimeCvtUInt32ToReal64);
  QX_ENTRY(RuntimeCvtUInt32ToCurrency);
  QX_ENTRY(RuntimeCvtSInt64ToReal64);
  QX_ENTRY(RuntimeCvtSInt64ToCurrency);
  QX_ENTRY(RuntimeCvtUInt64ToReal64);
  QX_ENTRY(RuntimeCvtUInt64ToCurrency);
  QX_ENTRY(RuntimeCvtReal32ToSInt32);
  QX_ENTRY(RuntimeCvtReal32ToUInt32);
  QX_ENTRY(RuntimeCvtReal32ToSInt64);
  QX_ENTRY(RuntimeCvtReal32ToUInt64);
  QX_ENTRY(RuntimeCvtReal32ToCurrency);
  QX_ENTRY(RuntimeCvtReal64ToSInt32);
  QX_ENTRY(RuntimeCvtReal64ToUInt32);
  QX_ENTRY(RuntimeCvtReal64ToSInt64);
  QX_ENTRY(RuntimeCvtReal64ToUInt64);
  QX_ENTRY(RuntimeCvtReal64ToCurrency);
  QX_ENTRY(RuntimeCvtCurrencyToSInt32);
  QX_ENTRY(RuntimeCvtCurrencyToUInt32);
  QX_ENTRY(RuntimeCvtCurrencyToSInt64);
  QX_ENTRY(RuntimeCvtCurrencyToUInt64);
  QX_ENTRY(RuntimeCvtCurrencyToReal64);
#undef QX_ENTRY
}
