// Variant records: one dynamically typed value as a type code and twelve
// value bytes, with typed getters that convert between kinds (text to number
// included), setters, type queries, a hash and an equality. A null record
// stands for nil. Setters write only the code and the value's own bytes and
// take no references; zero a record when it is made so that hash and
// equality, which read all twelve bytes, see equal padding.
#pragma once

#include <cstdint>

#include "Universal/ZORVstring.h"

enum VariantKind : int32_t {
  kVariantNil = 1,
  kVariantInteger = 2,
  kVariantDouble = 5,
  kVariantString = 8,   // stringStorage* in the first word
  kVariantObject = 9,   // object pointer in the first word
  kVariantBoolean = 11, // non-zero is true
  kVariantColor = 16,   // 0x00RRGGBB
};

struct VariantData {
  int32_t type;
  uint32_t value[3];
};
static_assert(sizeof(VariantData) == 16, "variant records are shared with the host");

// Getters: the out-parameter is first set to its zero; a null record then
// succeeds with it; a kind the getter does not convert fails (returns 0).
// Each returns 1 or 0 as a full 32-bit value.
int GetVariantInteger(VariantData* v, int& out);
int GetVariantColor(VariantData* v, int& out);
int GetVariantBoolean(VariantData* v, int& out);
int GetVariantDouble(VariantData* v, double& out);
// Integer and Color as signed decimal, Double with 7 significant digits,
// Boolean as "True" / "False".
int GetVariantString(VariantData* v, string& out);
// Only the Object kind; no reference is taken.
int GetVariantObject(VariantData* v, void*& out);

// "&h", "&o" and "&b" texts by their digits (unsigned 32 bits), anything
// else as a C-locale floating-point number at the start of the text, else 0.
double DuplicateVal(string text);
// Digit readers from 0, skipping characters that are not digits of their
// kind; HexVal counts every letter on from A = 10. They wrap at 32 bits.
uint32_t HexVal(string text);
uint32_t OctVal(string text);
uint32_t BinVal(string text);
// hash = hash * 4 ^ byte (signed, a-z folded to upper case), over the bytes.
int32_t hashString(string text);

extern "C" {

// Setters: the value, then the record (null does nothing).
void SetIntegerVariant(int32_t value, VariantData* v);
void SetColorVariant(uint32_t value, VariantData* v);
void SetBooleanVariant(int32_t value, VariantData* v);
void SetDoubleVariant(double value, VariantData* v);
void SetStringVariant(stringStorage* value, VariantData* v);
void SetObjectVariant(void* value, VariantData* v);
void SetNilVariant(VariantData* v);

// The type code; 1 for a null record.
int32_t VarType(VariantData* v);
// Integer and Double only.
int32_t IsNumeric(VariantData* v);
// A null record or code 1.
int32_t IsNull(VariantData* v);
// 0 for nil; the text's hash for a String; else a mix of the value words.
int32_t VariantHash(VariantData* v);
// Same record, or same code and equal value (Strings case-insensitively,
// other kinds by all twelve value bytes).
int32_t VariantEqual(VariantData* a, VariantData* b);
}
