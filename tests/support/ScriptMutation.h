// Script mutations shared by the robustness tests and the fuzz targets: a
// script cut into its lines or into its pieces (words, literals, single
// characters), put together again, and the mutants that delete, double or
// swap each part.
#pragma once

#include <string>
#include <vector>

// The lines of text, each with its newline (the last one as it stands).
std::vector<std::string> ScriptLines(std::string const& text);
// Words, literals, numbers and single characters, each with the blanks
// before it.
std::vector<std::string> ScriptPieces(std::string const& text);
std::string JoinParts(std::vector<std::string> const& parts);
// For each part: the text without it, with it doubled, and with it swapped
// with the next; appended to out.
void AddPartEdits(std::vector<std::string> const& parts, std::vector<std::string>* out);
