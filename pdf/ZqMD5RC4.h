// The MD5 digest and the RC4 stream cipher of the PDF writer's encryption.
#pragma once

#include <array>
#include <cstdint>

using TMD5Digest = std::array<uint8_t, 16>;

struct TMD5Context {
  uint32_t State[4];
  uint32_t Count[2];  // bytes hashed, low and high word
  uint8_t Buffer[64];
};

void MD5Init(TMD5Context& context);
void MD5Update(TMD5Context& context, const void* data, int64_t length);
// Pads, finishes and answers the digest, least significant byte first.
TMD5Digest MD5Final(TMD5Context& context);
// The digest of one buffer.
TMD5Digest MD5Of(const void* data, int64_t length);

// The permutation, then the indexes i and j.
struct TRC4State {
  uint8_t S[256];
  uint8_t I;
  uint8_t J;
};
static_assert(sizeof(TRC4State) == 258);

// Schedules the key (used cyclically; an empty key schedules with zeros).
void RC4Init(TRC4State& state, const void* key, int keyLength);
// XORs the key stream into the bytes; encrypting and decrypting are the same
// operation. The state carries over to the next call. input and output may
// be the same buffer.
void RC4Crypt(TRC4State& state, const void* input, void* output,
              int64_t length);
