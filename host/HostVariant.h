// The Variant entries the host supplies to compiled scripts. A Variant is a
// run-time object (locked and unlocked like any object, 0 for nil): a box
// whose fields hold one variant record, the record's kinds going beyond the
// runtime's (Int64, unsigned 64-bit, Single, Currency), or, for an object,
// the object itself, so that a Variant holding an object is that object for
// casts, Is, = and <>. Boxing makes a new
// object with one reference for the caller; unboxing converts (text to
// number through the runtime's reading of numbers). Arithmetic: two Strings
// concatenate under +, otherwise Strings count by their number; any
// Double or Single operand gives Double, else Currency gives Currency,
// else the integer result is Int32 when it fits and Int64 when not; "/"
// and "^" always give Double; integer "\" and Mod by 0 give 0. And, Or and
// Not are logical on two Booleans and bitwise otherwise. Comparison: nil
// first, Strings without regard to case, objects by identity, the rest by
// number. Every entry accepts nil and never raises.
#pragma once

#include <cstdint>

#include "Common/ObjectModel/RuntimeObjectFoundation.h"
#include "Common/RuntimeVariantFoundation.h"

using Variant = RuntimeObject*;

// The object behind a Variant.
struct HostVariantObject {
  RuntimeObject header;
  VariantData data;
};

// Host kinds beyond the runtime's record kinds.
enum HostVariantKind : int32_t {
  kVariantInt64 = 3,
  kVariantSingle = 4,
  kVariantCurrency = 6,
  kVariantUInt64 = 19,  // reported as 3
};

// The record inside a box; null for nil and for an object that is its own Variant.
VariantData* VariantRecord(Variant v);

int32_t HostVarType(Variant v);
int32_t HostIsNumeric(Variant v);
int32_t HostIsNull(Variant v);
int32_t HostVariantHash(Variant v);
int32_t HostVariantEqual(Variant a, Variant b);

int32_t HostVariantToInt32(Variant v);
uint32_t HostVariantToUInt32(Variant v);
int64_t HostVariantToInt64(Variant v);
uint64_t HostVariantToUInt64(Variant v);
uint32_t HostVariantToColor(Variant v);
float HostVariantToSingle(Variant v);
double HostVariantToDouble(Variant v);
RuntimeObject* HostVariantToObject(Variant v);
stringStorage* HostVariantToString(Variant v);
int32_t HostVariantToBoolean(Variant v);
// No host dates exist: always nil.
RuntimeObject* HostVariantToDate(Variant v);
int64_t HostVariantToCurrency(Variant v);

int32_t HostVariantCompare(Variant a, Variant b);
Variant HostVariantAdd(Variant a, Variant b);
Variant HostVariantSubtract(Variant a, Variant b);
Variant HostVariantMultiply(Variant a, Variant b);
Variant HostVariantDivide(Variant a, Variant b);
Variant HostVariantIntegerDivide(Variant a, Variant b);
Variant HostVariantModulo(Variant a, Variant b);
Variant HostVariantPower(Variant a, Variant b);
Variant HostVariantAnd(Variant a, Variant b);
Variant HostVariantOr(Variant a, Variant b);
Variant HostVariantNegate(Variant v);
Variant HostVariantNot(Variant v);

Variant HostInt32ToVariant(int32_t v);
Variant HostUInt32ToVariant(uint32_t v);
Variant HostInt64ToVariant(int64_t v);
Variant HostUInt64ToVariant(uint64_t v);
Variant HostColorToVariant(uint32_t v);
Variant HostSingleToVariant(float v);
Variant HostDoubleToVariant(double v);
Variant HostCurrencyToVariant(int64_t v);
// The object itself with a new reference; nil gives nil.
Variant HostObjectToVariant(RuntimeObject* v);
// The Variant holds a reference on the body; the empty string stays a String.
Variant HostStringToVariant(stringStorage* v);
Variant HostBooleanToVariant(int32_t v);
