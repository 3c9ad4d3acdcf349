// The whole content of a file as bytes ("" when it cannot be read), for
// tests that compare against fixture files.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadFile(std::string const& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
