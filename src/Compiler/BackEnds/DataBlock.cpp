// DataBlock: storage, growth rule, byte-ordered element access and the
// range operations. Every bound is checked without addition, so an offset
// near 2^32 cannot wrap past a check.
#include "Compiler/BackEnds/DataBlock.h"

#include <cstring>
#include <new>

#include "Compiler/BackEnds/FunctionBlock.h"
#include "Universal/LargeMapping.h"
#include "Universal/Sanitized.h"
#include "Universal/assertToDebugStr.h"

namespace {
// A block in the processor's own byte order moves a 32-bit field whole.
constexpr bool kHostBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
}  // namespace

namespace {

constexpr unsigned int kMinGrowthStep = 16;
constexpr unsigned int kMaxGrowthStep = 4096;

// Whether [offset, offset + width) lies inside size bytes.
bool Fits(unsigned int offset, unsigned int width, unsigned int size) {
  return offset <= size && size - offset >= width;
}

unsigned char HostIsBigEndian() {
  uint32_t probe = ((uint32_t)'c' << 24) | ((uint32_t)'a' << 16) | ((uint32_t)'f' << 8) | 'e';
  unsigned char first;
  memcpy(&first, &probe, 1);
  QX_ASSERT(first == 'c' || first == 'e');
  return first == 'c';
}

}  // namespace

DataBlock::DataBlock(unsigned char bigEndian) : mBigEndian(bigEndian ? 1 : 0) {}

DataBlock::DataBlock(void* data, unsigned int length) : mBigEndian(HostIsBigEndian()) {
  if (data && length) {
    SetLength(length);
    memcpy(mBuffer, data, length);
  }
}

DataBlock::~DataBlock() { ReleaseBuffer(); }

void DataBlock::ReleaseBuffer() {
  if (mBuffer) FreeMemory(mBuffer, mAllocated);
  mBuffer = nullptr;
  mAllocated = 0;
  mCodeLen = 0;
}

namespace {
// Sanitized builds keep every block on the heap, where overruns are caught.
bool Mapped(unsigned int n) { return !kAddressSanitized && n >= large_mapping::kWorthBytes; }
}  // namespace

unsigned char* DataBlock::AllocMemory(unsigned int n) {
  if (Mapped(n)) return static_cast<unsigned char*>(large_mapping::Map(n));
  return new (std::nothrow) unsigned char[n];
}

void DataBlock::FreeMemory(unsigned char* p, unsigned int n) {
  if (Mapped(n)) large_mapping::Unmap(p, n);
  else delete[] p;
}

void DataBlock::resize(unsigned int n) {
  bool done = TryResize(n);
  QX_ASSERT(done);
}

bool DataBlock::TryResize(unsigned int n) {
  if (n == mAllocated) return true;
  unsigned char* newBuffer = AllocMemory(n);
  if (!newBuffer) return false;
  if (mCodeLen > n) {
    mCodeLen = n;
    mGrowthStep = kMinGrowthStep;
  }
  if (mCodeLen) memcpy(newBuffer, mBuffer, mCodeLen);
  // Fresh memory past the kept bytes is zeroed, never left as heap garbage
  // (a mapping comes zeroed).
  if (n > mCodeLen && !Mapped(n)) memset(newBuffer + mCodeLen, 0, n - mCodeLen);
  if (mBuffer) FreeMemory(mBuffer, mAllocated);
  mBuffer = newBuffer;
  mAllocated = n;
  return true;
}

void DataBlock::growby(unsigned int n) {
  if (Fits(mCodeLen, n, mAllocated)) return;
  unsigned int step = mGrowthStep > n ? mGrowthStep : n;
  // A block can never exceed the 32-bit address space it describes.
  QX_ASSERT(step <= 0xFFFFFFFFu - mAllocated);
  resize(mAllocated + step);
  unsigned int next = mGrowthStep * 2;
  if (next < kMinGrowthStep) next = kMinGrowthStep;
  if (next > kMaxGrowthStep) next = kMaxGrowthStep;
  mGrowthStep = next;
}

void DataBlock::Empty() {
  if (mCodeLen) memset(mBuffer, 0, mCodeLen);
  mCodeLen = 0;
}

void DataBlock::SetLength(unsigned int n) {
  bool done = TrySetLength(n);
  QX_ASSERT(done);
}

bool DataBlock::TrySetLength(unsigned int n) {
  unsigned int old = mCodeLen;
  if (!TryResize(n)) return false;
  // Stores past the length (element stores check the allocation) must not
  // reappear as content.
  if (n > old) memset(mBuffer + old, 0, n - old);
  mCodeLen = n;
  return true;
}

void DataBlock::Set8(unsigned int offset, uint32_t value) {
  QX_ASSERT(mBuffer);
  if (!Fits(offset, 1, mAllocated)) return;
  mBuffer[offset] = (unsigned char)value;
}

void DataBlock::Set16(unsigned int offset, uint32_t value) {
  QX_ASSERT(mBuffer);
  if (!Fits(offset, 2, mAllocated)) return;
  unsigned char* p = mBuffer + offset;
  if (mBigEndian) {
    p[0] = (unsigned char)(value >> 8);
    p[1] = (unsigned char)value;
  } else {
    p[0] = (unsigned char)value;
    p[1] = (unsigned char)(value >> 8);
  }
}

void DataBlock::Set32(unsigned int offset, uint32_t value) {
  QX_ASSERT(mBuffer);
  if (!Fits(offset, 4, mAllocated)) return;
  unsigned char* p = mBuffer + offset;
  if ((mBigEndian != 0) == kHostBigEndian) {
    std::memcpy(p, &value, 4);
    return;
  }
  for (int i = 0; i < 4; ++i) {
    int shift = mBigEndian ? 24 - 8 * i : 8 * i;
    p[i] = (unsigned char)(value >> shift);
  }
}

uint32_t DataBlock::Get8(unsigned int offset) const {
  QX_ASSERT(mBuffer);
  if (!Fits(offset, 1, mAllocated)) return 0;
  return mBuffer[offset];
}

uint32_t DataBlock::Get16(unsigned int offset) const {
  QX_ASSERT(mBuffer);
  if (!Fits(offset, 2, mAllocated)) return 0;
  unsigned char const* p = mBuffer + offset;
  return mBigEndian ? ((uint32_t)p[0] << 8) | p[1] : ((uint32_t)p[1] << 8) | p[0];
}

uint32_t DataBlock::Get32(unsigned int offset) const {
  QX_ASSERT(mBuffer);
  if (!Fits(offset, 4, mAllocated)) return 0;
  unsigned char const* p = mBuffer + offset;
  uint32_t v = 0;
  if ((mBigEndian != 0) == kHostBigEndian) {
    std::memcpy(&v, p, 4);
    return v;
  }
  for (int i = 0; i < 4; ++i) {
    int shift = mBigEndian ? 24 - 8 * i : 8 * i;
    v |= (uint32_t)p[i] << shift;
  }
  return v;
}

void DataBlock::GrowAndAppend8(uint32_t value) {
  growby(1);
  unsigned int at = mCodeLen;
  mCodeLen += 1;
  Set8(at, value);
}

void DataBlock::GrowAndAppendBytes(unsigned char const* bytes, unsigned int n) {
  // One byte at a time: the block grows exactly as Append8 makes it grow.
  for (unsigned int i = 0; i < n; ++i) Append8(bytes[i]);
}

void DataBlock::Append16(uint32_t value) {
  growby(2);
  unsigned int at = mCodeLen;
  mCodeLen += 2;
  Set16(at, value);
}

void DataBlock::Append32(uint32_t value) {
  growby(4);
  unsigned int at = mCodeLen;
  mCodeLen += 4;
  Set32(at, value);
}

void DataBlock::Append(char const* bytes, unsigned int n) {
  if (n == 0) return;
  QX_ASSERT_AT(bytes, __FILE__, __LINE__, "buffer");
  // Appending a block to itself: growth would free the source bytes.
  unsigned char const* src = (unsigned char const*)bytes;
  bool own = mBuffer && src >= mBuffer && src < mBuffer + mAllocated;
  unsigned int ownOffset = own ? (unsigned int)(src - mBuffer) : 0;
  growby(n);
  if (own) src = mBuffer + ownOffset;
  memmove(mBuffer + mCodeLen, src, n);
  mCodeLen += n;
}

void DataBlock::Append(Ref<DataBlock> more) {
  QX_ASSERT_AT(more, __FILE__, __LINE__, "morecode");
  Append((char const*)more->Buffer(), more->Length());
}

void DataBlock::Append(FunctionBlock* more) {
  QX_ASSERT_AT(more, __FILE__, __LINE__, "morecode");
  Append((char const*)more->Buffer(), more->Length());
}

void DataBlock::Append(StaticDataBlock* more) {
  QX_ASSERT_AT(more, __FILE__, __LINE__, "moredata");
  Append((char const*)more->Buffer(), more->Length());
}

Ref<DataBlock> DataBlock::Get(unsigned int offset, unsigned int length) const {
  QX_ASSERT(offset <= mCodeLen);
  QX_ASSERT_AT(length <= mCodeLen - offset, __FILE__, __LINE__, "offset + length <= mCodeLen");
  Ref<DataBlock> part;
  part.BindNewObject(new DataBlock(mBigEndian));
  part->SetLength(length);
  if (length) memcpy(part->Buffer(), mBuffer + offset, length);
  return part;
}

void DataBlock::Set(unsigned int offset, unsigned int length, Ref<DataBlock> value) {
  QX_ASSERT(value);
  QX_ASSERT(offset <= mCodeLen);
  QX_ASSERT_AT(length <= mCodeLen - offset, __FILE__, __LINE__, "offset + length <= mCodeLen");
  // The cut below would change value's bytes if it were this block.
  if (&*value == this) value = Get(0, mCodeLen);
  Ref<DataBlock> tail = Get(offset + length, mCodeLen - offset - length);
  resize(offset);
  // Raw appends: a function block refuses plain blocks as whole blocks.
  DataBlock::Append((char const*)value->Buffer(), value->Length());
  DataBlock::Append((char const*)tail->Buffer(), tail->Length());
}
