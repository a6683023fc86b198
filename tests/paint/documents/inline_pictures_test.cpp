// Inline pictures as a user sees them: a picture in a line of text stands
// on the base line like a large letter, the text beside it on the same
// base line at the picture's bottom edge, and the caret next to it is as
// tall as the text, not as the picture.
#include <algorithm>
#include <vector>

#include "source/model/ZqTextObj.h"
#include "tests/paint/documents/documents_support.h"

using namespace documents_test;

namespace {

// The placed picture of the page for the object, after painting (the
// painter moves inline pictures to where it draws them).
TZqVirtPageImage* PlacedPicture(TZqVirtPage* page, const TZqTextObj* obj) {
  for (int32_t i = 0; i < page->ImageRefCount(); ++i) {
    if (page->GetImageRef(i)->textobj == obj) return page->GetImageRef(i);
  }
  return nullptr;
}

int32_t PicturePos(TParagraph* par) {
  for (int32_t i = 0; i < par->CharCount; ++i) {
    if (par->IsCharObject(i) && par->GetObjectRef(i)->ObjType() == zqobjImage) return i;
  }
  return -1;
}

struct PictureCase {
  const char* file;
  const char16_t* words;   // text of the picture's paragraph
  const char16_t* before;  // the painted run before the picture on its line (or nullptr)
  const char16_t* after;   // the painted run after it
  int32_t page;
};

class InlinePictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(InlinePictures, StandOnTheBaseLineBesideTheText) {
  const PictureCase& c = GetParam();
  LaidOutDocument d;
  ASSERT_TRUE(d.LoadFile(DocumentsDataPath(c.file)));
  TParagraph* par = d.ParWith(c.words);
  ASSERT_NE(par, nullptr);
  const int32_t at = PicturePos(par);
  ASSERT_GE(at, 0);
  const int32_t lineNr = par->LineOfPos(at, false);
  int32_t pageNr = -1;
  const TZqVirtPageImageLineRef* line = d.LineOf(par, lineNr, &pageNr);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(pageNr, c.page);
  const std::vector<PaintedText> texts = d.Paint(pageNr);
  TZqVirtPage* page = d.body->PageList().Get(pageNr);
  const TZqVirtPageImage* picture = PlacedPicture(page, par->GetObjectRef(at));
  ASSERT_NE(picture, nullptr);
  const int32_t baseLine = line->Y + line->tybase;
  // The picture's bottom on the base line, its top inside the line.
  EXPECT_LE(std::abs(picture->y + picture->h - baseLine), 1)
      << "picture " << picture->y << "+" << picture->h << ", base line " << baseLine;
  EXPECT_GE(picture->y, line->Y);
  // The line holds the text's descent below the picture.
  EXPECT_GT(line->Y + line->h, baseLine);
  // The text on both sides is painted on the same base line.
  for (const char16_t* words : {c.before, c.after}) {
    if (words == nullptr) continue;
    const auto it = std::find_if(texts.begin(), texts.end(), [&](const PaintedText& t) {
      return t.text.find(words) != std::u16string::npos && t.y >= line->Y &&
             t.y <= line->Y + line->h;
    });
    ASSERT_NE(it, texts.end()) << Utf8Encode(words);
    EXPECT_LE(std::abs(it->y - baseLine), 1) << Utf8Encode(words);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, InlinePictures,
    ::testing::Values(
        PictureCase{"paint/documents/picture.rtf", u"Before", u"Before", u"after", 0},
        // The sample's picture of two hills, at the start of a line of its
        // second page.
        PictureCase{"editor/welcome.rtf", u"two green hills", nullptr, u"sentence", 1}));

TEST(InlinePictureCaret, AsTallAsTheTextBesideThePicture) {
  LaidOutDocument d;
  ASSERT_TRUE(d.LoadFile(DocumentsDataPath("paint/documents/picture.rtf")));
  TParagraph* par = d.ParWith(u"Before");
  ASSERT_NE(par, nullptr);
  const int32_t at = PicturePos(par);
  ASSERT_GT(at, 0);
  int32_t tx = 0, ty = 0, tw = 0, th = 0;
  ASSERT_TRUE(d.engine.GetCursorXYWH(tx, ty, tw, th, par, 0));
  const struct {
    int32_t pos;
    const char* where;
  } cases[] = {{at, "before the picture"}, {at + 1, "after the picture"}};
  for (const auto& c : cases) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(d.engine.GetCursorXYWH(x, y, w, h, par, c.pos)) << c.where;
    EXPECT_LE(std::abs(h - th), 1) << c.where;
    EXPECT_LE(std::abs((y + h) - (ty + th)), 1) << c.where << ": the same bottom as the text's";
  }
  // A paragraph that is only a picture: its caret is the text's height of
  // the paragraph, its bottom where the picture ends.
  TParagraph* alone = par->NextPar();
  ASSERT_NE(alone, nullptr);
  ASSERT_EQ(PicturePos(alone), 0);
  int32_t x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(d.engine.GetCursorXYWH(x, y, w, h, alone, 0));
  EXPECT_LT(h, 2 * th);
}

}  // namespace
