// Character-level routines over UTF-8 byte texts and 16-bit (UCS-2) texts:
// stepping over characters, encoding and decoding one code point, case
// mapping through the Unicode simple case-folding table, case-aware
// comparison and the white-space test. Relies on IntMap.
#pragma once

// A UTF-16 code unit that may sit at an odd address: string bodies place
// their text one byte after an even offset, so UTF-16 views are unaligned.
typedef unsigned short __attribute__((aligned(1))) UTF16Unit;

// True for a UTF-8 continuation byte (10xxxxxx).
bool IsUTF8IntraChar(unsigned char b);
// Moves *p forward by count characters, never past end.
void AdvanceUTF8(unsigned char** p, unsigned char const* end, int count);
// Moves *p back by count characters, never before start.
void BackupUTF8(unsigned char** p, unsigned char const* start, int count);
// Writes the UTF-8 form of code and a zero byte (out needs five bytes);
// returns the code bytes: 1..4, or 0 for codes from 0x200000.
int UTF8Encode(unsigned long code, unsigned char* out);
// Number of bytes of the character at p, never more than the bytes left
// before end: a truncated or malformed sequence counts as one byte.
int UTF8CharLength(unsigned char const* p, unsigned char const* end);
// Code point of the character at p; reads only bytes that the lead byte
// announces and that are continuation bytes (a zero terminator stops it).
// A malformed sequence gives its first byte.
unsigned long UTF8Decode(unsigned char* p);
// The same, moving *p past the bytes used.
unsigned long UTF8DecodeAndAdvance(unsigned char** p);
// Bounded forms that never read at or past end (end > p).
unsigned long UTF8Decode(unsigned char const* p, unsigned char const* end);
unsigned long UTF8DecodeAndAdvance(unsigned char const** p, unsigned char const* end);

// Simple case mapping; code points above 0xFFFF come back unchanged.
unsigned long UnicodeCharToUpper(unsigned long code);
unsigned long UnicodeCharToLower(unsigned long code);
// 0 when equal; else (upper-cased when ignoreCase) -1 / 1 by unsigned order.
int UnicodeCharCompare(unsigned long a, unsigned long b, unsigned char ignoreCase);
bool UnicodeCharIsWhitespace(unsigned long code);

// Map every character of a UTF-8 text into a new array (array new, length + 5
// bytes, zero-terminated, cut at length + 4 bytes). Nothing when both out and
// outLength are null; the array is freed when out is null.
void UTF8ToUpper(unsigned char* text, unsigned long length, unsigned char** out,
                 unsigned long* outLength);
void UTF8ToLower(unsigned char* text, unsigned long length, unsigned char** out,
                 unsigned long* outLength);
// Upper case after white space and at the start, lower case elsewhere.
void UTF8Capitalize(unsigned char* text, unsigned long length, unsigned char** out,
                    unsigned long* outLength);
// False when any character has a case form.
bool UTF8IsCaseless(unsigned char* text, unsigned long length);
// First differing character decides; then the byte lengths.
int UTF8StringCompare(unsigned char* a, unsigned long lengthA, unsigned char* b,
                      unsigned long lengthB, unsigned char ignoreCase);
// The same over 16-bit units (lengths in bytes).
int UCS2StringCompare(UTF16Unit* a, unsigned long bytesA, UTF16Unit* b,
                      unsigned long bytesB, unsigned char ignoreCase);
// New arrays (array new, `bytes` units, so never empty) of the mapped units;
// the caller frees them with delete[].
unsigned short* UCS2ToUpper(UTF16Unit* text, unsigned long bytes);
unsigned short* UCS2ToLower(UTF16Unit* text, unsigned long bytes);
unsigned short* UCS2Capitalize(UTF16Unit* text, unsigned long bytes);
