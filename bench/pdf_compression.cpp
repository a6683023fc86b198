// The PDF writer's buffer compression on 100 MB of page content (pieces of
// 1 MB at the default and the best level), inflating it back, the RC4 and
// MD5 passes that encrypted documents make over stream data, and writing
// the 100 MB as content stream objects into a file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "pdf/ZqMD5RC4.h"
#include "pdf/ZqPDFDev.h"
#include "pdf/ZqZLib.h"

namespace {

// Puts one 1 MB piece of page-like text through compression, inflation, encryption and the whole
// stream writer, 100 times per iteration. The piece is made once and shared, and each benchmark
// fetches it before its timed loop. Throughput is reckoned on the plain size, even where the
// packed data is much smaller. Only the last benchmark writes to disk, to a temporary file that it
// removes after the loop.
constexpr int64_t kPiece = 1 << 20;
constexpr int kPieces = 100;

// The static is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::string& ContentPiece() {
  static const std::string piece = [] {
    std::string s;
    for (int i = 0; s.size() < kPiece; ++i) {
      s += std::to_string(i % 612) + ".250 " + std::to_string(i % 792) +
           ".500 m " + std::to_string((i * 7) % 612) + " " +
           std::to_string((i * 13) % 792) + " l S\nBT /F1 11 Tf " +
           std::to_string(i % 500) + " 700 Td (Line " + std::to_string(i) +
           " of the page text) Tj ET\n";
    }
    // The last record runs past the limit, so the text is cut to exactly 1048576 bytes, which may
    // fall in the middle of a line.
    s.resize(kPiece);
    return s;
  }();
  return piece;
}

void BM_Compress100MB(benchmark::State& state) {
  const std::string& piece = ContentPiece();
  const int level = static_cast<int>(state.range(0));
  int64_t packed = 0;
  for (auto _ : state) {
    // Starts at 0 in each iteration, so the ratio below compares 100 MB with the packed size of
    // one iteration, not of the whole run.
    packed = 0;
    for (int i = 0; i < kPieces; ++i)
      packed += static_cast<int64_t>(CompressBuf(piece.data(), kPiece, level).size());
    benchmark::DoNotOptimize(packed);
  }
  state.SetBytesProcessed(state.iterations() * kPiece * kPieces);
  state.counters["ratio"] = static_cast<double>(kPiece * kPieces) / static_cast<double>(packed);
}
BENCHMARK(BM_Compress100MB)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_Inflate100MB(benchmark::State& state) {
  const std::string& piece = ContentPiece();
  const auto packed = CompressBuf(piece.data(), kPiece, 2);
  for (auto _ : state) {
    int64_t total = 0;
    for (int i = 0; i < kPieces; ++i)
      total += static_cast<int64_t>(
          DecompressBuf(packed.data(), static_cast<int64_t>(packed.size()), 0, kPiece * 4).size());
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * kPiece * kPieces);
}
BENCHMARK(BM_Inflate100MB)->Unit(benchmark::kMillisecond);

void BM_MD5AndRC4_100MB(benchmark::State& state) {
  // A copy, because the cipher writes its result over its input and the shared piece must not
  // change.
  std::vector<uint8_t> buf(ContentPiece().begin(), ContentPiece().end());
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (auto _ : state) {
    for (int i = 0; i < kPieces; ++i) {
      const TMD5Digest k = MD5Of(key, 16);
      TRC4State s;
      RC4Init(s, k.data(), 16);
      // RC4 combines the data with a key stream by XOR, and the state is set up anew from the same
      // key for each pass. A second pass therefore undoes the first, and after the 100 passes the
      // buffer holds the plain text again.
      RC4Crypt(s, buf.data(), buf.data(), kPiece);
    }
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * kPiece * kPieces);
}
BENCHMARK(BM_MD5AndRC4_100MB)->Unit(benchmark::kMillisecond);

// 100 content streams of 1 MB through the device into a file: Flate (the
// size rule picks the default level), optionally encrypted with 128-bit
// keys, then the cross-reference table.
void BM_WriteStreams100MB(benchmark::State& state) {
  const std::string& piece = ContentPiece();
  // The process number in the name keeps two runs at the same time from writing to one file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("zq_bench_streams_" + std::to_string(::getpid()) + ".pdf"))
                               .string();
  int64_t fileSize = 0;
  for (auto _ : state) {
    TZqPDFDevice d;
    d.FOutStream = new TFileStream(UnicodeString(path.begin(), path.end()), fmCreate);
    d.FStreamIsOpen = true;
    // Entry 0 of a PDF cross-reference table heads the list of free objects, so it goes in before
    // any object is written.
    d.FXRef[0].push_back("0000000000 65535 f");
    d.FCompressStreamMethod = zqCompressFlate;
    TVESKEncryptInfo info(&d);
    if (state.range(0) != 0) {
      d.FEncryptInfo = &info;
      d.FSecurity = 1;
      for (size_t i = 0; i < 16; ++i) d.FEncryptKey[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    d.RawWrite("%PDF-1.4\r\n");
    for (int i = 0; i < kPieces; ++i) {
      TZqPDFStream s(&d, kZqStreamContents);
      s.WriteStart();
      s.RawWrite(std::string_view(piece));
      s.WriteEnd();
    }
    d.RawWriteLN("xref");
    // The subsection header gives the first object number and the count of entries, and that count
    // includes entry 0.
    d.RawWriteLN("0 " + std::to_string(d.FXRef[0].size()));
    for (const std::string& e : d.FXRef[0]) d.RawWriteLN(e);
    fileSize = d.GetSize();
    d.Finish();
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(state.iterations() * kPiece * kPieces);
  state.counters["file_MB"] = static_cast<double>(fileSize) / (1 << 20);
}
BENCHMARK(BM_WriteStreams100MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
