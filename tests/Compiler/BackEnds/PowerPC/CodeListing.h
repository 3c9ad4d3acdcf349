// CodeListing: PowerPC code generated from hand-made TAC, read back as
// instruction text through the disassembler, and searched with patterns in
// which "%name" stands for one register (the same one wherever the name
// recurs in a search) and "*" for any run of characters.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Compiler/BackEnds/PowerPC/CGPPC.h"
#include "harness/TacBuilder.h"

// Runs the PowerPC generator over the builder's TAC; null on error.
Ref<CodeModule> GeneratePPC(TacBuilder& b, CGPPCOptions const& options = CGPPCOptions());

class CodeListing {
 public:
  // The instructions of the module's function of that name; empty with a
  // reason in Error() when the disassembler is missing or fails.
  CodeListing(CodeModule& module, char const* function);
  // Generates the builder's TAC first; a failed generation gives a listing
  // whose error names the first compile error. The module is kept in
  // *module when given.
  static CodeListing Generated(TacBuilder& b, char const* function,
                               Ref<CodeModule>* module = nullptr,
                               CGPPCOptions const& options = CGPPCOptions());

  bool Ok() const { return mError.empty(); }
  std::string const& Error() const { return mError; }
  std::vector<std::string> const& Lines() const { return mLines; }
  // The whole listing, one instruction a line with its offset, for messages.
  std::string Text() const;

  // Index of the first run of consecutive lines matching the patterns from
  // index from on, or -1; the registers bound are left in *bound.
  long Find(std::vector<std::string> const& patterns, long from = 0,
            std::map<std::string, std::string>* bound = nullptr) const;
  bool Has(std::vector<std::string> const& patterns) const { return Find(patterns) >= 0; }
  // How many lines match one pattern.
  long Count(std::string const& pattern) const;

 private:
  explicit CodeListing(std::string error) : mError(std::move(error)) {}
  std::vector<std::string> mLines;
  std::string mError;
};

// Whether text matches pattern, extending the bindings on success.
bool MatchInstruction(std::string const& pattern, std::string const& text,
                      std::map<std::string, std::string>* bound);
