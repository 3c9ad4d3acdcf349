// EntryBlocks<Entry>: the rooms of one map's entries, carved from blocks the
// map owns, each twice the last (16 up to 4096 entries), with the rooms of
// removed entries reused. A map of thousands of entries makes a few blocks,
// not one allocation per entry, and gives them back at once. Sanitized builds
// give each entry an allocation of its own, so that a late use of a removed
// entry is still caught; there the owner hands every room back (kOwnRooms).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Universal/BumpArena.h"

template <typename Entry>
class EntryBlocks {
 public:
  // Whether each room is its own allocation, which Give alone frees.
  static constexpr bool kOwnRooms = BumpArena::kSanitized;

  EntryBlocks() = default;
  ~EntryBlocks() { ReleaseAll(); }
  EntryBlocks(EntryBlocks const&) = delete;
  EntryBlocks& operator=(EntryBlocks const&) = delete;

  // Room for one entry, not yet constructed.
  void* Take() {
    if (kOwnRooms) return ::operator new(sizeof(Entry));
    if (FreeRoom* room = mFree) {
      mFree = room->next;
      return room;
    }
    if (!mBlocks || mUsed == mBlocks->entries) NewBlock();
    return reinterpret_cast<char*>(mBlocks) + kHeader + sizeof(Entry) * mUsed++;
  }

  // Takes back the room of an entry already destroyed.
  void Give(void* room) {
    if (kOwnRooms) {
      ::operator delete(room);
      return;
    }
    mFree = new (room) FreeRoom{mFree};
  }

  // Frees every block: every room handed out and not given back becomes
  // invalid (their entries already destroyed, or needing no destructor).
  void ReleaseAll() {
    while (mBlocks) {
      Block* next = mBlocks->next;
      delete[] reinterpret_cast<char*>(mBlocks);
      mBlocks = next;
    }
    mUsed = 0;
    mFree = nullptr;
  }

 private:
  struct FreeRoom {
    FreeRoom* next;
  };
  static_assert(sizeof(FreeRoom) <= sizeof(Entry), "a free room fits an entry");

  // A block's header; its entries follow it.
  struct Block {
    Block* next;
    uint32_t entries;
  };

  static constexpr uint32_t kFirstBlockEntries = 16;
  static constexpr uint32_t kLargestBlockEntries = 4096;
  // The header rounded up so that the entries after it are aligned.
  static constexpr size_t kHeader = (sizeof(Block) + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);

  void NewBlock() {
    uint32_t entries = mBlocks ? mBlocks->entries * 2 : kFirstBlockEntries;
    if (entries > kLargestBlockEntries) entries = kLargestBlockEntries;
    Block* block = reinterpret_cast<Block*>(new char[kHeader + entries * sizeof(Entry)]);
    block->next = mBlocks;
    block->entries = entries;
    mBlocks = block;
    mUsed = 0;
  }

  Block* mBlocks = nullptr;  // newest first
  uint32_t mUsed = 0;        // rooms handed out of the newest block
  FreeRoom* mFree = nullptr;  // rooms of removed entries
};
