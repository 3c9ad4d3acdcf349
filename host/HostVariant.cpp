// Variant boxing, unboxing, queries and operators over variant records held
// by run-time objects of a static class.
#include "host/HostVariant.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Common/RuntimeArrayClasses.h"
#include "Common/RuntimeInt64Foundation.h"
#include "Universal/FormatNumber.h"
#include "Universal/utility.h"
#include "host/EngineRuntime.h"

namespace {

// Releases what the record holds when the engine tears the object down.
void ReleaseContent(RuntimeObject* object) {
  VariantData& d = reinterpret_cast<HostVariantObject*>(object)->data;
  if (d.type == kVariantString) stringStorage::RemoveReference(reinterpret_cast<stringStorage*>(d.value[0]));
  // Engine entries are tested before use because the engine may not be bound yet.
  if (d.type == kVariantObject && Engine().unlockObject)
    Engine().unlockObject(reinterpret_cast<RuntimeObject*>(d.value[0]));
  // Marked nil so that the record no longer claims the reference just given up.
  d.type = kVariantNil;
}

// Not on the run's class list, so it outlives every run and no Variant can
// outlive its class.
RuntimeClass* VariantClass() {
  static RuntimeClass cls = [] {
    RuntimeClass c;
    memset(&c, 0, sizeof c);
    // The engine allocates by this size, so it must cover the object header and the variant record
    // behind it.
    c.instanceSize = sizeof(HostVariantObject);
    c.exitFunction = ReleaseContent;
    return c;
  }();
  // The name is only for display: a failed allocation leaves it empty.
  if (!cls.name) {
    // Tried again on each later call for as long as the name is missing.
    try {
      cls.name = string("Variant").ExtractStringStorage();
    } catch (...) {
    }
  }
  return &cls;
}

// A new Variant with the record's kind set and its value bytes zero.
HostVariantObject* NewVariant(int32_t kind) {
  // Without a bound engine no Variant can be made, and the boxing functions pass the nil on.
  if (!Engine().newObject) return nullptr;
  auto* v = reinterpret_cast<HostVariantObject*>(Engine().newObject(VariantClass()));
  if (v) v->data.type = kind;
  return v;
}

Variant AsVariant(HostVariantObject* o) { return o ? &o->header : nullptr; }

// Whether v is a box of a record, rather than an object that is its own
// Variant.
bool IsBox(Variant v) { return v && v->objectClass == VariantClass(); }

// The object a Variant of the Object kind holds.
uintptr_t ObjectOf(Variant v) {
  // An object serves as its own Variant, so its address is the answer. Only a box keeps the
  // address in its record, and nil gives 0.
  if (!IsBox(v)) return reinterpret_cast<uintptr_t>(v);
  return VariantRecord(v)->value[0];
}

Variant Box64(int32_t kind, uint64_t bits) {
  HostVariantObject* v = NewVariant(kind);
  // Copied as bytes because the record holds 32-bit words: the low half lands in value[0], the
  // high half in value[1].
  if (v) memcpy(v->data.value, &bits, sizeof bits);
  return AsVariant(v);
}

uint64_t Bits64(VariantData const* d) {
  uint64_t bits;
  memcpy(&bits, d->value, sizeof bits);
  return bits;
}

int32_t Kind(Variant v) {
  // Anything that is not a box must be an object. Nil has no record and falls through to the Nil
  // kind.
  if (v && !IsBox(v)) return kVariantObject;
  VariantData* d = VariantRecord(v);
  return d ? d->type : kVariantNil;
}

float SingleOf(VariantData const* d) {
  float f;
  memcpy(&f, d->value, sizeof f);
  return f;
}

double DoubleOf(VariantData const* d) {
  double x;
  memcpy(&x, d->value, sizeof x);
  return x;
}

// Only for String records, since value[0] is taken as a body pointer without looking at the kind.
string TextOf(VariantData const* d) { return string(reinterpret_cast<stringStorage*>(d->value[0])); }

bool IsIntegerKind(int32_t k) {
  return k == kVariantNil || k == kVariantInteger || k == kVariantBoolean || k == kVariantColor ||
         k == kVariantInt64 || k == kVariantUInt64;
}

// A number for arithmetic: an integer, a Currency (scaled) or a Double.
struct Num {
  enum Form { kInt, kCurrency, kDouble } form;
  bool wide;  // an Int64 operand: the result stays Int64
  int64_t i;
  double d;
};

Num NumOf(Variant v) {
  VariantData* r = VariantRecord(v);
  int32_t k = r ? r->type : kVariantNil;
  switch (k) {
    // The cast restores the sign, so 0xFFFFFFFF is -1 here, while the same word in a Color stays
    // 4294967295.
    case kVariantInteger: return {Num::kInt, false, (int32_t)r->value[0], 0};
    case kVariantBoolean: return {Num::kInt, false, r->value[0] ? 1 : 0, 0};
    case kVariantColor: return {Num::kInt, false, (int64_t)r->value[0], 0};
    case kVariantInt64:
    case kVariantUInt64: return {Num::kInt, true, (int64_t)Bits64(r), 0};
    case kVariantCurrency: return {Num::kCurrency, false, (int64_t)Bits64(r), 0};
    case kVariantSingle: return {Num::kDouble, false, 0, SingleOf(r)};
    case kVariantDouble: return {Num::kDouble, false, 0, DoubleOf(r)};
    // Text takes part as a Double, which makes the whole result of an arithmetic operator a
    // Double.
    case kVariantString: return {Num::kDouble, false, 0, DuplicateVal(TextOf(r))};
    // Nil and objects count as the integer 0.
    default: return {Num::kInt, false, 0, 0};
  }
}

double AsDouble(Num const& n) {
  switch (n.form) {
    case Num::kInt: return (double)n.i;
    case Num::kCurrency: return RuntimeCvtCurrencyToReal64(n.i);
    default: return n.d;
  }
}

int64_t AsCurrency(Num const& n) {
  if (n.form == Num::kCurrency) return n.i;
  // Currency is scaled by 10000, so 3 becomes 30000. Multiplying unsigned makes an overflow wrap
  // instead of being undefined.
  if (n.form == Num::kInt) return (int64_t)((uint64_t)n.i * 10000u);
  return RuntimeCvtReal64ToCurrency(n.d);
}

Variant IntegerResult(int64_t value, bool wide) {
  // Results stay Integer while they fit: 2147483647 + 1 does not and becomes an Int64. With an
  // Int64 operand even a small result stays Int64.
  if (!wide && value >= INT32_MIN && value <= INT32_MAX) return HostInt32ToVariant((int32_t)value);
  return HostInt64ToVariant(value);
}

enum class Op { kAdd, kSubtract, kMultiply };

int64_t Wrap(Op op, int64_t a, int64_t b) {
  // Unsigned arithmetic wraps modulo 2 to the 64th, where signed overflow would be undefined.
  uint64_t x = (uint64_t)a, y = (uint64_t)b;
  return (int64_t)(op == Op::kAdd ? x + y : op == Op::kSubtract ? x - y : x * y);
}

Variant Arithmetic(Variant a, Variant b, Op op) {
  Num x = NumOf(a), y = NumOf(b);
  // Double outranks Currency, and Currency outranks integers, so the order of these tests sets the
  // result's kind.
  if (x.form == Num::kDouble || y.form == Num::kDouble) {
    double p = AsDouble(x), q = AsDouble(y);
    return HostDoubleToVariant(op == Op::kAdd ? p + q : op == Op::kSubtract ? p - q : p * q);
  }
  if (x.form == Num::kCurrency || y.form == Num::kCurrency) {
    int64_t p = AsCurrency(x), q = AsCurrency(y);
    // Scaled values can be added as they are: 1.5 + 2 is 15000 + 20000 = 35000. A plain product
    // would carry the scale twice, so multiplication has its own routine.
    return HostCurrencyToVariant(op == Op::kMultiply ? RuntimeMulCurrency(p, q) : Wrap(op, p, q));
  }
  return IntegerResult(Wrap(op, x.i, y.i), x.wide || y.wide);
}

int64_t IntegerOf(Num const& n) {
  if (n.form == Num::kInt) return n.i;
  // The field i holds the scaled number for Currency, 25000 for 2.5, so it cannot be returned as
  // it is.
  if (n.form == Num::kCurrency) return RuntimeCvtCurrencyToSInt64(n.i);
  return RuntimeCvtReal64ToSInt64(n.d);
}

// With a NaN all three tests fail and the answer is 1, so HostVariantEqual finds a NaN unequal
// even to itself.
int Sign(double a, double b) { return a < b ? -1 : a > b ? 1 : a == b ? 0 : 1; }

bool BothBoolean(Variant a, Variant b) { return Kind(a) == kVariantBoolean && Kind(b) == kVariantBoolean; }

}  // namespace

VariantData* VariantRecord(Variant v) {
  // Null both for nil and for an object that is its own Variant, so callers test the record before
  // reading its type.
  return IsBox(v) ? &reinterpret_cast<HostVariantObject*>(v)->data : nullptr;
}

int32_t HostVarType(Variant v) {
  switch (int32_t k = Kind(v)) {
    case kVariantNil: return 0;
    // Unsigned boxes are reported as Int64, so a caller sees a single 64-bit integer type.
    case kVariantUInt64: return kVariantInt64;
    default: return k;
  }
}

int32_t HostIsNumeric(Variant v) {
  VariantData* d = VariantRecord(v);
  int32_t k = d ? d->type : kVariantNil;
  if (k == kVariantString) {
    // The whole text must read as a decimal number (spaces around allowed).
    char const* p = TextOf(d).CString();
    long n = TextOf(d).Length();
    // Digits on both sides of the point are counted together: ".5" and "5." pass, a lone "." has
    // none and fails.
    long i = 0, digits = 0;
    while (i < n && p[i] == ' ') ++i;
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) ++digits;
    if (i < n && p[i] == '.')
      for (++i; i < n && p[i] >= '0' && p[i] <= '9'; ++i) ++digits;
    // An exponent is consumed only when digits follow it. "1e5" is read to its end, while "1e"
    // stops at the "e" and fails the final test.
    if (digits && i < n && (p[i] == 'e' || p[i] == 'E')) {
      long j = i + 1;
      if (j < n && (p[j] == '+' || p[j] == '-')) ++j;
      if (j < n && p[j] >= '0' && p[j] <= '9') {
        i = j;
        while (i < n && p[i] >= '0' && p[i] <= '9') ++i;
      }
    }
    while (i < n && p[i] == ' ') ++i;
    return digits > 0 && i == n;
  }
  return k == kVariantInteger || k == kVariantDouble || k == kVariantInt64 || k == kVariantUInt64 ||
         k == kVariantSingle || k == kVariantCurrency;
}

int32_t HostIsNull(Variant v) { return Kind(v) == kVariantNil; }

int32_t HostVariantHash(Variant v) {
  if (Kind(v) != kVariantObject) return VariantHash(VariantRecord(v));
  // An object that is its own Variant has no record, so a temporary one is hashed. Boxed or not,
  // the same object gives the same hash, in keeping with HostVariantEqual.
  VariantData record = {kVariantObject, {uint32_t(ObjectOf(v)), 0, 0}};
  return VariantHash(&record);
}

int32_t HostVariantEqual(Variant a, Variant b) {
  int32_t ka = Kind(a), kb = Kind(b);
  if (ka == kVariantNil || kb == kVariantNil) return ka == kb;
  // A String equals only another String: "1" and 1 differ here, although HostVariantCompare would
  // read the text as a number.
  if (ka == kVariantString || kb == kVariantString)
    return ka == kb && TextOf(VariantRecord(a)) == TextOf(VariantRecord(b));
  if (ka == kVariantObject || kb == kVariantObject) return ka == kb && ObjectOf(a) == ObjectOf(b);
  return HostVariantCompare(a, b) == 0;
}

int32_t HostVariantToInt32(Variant v) {
  VariantData* d = VariantRecord(v);
  switch (d ? d->type : kVariantNil) {
    case kVariantInt64:
    // Only the low 32 bits are kept, so 4294967297 gives 1.
    case kVariantUInt64: return (int32_t)(uint32_t)Bits64(d);
    case kVariantSingle: return RuntimeCvtReal32ToSInt32(SingleOf(d));
    case kVariantCurrency: return RuntimeCvtCurrencyToSInt32((int64_t)Bits64(d));
    default: {
      int out;
      GetVariantInteger(d, out);
      return out;
    }
  }
}

uint32_t HostVariantToUInt32(Variant v) {
  VariantData* d = VariantRecord(v);
  int32_t k = d ? d->type : kVariantNil;
  // Doubles and text need the unsigned conversion, since a value such as 3000000000 does not fit
  // the signed path below.
  if (k == kVariantDouble) return RuntimeCvtReal64ToUInt32(DoubleOf(d));
  if (k == kVariantString) return RuntimeCvtReal64ToUInt32(DuplicateVal(TextOf(d)));
  // The signed result keeps the bits: an Int64 of 3000000000 turns negative on the way and is
  // 3000000000 again after the cast.
  return (uint32_t)HostVariantToInt32(v);
}

int64_t HostVariantToInt64(Variant v) {
  VariantData* d = VariantRecord(v);
  switch (d ? d->type : kVariantNil) {
    case kVariantInteger: return (int32_t)d->value[0];
    case kVariantColor: return d->value[0];
    case kVariantBoolean: return d->value[0] ? 1 : 0;
    case kVariantInt64:
    case kVariantUInt64: return (int64_t)Bits64(d);
    case kVariantCurrency: return RuntimeCvtCurrencyToSInt64((int64_t)Bits64(d));
    case kVariantSingle:
    case kVariantDouble:
    // Text passes through a Double, so whole numbers beyond 2 to the 53rd can lose their last
    // digits.
    case kVariantString: return RuntimeCvtReal64ToSInt64(HostVariantToDouble(v));
    default: return 0;
  }
}

uint64_t HostVariantToUInt64(Variant v) {
  int32_t k = Kind(v);
  if (k == kVariantSingle || k == kVariantDouble || k == kVariantString)
    return RuntimeCvtReal64ToUInt64(HostVariantToDouble(v));
  if (k == kVariantCurrency) return RuntimeCvtCurrencyToUInt64((int64_t)Bits64(VariantRecord(v)));
  // The detour through the signed type changes no bits, so a UInt64 comes back unchanged and an
  // Integer -1 becomes 18446744073709551615.
  return (uint64_t)HostVariantToInt64(v);
}

uint32_t HostVariantToColor(Variant v) {
  VariantData* d = VariantRecord(v);
  int32_t k = d ? d->type : kVariantNil;
  if (k == kVariantBoolean || k == kVariantColor || k == kVariantString) {
    int out;
    GetVariantColor(d, out);
    return (uint32_t)out;
  }
  return (uint32_t)HostVariantToInt32(v);
}

float HostVariantToSingle(Variant v) {
  // A Single is returned directly, without the widening and narrowing that the other kinds go
  // through.
  if (Kind(v) == kVariantSingle) return SingleOf(VariantRecord(v));
  return (float)HostVariantToDouble(v);
}

double HostVariantToDouble(Variant v) {
  VariantData* d = VariantRecord(v);
  switch (d ? d->type : kVariantNil) {
    case kVariantInt64: return RuntimeCvtSInt64ToReal64((int64_t)Bits64(d));
    // Has its own conversion because the top bit belongs to the magnitude; read as signed, 2 to
    // the 63rd would come out negative.
    case kVariantUInt64: return RuntimeCvtUInt64ToReal64(Bits64(d));
    case kVariantSingle: return SingleOf(d);
    case kVariantCurrency: return RuntimeCvtCurrencyToReal64((int64_t)Bits64(d));
    default: {
      double out;
      GetVariantDouble(d, out);
      return out;
    }
  }
}

RuntimeObject* HostVariantToObject(Variant v) {
  if (Kind(v) != kVariantObject) return nullptr;
  RuntimeObject* object = reinterpret_cast<RuntimeObject*>(ObjectOf(v));
  // The caller receives its own reference, independent of the Variant's.
  if (Engine().lockObject) Engine().lockObject(object);
  return object;
}

stringStorage* HostVariantToString(Variant v) {
  VariantData* d = VariantRecord(v);
  try {
    switch (d ? d->type : kVariantNil) {
      case kVariantInt64: return ulltoa((long long)Bits64(d)).ExtractStringStorage();
      case kVariantUInt64: return uulltoa(Bits64(d)).ExtractStringStorage();
      case kVariantSingle: return doubleStr(SingleOf(d), -1, 7).ExtractStringStorage();
      case kVariantCurrency: {
        int64_t c = (int64_t)Bits64(d);
        // Negating as unsigned also works for the lowest Int64, whose positive counterpart does
        // not fit the signed type.
        uint64_t magnitude = c < 0 ? 0 - (uint64_t)c : (uint64_t)c;
        string text = uulltoa(magnitude / 10000);
        if (uint64_t fraction = magnitude % 10000) {
          char digits[6];
          // The fraction is padded to four digits and then loses its trailing zeros: 120500 gives
          // "12" and ".0500", which is cut to ".05". The cut ends at a nonzero digit because a
          // zero fraction does not get here.
          snprintf(digits, sizeof digits, ".%04u", (unsigned)fraction);
          for (int i = 4; digits[i] == '0'; --i) digits[i] = 0;
          text += digits;
        }
        // The sign is added last, because -0.5 has the whole part 0, which cannot carry it.
        return (c < 0 ? string("-") + text : text).ExtractStringStorage();
      }
      case kVariantNil:
      case kVariantObject: return nullptr;
      default: {
        string out;
        GetVariantString(d, out);
        return out.ExtractStringStorage();
      }
    }
  } catch (...) {
    return nullptr;
  }
}

int32_t HostVariantToBoolean(Variant v) {
  VariantData* d = VariantRecord(v);
  switch (d ? d->type : kVariantNil) {
    case kVariantInt64:
    case kVariantUInt64:
    // The raw bits are enough for these kinds: a Currency of 0.0001 is stored as 1 and counts as
    // true.
    case kVariantCurrency: return Bits64(d) != 0;
    // Compared as a number because -0.0 has a nonzero bit pattern but must be false.
    case kVariantSingle: return SingleOf(d) != 0.0f;
    default: {
      int out;
      GetVariantBoolean(d, out);
      return out != 0;
    }
  }
}

RuntimeObject* HostVariantToDate(Variant) { return nullptr; }

// The result is scaled, so an Integer 3 comes back as 30000.
int64_t HostVariantToCurrency(Variant v) { return AsCurrency(NumOf(v)); }

int32_t HostVariantCompare(Variant a, Variant b) {
  int32_t ka = Kind(a), kb = Kind(b);
  // Nil sorts before everything else: nil against 5 gives 0 - 1 = -1, and two nils give 0.
  if (ka == kVariantNil || kb == kVariantNil) return (ka != kVariantNil) - (kb != kVariantNil);
  // Texts are compared as text only with each other. "10" against the Integer 9 falls to the
  // numeric comparison at the end and gives 1.
  if (ka == kVariantString && kb == kVariantString)
    return ArrayOfString::RuntimeStringCompare(reinterpret_cast<stringStorage*>(VariantRecord(a)->value[0]),
                                               reinterpret_cast<stringStorage*>(VariantRecord(b)->value[0]));
  if (ka == kVariantObject || kb == kVariantObject) {
    uintptr_t p = ka == kVariantObject ? ObjectOf(a) : 0;
    uintptr_t q = kb == kVariantObject ? ObjectOf(b) : 0;
    // An object sorts after every other kind, and two objects sort by address, an order with no
    // meaning beyond telling them apart.
    if (ka != kb) return ka == kVariantObject ? 1 : -1;
    return p < q ? -1 : p > q ? 1 : 0;
  }
  // Integers are compared without a Double, which could not tell 9007199254740993 from
  // 9007199254740992.
  if (IsIntegerKind(ka) && IsIntegerKind(kb)) {
    int64_t p = HostVariantToInt64(a), q = HostVariantToInt64(b);
    return p < q ? -1 : p > q ? 1 : 0;
  }
  return Sign(AsDouble(NumOf(a)), AsDouble(NumOf(b)));
}

Variant HostVariantAdd(Variant a, Variant b) {
  // Joins only when both sides are text; a String with a number is added numerically.
  if (Kind(a) == kVariantString && Kind(b) == kVariantString) {
    try {
      string sum = TextOf(VariantRecord(a)) + TextOf(VariantRecord(b));
      stringStorage* body = sum.ExtractStringStorage();
      Variant v = HostStringToVariant(body);
      // The Variant took its own reference, so the one from ExtractStringStorage is dropped here.
      // If no Variant could be made, this also frees the text.
      stringStorage::RemoveReference(body);
      return v;
    } catch (...) {
      return nullptr;
    }
  }
  return Arithmetic(a, b, Op::kAdd);
}

Variant HostVariantSubtract(Variant a, Variant b) { return Arithmetic(a, b, Op::kSubtract); }
Variant HostVariantMultiply(Variant a, Variant b) { return Arithmetic(a, b, Op::kMultiply); }

Variant HostVariantDivide(Variant a, Variant b) {
  // The result is a Double even for two Integers, 7 / 2 being 3.5, and a zero divisor gives an
  // infinity or NaN.
  return HostDoubleToVariant(AsDouble(NumOf(a)) / AsDouble(NumOf(b)));
}

Variant HostVariantIntegerDivide(Variant a, Variant b) {
  Num x = NumOf(a), y = NumOf(b);
  // Both operands become whole numbers before the division, so their fractions play no part in it.
  return IntegerResult(RuntimeDivSInt64(IntegerOf(x), IntegerOf(y)), x.wide || y.wide);
}

Variant HostVariantModulo(Variant a, Variant b) {
  Num x = NumOf(a), y = NumOf(b);
  if (x.form == Num::kDouble || y.form == Num::kDouble) {
    double q = AsDouble(y);
    // A zero divisor gives 0 here as in the integer path below; fmod alone would return a NaN.
    return HostDoubleToVariant(q == 0 ? 0.0 : fmod(AsDouble(x), q));
  }
  int64_t q = IntegerOf(y);
  // Currency operands take this path too and are reduced to whole numbers first.
  return IntegerResult(q == 0 ? 0 : RuntimeModSInt64(IntegerOf(x), q), x.wide || y.wide);
}

Variant HostVariantPower(Variant a, Variant b) {
  return HostDoubleToVariant(pow(AsDouble(NumOf(a)), AsDouble(NumOf(b))));
}

Variant HostVariantAnd(Variant a, Variant b) {
  // Two Booleans give a Boolean. A mixed pair works on bits with True as 1, so True And 6 is 1 & 6
  // = 0, an Integer.
  if (BothBoolean(a, b)) return HostBooleanToVariant(HostVariantToBoolean(a) && HostVariantToBoolean(b));
  Num x = NumOf(a), y = NumOf(b);
  return IntegerResult(IntegerOf(x) & IntegerOf(y), x.wide || y.wide);
}

Variant HostVariantOr(Variant a, Variant b) {
  // The same split as in HostVariantAnd: True Or 6 is 1 | 6 = 7.
  if (BothBoolean(a, b)) return HostBooleanToVariant(HostVariantToBoolean(a) || HostVariantToBoolean(b));
  Num x = NumOf(a), y = NumOf(b);
  return IntegerResult(IntegerOf(x) | IntegerOf(y), x.wide || y.wide);
}

Variant HostVariantNot(Variant v) {
  if (Kind(v) == kVariantBoolean) return HostBooleanToVariant(!HostVariantToBoolean(v));
  Num x = NumOf(v);
  // For numbers this is the bit complement, so Not 5 gives -6.
  return IntegerResult(~IntegerOf(x), x.wide);
}

Variant HostVariantNegate(Variant v) {
  Num x = NumOf(v);
  if (x.form == Num::kDouble) return HostDoubleToVariant(-x.d);
  if (x.form == Num::kCurrency) return HostCurrencyToVariant((int64_t)(0 - (uint64_t)x.i));
  // Negating the Integer -2147483648 gives 2147483648, which IntegerResult boxes as an Int64. The
  // lowest Int64 wraps to itself.
  return IntegerResult((int64_t)(0 - (uint64_t)x.i), x.wide);
}

Variant HostInt32ToVariant(int32_t v) {
  HostVariantObject* o = NewVariant(kVariantInteger);
  if (o) o->data.value[0] = (uint32_t)v;
  return AsVariant(o);
}

Variant HostUInt32ToVariant(uint32_t v) {
  // Larger values go into an Int64 because an Integer box would read them back as negative.
  return v <= INT32_MAX ? HostInt32ToVariant((int32_t)v) : HostInt64ToVariant(v);
}

Variant HostInt64ToVariant(int64_t v) { return Box64(kVariantInt64, (uint64_t)v); }

Variant HostUInt64ToVariant(uint64_t v) {
  // Values that fit are boxed as Int64, so the UInt64 kind marks numbers with the top bit set.
  return Box64(v <= (uint64_t)INT64_MAX ? kVariantInt64 : kVariantUInt64, v);
}

Variant HostColorToVariant(uint32_t v) {
  HostVariantObject* o = NewVariant(kVariantColor);
  if (o) o->data.value[0] = v;
  return AsVariant(o);
}

Variant HostSingleToVariant(float v) {
  HostVariantObject* o = NewVariant(kVariantSingle);
  if (o) memcpy(o->data.value, &v, sizeof v);
  return AsVariant(o);
}

Variant HostDoubleToVariant(double v) {
  uint64_t bits;
  memcpy(&bits, &v, sizeof bits);
  return Box64(kVariantDouble, bits);
}

Variant HostCurrencyToVariant(int64_t v) { return Box64(kVariantCurrency, (uint64_t)v); }

Variant HostObjectToVariant(RuntimeObject* v) {
  // No box is made: the object is returned as its own Variant, with a reference taken for it.
  if (Engine().lockObject) Engine().lockObject(v);
  return v;
}

Variant HostStringToVariant(stringStorage* v) {
  HostVariantObject* o = NewVariant(kVariantString);
  // Checked before the text is locked, so a failed box leaves no extra reference behind. A nil
  // text still makes a Variant of the String kind, not Nil.
  if (!o) return nullptr;
  if (v) v->AddReference();
  o->data.value[0] = (uint32_t)(uintptr_t)v;
  return AsVariant(o);
}

Variant HostBooleanToVariant(int32_t v) {
  HostVariantObject* o = NewVariant(kVariantBoolean);
  // Only the low byte decides: 256 is stored as 0 and 257 as 1.
  if (o) o->data.value[0] = (v & 0xFF) != 0;
  return AsVariant(o);
}
