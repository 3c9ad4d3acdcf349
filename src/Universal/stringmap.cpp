// The plain function interface over StringMap<unsigned long>: each call
// forwards to the map or iterator operation of the same meaning.
#include "Universal/stringmap.h"

// Gives callers a string-to-number map and its iterators as plain pointers, with all state kept in
// the object passed in. newStringMap comes first and disposeStringMap last; the latter also
// deletes iterators still open, so smDisposeIterator has to be called before it, not after. A new
// iterator needs one smIteratorNext before its value or key can be read.
StringMap<unsigned long>* newStringMap() { return new StringMap<unsigned long>(); }

void disposeStringMap(StringMap<unsigned long>* map) { delete map; }

void addStringMapEntry(StringMap<unsigned long>* map, string key, unsigned long value) {
  map->AddEntry(key, value);
}

unsigned long getStringMapEntry(StringMap<unsigned long>* map, string key) {
  // GetEntry leaves its argument alone on a miss, so this start value is what the caller then
  // gets.
  unsigned long value = 0;
  map->GetEntry(key, value);
  return value;
}

void deleteStringMapEntry(StringMap<unsigned long>* map, string key) { map->DeleteEntry(key); }

bool iterateStringMap(StringMap<unsigned long>* map, bool (*function)(string, unsigned long, long),
                      long refcon) {
  return map->Iterate(function, refcon);
}

StringMapIterator<unsigned long>* getStringMapIterator(StringMap<unsigned long>* map) {
  return map->NewIterator();
}

bool smIteratorNext(StringMapIterator<unsigned long>* iterator) { return iterator->Next(); }

unsigned long smIteratorValue(StringMapIterator<unsigned long>* iterator) {
  unsigned long value = 0;
  iterator->Value(value);
  return value;
}

string smIteratorKey(StringMapIterator<unsigned long>* iterator) { return iterator->Key(); }

void smIteratorDelete(StringMapIterator<unsigned long>* iterator) { iterator->Delete(); }

void smDisposeIterator(StringMapIterator<unsigned long>* iterator) { delete iterator; }
