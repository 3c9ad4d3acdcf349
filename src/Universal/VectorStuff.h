// Bulk byte tests behind an interface, so a faster implementation could
// replace the scalar one. Used by the string's ASCII test.
#pragma once

class VectorStuffImp {
 public:
  // True when every one of the count bytes is below 0x80 (true for 0 bytes).
  virtual bool ContainsOnlyLowBytes(unsigned char const* bytes, long count) = 0;

 protected:
  ~VectorStuffImp() = default;
};

class VectorStuffScalarImp : public VectorStuffImp {
 public:
  bool ContainsOnlyLowBytes(unsigned char const* bytes, long count) override;
};

// The process-wide instance, made on first use and never freed.
VectorStuffImp* VectorStuff();
