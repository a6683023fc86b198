// A document laid out by the page formatter with fixed character metrics:
// every character 10 pixels wide (line breaks 0), 20 high, base line 16,
// at 96 pixels per inch, so that layouts are the same on every machine.
// Shared by the formatter tests and the page-layout benchmark.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFFormatter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"

namespace formatter_test {

constexpr int32_t kCharWidth = 10;
constexpr int32_t kCharHeight = 20;
constexpr int32_t kCharBase = 16;
constexpr int32_t kResolution = 96;
constexpr int32_t kNumberWidth = 30;

class FixedMetricsEngine : public TZqRTFEngineEdit {
public:
  using TZqRTFEngineEdit::TZqRTFEngineEdit;
  void InitializePar(TZqRTFDataBlock* block, TParagraph* par, int32_t, int32_t) override {
    if (par == nullptr) return;
    if (block != nullptr && block->_TestNumberOnly) {
      block->_TestNumberOnlyWidth = kNumberWidth;
      return;
    }
    par->NeedCharPos();
    for (int32_t i = 0; i < par->CharCount; ++i) {
      TZqCharPos cp;
      cp.Width = par->CharItem[static_cast<size_t>(i)] == 10 ? 0 : kCharWidth;
      cp.Height = kCharHeight;
      cp.BASE = kCharBase;
      cp.xoff = 0;
      par->CharPos.Set(static_cast<size_t>(i), cp);
    }
    par->_DefaultHeight = kCharHeight;
    par->_DefaultBase = kCharBase;
    par->_DefaultWidth = kCharWidth;
    InitParPadding(block, par);
    par->prop.Exclude(paprMustInit);
    ++measured;
  }
  UnicodeString MeasureObject(const TZqMeasureObjectMode&, TParagraph*, int32_t, int32_t, int32_t,
                              int32_t, int32_t, int32_t, TZqVirtPage*, int32_t& w, int32_t& h,
                              TZqTextObj*&, TCanvas*, int32_t, bool&) override {
    w = objectWidth;
    h = objectHeight;
    return UnicodeString();
  }
  int32_t measured = 0;
  int32_t objectWidth = 16;
  int32_t objectHeight = 16;
};

// Records every status report, empty texts included.
class StatusDocument : public TZqRTFDataCollection {
public:
  using TZqRTFDataCollection::TZqRTFDataCollection;
  void StatusMsg(int32_t Code, const UnicodeString& Msg) override {
    statuses.emplace_back(Code, Msg);
  }
  std::vector<std::pair<int32_t, UnicodeString>> statuses;
};

// A document with its own properties and a measuring engine; keep rules
// of the second pass are off unless a test asks for them.
struct LayoutDoc {
  explicit LayoutDoc(TZqRTFDataBlockClass itemClass = nullptr)
      : doc(itemClass, &props), engine(nullptr) {
    // The screen resolution of the start-up, 96 pixels per inch.
    props.SetAlwaysFormatWithScreenRes(true);
    doc.SetFormatOptionsEx2(0);
    engine.SetRTFDataOrProps(&doc, nullptr);
    engine.RTFData();
    body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  }

  TParagraph* Add(const std::u16string& text) {
    TParagraph* par = started ? body->AppendNewPar(true) : body->FirstPar();
    started = true;
    par->Insert(par->CharCount, text, 0);
    par->prop.Include(paprMustInit);
    return par;
  }
  // A paragraph of words of `length` letters separated by blanks, `chars`
  // characters in all.
  TParagraph* AddWords(int32_t chars, int32_t length = 6) {
    std::u16string text;
    for (int32_t i = 0; i < chars; ++i) {
      text += (i % (length + 1)) == length ? u' ' : static_cast<char16_t>(u'a' + i % 26);
    }
    return Add(text);
  }
  void Layout() { body->Reformat(0, -1, nullptr, nullptr); }
  int32_t Pages() const { return body->PageList().Count(); }
  TZqVirtPage* Page(int32_t i) const { return body->PageList().Get(i); }
  // The text area of the first page.
  int32_t TextHeight() {
    TZqVirtPage* page = body->GetPages(0);
    return page->GetFreeRect(0)->maxh;
  }
  int32_t TextWidth() {
    TZqVirtPage* page = body->GetPages(0);
    return page->GetFreeRect(0)->w;
  }
  int32_t LinesPerPage() { return TextHeight() / kCharHeight; }
  int32_t CharsPerLine() { return TextWidth() / kCharWidth; }

  TZqRTFProps props;
  StatusDocument doc;
  FixedMetricsEngine engine;
  TZqRTFDataBlock* body = nullptr;
  bool started = false;
};

// A table after `after` with one row per entry of `rows`, each a list of
// cell texts; the cells wait to be measured.
inline TParagraph* AddTable(TParagraph* after, const std::vector<std::vector<std::u16string>>& rows) {
  TParagraph* table = TParagraph::CreateTable(after);
  TParagraph* last = nullptr;
  for (const auto& cells : rows) {
    std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
    style->SetLastRow(last);
    for (const std::u16string& text : cells) style->InputCell()->Insert(0, text, 0);
    last = table->EndRow(std::move(style));
  }
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      cell->prop.Include(paprMustInit);
    }
  }
  return table;
}

}  // namespace formatter_test
