// The compile error description table.
#include "host/CompileErrorDescriptions.h"

#include <algorithm>
#include <iterator>

namespace {

struct Row {
  int number;
  char const* text;
};

// The included file expands to one initializer per row through the macro defined just before it.
constexpr Row kRows[] = {
#define QX_COMPILE_ERROR_TEXT(number, text) {number, text},
#include "host/CompileErrorDescriptions.def"
#undef QX_COMPILE_ERROR_TEXT
};

// The binary search below relies on this order; using >= also rejects duplicates at compile time.
constexpr bool Ascending() {
  for (size_t i = 1; i < std::size(kRows); ++i)
    if (kRows[i - 1].number >= kRows[i].number) return false;
  return true;
}
static_assert(Ascending(), "description rows run in ascending order, each number once");

}  // namespace

char const* CompileErrorDescription(int number) {
  Row const* row = std::lower_bound(std::begin(kRows), std::end(kRows), number,
                                    [](Row const& r, int n) { return r.number < n; });
  // The search may stop at the end or at a larger number, so both are ruled out before using the
  // row.
  return row != std::end(kRows) && row->number == number ? row->text : nullptr;
}
