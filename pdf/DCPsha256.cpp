/*
 * Computes SHA-256 digests over data that arrives in pieces of any length. Init loads the starting
 * state, Update gathers bytes into a 64-byte block, Compress folds each full block into the
 * eight-word running hash, and Final pads the rest, writes the digest and clears the state. A hash
 * must therefore be initialized again for every message; Update and Final throw otherwise. The
 * stream and string helpers feed the same Update, and the free functions carry one heap object
 * from start to digest.
 */
#include "pdf/DCPsha256.h"

#include <cstring>
#include <vector>

#include "platform/rtl/streams.h"

namespace {

constexpr uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1,
    0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3,
    0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
    0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
    0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
    0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

const char* kNotInitialized = "Hash not initialized";

}  // namespace

TDCP_hash::TDCP_hash(TComponent* AOwner) : TComponent(AOwner) {}

TDCP_hash::~TDCP_hash() {
  if (fInitialized) Burn();
}

// A Size of 20000 is asked for as 8192, 8192 and 3616 bytes. A stream that ends early ends the
// loop without an error, and the digest then covers the bytes that were read.
void TDCP_hash::UpdateStream(TStream& Stream, int64_t Size) {
  std::vector<uint8_t> buf(8192);
  while (Size > 0) {
    const int64_t want = Size < 8192 ? Size : 8192;
    const int64_t got = Stream.Read(buf.data(), want);
    if (got <= 0) break;
    Update(buf.data(), got);
    Size -= got;
  }
}

TDCP_sha256::TDCP_sha256(TComponent* AOwner) : TDCP_hash(AOwner) {}

// Burn resets fInitialized, so the base destructor that follows skips its own call.
TDCP_sha256::~TDCP_sha256() {
  if (fInitialized) Burn();
}

void TDCP_sha256::Burn() {
  LenHi = LenLo = 0;
  Index = 0;
  std::memset(HashBuffer, 0, sizeof HashBuffer);
  std::memset(CurrentHash, 0, sizeof CurrentHash);
  fInitialized = false;
}

void TDCP_sha256::Init() {
  Burn();
  static constexpr uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372,
                                        0xa54ff53a, 0x510e527f, 0x9b05688c,
                                        0x1f83d9ab, 0x5be0cd19};
  std::memcpy(CurrentHash, kInit, sizeof kInit);
  fInitialized = true;
}

void TDCP_sha256::Compress() {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t{HashBuffer[i * 4]} << 24 |
           uint32_t{HashBuffer[i * 4 + 1]} << 16 |
           uint32_t{HashBuffer[i * 4 + 2]} << 8 | uint32_t{HashBuffer[i * 4 + 3]};
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = CurrentHash[0], b = CurrentHash[1], c = CurrentHash[2],
           d = CurrentHash[3], e = CurrentHash[4], f = CurrentHash[5],
           g = CurrentHash[6], h = CurrentHash[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) +
                        ((e & f) ^ (~e & g)) + kK[i] + w[i];
    const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) +
                        ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  CurrentHash[0] += a;
  CurrentHash[1] += b;
  CurrentHash[2] += c;
  CurrentHash[3] += d;
  CurrentHash[4] += e;
  CurrentHash[5] += f;
  CurrentHash[6] += g;
  CurrentHash[7] += h;
  // Final writes just one padding byte and the length, so it relies on the rest of the block being
  // zero here.
  std::memset(HashBuffer, 0, sizeof HashBuffer);
  Index = 0;
}

void TDCP_sha256::Update(const void* Buffer, int64_t Size) {
  if (!fInitialized) throw EDCP_hash(kNotInitialized);
  if (Size <= 0) return;
  // The count is in bits and wraps at 2^64. 536870912 bytes are 4294967296 bits, which gives LenHi
  // 1 and LenLo 0.
  const uint64_t bits = ((uint64_t{LenHi} << 32) | LenLo) +
                        (static_cast<uint64_t>(Size) << 3);
  LenHi = static_cast<uint32_t>(bits >> 32);
  LenLo = static_cast<uint32_t>(bits);
  const auto* p = static_cast<const uint8_t*>(Buffer);
  while (Size > 0) {
    // With Index 60 and 10 bytes to add, 4 fill the block, Compress sets Index to 0, and the last
    // 6 wait. Index is thus below 64 whenever Update returns, which leaves Final room for its
    // padding byte.
    const int64_t room = 64 - Index;
    const int64_t n = Size < room ? Size : room;
    std::memcpy(HashBuffer + Index, p, static_cast<size_t>(n));
    Index += static_cast<uint32_t>(n);
    p += n;
    Size -= n;
    if (Index == 64) Compress();
  }
}

void TDCP_sha256::Final(void* Digest) {
  if (!fInitialized) throw EDCP_hash(kNotInitialized);
  HashBuffer[Index] = 0x80;
  // The length needs bytes 56 to 63. With 55 bytes waiting, 0x80 lands at 55 and one block is
  // enough; with 56 it takes the length's place, so this block is hashed and the length goes into
  // a new zero block.
  if (Index >= 56) Compress();
  for (int i = 0; i < 4; ++i) {
    HashBuffer[56 + i] = static_cast<uint8_t>(LenHi >> (24 - 8 * i));
    HashBuffer[60 + i] = static_cast<uint8_t>(LenLo >> (24 - 8 * i));
  }
  Compress();
  auto* out = static_cast<uint8_t*>(Digest);
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k)
      out[i * 4 + k] = static_cast<uint8_t>(CurrentHash[i] >> (24 - 8 * k));
  Burn();
}

bool TDCP_sha256::SelfTest() {
  static const uint8_t kOut1[32] = {
      0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
      0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
      0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  static const uint8_t kOut2[32] = {
      0x24, 0x8d, 0x6a, 0x61, 0xd2, 0x06, 0x38, 0xb8, 0xe5, 0xc0, 0x26,
      0x93, 0x0c, 0x3e, 0x60, 0x39, 0xa3, 0x3c, 0xe4, 0x59, 0x64, 0xff,
      0x21, 0x67, 0xf6, 0xec, 0xed, 0xd4, 0x19, 0xdb, 0x06, 0xc1};
  uint8_t digest[32];
  Init();
  UpdateStr("abc");
  Final(digest);
  const bool ok1 = std::memcmp(digest, kOut1, 32) == 0;
  Init();
  // This message has 56 bytes, so its padding spills into a second block; "abc" covers the
  // single-block case.
  UpdateStr("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
  Final(digest);
  const bool ok2 = std::memcmp(digest, kOut2, 32) == 0;
  return ok1 && ok2;
}

TDCP_sha256* SHA256Start() {
  auto* hash = new TDCP_sha256(nullptr);
  hash->Init();
  return hash;
}

void SHA256Add(TDCP_sha256* Hash, const void* Bytes, int64_t Count) {
  Hash->Update(Bytes, Count);
}

void SHA256Done(TDCP_sha256* Hash, void* Digest) {
  // The hash is freed whether Final succeeds or throws, so the caller must not use or delete the
  // pointer afterwards.
  try {
    Hash->Final(Digest);
  } catch (...) {
    delete Hash;
    throw;
  }
  delete Hash;
}
