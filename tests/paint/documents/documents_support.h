// Whole documents read by this system's readers, laid out by the page
// formatter with measured fonts and painted by the page painter into a
// recorded metafile: the painted texts with their reference points, and
// the places of the page's lines and images, for checks of what a user
// sees on a page.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/emf_format.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/platform/gdi/emf_test_support.h"

namespace documents_test {

// Layout and painting both at 600 pixels per inch, so that painted
// coordinates are layout units.
constexpr int32_t kRes = 600;

// One text output of a painted page: its characters, the reference point
// (left end of the base line) and the font height.
struct PaintedText {
  std::u16string text;
  int32_t x = 0;
  int32_t y = 0;
  int32_t fontHeight = 0;
};

class LaidOutDocument {
public:
  // Reads the bytes in the named format ("RTF", ".docx", ".html"...) and
  // lays the body out.
  bool Load(const std::string& bytes, const UnicodeString& format) {
    doc = engine.RTFData();
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    if (!doc->LoadFromStream(stream, format, false)) return false;
    return Format();
  }
  bool LoadFile(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buffer[65536];
      size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
      std::fclose(f);
    } else {
      return false;
    }
    const size_t dot = path.rfind('.');
    return Load(bytes, Utf8Decode(dot == std::string::npos ? std::string("RTF") : path.substr(dot)));
  }
  // Lays the body out again (after a change of the document's options).
  bool Format() {
    doc->UpdateReformatMode(true, true);
    body = doc->Get(zqIsBody, zqraOnAllPages, u"");
    if (body == nullptr) return false;
    engine.FDisplayedText = body;
    body->Reformat(0, -1, nullptr, nullptr);
    engine.InitializePaintPages();
    return true;
  }

  // The texts painted on paint page nr, in painting order.
  std::vector<PaintedText> Paint(int32_t nr) {
    std::vector<PaintedText> out;
    int32_t height = 0;
    std::vector<TTestEmfRecord> records = RecordCanvasDrawing([&](TCanvas& canvas) {
      engine.PaintRTFPage(nr, 0, 0, 0, 0, &canvas, TZqPaintModes{}, kRes, kRes, -1, -1, {},
                          nullptr);
    });
    for (const TTestEmfRecord& r : records) {
      auto at = [&](size_t offset) {
        int32_t v = 0;
        if (offset + 4 <= r.bytes.size()) std::memcpy(&v, r.bytes.data() + offset, 4);
        return v;
      };
      if (r.type == EMR_EXTCREATEFONTINDIRECTW) height = at(12);
      if (r.type != EMR_EXTTEXTOUTW) continue;
      PaintedText t;
      t.x = at(36);
      t.y = at(40);
      t.fontHeight = height;
      const int32_t n = at(44), off = at(48);
      for (int32_t i = 0; i < n; ++i) {
        char16_t c = 0;
        if (static_cast<size_t>(off + 2 * i + 2) <= r.bytes.size()) {
          std::memcpy(&c, r.bytes.data() + off + 2 * i, 2);
        }
        t.text.push_back(c);
      }
      out.push_back(std::move(t));
    }
    return out;
  }

  // All texts of the page in painting order, each followed by "|" (the
  // painter draws field texts in a pass of their own, before the text).
  std::string Joined(int32_t nr) {
    std::string s = "|";
    for (const PaintedText& t : Paint(nr)) s += Utf8Encode(t.text) + "|";
    return s;
  }

  // The first top-level body paragraph whose text contains the words.
  TParagraph* ParWith(std::u16string_view words) {
    for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->Next()) {
      if (p->WideText().find(words) != UnicodeString::npos) return p;
    }
    return nullptr;
  }
  // The page line reference of the paragraph's line (-1: none).
  const TZqVirtPageImageLineRef* LineOf(TParagraph* par, int32_t lineNr, int32_t* page = nullptr) {
    for (int32_t i = 0; i < body->PageList().Count(); ++i) {
      TZqVirtPage* pg = body->PageList().Get(i);
      for (int32_t k = 0; k < pg->LineCount(); ++k) {
        const TZqVirtPageImageLineRef& ref = pg->fLineRes[static_cast<size_t>(k)];
        if (ref.Par == par && ref.LineNr == lineNr) {
          if (page != nullptr) *page = i;
          return &ref;
        }
      }
    }
    return nullptr;
  }

  TZqRTFEnginePaint engine{nullptr};
  TZqRTFDataCollectionBase* doc = nullptr;
  TZqRTFDataBlock* body = nullptr;
};

inline std::string DocumentsDataPath(const std::string& name) {
  return std::string(ZQ_TEST_DATA_DIR) + "/" + name;
}

}  // namespace documents_test
