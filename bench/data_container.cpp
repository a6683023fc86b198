// Saving and loading a document that carries one large attached file (a
// data container as Insert Embedded Data makes it, no picture of its own),
// in RTF and in the native format, through files on disk as a user's save
// and open go; and copying the container into another document.
//
// RTF is written with the object's bytes in binary and, as with binary
// turned off, in hexadecimal text. A paste of the container's own copy
// over the selection that holds it runs in a shown editor.
//
// Arguments: the file's size in MiB. Counters: the speed over the file's
// bytes, and the peak memory the first save or load added (peak_MB, and
// peak_x_file over the attached file's size).
#include <benchmark/benchmark.h>

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_application.h"
#include "peak_memory.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace {

std::string FilePath(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name;
}

// A document of two lines with the container between them; the file's
// bytes run through every value.
void FillDocument(TZqRTFDataCollectionBase& doc, int64_t fileBytes) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  TParagraph* par = body->AppendNewPar(true);
  par->Insert(0, u"The attached archive: ", 0);
  auto container = std::make_unique<TZqODataContainer>(&doc);
  {
    TMemoryStream file;
    file.SetSize(fileBytes);
    uint8_t* bytes = file.Memory();
    for (int64_t i = 0; i < fileBytes; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + 3 + i / 251) & 0xFF);
    file.SetPosition(0);
    AnsiString streamName;
    container->AddDataStream(&file, 0, streamName, u"archive.zip", 0);
  }
  container->SetIcon(zqemPushPin);
  container->AddParam(u"Contents", u"archive.zip");
  container->SetUniFileName(u"archive.zip");
  TZqTextObj* holder = par->AppendNewObject(zqobjImage, 0);
  holder->SetWidth(1440);
  holder->SetHeight(1440);
  holder->SetObjRef(container.release());
  par->Insert(par->CharCount, u" and a line after it.", 0);
}

int64_t HeldBytes(TZqRTFDataCollectionBase& doc) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (!p->IsCharObject(i)) continue;
      auto* container = dynamic_cast<TZqODataContainer*>(p->GetObjectRef(i)->ObjRef());
      if (container == nullptr) continue;
      TMemoryStream* s = container->GetOLEData(TZqODataContainer::StreamNameForMode(0));
      return s != nullptr ? s->Size() - ZqDataElementHeaderSize : 0;
    }
  }
  return 0;
}

bool SaveFile(TZqRTFDataCollectionBase& doc, const UnicodeString& format, const std::string& path) {
  TFileStream file(Utf8Decode(path), fmCreate);
  return doc.SaveToStream(file, format);
}

void Report(benchmark::State& state, int64_t fileBytes, int64_t peak) {
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(fileBytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fileBytes);
}

void SaveBenchmark(benchmark::State& state, const char16_t* format, const char* name) {
  const int64_t fileBytes = state.range(0) << 20;
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  FillDocument(doc, fileBytes);
  const std::string path = FilePath(name);
  const int64_t start = StartPeak();
  if (!SaveFile(doc, format, path)) state.SkipWithError("save failed");
  const int64_t peak = PeakSince(start);
  KeepFreedMemory();
  for (auto _ : state) {
    if (!SaveFile(doc, format, path)) state.SkipWithError("save failed");
  }
  std::remove(path.c_str());
  Report(state, fileBytes, peak);
}

void LoadBenchmark(benchmark::State& state, const char16_t* format, const char* name) {
  const int64_t fileBytes = state.range(0) << 20;
  const std::string path = FilePath(name);
  {
    TZqRTFProps props;
    TZqRTFDataCollectionBase doc(&props);
    FillDocument(doc, fileBytes);
    if (!SaveFile(doc, format, path)) state.SkipWithError("save failed");
  }
  int64_t peak = 0;
  {
    TZqRTFProps props;
    TZqRTFDataCollectionBase doc(&props);
    const int64_t start = StartPeak();
    if (!doc.LoadFromFile(Utf8Decode(path), format, false)) state.SkipWithError("load failed");
    peak = PeakSince(start);
    if (HeldBytes(doc) != fileBytes) state.SkipWithError("the file did not come back whole");
  }
  KeepFreedMemory();
  for (auto _ : state) {
    state.PauseTiming();
    auto props = std::make_unique<TZqRTFProps>();
    auto doc = std::make_unique<TZqRTFDataCollectionBase>(props.get());
    state.ResumeTiming();
    if (!doc->LoadFromFile(Utf8Decode(path), format, false)) state.SkipWithError("load failed");
    state.PauseTiming();
    doc.reset();
    props.reset();
    state.ResumeTiming();
  }
  std::remove(path.c_str());
  Report(state, fileBytes, peak);
}

void BM_SaveAttachedFileRTF(benchmark::State& state) { SaveBenchmark(state, u"RTF", "container.rtf"); }
void BM_SaveAttachedFileRTFHex(benchmark::State& state) {
  SaveBenchmark(state, u"RTF-nobinary,", "container-hex.rtf");
}
void BM_SaveAttachedFileQVX(benchmark::State& state) { SaveBenchmark(state, u"QVX", "container.qvx"); }
void BM_LoadAttachedFileRTF(benchmark::State& state) { LoadBenchmark(state, u"RTF", "container.rtf"); }
void BM_LoadAttachedFileQVX(benchmark::State& state) { LoadBenchmark(state, u"QVX", "container.qvx"); }
void BM_LoadAttachedFileRTFHex(benchmark::State& state) {
  LoadBenchmark(state, u"RTF-nobinary,", "container-hex.rtf");
}

// The container copied into another document (copy and paste between two
// documents goes this way).
void BM_CopyAttachedFile(benchmark::State& state) {
  const int64_t fileBytes = state.range(0) << 20;
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  FillDocument(doc, fileBytes);
  TParagraph* par = doc.Get(zqIsBody, zqraOnAllPages, u"")->FirstPar();
  TZqObject* container = nullptr;
  for (int32_t i = 0; i < par->CharCount && container == nullptr; ++i) {
    if (par->IsCharObject(i)) container = par->GetObjectRef(i)->ObjRef();
  }
  TZqRTFProps otherProps;
  TZqRTFDataCollectionBase other(&otherProps);
  const int64_t start = StartPeak();
  { std::unique_ptr<TZqObject> first = container->CreateCopy(&other); }
  const int64_t peak = PeakSince(start);
  KeepFreedMemory();
  for (auto _ : state) {
    std::unique_ptr<TZqObject> copy = container->CreateCopy(&other);
    benchmark::DoNotOptimize(copy.get());
  }
  Report(state, fileBytes, peak);
}

// The selection holding the container copied, then that copy pasted over
// it again (which changes nothing), in a shown editor. The copy and the
// selection made again after each paste are not timed.
void BM_PasteOverAttachedFile(benchmark::State& state) {
  const int64_t fileBytes = state.range(0) << 20;
  EnsureBenchApplication("data_container");
  TZqCustomRtfEdit editor(nullptr);
  editor.SetBounds(0, 0, 1200, 900);
  editor.HandleNeeded();
  editor.Show();
  editor.Widget()->show();
  FillDocument(*editor.RTFData(), fileBytes);
  if (!editor.CheckHasBody()) {
    state.SkipWithError("no document");
    return;
  }
  editor.ReformatAll(false, false);
  PumpBenchMessages();
  editor.SelectAll();
  editor.CopyToClipboard(false);
  auto chars = [&editor]() {
    int64_t n = 0;
    for (TParagraph* p = editor.RTFData()->Get(zqIsBody, zqraOnAllPages, u"")->FirstPar();
         p != nullptr; p = p->Next()) {
      n += p->CharCount + 1;
    }
    return n;
  };
  const int64_t text = chars();
  int64_t peak = 0;
  {
    editor.SelectAll();
    const int64_t start = StartPeak();
    editor.PasteFromClipboard(zqPasteStandard);
    peak = PeakSince(start);
  }
  if (HeldBytes(*editor.RTFData()) != fileBytes || chars() != text) {
    state.SkipWithError("the paste changed the document");
  }
  KeepFreedMemory();
  for (auto _ : state) {
    state.PauseTiming();
    editor.SelectAll();
    state.ResumeTiming();
    editor.PasteFromClipboard(zqPasteStandard);
  }
  Report(state, fileBytes, peak);
}

void AttachedFileSizes(benchmark::internal::Benchmark* b) {
  b->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
BENCHMARK(BM_SaveAttachedFileRTF)->Apply(AttachedFileSizes);
BENCHMARK(BM_SaveAttachedFileRTFHex)->Apply(AttachedFileSizes);
BENCHMARK(BM_SaveAttachedFileQVX)->Apply(AttachedFileSizes);
BENCHMARK(BM_LoadAttachedFileRTF)->Apply(AttachedFileSizes);
BENCHMARK(BM_LoadAttachedFileRTFHex)->Apply(AttachedFileSizes);
BENCHMARK(BM_LoadAttachedFileQVX)->Apply(AttachedFileSizes);
BENCHMARK(BM_CopyAttachedFile)->Apply(AttachedFileSizes);
BENCHMARK(BM_PasteOverAttachedFile)->Apply(AttachedFileSizes);

}  // namespace
