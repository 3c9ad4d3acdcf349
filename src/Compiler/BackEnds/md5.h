// MD5 message digest (RFC 1321) with the three-call interface of the usual
// system libraries: MD5Init, MD5Update any number of times, MD5Final.
// Used for the digest of a module's manifest source.
#pragma once

#include <cstddef>
#include <cstdint>

#define MD5_DIGEST_LENGTH 16

struct MD5_CTX {
  uint32_t state[4];   // A, B, C, D
  uint64_t count;      // bytes hashed so far
  uint8_t buffer[64];  // the unfinished 64-byte block
};

// Starts a new digest.
void MD5Init(MD5_CTX* context);
// Adds length bytes; data may be null when length is 0.
void MD5Update(MD5_CTX* context, uint8_t const* data, size_t length);
// Pads, writes the 16-byte digest and wipes the context.
void MD5Final(uint8_t digest[MD5_DIGEST_LENGTH], MD5_CTX* context);
