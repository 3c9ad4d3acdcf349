// Host declaration names and the source words that may name them (see
// header).
#include "Compiler/Miner/HostDeclarationNames.h"

#include <cstdint>
#include <cstring>

#include "Compiler/Frontend/NameBytes.h"

namespace {

constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// IsNameByte as a table, for the scan over a whole source: every identifier
// the lexer reads ends where a run of these ends.
struct WordBytes {
  constexpr WordBytes() : is() {
    for (int c = 0; c < 256; ++c) is[c] = IsNameByte((unsigned char)c);
  }
  bool is[256];
};
constexpr WordBytes kWordBytes;
char Upper(unsigned char c) { return char(FoldedNameByte(c)); }

bool SameWordCaseless(char const* p, size_t n, char const* word) {
  if (std::strlen(word) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Upper((unsigned char)p[i]) != word[i]) return false;
  return true;
}

// The next word of a declaration text, after spaces and tabs.
void NextWord(char const*& p, char const*& word, size_t& n) {
  while (*p == ' ' || *p == '\t') ++p;
  word = p;
  while (IsNameByte((unsigned char)*p)) ++p;
  n = size_t(p - word);
}

// The names sought, hashed without regard to ASCII case into a small open
// table, and which of them were seen. Nothing is allocated per word.
class Wanted {
 public:
  explicit Wanted(std::vector<std::string> const& names) : mNames(names), mSeen(names.size(), false) {
    size_t slots = 16;
    while (slots < 2 * names.size()) slots *= 2;
    mSlots.assign(slots, -1);
    for (size_t i = 0; i < names.size(); ++i) {
      std::string const& name = names[i];
      if (name.empty() || name.size() > kLongest) continue;
      size_t slot = Hash(name.data(), name.size()) & (slots - 1);
      while (mSlots[slot] >= 0) slot = (slot + 1) & (slots - 1);
      mSlots[slot] = int(i);
      mStarts[name.size()] |= Bit(name[0]);
      mEnds[name.size()] |= Bit(name[name.size() - 1]);
    }
  }
  // Marks every name equal to the word p[0..n).
  void Offer(char const* p, size_t n) {
    if (n == 0 || n > kLongest) return;
    if (!(mStarts[n] & Bit(p[0])) || !(mEnds[n] & Bit(p[n - 1]))) return;
    size_t mask = mSlots.size() - 1;
    for (size_t slot = Hash(p, n) & mask; mSlots[slot] >= 0; slot = (slot + 1) & mask) {
      std::string const& name = mNames[size_t(mSlots[slot])];
      if (name.size() == n && SameCaseless(name.data(), p, n)) mSeen[size_t(mSlots[slot])] = true;
    }
  }
  bool Seen(size_t i) const { return mSeen[i] || mNames[i].empty() || mNames[i].size() > kLongest; }

 private:
  static constexpr size_t kLongest = 63;
  static uint64_t Bit(char c) { return uint64_t(1) << (Upper((unsigned char)c) & 63); }
  static size_t Hash(char const* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ (unsigned char)Upper((unsigned char)p[i])) * 16777619u;
    return h;
  }
  static bool SameCaseless(char const* a, char const* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (Upper((unsigned char)a[i]) != Upper((unsigned char)b[i])) return false;
    return true;
  }
  std::vector<std::string> const& mNames;
  std::vector<bool> mSeen;
  std::vector<int> mSlots;  // name indexes, -1 for an empty slot
  // Per length, the first and the last bytes sought (folded, 6 bits).
  uint64_t mStarts[kLongest + 1] = {};
  uint64_t mEnds[kLongest + 1] = {};
};

}  // namespace

std::string HostDeclarationName(char const* declaration, bool isMethod) {
  if (!declaration) return std::string();
  static char const* const kLeading[] = {"PUBLIC", "PRIVATE", "PROTECTED", "SHARED", "DIM"};
  char const* p = declaration;
  char const* word = nullptr;
  size_t n = 0;
  for (;;) {
    NextWord(p, word, n);
    bool leading = false;
    for (char const* k : kLeading) leading = leading || SameWordCaseless(word, n, k);
    if (!leading) break;
  }
  if (isMethod) {
    if (!SameWordCaseless(word, n, "SUB") && !SameWordCaseless(word, n, "FUNCTION")) return std::string();
    NextWord(p, word, n);
  }
  if (n == 0 || IsDigit((unsigned char)word[0])) return std::string();
  for (size_t i = 0; i < n; ++i)
    if ((unsigned char)word[i] >= 0x80) return std::string();
  return std::string(word, n);
}

std::vector<bool> NamesMentioned(char const* source, std::vector<std::string> const& names) {
  if (source && strnlen(source, kLongestSourceScannedForNames + 1) > kLongestSourceScannedForNames)
    return std::vector<bool>(names.size(), true);
  Wanted wanted(names);
  unsigned char const* s = reinterpret_cast<unsigned char const*>(source ? source : "");
  bool const* word = kWordBytes.is;
  for (size_t i = 0; s[i];) {
    if (!word[s[i]]) {
      ++i;
      continue;
    }
    size_t start = i;
    while (word[s[i]]) ++i;
    char const* run = reinterpret_cast<char const*>(s + start);
    size_t length = i - start;
    wanted.Offer(run, length);
    // A number (1e5, .5, &hFF) may end inside a run and an identifier
    // begin after it: any tail of such a run may be a name.
    if (IsDigit(s[start]) || (start > 0 && s[start - 1] == '&'))
      for (size_t k = 1; k < length; ++k) wanted.Offer(run + k, length - k);
  }
  std::vector<bool> mentioned;
  for (size_t i = 0; i < names.size(); ++i) mentioned.push_back(wanted.Seen(i));
  return mentioned;
}
