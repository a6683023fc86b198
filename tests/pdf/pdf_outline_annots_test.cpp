// Outline entries placed by level modes, annotations over points and
// widgets over rectangles, and forms written once and drawn on many pages:
// the texts the device writes and whole documents the peer tools read
// back and render.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/pdf/content_support.h"
#include "tests/pdf/pdf_device_support.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

using content_support::RunTool;
using pdf_document_support::ObjectText;
using pdf_document_support::RefAfter;
using pdf_document_support::TDocDevice;
using pdf_support::MessageOf;

namespace pdf_outline_annots_test {

// ---- Outline entries ----

std::unique_ptr<TZqPDFOutlineNode> Node(TZqPDFDevice& d, const std::string& title) {
  // Each byte of the title becomes one char16_t, so plain ASCII titles come through unchanged. The
  // target name stays empty and every number is 0; tests that need a target or a position build
  // their nodes themselves.
  return std::make_unique<TZqPDFOutlineNode>(&d, std::u16string(title.begin(), title.end()), u"",
                                             0, 0, 0, 0, 0, 0);
}

// The titles of a sibling chain from n on, each node's children in
// brackets; an untitled entry shows as "_".
std::string Shape(const TZqPDFOutlineNode* n) {
  // Walks siblings through FNext and recurses through FFirst. A top chain A, X where A has the
  // child B gives "A[B] X". Titles are cut to one byte per character, so ASCII titles are the ones
  // that compare reliably.
  std::string s;
  for (; n != nullptr; n = n->FNext) {
    if (!s.empty()) s += ' ';
    if (n->FTitle.empty()) s += '_';
    for (char16_t c : n->FTitle) s += static_cast<char>(c);
    if (n->FFirst != nullptr) s += "[" + Shape(n->FFirst) + "]";
  }
  return s;
}

// Every parent link agrees with the child lists and every node of the
// tree is reached once.
void ExpectConsistent(const TZqPDFOutline& root) {
  // Depth-first walk with an explicit stack. Top entries must have a null ParentNode, while
  // FParent of every visited node, at whatever depth, must be the outline root itself.
  std::vector<const TZqPDFOutlineNode*> todo;
  for (const TZqPDFOutlineNode* n = root.FFirst; n != nullptr; n = n->FNext) {
    EXPECT_EQ(n->ParentNode, nullptr);
    todo.push_back(n);
  }
  int guard = 0;
  // The count stops the walk after 9999 nodes, so child links that lead back to an ancestor cannot
  // keep the stack filled forever.
  while (!todo.empty() && ++guard < 10000) {
    const TZqPDFOutlineNode* n = todo.back();
    todo.pop_back();
    EXPECT_EQ(n->FParent, &root);
    // Starts at null again for each child list, so the first child must have no FPrev and each
    // later one must point back to its neighbour.
    const TZqPDFOutlineNode* prev = nullptr;
    for (const TZqPDFOutlineNode* c = n->FFirst; c != nullptr; c = c->FNext) {
      EXPECT_EQ(c->ParentNode, n);
      EXPECT_EQ(c->FPrev, prev);
      prev = c;
      todo.push_back(c);
    }
  }
}

// One row of the placement table: a starting tree, one AddOutlineNode call on it and the tree that
// must result.
struct TPlacement {
  const char* Name;
  // The tree before the call, built by mode 1, 4 and 2 calls: "A", "A>B"
  // (B child of A), "A>B>C".
  const char* Before;
  // Passed unchanged to the call under test. What Level means depends on Mode: in the rows below
  // it is a relative depth for mode 3 and, when positive, a node number for modes 5 and 6.
  int32_t Mode, Level;
  // Text in the notation of Shape. A row without an X says that the call placed no node.
  const char* Expected;
};

TEST(PdfOutlineLevels, LevelModesPlaceTheNode) {
  // Node numbers count from 1 in the order of the calls, so in "A>B>C" A is 1, B is 2, C is 3 and
  // the new X is 4. Mode 5 with level 2 therefore puts X after B, giving "A[B[C] X]", while mode 6
  // with level 1 makes X the last child of A, with the same result. Level 4 names X itself, which
  // cannot be its own reference, so the last node C is taken.
  const TPlacement cases[] = {
      {"mode 1 after a top entry", "A", 1, 0, "A X"},
      {"mode 1 after a child", "A>B", 1, 0, "A[B X]"},
      {"mode 0 as mode 1", "A>B", 0, 0, "A[B X]"},
      {"unknown mode 9 as mode 1", "A>B", 9, 3, "A[B X]"},
      {"mode 1 before any node", "", 1, 0, "X"},
      {"mode 2 one level up", "A>B>C", 2, 0, "A[B[C] X]"},
      {"mode 2 at the top stays at the top", "A", 2, 0, "A X"},
      {"mode 2 before any node, level 0", "", 2, 0, "X"},
      {"mode 2 before any node, level 1", "", 2, 1, ""},
      {"mode 2 level 1 only moves up", "A>B>C", 2, 1, "A[B[C]]"},
      {"mode 3 level 1: a child", "A>B", 3, 1, "A[B[X]]"},
      {"mode 3 level 3: two empty entries between", "A", 3, 3, "A[_[_[X]]]"},
      {"mode 3 level 0: a sibling", "A>B", 3, 0, "A[B X]"},
      {"mode 3 level -1: one up", "A>B>C", 3, -1, "A[B[C] X]"},
      {"mode 3 level -9 stops at the top", "A>B>C", 3, -9, "A[B[C]] X"},
      {"mode 3 before any node", "", 3, 2, "_[X]"},
      {"mode 4: child of the last node", "A>B", 4, 0, "A[B[X]]"},
      {"mode 4 before any node", "", 4, 0, "X"},
      {"mode 5 level 0: top level", "A>B>C", 5, 0, "A[B[C]] X"},
      {"mode 5 level 2: after node 2", "A>B>C", 5, 2, "A[B[C] X]"},
      {"mode 5 level 1: after node 1", "A>B>C", 5, 1, "A[B[C]] X"},
      {"mode 5 its own number: after the last node", "A>B>C", 5, 4, "A[B[C X]]"},
      {"mode 5 past the count: after the last node", "A>B>C", 5, 40, "A[B[C X]]"},
      {"mode 5 level -2: two up", "A>B>C", 5, -2, "A[B[C]] X"},
      {"mode 6 level 0: top level", "A>B>C", 6, 0, "A[B[C]] X"},
      {"mode 6 level 1: child of node 1", "A>B>C", 6, 1, "A[B[C] X]"},
      {"mode 6 level 3: child of node 3", "A>B>C", 6, 3, "A[B[C[X]]]"},
      {"mode 6 its own number: child of the last", "A>B", 6, 3, "A[B[X]]"},
      {"mode 6 level -1: child of the last", "A>B", 6, -1, "A[B[X]]"},
  };
  // Every row gets its own device, so numbering and the last node start afresh and no row depends
  // on the one before.
  for (const TPlacement& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocDevice d;
    ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
    int32_t n = 0;
    const std::string before = c.Before;
    // The step of 2 skips the ">" signs: "A>B>C" has its titles at 0, 2 and 4. The first goes in
    // with mode 1, the others with mode 4 as child of the node before. An empty string makes no
    // call and leaves the outline empty.
    for (size_t i = 0; i < before.size(); i += 2) {
      const int32_t mode = i == 0 ? 1 : 4;
      EXPECT_EQ(d.AddOutlineNode(Node(d, std::string(1, before[i])), mode, 0), ++n);
    }
    // The call returns the next number even when the node is not placed, as in the row for mode 2
    // with level 1 on "A>B>C", which still returns 4.
    const int32_t nr = d.AddOutlineNode(Node(d, "X"), c.Mode, c.Level);
    EXPECT_EQ(nr, n + 1);
    // Just the nodes handed in are listed, not the untitled ones put between. For mode 3 with
    // level 3 on "A" the tree shows four entries, yet the list holds two.
    EXPECT_EQ(d.FPDFAllOutlineNodes.size(), static_cast<size_t>(n + 1));
    EXPECT_EQ(d.FPDFAllOutlineNodes.back()->FCurrentID, nr);
    TZqPDFOutline& root = *d.FCatalog->FOutline;
    EXPECT_EQ(Shape(root.FFirst), c.Expected);
    ExpectConsistent(root);
    // The node placed is the last node (untouched when it was not placed).
    if (std::string(c.Expected).find('X') != std::string::npos) {
      EXPECT_EQ(root.FLastNode, d.FPDFAllOutlineNodes.back());
    }
    // EndDoc empties the node list, as the next check shows, so everything that looks at nodes has
    // to come before it.
    d.EndDoc();
    EXPECT_TRUE(d.FPDFAllOutlineNodes.empty());
  }
}

// The command sequences of the page painter: a pending level and the
// entries that follow.
TEST(PdfOutlineLevels, CommandSequences) {
  // All calls share one device, since each placement depends on the last node left by the call
  // before. The numbers run on: A to D are 1 to 4, the empty entry 5, E 6 and F 7.
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  // An entry, a child, a grandchild, then one level up.
  d.AddOutlineNode(Node(d, "A"), 1, 0);
  d.AddOutlineNode(Node(d, "B"), 4, 0);
  d.AddOutlineNode(Node(d, "C"), 4, 0);
  // The last node is C, a child of B. One level up puts D after B, inside A.
  d.AddOutlineNode(Node(d, "D"), 2, 0);
  // Up without an entry, then the same level: a second top entry.
  d.AddOutlineNode(Node(d, ""), 2, 1);
  // The call before moved the position from D up to A without an entry, so mode 1 puts E after A.
  // Directly after D it would have become another child of A.
  d.AddOutlineNode(Node(d, "E"), 1, 0);
  // Two levels down at once.
  d.AddOutlineNode(Node(d, "F"), 3, 2);
  EXPECT_EQ(Shape(d.FCatalog->FOutline->FFirst), "A[B[C] D] E[_[F]]");
  // A mode 2 call that placed nothing keeps its number: the next is 8.
  // Its node is no reference for later calls: mode 5 and 6 on it take the
  // last node.
  EXPECT_EQ(d.AddOutlineNode(Node(d, "G"), 5, 5), 8);
  // Number 5 belongs to the node that was never placed, so G falls back on the last node F and
  // becomes its sibling.
  EXPECT_EQ(Shape(d.FCatalog->FOutline->FFirst), "A[B[C] D] E[_[F G]]");
  EXPECT_EQ(d.AddOutlineNode(Node(d, "H"), 6, 5), 9);
  // The same fallback for mode 6: the last node is now G, so H becomes its child.
  EXPECT_EQ(Shape(d.FCatalog->FOutline->FFirst), "A[B[C] D] E[_[F G[H]]]");
  d.EndDoc();
}

TEST(PdfOutlineLevels, NodeTakesPageCharsetAndNumber) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  // Before any page: no destination page.
  d.AddOutlineNode(Node(d, "before"), 1, 0);
  EXPECT_EQ(d.FPDFAllOutlineNodes[0]->FDestPage, nullptr);
  d.StartPage(612, 792, 72, 72, 0);
  // Kept because the entry added after EndPage is compared with this page too.
  TZqPDFPage* first = d.CurrentPage;
  // Has to be set before the node is made and added, because the entry carries the value in force
  // at that moment.
  d.OutlineCharset = 65001;
  d.AddOutlineNode(Node(d, "open page"), 1, 0);
  EXPECT_EQ(d.FPDFAllOutlineNodes[1]->FDestPage, first);
  EXPECT_EQ(d.FPDFAllOutlineNodes[1]->FCharSet, 65001);
  d.EndPage();
  d.OutlineCharset = 0;
  // Between pages: the page closed last.
  d.AddOutlineNode(Node(d, "after"), 1, 0);
  EXPECT_EQ(d.FPDFAllOutlineNodes[2]->FDestPage, first);
  EXPECT_EQ(d.FPDFAllOutlineNodes[2]->FCharSet, 0);
  // Numbering covers the whole document: the entry added before any page counts as 1, so this one
  // is 3.
  EXPECT_EQ(d.FPDFAllOutlineNodes[2]->FCurrentID, 3);
  d.EndDoc();
  // A closed device takes no node.
  EXPECT_EQ(MessageOf([&] { d.AddOutlineNode(Node(d, "x"), 1, 0); }), "Device is not open!");
}

TEST(PdfOutlineLevels, UnknownTargetIsReported) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  // The point is given from the top of the page, so y 20 on a page 792 high is written as 792 - 20
  // = 772.
  d.AddDestName("Known", 10, 20, false);
  d.AddOutlineNode(std::make_unique<TZqPDFOutlineNode>(&d, u"lost", u"Nowhere", 0, 0, 0, 0, 0, 0),
                   1, 0);
  // The target is spelled "known" while the name was added as "Known". It must still be found, so
  // the lookup ignores case.
  d.AddOutlineNode(std::make_unique<TZqPDFOutlineNode>(&d, u"found", u"known", 0, 0, 0, 0, 0, 0),
                   1, 0);
  d.EndPage();
  // The object numbers are read now because EndDoc empties the node list. They are needed
  // afterwards to find both entries in the written bytes.
  const uint32_t lost = d.FPDFAllOutlineNodes[0]->AsReferenceNr();
  const uint32_t found = d.FPDFAllOutlineNodes[1]->AsReferenceNr();
  d.EndDoc();
  EXPECT_EQ(d.Count(1), 1);
  ASSERT_FALSE(d.Texts.empty());
  EXPECT_EQ(d.Texts.back(), "Bookmark \"Nowhere\" not found");
  // The entry stays, without a destination; the other leads to its point.
  EXPECT_EQ(ObjectText(d.Bytes(), lost).find("/Dest"), std::string::npos);
  EXPECT_NE(ObjectText(d.Bytes(), found).find("/XYZ 10 772 0]"), std::string::npos);
}

TEST(PdfOutlineLevels, HugeLevelIsCut) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.AddOutlineNode(Node(d, "A"), 1, 0);
  d.AddOutlineNode(Node(d, "X"), 3, 2147483647);
  // Following first children is enough here, as each list on the way down holds one entry. A is
  // the first of the 257, which leaves 256 below it: the level asked for is cut to 256.
  int depth = 0;
  for (const TZqPDFOutlineNode* n = d.FCatalog->FOutline->FFirst; n != nullptr; n = n->FFirst)
    ++depth;
  EXPECT_EQ(depth, 257);
  d.EndDoc();
  EXPECT_FALSE(d.Bytes().empty());
}

// A document with outline entries on three pages: titles in the system
// code page and in UTF-8, a named target, nesting by level modes.
std::string OutlineDocument(TDocDevice& d) {
  // The caller owns the device, so it can still look at the recorded errors once the bytes are
  // returned.
  EXPECT_TRUE(d.BeginDoc(612, 792, 72, 0));
  const auto node = [&](const std::u16string& title, const std::u16string& dest, int y) {
    return TZqPDFOutlineNode::CreateStd(&d, title, dest, 0, 72, y, 0, 0, 0);
  };
  d.StartPage(612, 792, 72, 72, 0);
  d.FillRect(10, 10, 100, 50, 0x00FF00);
  d.AddDestName("Target", 72, 300, true);
  d.AddOutlineNode(node(u"Chapter 1", u"", 72), 1, 0);
  d.AddOutlineNode(node(u"Section 1.1", u"", 200), 4, 0);
  d.EndPage();
  d.StartPage(612, 792, 72, 72, 0);
  // The last node carries over from one page to the next: this entry becomes a child of Section
  // 1.1, which was added on page 1, while its own destination is page 2.
  d.AddOutlineNode(node(u"Detail 1.1.1", u"", 300), 4, 0);
  // One level up from the detail entry, so it follows Section 1.1 inside Chapter 1.
  d.AddOutlineNode(node(u"Section 1.2", u"", 400), 2, 0);
  d.EndPage();
  d.StartPage(612, 792, 72, 72, 0);
  // Places nothing and only moves up from Section 1.2 to Chapter 1. Without it the next mode 1
  // call would add a third section instead of a second top entry.
  d.AddOutlineNode(node(u"", u"", 0), 2, 1);
  // "Kapitel 2 über" as UTF-8 bytes, one character each.
  d.OutlineCharset = 65001;
  d.AddOutlineNode(node(u"Kapitel 2 \u00c3\u00bcber", u"", 72), 1, 0);
  d.OutlineCharset = 0;
  // Added on page 3, but the named target was set on page 1, so the reader must report page 1 for
  // it.
  d.AddOutlineNode(node(u"To the target", u"Target", 0), 4, 0);
  d.EndPage();
  d.EndDoc();
  return d.Bytes();
}

TEST(PdfOutlineLevels, DocumentOutlineReadBack) {
  ZQ_NEED_PEER_TOOL("mutool");
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  TDocDevice d;
  const std::string pdf = OutlineDocument(d);
  EXPECT_TRUE(d.Errors.empty());
  const auto dir = pdf_document_support::TempDir("outline_levels");
  const std::string file = (dir / "outline.pdf").string();
  pdf_document_support::WriteFile(file, pdf);
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
  ASSERT_EQ(RunTool("mutool show '" + file + "' outline", &out), 0) << out;
  // The groups are the sign at the start of a line, the tabs that show the depth, the title, and
  // the page number, written as "#page=2" or "#2".
  const std::regex line(R"(([|+-])(\t*)\"([^\"]*)\"\s+#(?:page=)?(\d+))");
  // Each line becomes "level title pN". A top entry has one tab, so one is taken off: "Chapter 1"
  // on page 1 gives "0 Chapter 1 p1".
  std::vector<std::string> got;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    got.push_back(std::to_string((*it)[2].length() - 1) + " " + (*it)[3].str() + " p" +
                  (*it)[4].str());
  // The literal with the umlaut is split after \xBC because "b" and "e" are hex digits and would
  // otherwise be read as part of the escape.
  const std::vector<std::string> expected = {
      "0 Chapter 1 p1",   "1 Section 1.1 p1", "2 Detail 1.1.1 p2", "1 Section 1.2 p2",
      "0 Kapitel 2 \xC3\xBC" "ber p3", "1 To the target p1"};
  EXPECT_EQ(got, expected) << out;
  ASSERT_EQ(RunTool("qpdf --json '" + file + "'", &out), 0) << out;
  EXPECT_NE(out.find("\"/Outlines\": \""), std::string::npos);
  // qpdf marks text strings with "u:" and prints them in UTF-8. The two characters passed in for
  // the umlaut must have become a single one.
  EXPECT_NE(out.find("\"/Title\": \"u:Kapitel 2 \xC3\xBC" "ber\""), std::string::npos);
  EXPECT_EQ(RunTool("pdfinfo '" + file + "'", &out), 0) << out;
  EXPECT_EQ(RunTool("mutool draw -q -o /dev/null '" + file + "'", &out), 0) << out;
}

// ---- Annotations ----

struct TAnnotCase {
  const char* Name;
  std::vector<TZqPoint> Points;
  // Bit 1, the value 2, says that the points are already in PDF space, so their y values are not
  // turned over.
  int32_t Mode;
  // Pairs "key=value" separated by commas. A key that starts with "#" names a registered form for
  // the appearance; other keys are written as entries with string values.
  std::u16string Params;
  // Pieces that must occur somewhere in the annotation's text; those in Absent must not.
  std::vector<std::string> Present;
  std::vector<std::string> Absent;
};

TEST(PdfAnnots, AnnotationTexts) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  // The form is registered before the annotations are added, since they refer to it by name and an
  // unknown name yields no /AP entry.
  d.StartXForm("Look", 100, 50, 72, 72, 0);
  d.FillRect(0, 0, 100, 50, 0xFFFF00);
  d.EndXForm();
  d.StartPage(612, 792, 72, 72, 0);
  const std::string look = d.FindXForm("Look")->AsReferenceString();
  const std::string page = d.CurrentPage->AsReferenceString();
  // On the page 792 high, y 20 and 40 become 772 and 752. The rectangle spans the outermost
  // points: the three points reach from x 10 to 110 and from y 20 to 90, giving [10 772 110 702].
  // With mode 2 the same kind of input keeps its y values, as in [10 40 110 20].
  const TAnnotCase cases[] = {
      {"four points: rectangle and quadrilateral",
       {{10, 20}, {110, 20}, {10, 40}, {110, 40}},
       0,
       u"",
       {"/Type /Annot\r\n/Subtype /Highlight\r\n/Rect [10 772 110 752]\r\n",
        "/QuadPoints [10 772 110 772 10 752 110 752 ]", "/P " + page + "\r\n"},
       {"/AP"}},
      {"bit 1: the points are in PDF space",
       {{10, 20}, {110, 40}},
       2,
       u"",
       {"/Rect [10 40 110 20]\r\n"},
       {"/QuadPoints"}},
      {"three points: no quadrilateral",
       {{10, 20}, {110, 40}, {50, 90}},
       0,
       u"",
       {"/Rect [10 772 110 702]"},
       {"/QuadPoints"}},
      {"points that coincide", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 0, u"", {"/Rect [0 0 0 0]\r\n"}, {}},
      {"no points: no rectangle", {}, 0, u"", {"/Subtype /Highlight\r\n\r\n/P "}, {"/Rect"}},
      {"appearances of registered forms",
       {{0, 0}, {10, 10}},
       0,
       u"#N=Look,#D=look",
       {"/AP <</N " + look + "\n/D " + look + "\n>>"},
       {}},
      {"an appearance of no form", {{0, 0}, {10, 10}}, 0, u"#N=Missing", {}, {"/AP", "/N"}},
      {"texts are escaped strings",
       {{0, 0}, {10, 10}},
       0,
       u"Contents=Hi (there) \\o/,T=Me",
       {"/Contents(Hi \\(there\\) \\\\o/)\n/T(Me)\n"},
       {}},
      {"a name with a blank and a pair without value",
       {{0, 0}, {10, 10}},
       0,
       u"My Key=v,Flag,=lost",
       {"/My#20Key(v)\n", "/Flag()\n"},
       {"lost"}},
      {"a text past ASCII in UTF-16",
       {{0, 0}, {10, 10}},
       0,
       u"Contents=\u00fcber",
       {"/Contents(\xFE\xFF"},
       {}},
  };
  // Each annotation must raise this counter by exactly one, whether or not its appearance or
  // rectangle could be written.
  int32_t field = d.FieldNo;
  for (const TAnnotCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TZqPDFLink* a = d.AddAnnot(c.Points, "/Subtype /Highlight\r\n", c.Mode, c.Params);
    ASSERT_NE(a, nullptr);
    for (const std::string& p : c.Present)
      EXPECT_NE(a->FValueStr.find(p), std::string::npos) << p << "\n" << a->FValueStr;
    for (const std::string& p : c.Absent)
      EXPECT_EQ(a->FValueStr.find(p), std::string::npos) << p << "\n" << a->FValueStr;
    EXPECT_EQ(a->FAnnotMode, static_cast<uint32_t>(c.Mode));
    // The number of the page that shows the annotation, counted from 1. The one added after
    // EndPage below has 0.
    EXPECT_EQ(a->FUsedOnPage, 1u);
    EXPECT_TRUE(a->FIsReference);
    EXPECT_EQ(d.CurrentPage->Annots->FList.back(), a);
    // The device's list owns the annotation through a smart pointer, while the page's list holds a
    // plain pointer to the same object.
    EXPECT_EQ(d.FAllAnnots.back().get(), a);
    EXPECT_EQ(d.FieldNo, ++field);
  }
  d.EndPage();
  // Without a page: no page entry, on no page, written all the same.
  TZqPDFLink* loose = d.AddAnnot({{0, 0}, {10, 10}}, "/Subtype /Text\r\n", 0, u"");
  EXPECT_EQ(loose->FValueStr.find("/P "), std::string::npos);
  EXPECT_EQ(loose->FUsedOnPage, 0u);
  // Copied before EndDoc so that the search in the finished bytes needs no pointer into the
  // device.
  const uint32_t looseNr = loose->FObjNumber;
  d.EndDoc();
  EXPECT_NE(ObjectText(d.Bytes(), looseNr).find("/Subtype /Text"), std::string::npos);
}

TEST(PdfAnnots, WidgetTexts) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  const std::string page = d.CurrentPage->AsReferenceString();
  TZqRect r;
  SetRectLTRB(100, 50, 300, 80, r);
  TZqPDFLink* w = d.AddSigAnnot(r, "/FT /Sig\r\n/T (Signature1)", 1);
  // The whole text is compared, which fixes the order of the entries and the line ends too. The
  // top 50 becomes 792 - 50 = 742 and the bottom 80 becomes 712; here the lower edge comes first,
  // unlike in the rectangles of AddAnnot.
  EXPECT_EQ(w->FValueStr, "/Type /Annot\r\n/Subtype /Widget\r\n/Rect [100 712 300 742]\r\n"
                          "/FT /Sig\r\n/T (Signature1)\r\n/P " + page + "\r\n");
  EXPECT_EQ(w->FAnnotMode, 1u);
  // Left and right are both 100, so the rectangle has no width and is written as four zeros.
  SetRectLTRB(100, 50, 100, 80, r);
  TZqPDFLink* e = d.AddSigAnnot(r, "/FT /Tx", 0);
  EXPECT_NE(e->FValueStr.find("/Rect [0 0 0 0]\r\n/FT /Tx\r\n"), std::string::npos);
  EXPECT_EQ(d.CurrentPage->Annots->FList.size(), 2u);
  d.EndPage();
  d.EndDoc();
}

// A catalog that lists the widgets as the document's form fields, as the
// form-field device does.
struct TFieldCatalog : TZqPDFCatalog {
  using TZqPDFCatalog::TZqPDFCatalog;
  // Writes a reference to each collected widget into the catalog. The list has to be filled before
  // the catalog is written; with no widgets the array is simply empty.
  void WriteExtraEntries() override {
    std::string s = "/AcroForm << /Fields [";
    for (TZqPDFLink* f : Fields) s += f->AsReferenceString() + " ";
    Owner->RawWrite(s + "] >>\r\n");
  }
  // Pointers to annotations that belong to the device; the catalog does not own them.
  std::vector<TZqPDFLink*> Fields;
};

// One page with a highlight over four points whose appearance is a form,
// a text note and a widget; encrypted when asked.
std::string AnnotDocument(bool encrypt) {
  TDocDevice d;
  // The security settings are made before BeginDoc, so they are in place when the document starts.
  if (encrypt) {
    d.FSecurity = zqp128bit;
    d.FPermission = 1 | 2 | 8;
    d.FUserPassword = u"user";
    d.FOwnerPassword = u"owner";
  }
  // Must be set before BeginDoc: the cast further down relies on the catalog being a
  // TFieldCatalog.
  d.FZqPDFCatalogClass = [](TZqPDFDevice* dev) { return std::make_unique<TFieldCatalog>(dev); };
  EXPECT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartXForm("HighlightLook", 100, 20, 72, 72, 0);
  d.FillRect(0, 0, 100, 20, 0x00FFFF);
  d.EndXForm();
  d.StartPage(612, 792, 72, 72, 0);
  d.FillRect(100, 100, 200, 100, 0x0000FF);
  // The points run upper left, upper right, lower left, lower right, and four of them are needed
  // to get /QuadPoints as well as /Rect.
  d.AddAnnot({{100, 100}, {200, 100}, {100, 120}, {200, 120}},
             "/Subtype /Highlight\r\n/C [1 1 0]", 0,
             u"Contents=Read (this) first,T=Ana,#N=HighlightLook");
  // The two letters past ASCII send this text through the UTF-16 form, while the note on the
  // highlight tests escaped parentheses.
  d.AddAnnot({{300, 300}, {320, 320}}, "/Subtype /Text\r\n/Name /Note", 0,
             u"Contents=Gr\u00fc\u00dfe");
  TZqRect r;
  SetRectLTRB(100, 400, 300, 430, r);
  static_cast<TFieldCatalog&>(*d.FCatalog)
      .Fields.push_back(d.AddSigAnnot(r, "/FT /Tx\r\n/T (Name)\r\n/F 4", 0));
  // The form of the appearance is drawn on the page too (encrypted with
  // its own key like any stream).
  d.DrawXForm("HighlightLook", 0, 0, 0, 0, 0);
  d.EndPage();
  d.EndDoc();
  EXPECT_TRUE(d.Errors.empty());
  return d.Bytes();
}

TEST(PdfAnnots, DocumentAnnotationsReadBack) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  const auto dir = pdf_document_support::TempDir("annots");
  // Both variants go through the same checks, so encryption must not change anything a reader sees
  // once it has the password.
  for (const bool encrypt : {false, true}) {
    SCOPED_TRACE(encrypt ? "encrypted" : "plain");
    const std::string file = (dir / (encrypt ? "annots_rc4.pdf" : "annots.pdf")).string();
    pdf_document_support::WriteFile(file, AnnotDocument(encrypt));
    // Each tool has its own password option: --password for qpdf, -upw for pdfinfo and -p for
    // mutool.
    const std::string pw = encrypt ? " --password=user" : "";
    std::string out;
    EXPECT_EQ(RunTool("qpdf" + pw + " --check '" + file + "'", &out), 0) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    ASSERT_EQ(RunTool("qpdf" + pw + " --json '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find("\"/Annots\""), std::string::npos);
    EXPECT_NE(out.find("\"/Subtype\": \"/Highlight\""), std::string::npos);
    EXPECT_NE(out.find("\"/QuadPoints\": [\n"), std::string::npos);
    EXPECT_NE(out.find("\"/Subtype\": \"/Widget\""), std::string::npos);
    EXPECT_NE(out.find("\"/AP\""), std::string::npos);
    // The strings come back whole (encrypted ones with the annotation's
    // own key).
    EXPECT_NE(out.find("\"u:Read (this) first\""), std::string::npos) << out;
    // The literal is split before the final "e", which is a hex digit and would otherwise run into
    // the escape \x9F.
    EXPECT_NE(out.find("\"u:Gr\xC3\xBC\xC3\x9F" "e\""), std::string::npos) << out;
    EXPECT_EQ(RunTool("pdfinfo" + std::string(encrypt ? " -upw user" : "") + " '" + file + "'",
                      &out),
              0)
        << out;
    EXPECT_EQ(RunTool("mutool draw -q" + std::string(encrypt ? " -p user" : "") +
                          " -o /dev/null '" + file + "'",
                      &out),
              0)
        << out;
    // The output is searched in addition to the exit status, so a message about an error fails the
    // test even when mutool returns 0.
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
  }
}

}  // namespace pdf_outline_annots_test
