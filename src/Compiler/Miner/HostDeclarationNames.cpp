// Host declaration names and the source words that may name them (see
// header).
#include "Compiler/Miner/HostDeclarationNames.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// The bytes an identifier continues with; every identifier the lexer reads
// ends where a run of these ends.
bool IsWordByte(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c >= 0x80; }

// IsWordByte as a table, for the scan over a whole source.
struct WordBytes {
  WordBytes() {
    for (int c = 0; c < 256; ++c) is[c] = IsWordByte((unsigned char)c);
  }
  bool is[256];
};
WordBytes const kWordBytes;
char Upper(unsigned char c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c); }

std::string Uppercase(char const* p, size_t n) {
  std::string s(p, n);
  for (char& c : s) c = Upper((unsigned char)c);
  return s;
}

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
  while (IsWordByte((unsigned char)*p)) ++p;
  n = size_t(p - word);
}

// The upper-cased names sought, and which of them were seen.
class Wanted {
 public:
  explicit Wanted(std::vector<std::string> const& names) {
    for (std::string const& name : names) {
      if (name.empty() || name.size() > kLongest) continue;
      mSeen.emplace(Uppercase(name.data(), name.size()), false);
      mStarts[name.size()] |= uint64_t(1) << (Upper((unsigned char)name[0]) & 63);
    }
  }
  // Marks the word p[0..n) when it is one of the names.
  void Offer(char const* p, size_t n) {
    if (n == 0 || n > kLongest) return;
    if (!(mStarts[n] & (uint64_t(1) << (Upper((unsigned char)p[0]) & 63)))) return;
    mWord.assign(p, n);
    for (char& c : mWord) c = Upper((unsigned char)c);
    auto it = mSeen.find(mWord);
    if (it != mSeen.end()) it->second = true;
  }
  bool Seen(std::string const& name) const {
    if (name.empty() || name.size() > kLongest) return true;
    auto it = mSeen.find(Uppercase(name.data(), name.size()));
    return it == mSeen.end() || it->second;
  }

 private:
  static constexpr size_t kLongest = 63;
  std::unordered_map<std::string, bool> mSeen;
  uint64_t mStarts[kLongest + 1] = {};  // per length, the first letters sought
  std::string mWord;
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
  for (std::string const& name : names) mentioned.push_back(wanted.Seen(name));
  return mentioned;
}
