// Writes the fuzzers' dictionary: every keyword of the lexer's table, the
// type names of the type table, and the operators and literal prefixes of
// more than one character.
#include <cstdio>
#include <cstring>

int main() {
#define QX_KEYWORD(name, number, text) std::printf("\"%s\"\n", text);
#include "Compiler/Frontend/LexerTokens.def"
#define QX_DATATYPE(enumerator, text, size, classes) \
  if (!std::strchr(text, ' ')) std::printf("\"%s\"\n", text);
#include "Compiler/datatypes.def"
#undef QX_DATATYPE
  char const* const operators[] = {"<=", ">=", "<>", "&h", "&o", "&b", "&c"};
  for (char const* op : operators) std::printf("\"%s\"\n", op);
  return 0;
}
