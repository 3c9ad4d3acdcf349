// DataBlock: a growable byte block with its own byte order, the base of every
// compiled block (function code, static data, plain data). Multi-byte values
// always go through the block's flag, never through the host's order. The
// memory here is heap memory (a block of a megabyte or more a mapping of
// its own: LargeMapping); nothing executes from it.
#pragma once

#include <cstdint>

#include "Compiler/SmartRef.h"

class FunctionBlock;
class StaticDataBlock;

class DataBlock {
 public:
  // An empty block; bigEndian 1 stores most significant byte first.
  explicit DataBlock(unsigned char bigEndian);
  // A block in the host's order holding a copy of length bytes of data
  // (nothing is copied unless both are non-zero).
  DataBlock(void* data, unsigned int length);
  virtual ~DataBlock();
  DataBlock(DataBlock const&) = delete;
  DataBlock& operator=(DataBlock const&) = delete;

  unsigned char* Buffer() const { return mBuffer; }
  unsigned int Length() const { return mCodeLen; }
  unsigned int AllocatedSize() const { return mAllocated; }
  unsigned int GrowthStep() const { return mGrowthStep; }
  unsigned char IsBigEndian() const { return mBigEndian; }

  // Grow by 1, 2 or 4 bytes and store the value at the old end. The code
  // generators write every instruction byte through these: a block with room
  // takes the byte inline.
  void Append8(uint32_t value) {
    if (mCodeLen < mAllocated) {
      mBuffer[mCodeLen++] = (unsigned char)value;
      return;
    }
    GrowAndAppend8(value);
  }
  void Append16(uint32_t value);
  void Append32(uint32_t value);
  // Grow by n bytes and copy them there as they stand: an encoder's
  // instruction, already in its order. Up to kMaxBytesAppended bytes two
  // fixed-size copies that may overlap cover any n without a loop.
  static constexpr unsigned int kMaxBytesAppended = 16;
  void AppendBytes(unsigned char const* bytes, unsigned int n) {
    if (!TryAppendBytes(bytes, n)) GrowAndAppendBytes(bytes, n);
  }
  // AppendBytes's growing path, and AppendBytes without it: false, nothing
  // written, where the bytes do not fit.
  void GrowAndAppendBytes(unsigned char const* bytes, unsigned int n);
  bool TryAppendBytes(unsigned char const* bytes, unsigned int n) {
    if (n > kMaxBytesAppended || mAllocated - mCodeLen < n) return false;
    unsigned char* to = mBuffer + mCodeLen;
    mCodeLen += n;
    if (n >= 8) {
      __builtin_memcpy(to, bytes, 8);
      __builtin_memcpy(to + n - 8, bytes + n - 8, 8);
    } else if (n >= 4) {
      __builtin_memcpy(to, bytes, 4);
      __builtin_memcpy(to + n - 4, bytes + n - 4, 4);
    } else {
      for (unsigned int i = 0; i < n; ++i) to[i] = bytes[i];
    }
    return true;
  }

  // Element stores and loads, bounded by the allocated size (not the length):
  // a store that does not fit is dropped, a load that does not fit gives 0.
  void Set8(unsigned int offset, uint32_t value);
  void Set16(unsigned int offset, uint32_t value);
  void Set32(unsigned int offset, uint32_t value);
  uint32_t Get8(unsigned int offset) const;
  uint32_t Get16(unsigned int offset) const;
  uint32_t Get32(unsigned int offset) const;

  // Copy another block's bytes (or n raw bytes) to the end. The subclasses
  // extend the typed forms to carry their fix-ups along.
  virtual void Append(Ref<DataBlock> more);
  virtual void Append(FunctionBlock* more);
  virtual void Append(StaticDataBlock* more);
  virtual void Append(char const* bytes, unsigned int n);

  // Allocation and length become exactly n; bytes past the old length are 0.
  void SetLength(unsigned int n);
  // Allocation becomes exactly n, keeping the first min(length, n) bytes.
  void resize(unsigned int n);
  // resize and SetLength for sizes a script decides: false, the block as it
  // was, when the memory cannot be had (the plain forms assert).
  bool TryResize(unsigned int n);
  bool TrySetLength(unsigned int n);
  void ResizeBuffer(unsigned int n) { resize(n); }
  // Room for n more bytes past the length (growth rule in the .cpp).
  void growby(unsigned int n);
  // Length 0 with the allocation kept; the bytes that were written are
  // zeroed again, as fresh room is.
  void Empty();

  // A new block of the same order holding a copy of [offset, offset + length).
  Ref<DataBlock> Get(unsigned int offset, unsigned int length) const;
  // Replaces [offset, offset + length) by value's bytes; the block may grow or shrink.
  void Set(unsigned int offset, unsigned int length, Ref<DataBlock> value);

 protected:
  // The only places block memory is obtained (0 when it cannot be) and
  // released; FreeMemory gets the n its AllocMemory was asked for. A subclass that
  // overrides them must call ReleaseBuffer() in its own destructor, because
  // the base destructor can only reach the base FreeMemory.
  virtual unsigned char* AllocMemory(unsigned int n);
  virtual void FreeMemory(unsigned char* p, unsigned int n);
  void ReleaseBuffer();

 private:
  void GrowAndAppend8(uint32_t value);

  unsigned char* mBuffer = nullptr;
  unsigned int mAllocated = 0;
  unsigned int mCodeLen = 0;
  unsigned int mGrowthStep = 0;
  unsigned char mBigEndian;
};
