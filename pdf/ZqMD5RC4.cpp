/*
 * Computes MD5 digests piece by piece and applies an RC4 key stream to bytes; the two halves share
 * no state. An MD5 context passes through MD5Init, any number of MD5Update calls and one MD5Final.
 * MD5Update gathers bytes into 64-byte blocks for Transform, and MD5Final sends its padding the
 * same way, which uses the context up. An RC4 state is scheduled by RC4Init and then advanced by
 * RC4Crypt, so the order and lengths of the calls decide which key stream bytes are used.
 */
#include "pdf/ZqMD5RC4.h"

#include <cstring>

namespace {

// n must be 1 to 31, as a shift by 32 is undefined; kR holds 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
    0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340,
    0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8,
    0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92,
    0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kR[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

void Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t m[16];
  // Shifts assemble the words low byte first, whatever the byte order or alignment of the host.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t{block[i * 4]} | uint32_t{block[i * 4 + 1]} << 8 |
           uint32_t{block[i * 4 + 2]} << 16 | uint32_t{block[i * 4 + 3]} << 24;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // The order matters: d and c move along before the sum replaces b, and t keeps the old d for
    // a.
    const uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kK[i] + m[g], kR[i]);
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5Init(TMD5Context& context) {
  context.Count[0] = context.Count[1] = 0;
  context.State[0] = 0x67452301;
  context.State[1] = 0xefcdab89;
  context.State[2] = 0x98badcfe;
  context.State[3] = 0x10325476;
  std::memset(context.Buffer, 0, sizeof context.Buffer);
}

void MD5Update(TMD5Context& context, const void* data, int64_t length) {
  if (length <= 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  // With 60 bytes waiting and 10 arriving, room is 4: those complete a block, and the other 6 end
  // up at the front of Buffer.
  uint32_t used = context.Count[0] & 63;
  const uint64_t count =
      ((uint64_t{context.Count[1]} << 32) | context.Count[0]) +
      static_cast<uint64_t>(length);
  context.Count[0] = static_cast<uint32_t>(count);
  context.Count[1] = static_cast<uint32_t>(count >> 32);
  if (used) {
    const uint32_t room = 64 - used;
    if (static_cast<uint64_t>(length) < room) {
      std::memcpy(context.Buffer + used, p, static_cast<size_t>(length));
      return;
    }
    std::memcpy(context.Buffer + used, p, room);
    Transform(context.State, context.Buffer);
    p += room;
    length -= room;
  }
  while (length >= 64) {
    Transform(context.State, p);
    p += 64;
    length -= 64;
  }
  std::memcpy(context.Buffer, p, static_cast<size_t>(length));
}

TMD5Digest MD5Final(TMD5Context& context) {
  // Taken before the padding, because MD5Update counts those bytes too.
  const uint64_t bits =
      ((uint64_t{context.Count[1]} << 32) | context.Count[0]) << 3;
  uint8_t pad[72] = {0x80};
  const uint32_t used = context.Count[0] & 63;
  // Brings the total to 56 modulo 64, leaving 8 bytes for the length: 3 used bytes take 53 more,
  // while 60 take 60 and spill into a second block.
  const uint32_t padLen = used < 56 ? 56 - used : 120 - used;
  uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = static_cast<uint8_t>(bits >> (8 * i));
  MD5Update(context, pad, padLen);
  MD5Update(context, len, 8);
  TMD5Digest digest;
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k)
      digest[i * 4 + k] = static_cast<uint8_t>(context.State[i] >> (8 * k));
  return digest;
}

TMD5Digest MD5Of(const void* data, int64_t length) {
  TMD5Context c;
  MD5Init(c);
  MD5Update(c, data, length);
  return MD5Final(c);
}

void RC4Init(TRC4State& state, const void* key, int keyLength) {
  const auto* k = static_cast<const uint8_t*>(key);
  for (int i = 0; i < 256; ++i) state.S[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // The test keeps an empty key from being read and from causing a division by zero.
    const uint8_t kb = keyLength > 0 ? k[i % keyLength] : 0;
    j = static_cast<uint8_t>(j + state.S[i] + kb);
    const uint8_t t = state.S[i];
    state.S[i] = state.S[j];
    state.S[j] = t;
  }
  state.I = 0;
  state.J = 0;
}

void RC4Crypt(TRC4State& state, const void* input, void* output,
              int64_t length) {
  const auto* in = static_cast<const uint8_t*>(input);
  auto* out = static_cast<uint8_t*>(output);
  uint8_t i = state.I, j = state.J;
  for (int64_t n = 0; n < length; ++n) {
    i = static_cast<uint8_t>(i + 1);
    const uint8_t si = state.S[i];
    j = static_cast<uint8_t>(j + si);
    state.S[i] = state.S[j];
    state.S[j] = si;
    // in[n] is read before out[n] is written, which is what makes working in place possible.
    out[n] = in[n] ^ state.S[static_cast<uint8_t>(si + state.S[i])];
  }
  // Stored back so that 5 bytes followed by 3 get the same key stream as 8 at once.
  state.I = i;
  state.J = j;
}
