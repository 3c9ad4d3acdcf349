// Line-aware mutations for the compile and run targets: a byte mutation
// mostly breaks a script on its first changed line, so half the time whole
// lines are moved, dropped or doubled, a word is replaced by another word of
// the script, or lines of another input are spliced in; the other half is
// left to the fuzzer's own mutations.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/ScriptMutation.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

// The input's lines, each ending in a newline (the last one given one).
std::vector<std::string> Lines(uint8_t const* data, size_t size) {
  std::vector<std::string> lines = ScriptLines(std::string(reinterpret_cast<char const*>(data), size));
  if (!lines.empty() && lines.back().back() != '\n') lines.back() += "\n";
  return lines;
}

size_t Store(std::vector<std::string> const& lines, uint8_t* data, size_t maxSize) {
  size_t size = 0;
  for (std::string const& line : lines) {
    if (size + line.size() > maxSize) break;
    std::memcpy(data + size, line.data(), line.size());
    size += line.size();
  }
  return size;
}

bool WordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The words of text, as offsets and lengths.
std::vector<std::pair<size_t, size_t>> Words(std::string const& text) {
  std::vector<std::pair<size_t, size_t>> words;
  for (size_t i = 0; i < text.size();) {
    if (!WordByte(text[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < text.size() && WordByte(text[i])) ++i;
    words.push_back({start, i - start});
  }
  return words;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::minstd_rand random(seed);
  std::vector<std::string> lines = Lines(data, size);
  if (lines.size() < 2 || random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  auto pick = [&](size_t n) { return size_t(random() % n); };
  size_t a = pick(lines.size()), b = pick(lines.size());
  switch (random() % 4) {
    case 0:
      lines.erase(lines.begin() + a);
      break;
    case 1:
      lines.insert(lines.begin() + b, lines[a]);
      break;
    case 2:
      std::swap(lines[a], lines[b]);
      break;
    default: {
      std::vector<std::pair<size_t, size_t>> here = Words(lines[a]);
      std::string all(reinterpret_cast<char const*>(data), size);
      std::vector<std::pair<size_t, size_t>> words = Words(all);
      if (here.empty() || words.empty()) return LLVMFuzzerMutate(data, size, maxSize);
      std::pair<size_t, size_t> from = here[pick(here.size())], to = words[pick(words.size())];
      lines[a].replace(from.first, from.second, all.substr(to.first, to.second));
    }
  }
  return Store(lines, data, maxSize);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(uint8_t const* data1, size_t size1, uint8_t const* data2,
                                            size_t size2, uint8_t* out, size_t maxOutSize,
                                            unsigned int seed) {
  std::minstd_rand random(seed);
  std::vector<std::string> lines = Lines(data1, size1), other = Lines(data2, size2);
  if (other.empty()) return Store(lines, out, maxOutSize);
  size_t from = random() % other.size();
  size_t count = 1 + random() % (other.size() - from);
  size_t at = lines.empty() ? 0 : random() % (lines.size() + 1);
  lines.insert(lines.begin() + at, other.begin() + from, other.begin() + from + count);
  return Store(lines, out, maxOutSize);
}
