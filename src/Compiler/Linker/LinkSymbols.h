// LinkSymbols: the distinct names of one link's fix-ups, numbered 0, 1, ...
// in the order met, so that each name is looked up in the linker's maps once
// and every fix-up after that by its number. Fix-ups of one name made from
// one constant share its string body: a name is found first by that body's
// address (no hashing of the text), then by its exact text (bytes and
// encoding tag, the rule of StringMapCase).
#pragma once

#include <cstdint>
#include <vector>

#include "Universal/SimpleVector.h"
#include "Universal/ZORVstring.h"
#include "Universal/stringmap.h"

class LinkSymbols {
 public:
  LinkSymbols() = default;
  LinkSymbols(LinkSymbols const&) = delete;
  LinkSymbols& operator=(LinkSymbols const&) = delete;

  // The number of name, a new one the first time its text is met.
  uint32_t Number(string const& name);
  // Lets go of the bodies noted by address; numbers and names stay.
  void ForgetBodies();
  // The number of a name already met, found by its text.
  bool Find(string const& name, uint32_t& number) const { return mByText.GetEntry(name, number); }
  string const& Name(uint32_t number) const { return mNames[number]; }
  uint32_t Count() const { return (uint32_t)mNames.size(); }

 private:
  struct Slot {
    char const* body = nullptr;  // the text's bytes: one address per string body
    uint32_t number = 0;
  };
  void Grow();

  // Open addressing by body address. Every body noted here is held by
  // mBodies, so that no address is freed and reused while it is noted.
  std::vector<Slot> mSlots;
  uint32_t mUsed = 0;
  SimpleVector<string> mBodies;
  StringMapCase<uint32_t> mByText;
  SimpleVector<string> mNames;
};
