// StringSet and its iterator: thin forwarding onto StringMap<unsigned char>,
// each member stored with the value 1.
#include "Universal/stringset.h"

void StringSet::Add(string const& s) { mMembers.AddEntry(s, 1); }

bool StringSet::Contains(string const& s) const { return mMembers.HasEntry(s); }

void StringSet::Remove(string const& s) { mMembers.DeleteEntry(s); }

void StringSet::Clear() { mMembers.DeleteAll(); }

StringSetIterator* StringSet::NewIterator() { return new StringSetIterator(mMembers.NewIterator()); }

StringSetIterator::~StringSetIterator() { delete mIterator; }

bool StringSetIterator::Next() { return mIterator->Next(); }

bool StringSetIterator::Next(string& s) {
  if (!mIterator->Next()) return false;
  s = mIterator->Key();
  return true;
}

string StringSetIterator::Value() const { return mIterator->Key(); }
