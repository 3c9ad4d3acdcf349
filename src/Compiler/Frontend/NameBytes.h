// The bytes of names as the lexer reads them: which bytes an identifier is
// made of, and the case folding names are compared under. Whatever scans a
// source for names uses these, so that it finds the names the lexer will.
#pragma once

constexpr bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

// a-z as A-Z, every other byte as it is.
constexpr unsigned char FoldedNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? (unsigned char)(c - 32) : c;
}
