// CGPPC whole-value moves: Store (words, 64-bit values, floats, structures)
// and Zero. A floating load and store convert between Single and Double on
// the way; a 32-bit value stored into a 64-bit one is extended by its own
// signedness, a 64-bit value stored into a narrower one gives its low word.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

#include "Universal/assertToDebugStr.h"

void CGPPC::tac_Store(TacLine const& line) {
  QX_ASSERT(!line.result->IsConstant());
  if (ExprIsInt64(line)) {
    int hi, lo;
    LoadInt64TacAddr(line.opA, &hi, &lo);
    StoreInt64TacAddr(hi, lo, line.result);
  } else if (ExprIsStruct(line)) {
    unsigned size = line.result->mType.StorageSize();
    if (!size) return;  // a structure without fields
    int d = LoadSymbolAddress(line.result);
    int s = LoadSymbolAddress(line.opA);
    CopyStructure(d, s, size);
  } else {
    StoreTacAddr(LoadTacAddr(line.opA), line.result);
  }
}

// Eight words per turn of a loop counted in CTR, then the rest from the
// advanced address: words, a halfword, a byte.
void CGPPC::ZeroStructure(TacAddr const* dest) {
  int a = LoadSymbolAddress(dest);
  int t = NewGPR(SchemeExclude(a, kSchemeAny));
  unsigned n = dest->mType.StorageSize();
  if (n >= 33) {
    LoadInt32(int(n / 32), t);
    ppc_mtctr(t);
    ppc_xor(t, t, t);
    for (int k = 0; k < 32; k += 4) ppc_stw(t, a, k);
    ppc_addi(a, a, 32);
    ppc_bdnz(-36);
    n %= 32;
  } else {
    ppc_xor(t, t, t);
  }
  int offset = 0;
  for (; n >= 4; n -= 4, offset += 4) ppc_stw(t, a, offset);
  if (n >= 2) {
    ppc_sth(t, a, offset);
    n -= 2;
    offset += 2;
  }
  if (n) ppc_stb(t, a, offset);
}

void CGPPC::tac_Zero(TacLine const& line) {
  TacAddr const* dest = line.result;
  QX_ASSERT(dest != nilTacAddr);
  QX_ASSERT(!dest->IsConstant());
  if (AddrIsStruct(dest)) {
    ZeroStructure(dest);
  } else if (dest->mType.IsFloat()) {
    StoreTacAddr(LoadTacAddr(gTacFloatZero), dest);
  } else if (AddrIsInt64(dest)) {
    int hi, lo;
    LoadInt64TacAddr(gTacZero, &hi, &lo);
    StoreInt64TacAddr(hi, lo, dest);
  } else {
    StoreTacAddr(LoadTacAddr(gTacZero), dest);
  }
}
