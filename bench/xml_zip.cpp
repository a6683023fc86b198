// Loading a generated 10 MB XML document (namespaced elements with
// attributes and text, nested like a word-processing document) into the
// element tree and writing it back; opening a generated package of about
// 50 MB and inflating every member.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_random.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/zip.h"
#include "source/formats/xml/ZqXMLint.h"

namespace {

std::string MakeXML(size_t size) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<w:document xmlns:w=\"urn:w\"><w:body>";
  // The loop may pass size by one paragraph, at most about 2,200 bytes (five runs of 34 of the
  // longest words plus the tags), so the spare 4096 also covers the closing tags without another
  // allocation.
  xml.reserve(size + 4096);
  // The words go into the XML as they stand, so the markup characters must already be entities;
  // the accented and Greek ones are UTF-8 bytes, matching the declared encoding.
  static const char* const words[] = {
      "field", "notes", "station",          "quarter", "r\xC3\xA9sum\xC3\xA9",
      "&amp;", "seven", "\xCE\xB1\xCE\xB2", "table",   "&lt;x&gt;"};
  TBenchRandom random(11);
  while (xml.size() < size) {
    xml += "<w:p w:rsidR=\"00A1\"><w:pPr><w:pStyle w:val=\"Body\"/><w:jc w:val=\"left\"/></w:pPr>";
    const int runs = 1 + random.Next() % 5;
    for (int r = 0; r < runs; ++r) {
      xml += "<w:r><w:rPr><w:b/><w:sz w:val=\"22\"/></w:rPr><w:t xml:space=\"preserve\">";
      const int count = 5 + random.Next() % 30;
      for (int w = 0; w < count; ++w) {
        xml += words[random.Next() % 10];
        xml += ' ';
      }
      xml += "</w:t></w:r>";
    }
    xml += "</w:p>\r\n";
  }
  xml += "</w:body></w:document>\r\n";
  return xml;
}

void BM_LoadXMLTree(benchmark::State& state) {
  const std::string xml = MakeXML(10u << 20);
  for (auto _ : state) {
    // A new tree per round, so its destruction is timed along with the load.
    TZqCustomXMLTree tree;
    tree.LoadFromString(xml);
    benchmark::DoNotOptimize(tree.Tree()->Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(xml.size()));
}
// The count is fixed because one round already handles 10 MB.
BENCHMARK(BM_LoadXMLTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_WriteXMLTree(benchmark::State& state) {
  const std::string xml = MakeXML(10u << 20);
  TZqCustomXMLTree tree;
  tree.LoadFromString(xml);
  size_t written = 0;
  for (auto _ : state) {
    written = tree.AsString().size();
    benchmark::DoNotOptimize(written);
  }
  // The rate is based on the bytes produced, not on the size of the XML that was loaded.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
}
BENCHMARK(BM_WriteXMLTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Members of text that deflate to about three quarters of their size, so
// the package itself is about 50 MB.
std::string MakePackage() {
  TMemoryStream out;
  TZipArchive zip;
  zip.OpenWrite(out);
  TBenchRandom random(5);
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The limit applies to the compressed size. A random pick from 64 characters carries 6 bits per
  // byte, so a 4 MB member shrinks to about 3 MB and some 17 members are needed.
  for (int m = 0; out.Size() < (50 << 20); ++m) {
    std::string data(4u << 20, ' ');
    // The modulus 64 also keeps the array's closing NUL out of the data.
    for (char& c : data) c = alphabet[random.Next() % 64];
    const std::string name = "word/media/part" + std::to_string(m) + ".bin";
    zip.Add(name, data.data(), data.size());
  }
  // Must come before the copy below: a zip's central directory stands at its end, and without it
  // the members could not be listed.
  zip.Close();
  return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

void BM_InflatePackage(benchmark::State& state) {
  const std::string package = MakePackage();
  int64_t inflated = 0;
  for (auto _ : state) {
    TStringStream in{std::string_view(package)};
    TZipArchive zip;
    zip.OpenRead(in);
    // Reset in each round so that the counter reports one pass over the package, not the sum of
    // all rounds.
    inflated = 0;
    for (int32_t i = 0; i < zip.Count(); ++i)
      inflated += static_cast<int64_t>(zip.Extract(i).size());
    zip.Close();
  }
  // Throughput is measured in compressed bytes; the inflated volume is about a third larger and
  // appears only as a counter.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(package.size()));
  state.counters["package_MB"] = static_cast<double>(package.size()) / (1 << 20);
  state.counters["inflated_MB"] = static_cast<double>(inflated) / (1 << 20);
}
BENCHMARK(BM_InflatePackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
