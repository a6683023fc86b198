// The memory a long document holds once it is loaded and once it is laid
// out, as a multiple of its RTF file's size: 12 MB of text paragraphs of
// 300 to 700 characters in two faces with bold and italic runs, hex and
// Unicode escapes, read from memory into an engine's document and laid
// out on Letter pages with the system's fonts. The goal is at most 8
// times the file once laid out.
//
// Counters: held_loaded_x and held_laid_out_x (resident memory the
// document added after the load and after the layout, over the file's
// size; held_trimmed_x the same once the C library handed its free pages
// back), peak_x (the most the process held above its start while loading
// and laying out), and where the laid-out document's bytes lie: per
// character the text, attribute and measure arrays (by capacity and slot
// size; loaded_* before the layout), per paragraph the object and its
// lines, per page the page record with its placed lines; the C library's
// heap and the bulk heap's segments; and how many distinct measure
// records, heights and attribute entries one paragraph holds at most.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>

#include "bench_random.h"
#include "peak_memory.h"
#include "rtf_text_document.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqBulkHeap.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

constexpr size_t kFileSize = 12'000'000;

std::string MakeDocument() {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Liberation Serif;}"
      "{\\f1\\fswiss\\fcharset0 Liberation Sans;}}\n{\\colortbl;\\red0\\green0\\blue0;"
      "\\red192\\green0\\blue0;}\n\\paperw12240\\paperh15840\\margl1440\\margr1440"
      "\\margt1440\\margb1440\n";
  rtf.reserve(kFileSize + 4096);
  TBenchRandom random(29);
  int paragraph = 0;
  while (rtf.size() < kFileSize) {
    if (paragraph++ % 30 == 0) {
      rtf += "\\pard\\plain\\sb240\\sa120\\keepn\\f1\\fs28\\b Chapter " +
             std::to_string(paragraph / 30 + 1) + "\\par\r\n";
    }
    rtf += "\\pard\\plain\\sa120\\sl276\\slmult1\\qj\\f0\\fs22 ";
    AppendTextParagraphBody(rtf, random);
    rtf += "\\par\r\n";
  }
  rtf += "}";
  return rtf;
}

// Bytes of an array as the bulk heap hands it out.
template <class Vector>
int64_t ArrayBytes(const Vector& v) {
  if (v.capacity() == 0) return 0;
  const size_t bytes = v.capacity() * sizeof(typename Vector::value_type);
  const size_t slot = TZqBulkHeap::SlotSize(bytes);
  return static_cast<int64_t>(slot != 0 ? slot : bytes + 16);
}

// Bytes of a packed array: its index bytes and its value table, each as
// the bulk heap hands it out.
template <class T>
int64_t ArrayBytes(const TZqPackedArray<T>& v) {
  auto slot = [](size_t bytes) -> int64_t {
    if (bytes == 0) return 0;
    const size_t size = TZqBulkHeap::SlotSize(bytes);
    return static_cast<int64_t>(size != 0 ? size : bytes + 16);
  };
  return slot(v.IndexCapacityBytes()) + slot(v.TableCapacityBytes());
}

template <class Vector>
int64_t HeapBytes(const Vector& v) {
  return v.capacity() == 0
             ? 0
             : static_cast<int64_t>(v.capacity() * sizeof(typename Vector::value_type)) + 16;
}

struct TLayoutCensus {
  int64_t paragraphs = 0;
  int64_t characters = 0;
  int64_t lines = 0;
  int64_t pages = 0;
  int64_t objectBytes = 0;
  int64_t textBytes = 0;
  int64_t attrBytes = 0;
  int64_t measureBytes = 0;
  int64_t objectIndexBytes = 0;
  int64_t lineBytes = 0;
  int64_t pageBytes = 0;
};

TLayoutCensus TakeCensus(TZqRTFDataBlock* body) {
  TLayoutCensus c;
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
    ++c.paragraphs;
    c.characters += p->CharCount;
    c.lines += p->LineCount();
    c.objectBytes += static_cast<int64_t>((sizeof(TParagraph) + 15) & ~size_t(15));
    c.textBytes += ArrayBytes(p->CharItem);
    c.attrBytes += ArrayBytes(p->CharAttr);
    c.measureBytes += ArrayBytes(p->CharPos);
    c.objectIndexBytes += ArrayBytes(p->_CharObjectIndex);
    c.lineBytes += HeapBytes(p->Lines);
  }
  const TZqVirtPageList& pages = body->PageList();
  c.pages = pages.Count();
  for (int32_t i = 0; i < pages.Count(); ++i) {
    const TZqVirtPage* page = pages.Get(i);
    c.pageBytes += static_cast<int64_t>(sizeof(TZqVirtPage)) + 16 + HeapBytes(page->fLineRes) +
                   HeapBytes(page->fRTFDataRefLinks) + HeapBytes(page->FFreePageRects) +
                   static_cast<int64_t>(page->FFreePageRects.size() *
                                        (sizeof(TZqVirtPagePrintRect) + 16)) +
                   static_cast<int64_t>(page->fRTFDataRefLinks.size() *
                                        (sizeof(TZqVirtPageRTFDataFrame) + 16));
  }
  return c;
}

void Report(benchmark::State& state, const char* prefix, const TLayoutCensus& c) {
  const std::string p(prefix);
  const double chars = static_cast<double>(c.characters);
  const double pars = static_cast<double>(c.paragraphs);
  state.counters[p + "text_B_char"] = static_cast<double>(c.textBytes) / chars;
  state.counters[p + "attr_B_char"] = static_cast<double>(c.attrBytes) / chars;
  state.counters[p + "measure_B_char"] = static_cast<double>(c.measureBytes) / chars;
  state.counters[p + "objidx_B_char"] = static_cast<double>(c.objectIndexBytes) / chars;
  state.counters[p + "par_B"] = static_cast<double>(c.objectBytes) / pars;
  state.counters[p + "lines_B_par"] = static_cast<double>(c.lineBytes) / pars;
  if (c.pages > 0) {
    state.counters[p + "page_B"] = static_cast<double>(c.pageBytes) / static_cast<double>(c.pages);
  }
}

// How many distinct measure records and attribute entries the paragraphs
// hold: the most in one paragraph and the share of paragraphs with at
// most 255 of each (what a per-paragraph table of values with one-byte
// indexes would hold).
void ReportDistinct(benchmark::State& state, TZqRTFDataBlock* body) {
  size_t maxPos = 0, maxAttr = 0, smallPos = 0, smallAttr = 0, pars = 0, heights = 0;
  size_t sumPos = 0;
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
    std::unordered_set<uint64_t> pos, attr, height;
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (static_cast<size_t>(i) < p->CharPos.size()) {
        uint64_t v = 0;
        const TZqCharPos record = p->CharPos[static_cast<size_t>(i)];
        std::memcpy(&v, &record, sizeof(TZqCharPos));
        pos.insert(v);
        height.insert(p->CharPos[static_cast<size_t>(i)].Height * 65536u +
                      p->CharPos[static_cast<size_t>(i)].BASE);
      }
      if (static_cast<size_t>(i) < p->CharAttr.size()) attr.insert(p->CharAttr[static_cast<size_t>(i)]);
    }
    ++pars;
    maxPos = std::max(maxPos, pos.size());
    sumPos += pos.size();
    maxAttr = std::max(maxAttr, attr.size());
    heights = std::max(heights, height.size());
    smallPos += pos.size() <= 255 ? 1 : 0;
    smallAttr += attr.size() <= 255 ? 1 : 0;
  }
  state.counters["distinct_measures_max"] = static_cast<double>(maxPos);
  state.counters["distinct_measures_avg"] = static_cast<double>(sumPos) / static_cast<double>(pars);
  state.counters["distinct_heights_max"] = static_cast<double>(heights);
  state.counters["distinct_attrs_max"] = static_cast<double>(maxAttr);
  state.counters["pars_measures_le255"] = static_cast<double>(smallPos) / static_cast<double>(pars);
  state.counters["pars_attrs_le255"] = static_cast<double>(smallAttr) / static_cast<double>(pars);
}

void BM_LaidOutMemory(benchmark::State& state) {
  const std::string rtf = MakeDocument();
  const double fileBytes = static_cast<double>(rtf.size());
  for (auto _ : state) {
    TMemoryStream stream;
    stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    stream.SetPosition(0);
    const int64_t start = StartPeak();
    auto engine = std::make_unique<TZqRTFEnginePaint>(nullptr);
    TZqRTFDataCollectionBase* doc = engine->RTFData();
    if (!doc->LoadFromStream(stream, u"RTF", false)) {
      state.SkipWithError("the document did not load");
      return;
    }
    const int64_t loaded = StatusBytes("VmRSS:") - start;
    TZqRTFDataBlock* body = doc->Get(zqIsBody, zqraOnAllPages, u"");
    const TLayoutCensus before = TakeCensus(body);
    doc->UpdateReformatMode(true, true);
    engine->FDisplayedText = body;
    body->Reformat(0, -1, nullptr, nullptr);
    engine->InitializePaintPages();
    const int64_t laidOut = StatusBytes("VmRSS:") - start;
    const int64_t peak = PeakSince(start);
    malloc_trim(0);
    const int64_t trimmed = StatusBytes("VmRSS:") - start;
    state.counters["held_trimmed_x"] = static_cast<double>(trimmed) / fileBytes;
    const TLayoutCensus after = TakeCensus(body);
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["paragraphs"] = static_cast<double>(after.paragraphs);
    state.counters["chars_per_file_B"] = static_cast<double>(after.characters) / fileBytes;
    state.counters["pages"] = static_cast<double>(after.pages);
    state.counters["lines"] = static_cast<double>(after.lines);
    state.counters["held_loaded_MiB"] = static_cast<double>(loaded) / (1 << 20);
    state.counters["held_loaded_x"] = static_cast<double>(loaded) / fileBytes;
    state.counters["held_laid_out_MiB"] = static_cast<double>(laidOut) / (1 << 20);
    state.counters["held_laid_out_x"] = static_cast<double>(laidOut) / fileBytes;
    state.counters["peak_x"] = static_cast<double>(peak) / fileBytes;
    const struct mallinfo2 mi = mallinfo2();
    state.counters["malloc_used_MiB"] = static_cast<double>(mi.uordblks) / (1 << 20);
    state.counters["malloc_free_MiB"] = static_cast<double>(mi.fordblks) / (1 << 20);
    state.counters["malloc_mmap_MiB"] = static_cast<double>(mi.hblkhd) / (1 << 20);
    state.counters["bulk_segments_MiB"] =
        static_cast<double>(ZqBulkHeap().SegmentCount() * TZqBulkHeap::kSegmentSize) / (1 << 20);
    Report(state, "loaded_", before);
    Report(state, "", after);
    ReportDistinct(state, body);
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LaidOutMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
