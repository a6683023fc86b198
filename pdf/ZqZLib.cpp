/*
 * Turns a byte buffer into a zlib stream and back, each in one call that returns a vector cut to
 * its exact length. Both directions run the same kind of loop: feed the next input piece when the
 * last is used up, call zlib, add what came out to a running total, and make room when the vector
 * is full. They differ on failure: compressing raises an exception for a zlib error, while
 * inflating keeps the output it has and raises only when memory runs out.
 */
#include "pdf/ZqZLib.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// zlib takes its memory from the run-time heap.
voidpf ZAlloc(voidpf, uInt items, uInt size) {
  // The count is widened to size_t before the multiplication, so the product is not worked out in
  // the narrower uInt. A null result makes zlib report a memory error.
  return std::malloc(static_cast<size_t>(items) * size);
}
void ZFree(voidpf, voidpf address) { std::free(address); }

z_stream NewStream() {
  z_stream s{};
  s.zalloc = ZAlloc;
  s.zfree = ZFree;
  s.opaque = nullptr;
  return s;
}

int CheckCompress(int code) {
  // Only negative codes are failures. Z_STREAM_END is positive and is handed back, so that the
  // loop in CompressBuf can stop on it.
  if (code < 0) throw EZCompressionError(ZLibErrorText(code));
  return code;
}

// zlib counts in 32-bit units; larger pieces go in several calls.
constexpr int64_t kMaxChunk = std::numeric_limits<uInt>::max();

}  // namespace

const char* ZLibErrorText(int code) {
  switch (code) {
    case Z_NEED_DICT: return "need dictionary";
    case Z_STREAM_END: return "stream end";
    case Z_OK: return "";
    case Z_ERRNO: return "file error";
    case Z_STREAM_ERROR: return "stream error";
    case Z_DATA_ERROR: return "data error";
    case Z_MEM_ERROR: return "insufficient memory";
    case Z_BUF_ERROR: return "buffer error";
    case Z_VERSION_ERROR: return "incompatible version";
    default: return "";
  }
}

int ZLibLevelOfIndex(int levelIndex) {
  switch (levelIndex) {
    case 0: return Z_NO_COMPRESSION;
    case 1: return Z_BEST_SPEED;
    case 3: return Z_BEST_COMPRESSION;
    default: return Z_DEFAULT_COMPRESSION;
  }
}

std::vector<uint8_t> CompressBuf(const void* inBuf, int64_t inBytes,
                                 int levelIndex) {
  if (inBytes < 0) inBytes = 0;
  z_stream s = NewStream();
  CheckCompress(deflateInit_(&s, ZLibLevelOfIndex(levelIndex), ZLIB_VERSION,
                             static_cast<int>(sizeof(z_stream))));
  std::vector<uint8_t> out;
  try {
    const int64_t n = inBytes;
    // A tenth more than the input plus 12 bytes, rounded up to a multiple of 256: 1000 bytes give
    // 1112 and then 1280 of room. Empty input still gets 256.
    out.resize(static_cast<size_t>(((n + n / 10 + 12) + 255) & ~int64_t{255}));
    const auto* in = static_cast<const uint8_t*>(inBuf);
    int64_t inLeft = n;
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(std::min<int64_t>(
        static_cast<int64_t>(out.size()), kMaxChunk));
    int64_t total = 0;
    for (;;) {
      if (s.avail_in == 0 && inLeft > 0) {
        s.next_in = const_cast<Bytef*>(in + (n - inLeft));
        s.avail_in = static_cast<uInt>(std::min(inLeft, kMaxChunk));
        inLeft -= s.avail_in;
      }
      const uInt outBefore = s.avail_out;
      // Z_FINISH is passed once the last piece has been handed over, even while avail_in still
      // holds part of it. It is repeated until Z_STREAM_END, since Z_OK then only means that the
      // output room ran out.
      const int code =
          CheckCompress(deflate(&s, inLeft > 0 ? Z_NO_FLUSH : Z_FINISH));
      total += outBefore - s.avail_out;
      if (code == Z_STREAM_END) break;
      if (s.avail_out == 0) {
        // Offer more room: the rest of the buffer, or 256 new bytes.
        if (total >= static_cast<int64_t>(out.size())) out.resize(out.size() + 256);
        s.next_out = out.data() + total;
        s.avail_out = static_cast<uInt>(std::min<int64_t>(
            static_cast<int64_t>(out.size()) - total, kMaxChunk));
      }
    }
    CheckCompress(deflateEnd(&s));
    out.resize(static_cast<size_t>(total));
    out.shrink_to_fit();
  } catch (...) {
    // Frees zlib's state before the exception goes on. On a stream already ended the call only
    // returns an error code, which is dropped.
    deflateEnd(&s);
    throw;
  }
  return out;
}

std::vector<uint8_t> DecompressBuf(const void* inBuf, int64_t inBytes,
                                   int64_t outEstimate, int64_t maxOutput,
                                   bool* capped) {
  if (capped) *capped = false;
  if (inBytes < 0) inBytes = 0;
  if (maxOutput < 0) maxOutput = 0;
  z_stream s = NewStream();
  // A failed start shows as an error on the first inflate call.
  inflateInit_(&s, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
  std::vector<uint8_t> out;
  try {
    // The growth step, and the first size when there is no estimate: 1000 input bytes give 1024.
    const int64_t c = std::max<int64_t>((inBytes + 255) & ~int64_t{255}, 256);
    int64_t size = outEstimate > 0 ? outEstimate : c;
    size = std::min(size, maxOutput);
    out.resize(static_cast<size_t>(size));
    const auto* in = static_cast<const uint8_t*>(inBuf);
    int64_t inLeft = inBytes;
    int64_t total = 0;
    for (;;) {
      if (total == static_cast<int64_t>(out.size())) {
        if (total >= maxOutput) {
          // Room is used up at the cap: see whether anything is left.
          uint8_t probe;
          s.next_out = &probe;
          s.avail_out = 1;
          if (s.avail_in == 0 && inLeft > 0) {
            s.next_in = const_cast<Bytef*>(in + (inBytes - inLeft));
            s.avail_in = static_cast<uInt>(std::min(inLeft, kMaxChunk));
            inLeft -= s.avail_in;
          }
          // One byte more is asked for. If zlib can fill the probe, the output is longer than
          // maxOutput; the byte itself is dropped, so the result holds exactly maxOutput bytes.
          const int code = inflate(&s, Z_NO_FLUSH);
          if (s.avail_out == 0 && capped) *capped = true;
          if (code == Z_MEM_ERROR) throw EOutOfMemory("Out of memory");
          break;
        }
        out.resize(static_cast<size_t>(std::min(total + c, maxOutput)));
      }
      if (s.avail_in == 0 && inLeft > 0) {
        s.next_in = const_cast<Bytef*>(in + (inBytes - inLeft));
        s.avail_in = static_cast<uInt>(std::min(inLeft, kMaxChunk));
        inLeft -= s.avail_in;
      }
      s.next_out = out.data() + total;
      s.avail_out = static_cast<uInt>(std::min<int64_t>(
          static_cast<int64_t>(out.size()) - total, kMaxChunk));
      const uInt outBefore = s.avail_out;
      const uInt inBefore = s.avail_in;
      const int code = inflate(&s, Z_NO_FLUSH);
      total += outBefore - s.avail_out;
      if (code == Z_MEM_ERROR) throw EOutOfMemory("Out of memory");
      // Damage ends the loop like a normal end, and the bytes counted so far are kept.
      if (code == Z_STREAM_END || code < 0) break;
      // No progress with no input left: the data is cut.
      if (s.avail_out == outBefore && s.avail_in == inBefore && inLeft == 0 &&
          s.avail_out > 0)
        break;
    }
    inflateEnd(&s);
    out.resize(static_cast<size_t>(total));
    out.shrink_to_fit();
  } catch (...) {
    inflateEnd(&s);
    throw;
  }
  return out;
}
