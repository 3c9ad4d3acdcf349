// StringSet: a set of strings under the string map's key rules (UTF-8 form,
// ASCII case ignored), iterated in the order members were first added.
// Built on StringMap<unsigned char> (stringmap.h).
#pragma once

#include "Universal/stringmap.h"

class StringSetIterator;

class StringSet {
 public:
  StringSet() = default;
  // Also deletes any set iterator still open on it (their wrappers must not be used after).
  ~StringSet() = default;

  // Adding a member twice keeps one (the first spelling).
  void Add(string const& s);
  bool Contains(string const& s) const;
  // Absent strings change nothing.
  void Remove(string const& s);
  // Removes every member; no set iterator may be open once the set has held a member.
  void Clear();
  // A new iterator over the members; the caller deletes it before the set.
  StringSetIterator* NewIterator();

 private:
  StringMap<unsigned char> mMembers;
};

class StringSetIterator {
 public:
  // Takes ownership of the map iterator.
  explicit StringSetIterator(StringMapIterator<unsigned char>* it) : mIterator(it) {}
  virtual ~StringSetIterator();
  StringSetIterator(StringSetIterator const&) = delete;
  StringSetIterator& operator=(StringSetIterator const&) = delete;

  // Steps to the next member (first-added order); true while on one.
  bool Next();
  // Next(); when true, s becomes the member's text; s is untouched otherwise.
  bool Next(string& s);
  // The current member, or empty before the first step and after the end.
  string Value() const;

 private:
  StringMapIterator<unsigned char>* mIterator;
};
