// Stream filters: the encoders a stream applies before it is written and
// the decoders of streams read from input files.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqZLib.h"
#include "platform/rtl/strutils.h"

namespace {

// A file of n bytes cannot honestly hold more than deflate's greatest ratio
// (1032 to 1) of n; small files get some room anyway.
constexpr int64_t kDeflateMaxRatio = 1032;
// This floor of 16777216 bytes outweighs the ratio for files of up to 16256 bytes.
constexpr int64_t kMinInflateBound = int64_t{16} << 20;

// Copies the bytes, so the caller's buffer may go afterwards. With n of 0 the stream stays empty
// and p is not read, so the data() pointer of an empty vector will do.
std::unique_ptr<TMemoryStream> StreamOf(const uint8_t* p, size_t n) {
  auto m = std::make_unique<TMemoryStream>();
  m->SetCapacity(static_cast<int64_t>(n));
  if (n > 0) m->WriteBuffer(p, static_cast<int64_t>(n));
  return m;
}

}  // namespace

// Takes over Result as the new contents. The name goes to the front because a reader undoes the
// filters from left to right: EncodeFlate followed by EncodeASCII85 gives
// "/ASCII85Decode/FlateDecode".
void TZqPDFStream::SwapIn(std::unique_ptr<TMemoryStream> Result, const char* FilterName) {
  FContents = std::move(Result);
  FFilters.insert(0, FilterName);
}

// Every encoder builds its result apart and swaps it in only when it is
// complete; a failure leaves data and filter list as they were.

void TZqPDFStream::EncodeFlate(int LevelIndex) {
  try {
    TMemoryStream& in = Contents();
    const int64_t n = in.Size();
    const std::vector<uint8_t> packed = CompressBuf(in.Memory(), n, LevelIndex);
    SwapIn(StreamOf(packed.data(), packed.size()), "/FlateDecode");
  } catch (const std::exception&) {
  }
  IsBinary = true;
}

namespace {

// Of the left byte a, the upper b and the upper left c, returns the one nearest to a + b - c; ties
// go to a, then to b. With 50, 60 and 50 the estimate is 60, so b is returned.
int32_t Paeth(int32_t a, int32_t b, int32_t c) {
  const int32_t p = a + b - c;
  const int32_t pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The rows with a PNG filter byte each: per row the filter (none, sub, up,
// average, Paeth) whose output has the smallest sum of magnitudes.
std::vector<uint8_t> PngFiltered(const uint8_t* p, size_t rowBytes, size_t rows, size_t bpp) {
  std::vector<uint8_t> out(rows * (rowBytes + 1));
  // The first row has none above it; PNG prediction counts the missing row as zeros.
  std::vector<uint8_t> zero(rowBytes, 0), trial(rowBytes);
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* cur = p + y * rowBytes;
    const uint8_t* up = y > 0 ? cur - rowBytes : zero.data();
    uint8_t* best = out.data() + y * (rowBytes + 1);
    uint64_t bestCost = UINT64_MAX;
    for (uint8_t f = 0; f <= 4; ++f) {
      uint64_t cost = 0;
      for (size_t i = 0; i < rowBytes; ++i) {
        // The left neighbour is the same colour component one pixel earlier, bpp bytes back. The
        // first pixel of a row has none and uses 0.
        const int32_t a = i >= bpp ? cur[i - bpp] : 0;
        const int32_t b = up[i];
        const int32_t c = i >= bpp ? up[i - bpp] : 0;
        int32_t pred = 0;
        switch (f) {
          case 1: pred = a; break;
          case 2: pred = b; break;
          case 3: pred = (a + b) / 2; break;
          case 4: pred = Paeth(a, b, c); break;
          default: break;
        }
        // The difference wraps modulo 256 and the decoder's addition wraps back. A byte of 3
        // predicted as 5 gives 254, which the cost below reads as -2 and counts as 2.
        const auto v = static_cast<uint8_t>(cur[i] - pred);
        trial[i] = v;
        cost += static_cast<uint64_t>(std::abs(static_cast<int8_t>(v)));
      }
      // On equal cost the lower filter number stays.
      if (cost < bestCost) {
        bestCost = cost;
        best[0] = f;
        std::copy(trial.begin(), trial.end(), best + 1);
      }
    }
  }
  return out;
}

}  // namespace

// Compresses the data twice, plain and with PNG row filters, and keeps the smaller result. Samples
// are taken as 8 bits wide, so PredictColors is also the number of bytes per pixel.
void TZqPDFStream::EncodeFlatePredicted(int LevelIndex) {
  const int64_t n = Contents().Size();
  const int64_t bpp = PredictColors;
  const int64_t rowBytes = bpp * PredictColumns;
  // Row filters need whole rows; other data takes the plain path. rowBytes is tested before the
  // modulo, which would divide by zero otherwise.
  if (bpp < 1 || bpp > 4 || rowBytes <= 0 || n <= 0 || n % rowBytes != 0) {
    EncodeFlate(LevelIndex);
    return;
  }
  try {
    const uint8_t* p = Contents().Memory();
    const std::vector<uint8_t> plain = CompressBuf(p, n, LevelIndex);
    const std::vector<uint8_t> rows =
        PngFiltered(p, static_cast<size_t>(rowBytes), static_cast<size_t>(n / rowBytes),
                    static_cast<size_t>(bpp));
    const std::vector<uint8_t> predicted =
        CompressBuf(rows.data(), static_cast<int64_t>(rows.size()), LevelIndex);
    // A tie goes to the plain result, which needs no decode parameters.
    if (predicted.size() < plain.size()) {
      SwapIn(StreamOf(predicted.data(), predicted.size()), "/FlateDecode");
      // Predictor 15 announces a filter byte at the start of each row. Colors and Columns must be
      // the values the rows were filtered with, or the reader splits them wrongly.
      FDecodeParms = "<</Predictor 15/Colors " + std::to_string(bpp) +
                     "/BitsPerComponent 8/Columns " + std::to_string(PredictColumns) + ">>";
    } else {
      SwapIn(StreamOf(plain.data(), plain.size()), "/FlateDecode");
    }
  } catch (const std::exception&) {
  }
  IsBinary = true;
}

// A length byte L up to 127 announces L + 1 literal bytes, one above 128 means the next byte
// repeated 257 - L times, and 128 ends the data. "AAAB" becomes 254 A 0 B 128, five bytes for
// four, so such a stream is left as it was.
void TZqPDFStream::EncodeRunLength() {
  try {
    TMemoryStream& in = Contents();
    const int64_t n = in.Size();
    if (n <= 0) return;
    const uint8_t* p = in.Memory();
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(n) * 2 + 1);
    uint8_t lit[128];
    int litLen = 0;
    int run = 0;  // 0: no run open
    bool hasLast = false;
    uint8_t last = 0;
    auto flushLit = [&] {
      if (litLen == 0) return;
      out.push_back(static_cast<uint8_t>(litLen - 1));
      out.insert(out.end(), lit, lit + litLen);
      litLen = 0;
    };
    auto flushRun = [&] {
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(last);
      run = 0;
      hasLast = false;
    };
    for (int64_t i = 0; i < n; ++i) {
      const uint8_t c = p[i];
      if (hasLast && c == last) {
        // Literals collected so far precede the run and must go out first. The byte in last is not
        // among them yet, which is why the run starts at 2.
        if (run == 0) {
          flushLit();
          run = 2;
        } else if (++run == 127) {
          flushRun();
        }
      } else {
        if (run > 0) flushRun();
        if (litLen == 128) flushLit();
        // A byte waits in last until its successor turns out to differ, as it could start a run
        // until then.
        if (hasLast) lit[litLen++] = last;
        last = c;
        hasLast = true;
        // The final byte has no successor that would move it into lit.
        if (i == n - 1) {
          if (litLen == 128) flushLit();
          lit[litLen++] = c;
        }
      }
    }
    if (run > 0) flushRun();
    flushLit();
    out.push_back(128);
    if (static_cast<int64_t>(out.size()) >= n) return;
    SwapIn(StreamOf(out.data(), out.size()), "/RunLengthDecode");
    IsBinary = true;
  } catch (const std::exception&) {
  }
}

void TZqPDFStream::EncodeASCII85() {
  try {
    TMemoryStream& in = Contents();
    const int64_t n = in.Size();
    const uint8_t* p = in.Memory();
    std::string out;
    out.reserve(static_cast<size_t>(n) * 2 + 8);
    int column = 1;
    auto wrap = [&] {
      // Tested between groups, so none is split. Sixteen groups of five bring column to 81 and
      // make a line of 80 characters.
      if (column >= 80) {
        out += '\n';
        column = 1;
      }
    };
    for (int64_t i = 0; i < n; i += 4) {
      const int64_t k = std::min<int64_t>(4, n - i);
      uint32_t v = 0;
      for (int b = 0; b < 4; ++b) v = (v << 8) | (b < k ? p[i + b] : 0u);
      // A 'z' decodes to four bytes, so a shorter group of zeros is spelled out: a single zero
      // byte gives "!!".
      if (k == 4 && v == 0) {
        out += 'z';
        column += 1;
      } else {
        char digits[5];
        for (int d = 4; d >= 0; --d) {
          digits[d] = static_cast<char>(v % 85 + 33);
          v /= 85;
        }
        // k bytes are written as k + 1 digits, from which the decoder gets the byte count back.
        out.append(digits, static_cast<size_t>(k + 1));
        column += 5;
      }
      wrap();
    }
    out += "~>\n";
    SwapIn(StreamOf(reinterpret_cast<const uint8_t*>(out.data()), out.size()),
           "/ASCII85Decode");
  } catch (const std::exception&) {
  }
}

void TZqPDFStream::EncodeASCIIHex() {
  try {
    static const char kDigits[] = "0123456789abcdef";
    TMemoryStream& in = Contents();
    const int64_t n = in.Size();
    const uint8_t* p = in.Memory();
    std::string out;
    out.reserve(static_cast<size_t>(n) * 2 + static_cast<size_t>(n) / 40 + 2);
    for (int64_t i = 0; i < n; ++i) {
      out += kDigits[p[i] >> 4];
      out += kDigits[p[i] & 15];
      if ((i + 1) % 40 == 0) out += '\n';
    }
    out += ">\n";
    SwapIn(StreamOf(reinterpret_cast<const uint8_t*>(out.data()), out.size()),
           "/ASCIIHexDecode");
  } catch (const std::exception&) {
  }
}

// Changes no data: it declares contents that are JPEG already. A request to encode throws before
// anything is touched.
void TZqPDFStream::EncodeDCT(bool Encode) {
  if (Encode) throw EZqPDFError("Not impl.");
  FFilters.insert(0, "/DCTDecode");
  FJPEGCompressed = true;
}

void TZqPDFStream::EncodeCCITT(bool Encode) {
  if (Encode) throw EZqPDFError("Not impl.");
  FFilters.insert(0, "/CCITTFaxDecode");
}

// ---- Decoding input streams ----

void TZqPDFStream::DecodeASCII85() {
  // Errors leave as exceptions, which DecodeStream wraps. FContents is replaced after the loop,
  // since p points into it until then.
  TMemoryStream& in = Contents();
  const int64_t n = in.Size();
  const uint8_t* p = in.Memory();
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(n) / 5 * 4 + 4);
  // Five digits reach 4437053124, more than 32 bits hold, so the range test needs the wider type.
  uint64_t group = 0;
  int digits = 0;
  auto finishPartial = [&] {
    if (digits < 2) return;
    const int k = digits;
    // Missing digits count as 84, the highest, so that the bytes kept are not rounded down. "!!"
    // gives 614124, whose top byte is the one zero byte meant.
    for (int d = digits; d < 5; ++d) group = group * 85 + 84;
    if (group > 0xFFFFFFFFull) throw EZqPDFError("Encoding Error");
    for (int b = 0; b < k - 1; ++b) out.push_back(static_cast<uint8_t>(group >> (24 - 8 * b)));
  };
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c <= 32) continue;
    // A 'z' inside a group matches no branch here and ends in the error below.
    if (c == 'z' && digits == 0) {
      out.insert(out.end(), 4, 0);
    } else if (c == '~') {
      if (i + 1 >= n || p[i + 1] != '>') throw EZqPDFError("Encoding Error");
      break;
    } else if (c >= '!' && c <= 'u') {
      group = group * 85 + (c - 33);
      if (++digits == 5) {
        if (group > 0xFFFFFFFFull) throw EZqPDFError("Encoding Error");
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(group >> (24 - 8 * b)));
        group = 0;
        digits = 0;
      }
    } else {
      throw EZqPDFError("Encoding Error");
    }
  }
  finishPartial();
  FContents = StreamOf(out.data(), out.size());
}

// Undoes ASCII85 first and Flate second, finding each by its name in any case. MaxInflated bounds
// the inflated size; a negative value counts as 0.
void TZqPDFStream::DecodeStream(int64_t InputFileSize, int64_t MaxInflated) {
  try {
    const std::string upper = UpperCase(FFilters);
    const bool a85 = upper.find("ASCII85DECODE") != std::string::npos;
    const bool flate = upper.find("FLATEDECODE") != std::string::npos;
    if (a85) DecodeASCII85();
    if (flate) {
      int64_t limit = std::max<int64_t>(MaxInflated, 0);
      // The comparison with INT64_MAX keeps the product from overflowing. A file of 1000000 bytes
      // allows 1032000000, unless MaxInflated is lower.
      if (InputFileSize > 0 && InputFileSize < INT64_MAX / kDeflateMaxRatio)
        limit = std::min(limit, std::max(kMinInflateBound, InputFileSize * kDeflateMaxRatio));
      // Fetched here because DecodeASCII85 may just have replaced the contents.
      TMemoryStream& in = Contents();
      const int64_t n = in.Size();
      const int64_t estimate = std::min(limit, n > INT64_MAX / 4 ? limit : n * 4);
      bool capped = false;
      const std::vector<uint8_t> out = DecompressBuf(in.Memory(), n, estimate, limit, &capped);
      // Data cut off at the limit is refused, not kept as a shortened stream.
      if (capped) throw EZqPDFError("Inflated stream exceeds its limit");
      FContents = StreamOf(out.data(), out.size());
      FFilters.clear();
      FNoFilter = false;
    } else if (a85) {
      // The data is no longer ASCII85: its name leaves the filter list.
      const size_t at = upper.find("/ASCII85DECODE");
      // 14 is the length of the name with its slash.
      if (at != std::string::npos) FFilters.erase(at, 14);
    }
  } catch (const std::exception&) {
    throw EZqPDFError("Problem in input PDF file");
  }
}
