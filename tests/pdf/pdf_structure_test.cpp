// The structure tree of tagged files: where documents, sections and
// elements go, marked-content numbers on one page and across pages, user
// tags, the parent tree, layout classes, and a tagged file that the peer
// tools read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "pdf/ZqPDFDevStructure.h"
#include "tests/pdf/pdf_document_support.h"

using content_support::RunTool;
using pdf_document_support::ObjectText;
using pdf_document_support::TDocDevice;

namespace {

// The page's marked content: one rectangle per marked-content number, each
// inside its BDC/EMC pair; the tags are the page's tag list in order.
void WriteMarkedContent(TZqPDFDevice& d) {
  // The index in FTagList is the marked-content number, so this has to run after every AddSeq or
  // AddChild of the page and before EndPage. An element numbered later would be in the tree
  // without any marked content on the page to match it.
  auto* s = new TZqPDFStream(&d, kZqStreamContents);
  d.CurrentPage->AddContent(s);
  s->WriteStart();
  const auto& tags = d.CurrentPage->FTagList;
  for (size_t i = 0; i < tags.size(); ++i) {
    const auto* e = static_cast<const TZqPDFStructElement*>(tags[i]);
    // Each rectangle stands 60 points below the last: number 0 at y 700, number 1 at 640. The cast
    // keeps the sum signed; with size_t it would wrap instead of going below zero.
    const std::string y = std::to_string(700 - 60 * static_cast<int>(i));
    // An element whose type was never set has an empty FS. It gets NonStruct here, since BDC needs
    // a tag name before its property list.
    s->RawWrite("/" + (e->FS.empty() ? std::string("NonStruct") : e->FS) + " <</MCID " +
                std::to_string(i) + ">> BDC 0 0 1 rg 72 " + y + " 200 40 re f EMC\n");
  }
}

TEST(PdfStructure, PlacementOfDocumentSectionsAndElements) {
  TDocDevice d;
  TZqPDFStructTreeRoot root(&d);

  // An element before any document starts an untitled NonStruct document.
  TZqPDFStructElement* first = root.Add();
  ASSERT_NE(root.FDocument, nullptr);
  EXPECT_EQ(root.FDocument->FS, "NonStruct");
  EXPECT_TRUE(root.FDocument->FT.empty());
  EXPECT_EQ(root.FDocument->FP, &root);
  // Nesting levels count from the document at 0, so whatever hangs directly on it is at level 1.
  EXPECT_EQ(root.FDocument->FNestingLevel, 0);
  EXPECT_EQ(first->FP, root.FDocument);
  EXPECT_EQ(first->FNestingLevel, 1);
  ASSERT_EQ(root.FKids.size(), 1u);

  // Sections nest unless they start at the first level.
  TZqPDFStructElement* s1 = root.StartChapter(u"One", false);
  // With false the section goes into the one that is open. "One" was also started with false, but
  // no section was open then, so it went under the document.
  TZqPDFStructElement* s2 = root.StartChapter(u"One.One", false);
  EXPECT_EQ(s1->FS, "Sect");
  EXPECT_EQ(s1->FP, root.FDocument);
  EXPECT_EQ(s1->FNestingLevel, 1);
  EXPECT_EQ(s2->FP, s1);
  EXPECT_EQ(s2->FNestingLevel, 2);
  EXPECT_EQ(s2->FT, u"One.One");
  TZqPDFStructElement* inner = root.Add();
  EXPECT_EQ(inner->FP, s2);
  EXPECT_EQ(inner->FNestingLevel, 3);
  // EndChapter goes up one level only: closing "One.One" makes "One" current again, and the next
  // Add lands there.
  root.EndChapter();
  EXPECT_EQ(root.FChapter, s1);
  EXPECT_EQ(root.Add()->FP, s1);
  // "One" is still open here, but true passes over it and hangs "Two" on the document. Ending
  // "Two" therefore leaves no section open; it does not return to "One".
  TZqPDFStructElement* s3 = root.StartChapter(u"Two", true);
  EXPECT_EQ(s3->FP, root.FDocument);
  root.EndChapter();
  EXPECT_EQ(root.FChapter, nullptr);
  EXPECT_EQ(root.Add()->FP, root.FDocument);

  // A new document takes the place of the old one; sections end.
  root.StartChapter(u"Three", false);
  TZqPDFStructElement* doc = root.StartDocument(u"Report");
  EXPECT_EQ(doc->FS, "Document");
  EXPECT_EQ(root.FChapter, nullptr);
  EXPECT_EQ(root.StartChapter(u"Four", false)->FP, doc);
  // The replaced document stays in the tree: the root's kids are the untitled one and "Report".
  // Only FDocument moves on.
  EXPECT_EQ(root.FKids.size(), 2u);
}

TEST(PdfStructure, UserTagsAndParentTreeKeys) {
  TDocDevice d;
  TZqPDFStructTreeRoot root(&d);
  // The comparison is case-sensitive: "P" is standard and "p" is a user tag. Figure, Form and
  // Formula count as user tags too, which the tagged document below relies on.
  const struct {
    const char* type;
    bool user;
  } cases[] = {{"P", false},     {"H1", false},  {"OBJR", false},  {"p", true},
               {"Figure", true}, {"Form", true}, {"Formula", true}};
  for (const auto& c : cases) {
    // Each type gets a tree of its own, because FHasUserTags stays set once a user tag has been
    // seen and would spoil the cases after it.
    TZqPDFStructTreeRoot r(&d);
    r.Add()->SetStructType(c.type);
    EXPECT_EQ(r.FHasUserTags, c.user) << c.type;
    EXPECT_EQ(IsStandardStructType(c.type), !c.user) << c.type;
  }
  // Once set, a standard type does not clear it.
  TZqPDFStructElement* e = root.Add();
  e->SetStructType("Figure");
  e->SetStructType("P");
  EXPECT_TRUE(root.FHasUserTags);

  TZqPDFPage page1(&d), page2(&d);
  // An empty list returns -1 and uses up no key, so the next call still gets 0.
  EXPECT_EQ(root.AddTagNums(&page1, {}), -1);
  EXPECT_TRUE(root.FParentTreeNums.empty());
  EXPECT_EQ(root.AddTagNums(&page1, {e}), 0);
  // The list is kept as given, duplicates included, because an element's position in it is its
  // marked-content number on that page.
  EXPECT_EQ(root.AddTagNums(&page2, {e, e}), 1);
  ASSERT_EQ(root.FParentTreeNums.size(), 2u);
  EXPECT_EQ(root.FParentTreeNums[1]->FRef, &page2);
  EXPECT_EQ(root.FParentTreeNums[1]->FNum, 1);
  EXPECT_EQ(root.FParentTreeNums[1]->FElements.size(), 2u);
}

TEST(PdfStructure, MarkedContentNumbers) {
  TDocDevice d;
  TZqPDFStructTreeRoot root(&d);
  TZqPDFPage page1(&d), page2(&d);
  TZqPDFStructElement* a = root.Add();
  TZqPDFStructElement* b = root.Add();
  EXPECT_EQ(a->AddSeq(&page1), 0);
  EXPECT_EQ(b->AddSeq(&page1), 1);
  // A repeated call for the same page returns the number already given and adds no tag. After
  // three calls for page1 its list still holds two entries.
  EXPECT_EQ(a->AddSeq(&page1), 0);  // already on the page
  EXPECT_EQ(b->AddSeq(&page2), 0);
  EXPECT_EQ(page1.FTagList.size(), 2u);
  // FPg stays the first page the element was on. FOtherPg lists that page as well, with a null
  // Page standing for FPg; later pages are named by their pointer.
  EXPECT_EQ(b->FPg, &page1);
  ASSERT_EQ(b->FOtherPg.size(), 2u);
  EXPECT_EQ(b->FOtherPg[0].Page, nullptr);
  EXPECT_EQ(b->FOtherPg[1].Page, &page2);
  EXPECT_EQ(a->FOtherPg.size(), 1u);

  // A child takes the next number of its page.
  TZqPDFStructElement* c = a->AddChild(&page1);
  // Elements a and b hold 0 and 1 on page1, so the child gets 2. AddChild keeps this number in
  // FMCID.
  EXPECT_EQ(c->FMCID, 2);
  EXPECT_EQ(c->FPg, &page1);
  EXPECT_EQ(c->FP, a);
  EXPECT_EQ(c->FRoot, &root);
  EXPECT_EQ(c->FNestingLevel, 2);
  ASSERT_EQ(a->FKids.size(), 1u);
  EXPECT_EQ(page1.FTagList[2], c);
  // Its content going on on the next page keeps the number it was made with.
  EXPECT_EQ(c->AddSeq(&page1), 2);
  // Numbers count per page: b already has 0 on page2, so c gets 1 there while keeping 2 on page1.
  // Its first number now also stands in FOtherPg, ahead of the new one.
  EXPECT_EQ(c->AddSeq(&page2), 1);
  ASSERT_EQ(c->FOtherPg.size(), 2u);
  EXPECT_EQ(c->FOtherPg[0].MCID, 2);
  EXPECT_EQ(c->FOtherPg[0].Page, nullptr);
  EXPECT_EQ(c->FOtherPg[1].MCID, 1);
  EXPECT_EQ(c->FOtherPg[1].Page, &page2);
}

// A tagged document written as the tagging commands drive the tree: a
// titled document, nested sections, a paragraph across two pages, a
// figure, layout classes, and pages that carry their parent tree keys.
TEST(PdfStructure, TaggedDocument) {
  // The device frees the tree when the document ends: what the checks need
  // is taken once the file's end is written.
  struct TTaggedDevice : TDocDevice {
    void AllFinish() override {
      if (FCatalog && AtEnd) AtEnd();
      // Clearing the callback keeps a second AllFinish from running it on elements that have been
      // freed.
      AtEnd = nullptr;
      TDocDevice::AllFinish();
    }
    std::function<void()> AtEnd;
  } d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  // This reference, like the element pointers below, is good only until the device frees the tree
  // in EndDoc. Checks after that must use the values copied into w.
  TZqPDFStructTreeRoot& root = *d.FCatalog->FStructTreeRoot;
  TVESKLayoutElement* body =
      root.AddLayoutElement("Body Text", "/SpaceBefore 6/TextAlign/Justify", "P");
  TVESKLayoutElement* unused = root.AddLayoutElement("Unused", "/SpaceAfter 3", "");
  // Asking for a known name returns the existing class. The empty attributes given here do not
  // replace its own, as the check of its written object shows.
  EXPECT_EQ(root.AddLayoutElement("Body Text", "", ""), body);

  root.StartDocument(u"Tagged report");
  root.StartChapter(u"Chapter 1", true);
  d.StartPage(612, 792, 72, 72, 0);
  TZqPDFPage* page1 = d.CurrentPage;
  TZqPDFStructElement* heading = root.Add();
  heading->SetStructType("H1");
  heading->FT = u"Überblick";
  heading->AddSeq(page1);
  TZqPDFStructElement* section = root.StartChapter(u"Section 1.1", false);
  TZqPDFStructElement* para = root.Add();
  para->SetStructType("P");
  para->SetStyle(body);
  para->FActualText = u"Across (two) pages";
  // The heading took 0 on this page, so the paragraph gets 1. On the second page it comes first
  // and gets 0, and the figure gets 1.
  para->AddSeq(page1);
  WriteMarkedContent(d);
  d.EndPage();

  d.StartPage(612, 792, 72, 72, 0);
  TZqPDFPage* page2 = d.CurrentPage;
  para->AddSeq(page2);
  // Sections do not end with the page: "Section 1.1" is still open, so the figure becomes its
  // child beside the paragraph.
  TZqPDFStructElement* figure = root.Add();
  figure->SetStructType("Figure");
  figure->FAlt = u"A blue bar";
  figure->AddSeq(page2);
  WriteMarkedContent(d);
  d.EndPage();
  root.EndChapter();
  root.EndChapter();

  // A page without marked content has no key.
  d.StartPage(612, 792, 72, 72, 0);
  TZqPDFPage* page3 = d.CurrentPage;
  d.EndPage();

  struct {
    bool userTags, bodyUsed, unusedUsed;
    int32_t keys[3];
    std::string p1, p2, root, section, rootDoc, parents, entry0, entry1, para, figure, body;
    uint32_t paraNr, headNr, figNr, docNr, rootNr, parentsNr, entry1Nr, bodyNr, unusedNr;
  } w{};
  // The callback captures locals by reference, which holds because it runs inside EndDoc, while
  // they are still alive. By then the objects have their numbers and the pages their keys.
  d.AtEnd = [&] {
    w.userTags = root.FHasUserTags;
    w.bodyUsed = body->Used;
    w.unusedUsed = unused->Used;
    w.keys[0] = page1->FStructParents;
    w.keys[1] = page2->FStructParents;
    w.keys[2] = page3->FStructParents;
    w.p1 = page1->AsReferenceString();
    w.p2 = page2->AsReferenceString();
    w.root = root.AsReferenceString();
    w.section = section->AsReferenceString();
    w.rootDoc = root.FDocument->AsReferenceString();
    w.parents = root.FWriteParents->AsReferenceString();
    w.entry0 = root.FParentTreeNums[0]->AsReferenceString();
    w.entry1 = root.FParentTreeNums[1]->AsReferenceString();
    w.para = para->AsReferenceString();
    w.figure = figure->AsReferenceString();
    w.body = body->AsReferenceString();
    w.paraNr = para->FObjNumber;
    w.headNr = heading->FObjNumber;
    w.figNr = figure->FObjNumber;
    w.docNr = root.FDocument->FObjNumber;
    w.rootNr = root.FObjNumber;
    w.parentsNr = root.FWriteParents->FObjNumber;
    w.entry1Nr = root.FParentTreeNums[1]->FObjNumber;
    w.bodyNr = body->FObjNumber;
    w.unusedNr = unused->FObjNumber;
  };
  d.EndDoc();

  EXPECT_TRUE(w.userTags);
  EXPECT_EQ(w.keys[0], 0);
  EXPECT_EQ(w.keys[1], 1);
  EXPECT_EQ(w.keys[2], -1);
  EXPECT_TRUE(w.bodyUsed);
  EXPECT_FALSE(w.unusedUsed);

  const std::string pdf = d.Bytes();
  const std::string paraText = ObjectText(pdf, w.paraNr);
  EXPECT_NE(paraText.find("/Type/StructElem/S/P/P " + w.section), std::string::npos) << paraText;
  EXPECT_NE(paraText.find("/Pg " + w.p1 + "/C/Body#20Text"), std::string::npos) << paraText;
  EXPECT_NE(paraText.find("/ActualText(Across \\(two\\) pages)"), std::string::npos) << paraText;
  // A bare number in /K belongs to the page in /Pg, here 1 on the first page. Content on another
  // page needs an MCR dictionary that names its page, here number 0 on the second.
  EXPECT_NE(paraText.find("/K [1\n<</Type/MCR/Pg " + w.p2 + "/MCID 0>>] >>"), std::string::npos)
      << paraText;
  const std::string headText = ObjectText(pdf, w.headNr);
  // The title is written as UTF-16BE after a byte order mark. The length 9 is needed because of
  // the zero bytes; without it the string would end after five characters.
  EXPECT_NE(headText.find(std::string("/T(\xFE\xFF\0\xDC\0b", 9)), std::string::npos) << headText;
  EXPECT_NE(headText.find("/K 0 >>"), std::string::npos) << headText;
  const std::string figText = ObjectText(pdf, w.figNr);
  EXPECT_NE(figText.find("/S/Figure/P "), std::string::npos) << figText;
  EXPECT_NE(figText.find("/Pg " + w.p2), std::string::npos) << figText;
  EXPECT_NE(figText.find("/Alt(A blue bar)"), std::string::npos) << figText;
  EXPECT_NE(figText.find("/K 1 >>"), std::string::npos) << figText;
  const std::string docText = ObjectText(pdf, w.docNr);
  EXPECT_NE(docText.find("/S/Document/P " + w.root), std::string::npos) << docText;
  EXPECT_NE(docText.find("/T(Tagged report)"), std::string::npos) << docText;
  EXPECT_EQ(docText.find("/K ["), docText.rfind("/K "));  // its kids only

  const std::string rootText = ObjectText(pdf, w.rootNr);
  EXPECT_NE(rootText.find(" /Type/StructTreeRoot\r\n/K [ " + w.rootDoc + " ]/ParentTree "),
            std::string::npos)
      << rootText;
  EXPECT_NE(rootText.find("/ParentTreeNextKey 2/ClassMap "), std::string::npos) << rootText;
  EXPECT_NE(rootText.find("/RoleMap "), std::string::npos) << rootText;
  const std::string tree = ObjectText(pdf, w.parentsNr);
  EXPECT_NE(tree.find("/Nums [0 " + w.entry0 + " 1 " + w.entry1 + "]"), std::string::npos) << tree;
  const std::string entry = ObjectText(pdf, w.entry1Nr);
  // The entry for the second page lists its elements by marked-content number: 0 leads to the
  // paragraph, 1 to the figure.
  EXPECT_NE(entry.find(" 0 obj\r\n[" + w.para + " " + w.figure + "]\r\n"), std::string::npos)
      << entry;
  EXPECT_NE(ObjectText(pdf, w.bodyNr).find("/O/Layout/SpaceBefore 6/TextAlign/Justify"),
            std::string::npos);
  // Object number 0 means the class was never written: no element was given it with SetStyle.
  EXPECT_EQ(w.unusedNr, 0u);
  EXPECT_NE(pdf.find("/Body#20Text " + w.body), std::string::npos);
  EXPECT_NE(pdf.find("/Body#20Text/P>>"), std::string::npos);

  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  const std::filesystem::path dir = pdf_document_support::TempDir("structure");
  const std::string file = (dir / "tagged.pdf").string();
  pdf_document_support::WriteFile(file, pdf);
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
  ASSERT_EQ(RunTool("pdfinfo '" + file + "'", &out), 0) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("Tagged: +yes\n"))) << out;
  ASSERT_EQ(RunTool("qpdf --json=2 --json-key=qpdf '" + file + "'", &out), 0) << out;
  const std::string rootKey = "\"obj:" + w.root + "\": {";
  const size_t at = out.find(rootKey);
  ASSERT_NE(at, std::string::npos) << out;
  // The cut ends at the first closing brace after "value". That covers the whole dictionary only
  // as long as the root holds its maps by reference; an inline dictionary would end it early.
  const std::string rootJson = out.substr(at, out.find('}', out.find("\"value\"", at)) - at);
  EXPECT_NE(rootJson.find("\"/Type\": \"/StructTreeRoot\""), std::string::npos) << rootJson;
  EXPECT_NE(rootJson.find("\"/ParentTree\": \"" + w.parents), std::string::npos) << rootJson;
  EXPECT_NE(rootJson.find("\"/ParentTreeNextKey\": 2"), std::string::npos) << rootJson;
  EXPECT_NE(rootJson.find("\"/ClassMap\": \""), std::string::npos) << rootJson;
  EXPECT_NE(out.find("\"/StructParents\": 0"), std::string::npos);
  EXPECT_NE(out.find("\"/StructParents\": 1"), std::string::npos);
  // At 18 dpi a page of 612 by 792 points is only 153 by 198 pixels. The %d becomes the page
  // number, so tagged-3.ppm shows that the last page was drawn too.
  EXPECT_EQ(
      RunTool("mutool draw -q -r 18 -o '" + (dir / "tagged-%d.ppm").string() + "' '" + file + "'",
              &out),
      0)
      << out;
  EXPECT_EQ(out.find("error"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(dir / "tagged-3.ppm"));
  // A failed ASSERT returns before this line, so the directory and its files stay behind to be
  // looked at.
  std::filesystem::remove_all(dir);
}

}  // namespace
