// The stable text form of TAC; see TacPrinter.h.
#include "Compiler/TacPrinter.h"

#include <map>

#include "Compiler/InterRep.h"
#include "Compiler/Frontend/SrcContext.h"

namespace {

// One instance must serve a whole listing: the numbers it hands out live in its map, so an address
// met again on a later line prints under the number it already has.
class Printer {
 public:
  std::string Operand(TacAddr const* addr) {
    if (!addr || addr == nilTacAddr) return "-";
    std::string type = static_cast<char const*>(addr->GetType().ToString().CString());
    if (addr->IsConstant()) {
      IRValue const& value = addr->GetValue();
      std::string text = static_cast<char const*>(value.ToString(addr->GetType()).CString());
      // IRValue::ToString gives empty text for types without a literal form; the integer then
      // stands in, so the constant still shows a value.
      if (text.empty()) text = std::to_string(value.AsSInt64(addr->GetType()));
      return type + " " + text;
    }
    char const* prefix = "t";
    switch (addr->GetStorageClass()) {
      case kStaticDataStorage: prefix = "g"; break;
      case kStackDataStorage: prefix = "t"; break;
      case kObjectDataStorage:
        return type + " field+" + std::to_string(addr->StorageOffset());
    }
    auto found = mNumbers.find(addr);
    // The new number is the map's size before the insertion, starting at 0. Globals and
    // temporaries share one sequence, so g0 may be followed by t1. Object fields return above and
    // use up no number.
    if (found == mNumbers.end()) found = mNumbers.emplace(addr, mNumbers.size()).first;
    return type + " " + prefix + std::to_string(found->second);
  }

 private:
  std::map<TacAddr const*, size_t> mNumbers;
};

}  // namespace

std::string PrintTac(TacBlock const& block) {
  Printer printer;
  std::string text;
  for (TacLine const* line = block.mFirst; line; line = line->next) {
    // Lines are counted from 1 here, as in compile errors.
    text += std::to_string(line->lineNumber + 1) + ": " + TacOpcodeName(line->opcode) + " " +
            printer.Operand(line->opA) + ", " + printer.Operand(line->opB) + " -> " +
            printer.Operand(line->result) + "\n";
  }
  return text;
}
