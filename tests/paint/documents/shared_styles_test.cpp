// A document whose properties (styles, fonts, attributes) another document
// shares that holds no text, as a strip that builds its pages from the
// styles does while the document is cleared: a file loaded after another
// one is laid out and painted with its own styles only, as when it is
// loaded first.
#include <cstdlib>
#include <set>
#include <string>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "tests/paint/documents/documents_support.h"

using namespace documents_test;

namespace {

struct TSharedStylesLoad {
  std::set<std::string> Styles;
  int32_t Pages = 0;
  int32_t BodyFontHeight = 0;  // of the painted body text, in pixels at kRes
};

TSharedStylesLoad LoadSharingStyles(const char* before) {
  TSharedStylesLoad result;
  LaidOutDocument d;
  d.doc = d.engine.RTFData();
  TZqRTFDataCollection view(nullptr, d.doc->RTFProps());
  view.Clear(false, false);
  if (before != nullptr) {
    EXPECT_TRUE(d.LoadFile(DocumentsDataPath(before)));
    d.doc->Clear(true, true);
  }
  EXPECT_TRUE(d.LoadFile(DocumentsDataPath("app/based-body.rtf")));
  TZqRTFStyleCollection* styles = d.doc->RTFProps()->ParStyles();
  for (int32_t i = 0; i < styles->Count(); ++i) {
    result.Styles.insert(Utf8Encode(styles->Items(i)->Name()));
  }
  result.Pages = d.body->PageList().Count();
  for (const PaintedText& text : d.Paint(0)) {
    if (Utf8Encode(text.text).find("second") != std::string::npos) {
      result.BodyFontHeight = text.fontHeight;
    }
  }
  return result;
}

TEST(SharedStyleProperties, AFileLoadedAfterAnotherIsLaidOutAsWhenLoadedFirst) {
  const TSharedStylesLoad first = LoadSharingStyles(nullptr);
  EXPECT_EQ(first.Styles, (std::set<std::string>{"Normal", "Heading", "Text Body"}));
  EXPECT_EQ(first.Pages, 1);
  // "Text Body" sets no size: it takes the 12 points of "Normal".
  EXPECT_EQ(std::abs(first.BodyFontHeight), 12 * kRes / 72);
  const TSharedStylesLoad after = LoadSharingStyles("app/other-styles.rtf");
  EXPECT_EQ(after.Styles, first.Styles);
  EXPECT_EQ(after.Pages, first.Pages);
  EXPECT_EQ(after.BodyFontHeight, first.BodyFontHeight);
}

}  // namespace
