// A paint engine with a document read from RTF and laid out by the
// formatter at the printer's resolution, without any window, behind the
// control interface the editor-bound export takes as its source; and the
// documents the export tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace pdf_editor_export_support {

// The control double: the engine is the control's, the document the
// engine's own; Invalidate is counted.
class TEngineSource : public TComponent, public TZqCustomRTFControl {
public:
  TEngineSource() : TComponent(nullptr) {}
  ~TEngineSource() override { Destroying(); }

  void DoUpdateState(int32_t) override {}
  TZqRTFDataCollectionBase* GetRTData() override { return engine.RTFData(); }
  TZqRTFEngineBasis* GetRTFEngine() override { return &engine; }
  TComponent* GetControlComponent() override { return this; }
  void Invalidate() override { ++invalidated; }

  // Reads RTF into the document and lays it out at the printer's
  // resolution; false when the reader refused it.
  bool Load(const std::string& rtf) {
    TZqRTFDataCollectionBase* doc = engine.RTFData();
    TMemoryStream stream;
    stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    stream.SetPosition(0);
    if (!doc->LoadFromStream(stream, u"RTF", false)) return false;
    doc->UpdateReformatMode(true, true);
    LayOut();
    return true;
  }
  // Lays the body out again and makes the paint pages.
  void LayOut() {
    TZqRTFDataBlock* body = Body();
    engine.FDisplayedText = body;
    body->Reformat(0, -1, nullptr, nullptr);
    engine.InitializePaintPages();
  }
  TZqRTFDataBlock* Body() { return engine.RTFData()->Get(zqIsBody, zqraOnAllPages, u""); }
  // The first body paragraph whose text starts with the given text.
  TParagraph* Find(const std::u16string& start) {
    for (TParagraph* p = Body()->FirstPar(); p != nullptr; p = p->NextPar()) {
      const UnicodeString t = p->GetText(false, false, false);
      if (t.compare(0, start.size(), start) == 0) return p;
    }
    return nullptr;
  }

  TZqRTFEnginePaint engine{nullptr};
  int invalidated = 0;
};

// A 24 x 16 PNG picture, red on the left half and blue on the right, as
// hexadecimal digits for an RTF picture group.
inline std::string PngHex() {
  TBitmap bmp(24, 16, pf24bit);
  bmp.Canvas().Brush().SetStyle(bsSolid);
  bmp.Canvas().Brush().SetColor(clRed);
  bmp.Canvas().FillRect(RECT{0, 0, 12, 16});
  bmp.Canvas().Brush().SetColor(clBlue);
  bmp.Canvas().FillRect(RECT{12, 0, 24, 16});
  TPNGImage png;
  png.Assign(bmp);
  TMemoryStream out;
  png.SaveToStream(out);
  std::string hex;
  const auto* bytes = static_cast<const uint8_t*>(out.Memory());
  static const char digits[] = "0123456789abcdef";
  for (int64_t i = 0; i < out.Size(); ++i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 15];
  }
  return hex;
}

// Three sections: A4 portrait, Letter landscape and A5 portrait, each
// starting a page. Headings carry outline levels through their styles
// (\toc); "Heading three" follows level 1 directly; "Deep heading" has
// level 12. A table of two rows, a picture, a link to a web address, a
// link to a bookmark on the third page and the bookmark itself.
inline std::string ThreeSectionRtf() {
  std::string rtf =
      "{\\rtf1\\ansi\\deff0"
      "{\\fonttbl{\\f0\\froman Liberation Serif;}{\\f1\\fswiss Liberation Sans;}}"
      "{\\stylesheet{\\s0 Normal;}"
      "{\\s1\\sbasedon0\\toc1\\sb240\\sa120\\qc\\f1\\fs32\\b Heading 1;}"
      "{\\s2\\sbasedon0\\toc2\\sb120\\sa60\\f1\\fs28\\b Heading 2;}"
      "{\\s3\\sbasedon0\\toc3\\li360\\ri240\\fi-180\\sl-300\\qj\\f1\\fs24\\b Heading 3;}}"
      "\\paperw11906\\paperh16838"
      "\\sectd\\pgwsxn11906\\pghsxn16838\\margl1440\\margr1440\\margt1440\\margb1440"
      "\\pard\\plain\\s1\\f1\\fs32\\b Introduction\\par"
      "\\pard\\plain\\s3\\f1\\fs24\\b Heading three\\par"
      "\\pard\\plain\\f0\\fs24 Alpha paragraph with a "
      "{\\field{\\*\\fldinst HYPERLINK \"http://example.org/web\"}{\\fldrslt web link}}"
      " and a {\\field{\\*\\fldinst HYPERLINK \\\\l \"target\"}{\\fldrslt jump link}} in it.\\par"
      "\\trowd\\cellx3000\\cellx6000"
      "\\pard\\plain\\intbl\\f0\\fs24 Cell one\\cell Cell two\\cell\\row"
      "\\trowd\\cellx3000\\cellx6000"
      "\\pard\\plain\\intbl\\f0\\fs24 Cell three\\cell Cell four\\cell\\row"
      "\\pard\\plain\\f0\\fs24 Picture {\\pict\\pngblip\\picw24\\pich16"
      "\\picwgoal720\\pichgoal480 " +
      PngHex() +
      "} after it.\\par"
      "\\sect\\sectd\\sbkpage\\lndscpsxn\\pgwsxn15840\\pghsxn12240"
      "\\margl1440\\margr1440\\margt1440\\margb1440"
      "\\pard\\plain\\s2\\f1\\fs28\\b Second section\\par"
      "\\pard\\plain\\toc12\\f0\\fs24 Deep heading\\par"
      "\\pard\\plain\\f0\\fs24 Bravo paragraph on Letter paper.\\par"
      "\\sect\\sectd\\sbkpage\\pgwsxn8391\\pghsxn11906"
      "\\margl1080\\margr1080\\margt1080\\margb1080"
      "\\pard\\plain\\f0\\fs24 Numbered heading\\par"
      "\\pard\\plain\\f0\\fs24 Charlie {\\*\\bkmkstart target}mark{\\*\\bkmkend target}"
      " on A5.\\par}";
  return rtf;
}

// A source with the three-section document laid out; "Numbered heading"
// gets ParIsOutline 1 and NumberLevel 4.
inline void LoadThreeSections(TEngineSource& source) {
  ASSERT_TRUE(source.Load(ThreeSectionRtf()));
  TParagraph* numbered = source.Find(u"Numbered heading");
  ASSERT_NE(numbered, nullptr);
  numbered->ASet(ZqAT_ParIsOutline, 1);
  numbered->ASet(ZqAT_NumberLevel, 4);
  source.LayOut();
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace pdf_editor_export_support
