// ExecutableDataBlock: a DataBlock whose memory is mapped pages, writable
// while the linker fills and patches it and then switched to read+execute,
// so linked code runs in place and can no longer be written.
#pragma once

#include "Compiler/BackEnds/DataBlock.h"

class ExecutableDataBlock : public DataBlock {
 public:
  explicit ExecutableDataBlock(unsigned char bigEndian) : DataBlock(bigEndian) {}
  ~ExecutableDataBlock() override;

  // Makes the pages read+execute; false when the system refuses. Any
  // later store into the block faults.
  bool MakeExecutable();
  bool IsExecutable() const { return mExecutable; }

  // Mappings made by these blocks and not yet returned (for leak checks).
  static long LiveMappings();
  // Refuses any mapping beyond `limit` live ones (-1: no limit), as when
  // the system has no memory left. Returns the previous limit.
  static long SetMappingLimit(long limit);

 protected:
  unsigned char* AllocMemory(unsigned int n) override;
  void FreeMemory(unsigned char* p, unsigned int n) override;

 private:
  bool mExecutable = false;
};
