// Script String entries: reference counting, concatenation, the fixed-size
// string fields of structures, and the external string forms of Declare'd
// functions (length-prefixed, C, four-character codes, wide strings; the
// Core Foundation form does not exist here). A String value is a
// stringStorage* with 0 for the empty string; every entry returning a body
// returns one reference owned by the caller. cdecl, C linkage.
#pragma once

#include <cstdint>

#include "Universal/ZORVstring.h"

extern "C" {

// Add or drop one reference; 0 is ignored. The body is freed at 0.
void RuntimeLockString(stringStorage* s);
void RuntimeUnlockString(stringStorage* s);
// Lock newBody, then unlock oldBody; nothing when they are the same.
void RuntimeLockUnlockStrings(stringStorage* newBody, stringStorage* oldBody);
// a + b (encodings reconciled); the operands keep their references.
stringStorage* RuntimeAddString(stringStorage* a, stringStorage* b);

// The field's bytes without its trailing zero bytes, tagged kEncodingUnknown.
stringStorage* RuntimeGetStructureString(char const* address, int32_t offset, int32_t length);
// Copies the text's bytes into the field, zero-filling the rest or cutting
// the text (no terminating zero then). A field length of 0 or less does nothing.
void RuntimeSetStructureString(char* address, int32_t offset, int32_t length, stringStorage* s);
// Exactly `length` bytes from address, tagged kEncodingUnknown.
stringStorage* RuntimeGetStructureContents(char const* address, int32_t length);
// The text as UTF-16, cut to whole units so that at least one zero unit
// ends the field, the rest zero-filled.
void RuntimeSetStructureWString(char* address, int32_t offset, int32_t length, stringStorage* s);

// Views inside the body (static empty texts for 0); valid while the body lives.
unsigned char* StringToPString(stringStorage* s);
char* StringToCString(stringStorage* s);
// New bodies tagged kEncodingASCII; a null pointer gives 0.
stringStorage* StringFromPString(unsigned char const* p);
stringStorage* StringFromCString(char const* p);

// The first four bytes of the MacRoman text, first byte most significant,
// zero-padded; the empty text gives "????".
uint32_t StringToOSType(stringStorage* s);
// The four bytes, most significant first, tagged MacRoman.
stringStorage* StringFromOSType(uint32_t code);

// A new zero-terminated array of UTF-16 units, each in a 32-bit slot, with
// one wide-string reference.
uint32_t* StringToWString(stringStorage* s);
// The units before the first 0 as UTF-16 text; null gives 0.
stringStorage* StringFromWString(uint32_t const* w);
// Reference counting of arrays made by StringToWString; others are ignored.
void LockWString(uint32_t* w);
void UnlockWString(uint32_t* w);
// Lock newW, then unlock oldW.
void SwapWStringLocks(uint32_t* newW, uint32_t* oldW);

// No Core Foundation strings on this platform: 0, 0, and nothing.
void* StringToCFString(stringStorage* s);
stringStorage* StringFromCFString(void* cf);
void LockCFString(void* cf);
void UnlockCFString(void* cf);
void SwapCFStringLocks(void* newCF, void* oldCF);
}

// Number of wide strings made by StringToWString and not yet freed.
int LiveWStringCount();
