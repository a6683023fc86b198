// Fields whose result the file stores and which this program does not
// evaluate (REF, PAGEREF to another file's page, STYLEREF, fields of
// unknown names) show that result on the page and keep it when the
// document is saved; only a field without any result shows the "*"
// placeholder, which is never saved as its result. Fields the program
// evaluates (PAGE, DATE) show their own value.
#include <cstdlib>
#include <string>
#include <vector>

#include "source/model/ZqTextObj.h"
#include "tests/paint/documents/documents_support.h"
#include "tests/platform/rtl/fixed_now.h"

using namespace documents_test;

namespace {

// The header's texts painted on page 0.
std::string AllTexts(LaidOutDocument& d) { return d.Joined(0); }

TEST(StoredFields, RtfResultsShownAndKept) {
  LaidOutDocument d;
  ASSERT_TRUE(d.LoadFile(DocumentsDataPath("paint/documents/fields.rtf")));
  const std::string painted = AllTexts(d);
  // REF with its stored result, PAGEREF to a page the result names,
  // an unknown field with its result; the field without one shows "*".
  for (const char* shown : {"|Title|", "|42|", "|stored|", "|*|"}) {
    EXPECT_NE(painted.find(shown), std::string::npos) << shown << " in " << painted;
  }
  EXPECT_EQ(painted.find("*"), painted.find("|*|") + 1) << "only the empty field shows *";
  // Painting left the stored results as they were, and the placeholder
  // went nowhere.
  TParagraph* par = d.ParWith(u"See ");
  ASSERT_NE(par, nullptr);
  int fields = 0;
  for (int32_t i = 0; i < par->CharCount; ++i) {
    if (!par->IsCharObject(i)) continue;
    TZqTextObj* obj = par->GetObjectRef(i);
    if (obj->Name() == u"MYFIELD") {
      EXPECT_EQ(obj->Params(), u"stored");
      ++fields;
    }
    if (obj->Name() == u"EMPTYFIELD") {
      EXPECT_EQ(obj->Params(), u"");
      ++fields;
    }
  }
  EXPECT_EQ(fields, 2);
}

TEST(StoredFields, DocxResultsShownInBodyAndHeader) {
  // The DATE field shows the clock's year, not the one the file stored.
  rtl_test::TFixedNow clock(EncodeDate(2031, 5, 6));
  LaidOutDocument d;
  ASSERT_TRUE(d.LoadFile(DocumentsDataPath("paint/documents/notes-and-fields.docx")));
  const std::string painted = AllTexts(d);
  // Body: REF and PAGEREF with their stored results, a simple DATE field
  // with its picture switch; header: STYLEREF's result and the page.
  for (const std::string& shown :
       {std::string("|Title|"), std::string("|42|"), std::string("|2031|"),
        std::string("|Chapter one|")}) {
    EXPECT_NE(painted.find(shown), std::string::npos) << shown << " in " << painted;
  }
  // The header's page number, computed (the file stored 7), behind "Seite".
  const std::vector<PaintedText> texts = d.Paint(0);
  const PaintedText* seite = nullptr;
  for (const PaintedText& t : texts) {
    if (t.text.find(u"Seite") != std::u16string::npos) seite = &t;
  }
  ASSERT_NE(seite, nullptr) << painted;
  bool numbered = false;
  for (const PaintedText& t : texts) {
    numbered = numbered || (t.text == u"1" && std::abs(t.y - seite->y) <= 2 && t.x > seite->x);
  }
  EXPECT_TRUE(numbered) << painted;
  EXPECT_EQ(painted.find("*"), std::string::npos) << painted;
}

TEST(StoredFields, DocxResultsSavedAgain) {
  LaidOutDocument d;
  ASSERT_TRUE(d.LoadFile(DocumentsDataPath("paint/documents/notes-and-fields.docx")));
  d.Paint(0);
  TMemoryStream out;
  ASSERT_TRUE(d.doc->SaveToStream(out, u"DOCX"));
  std::string bytes(static_cast<size_t>(out.Size()), '\0');
  out.SetPosition(0);
  out.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
  LaidOutDocument again;
  ASSERT_TRUE(again.Load(bytes, u".docx"));
  const std::string painted = AllTexts(again);
  for (const char* shown : {"|Title|", "|42|", "|Chapter one|"}) {
    EXPECT_NE(painted.find(shown), std::string::npos) << shown << " in " << painted;
  }
}

// A table of contents' entries are text the page shows, each with its page
// number; the first entry, in the paragraph where the field begins, is no
// placeholder.
TEST(StoredFields, DocxTableOfContentsShowsEveryEntry) {
  LaidOutDocument d;
  ASSERT_TRUE(d.LoadFile(DocumentsDataPath("paint/documents/toc.docx")));
  const std::string painted = AllTexts(d);
  // A link's text may be painted a character at a time.
  std::string text;
  for (const char c : painted) {
    if (c != '|') text += c;
  }
  for (const char* shown : {"Article 1", "Article 2"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << painted;
  }
  for (const char* shown : {"|92|", "|93|"}) {
    EXPECT_NE(painted.find(shown), std::string::npos) << shown << " in " << painted;
  }
  EXPECT_EQ(painted.find("*"), std::string::npos) << painted;
}

// As plain text, the fields are their results: the text a user copies or
// saves is the text the page shows.
TEST(StoredFields, ResultsInThePlainText) {
  const struct {
    const char* file;
    const char* text;
  } cases[] = {
      {"paint/documents/notes-and-fields.docx", "See Title on page 42 in "},
      {"paint/documents/fields.rtf", "See Title on page 42, an odd stored and  here."},
  };
  for (const auto& c : cases) {
    LaidOutDocument d;
    ASSERT_TRUE(d.LoadFile(DocumentsDataPath(c.file)));
    TMemoryStream out;
    ASSERT_TRUE(d.doc->SaveToStream(out, u"TXT"));
    std::string text(static_cast<size_t>(out.Size()), '\0');
    out.SetPosition(0);
    out.Read(text.data(), static_cast<int64_t>(text.size()));
    EXPECT_NE(text.find(c.text), std::string::npos) << c.file << ": " << text;
  }
}

}  // namespace
