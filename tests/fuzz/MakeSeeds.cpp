// Writes seed scripts for the fuzzers: the script snippets of the tests'
// C++ sources, each run of adjacent string literals holding a line end and
// more than a few bytes, unescaped, one file each in DIR (named after its
// source and its place there).
// usage: fuzz_seeds DIR SOURCE...
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr size_t kShortest = 16;

// Reads the literal whose opening quote is at text[at]; leaves at past its
// closing quote and appends its unescaped bytes to out.
void ReadLiteral(std::string const& text, size_t& at, std::string& out) {
  for (++at; at < text.size() && text[at] != '"' && text[at] != '\n'; ++at) {
    char c = text[at];
    if (c != '\\' || at + 1 >= text.size()) {
      out += c;
      continue;
    }
    c = text[++at];
    switch (c) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'x': {
        int value = 0;
        while (at + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + 1])))
          value = value * 16 + std::stoi(std::string(1, text[++at]), nullptr, 16);
        out += char(value);
        break;
      }
      default:
        if (c >= '0' && c <= '7') {
          int value = c - '0';
          for (int n = 0; n < 2 && at + 1 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '7'; ++n)
            value = value * 8 + (text[++at] - '0');
          out += char(value);
        } else {
          out += c;  // \\ \" \' \?
        }
    }
  }
  ++at;
}

void SkipSpace(std::string const& text, size_t& at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: fuzz_seeds DIR SOURCE...\n";
    return 2;
  }
  std::string dir = argv[1];
  int written = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    std::string const text = content.str();
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    int inFile = 0;
    for (size_t at = 0; at < text.size();) {
      char c = text[at];
      if (c == '/' && at + 1 < text.size() && text[at + 1] == '/') {
        at = text.find('\n', at);
      } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
        at = text.find("*/", at + 2);
        if (at != std::string::npos) at += 2;
      } else if (c == '\'') {
        // A character literal: '"' must not open a string.
        for (++at; at < text.size() && text[at] != '\''; ++at)
          if (text[at] == '\\') ++at;
        ++at;
      } else if (c == '"' && at > 0 && text[at - 1] == 'R') {
        // A raw string (the tests' regular expressions): skipped whole.
        size_t open = text.find('(', at);
        if (open == std::string::npos) break;
        at = text.find(")" + text.substr(at + 1, open - at - 1) + "\"", open);
      } else if (c == '"') {
        std::string script;
        do {
          ReadLiteral(text, at, script);
          SkipSpace(text, at);
        } while (at < text.size() && text[at] == '"');
        if (script.size() >= kShortest && script.find('\n') != std::string::npos) {
          std::ofstream seed(dir + "/" + name + "-" + std::to_string(++inFile) + ".qxs", std::ios::binary);
          seed << script;
          ++written;
        }
      } else {
        ++at;
      }
    }
  }
  std::cout << written << " snippets\n";
  return 0;
}
