// A form letter of two pages with 40 merge fields and a picture, merged for
// 1,000 records in a shown editor: each record reloads the template, fills
// the fields through the walk and lays the letter out again; a second
// measure also exports each merged letter as PDF.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench_application.h"
#include "pdf/ZQPDFZQ.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFEngineMerge.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

namespace {

constexpr int kRecords = 1000;
// Equal to the 40 paragraphs LetterRTF writes, since MakeTemplate puts one field into a paragraph
// and stops early when the paragraphs run out.
constexpr int kFields = 40;

// About two pages of letter text in 11-point Arial.
std::string LetterRTF() {
  // RTF gives paper sizes in twips, 1440 to the inch, so 11906 by 16838 is A4; \fs counts half
  // points, so 22 means 11 points.
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs22 ";
  const std::string line =
      "We thank you for your order and confirm the terms agreed with our office. "
      "Please find the details of the delivery below, and keep this letter. ";
  for (int p = 0; p < 40; ++p) rtf += "\\pard " + line + "\\par ";
  return rtf + "}";
}

// A small picture as PNG bytes.
TMemoryStream& Picture() {
  static TMemoryStream stream;
  // The static stream is filled on the first call; later calls find a size above zero and just
  // rewind it.
  if (stream.Size() == 0) {
    QImage image(160, 80, QImage::Format_RGB32);
    image.fill(0x336699);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    stream.Write(bytes.constData(), bytes.size());
  }
  // Writing leaves the position at the end, and an earlier reader may have moved it too, so the
  // caller gets it back at the first byte.
  stream.SetPosition(0);
  return stream;
}

// The template: the letter with a field in every paragraph and a picture
// in the first, saved in the native format.
bool MakeTemplate(TZqCustomRtfEdit& editor, TMemoryStream& out) {
  const std::string rtf = LetterRTF();
  TMemoryStream in;
  in.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  in.SetPosition(0);
  TZqRTFDataCollectionBase* doc = editor.RTFData();
  if (!doc->LoadFromStream(in, u"RTF", false) || !editor.CheckHasBody()) return false;
  TParagraph* par = editor.Memo()->Body()->FirstPar();
  for (int i = 0; i < kFields && par != nullptr; ++i, par = par->NextPar()) {
    // The pair of tags takes the attribute index of the paragraph's first character, and both tags
    // get the same name, Field0 to Field39.
    TZqTextObj* field = par->AppendNewObjectPair(zqobjMergeField, u"", par->GetCharAttr(0));
    const UnicodeString name = u"Field" + Utf8Decode(std::to_string(i));
    field->SetName(name);
    field->EndTag()->SetName(name);
  }
  TParagraph* first = editor.Memo()->Body()->FirstPar();
  // The loader is a temporary holder that reads the PNG; what goes into the text is the object its
  // ObjRef gives.
  TZqTextObj loader;
  loader.SetDataCollection(doc);
  if (!loader.LoadObjFromStream(u".png", &Picture(), doc) || loader.ObjRef() == nullptr) {
    return false;
  }
  // Insert is given no position, so the cursor is first put before the first character of the
  // first paragraph.
  doc->Cursor()->active_paragraph = first;
  doc->Cursor()->active_posinpar = 0;
  // The size 1440 by 720 keeps the 2 to 1 shape of the 160 by 80 picture.
  if (doc->ObjectEnv()->Insert(loader.ObjRef(), 1440, 720) == nullptr) return false;
  return editor.SaveToStream(out, u"QVX");
}

// Merges the letter for the given number of records, each exported as PDF
// into memory when asked.
void MergeLetters(benchmark::State& state, int records, bool exportPDF) {
  EnsureBenchApplication("merge_letter");
  TZqCustomRtfEdit editor(nullptr);
  editor.SetBounds(0, 0, 1200, 900);
  editor.HandleNeeded();
  editor.Show();
  editor.Widget()->show();
  PumpBenchMessages();
  TMemoryStream letter;
  if (!MakeTemplate(editor, letter)) {
    state.SkipWithError("the template was not made");
    return;
  }
  // The callback captures both counters by reference. The loop below moves record on, so one
  // callback gives each letter its own text, such as "Field3 of record 7".
  int record = 0;
  int64_t asked = 0;
  const TZqMailMergeGetTextEvent answer = [&record, &asked](TObject*, const UnicodeString& name,
                                                            TZqMMInsertTextContents* contents) {
    ++asked;
    contents->SetWideStringValue(name + u" of record " + Utf8Decode(std::to_string(record)));
  };
  TZqPDFExport exporter(nullptr);
  exporter.SetSource(&editor);
  exporter.SetFontMode(zqEmbedSubsetTrueType_UsedChar);
  exporter.SetCompressStreamMethod(zqCompressFlate);
  TMemoryStream pdf;
  exporter.SetInMemoryMode(true);
  exporter.SetStream(&pdf);
  int64_t merged = 0;
  int64_t pdfBytes = 0;
  using Clock = std::chrono::steady_clock;
  Clock::duration loading{};
  Clock::duration merging{};
  Clock::duration layout{};
  Clock::duration exporting{};
  for (auto _ : state) {
    for (record = 0; record < records; ++record) {
      const auto t0 = Clock::now();
      // Without the rewind the second record would start reading where the first load stopped.
      letter.SetPosition(0);
      if (!editor.LoadFromStream(letter, u"QVX", true)) {
        state.SkipWithError("the template did not reload");
        return;
      }
      const auto t1 = Clock::now();
      // The body is fetched after the reload, not kept from one record to the next, so no pointer
      // to an earlier letter's body is used. A failed cast gives null and ends the run with an
      // error.
      auto* body = dynamic_cast<TZqRTFDataBlockEd*>(editor.Memo()->Body());
      if (body == nullptr || !body->MergeText(&editor, answer, false, u"", u"", nullptr, nullptr,
                                              nullptr, zqobjMergeField, {})) {
        state.SkipWithError("the letter was not merged");
        return;
      }
      const auto t2 = Clock::now();
      editor.ReformatAll(false, false);
      const auto t3 = Clock::now();
      if (exportPDF) {
        // Clearing first makes pdf.Size() the size of this letter alone before it is added to the
        // total.
        pdf.Clear();
        exporter.Print();
        pdfBytes += pdf.Size();
        exporting += Clock::now() - t3;
      }
      loading += t1 - t0;
      merging += t2 - t1;
      layout += t3 - t2;
      ++merged;
    }
  }
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // The editor still holds the last merged letter, so this count shows whether the picture came
  // through the reload and the merge.
  int images = 0;
  for (TParagraph* p = editor.Memo()->Body()->FirstPar(); p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (TZqTextObj* obj = p->GetObjectRef(i); obj != nullptr && obj->IsImage()) ++images;
    }
  }
  state.counters["records"] = static_cast<double>(merged);
  // The average number of questions to the callback per letter: 40,000 over 1,000 records give 40.
  state.counters["fields"] = merged > 0 ? static_cast<double>(asked) / merged : 0;
  state.counters["pictures"] = images;
  state.counters["reload_ms"] = ms(loading);
  state.counters["merge_ms"] = ms(merging);
  state.counters["layout_ms"] = ms(layout);
  state.counters["pages"] = static_cast<double>(editor.Memo()->PaintPageCount());
  if (exportPDF) {
    state.counters["export_ms"] = ms(exporting);
    state.counters["pdf_kB_per_letter"] = merged > 0 ? pdfBytes / 1024.0 / merged : 0;
  }
}

void BM_MergeLetter1000Records(benchmark::State& state) { MergeLetters(state, kRecords, false); }
// One iteration covers all 1,000 records, so a reported time of 5,000 ms would mean 5 ms a letter.
BENCHMARK(BM_MergeLetter1000Records)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same letters each exported as PDF (fonts embedded as used, streams
// compressed).
void BM_MergeLetter1000RecordsToPDF(benchmark::State& state) {
  MergeLetters(state, kRecords, true);
}
BENCHMARK(BM_MergeLetter1000RecordsToPDF)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
