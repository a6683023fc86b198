// The XML element tree: building it from text, writing it back byte for
// byte, paths, parameters, append mode, undo and deep documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer run-time's allocation hooks (its allocator_interface.h,
// which not every compiler ships).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "source/formats/xml/ZqXMLint.h"

namespace {

// The tree's output; the declaration (written on every save of the whole
// tree) left out unless asked for.
std::string Written(TZqCustomXMLTree& tree, bool header = false) {
  std::string out = tree.AsString();
  const std::string decl = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";
  // HTML mode writes no declaration, so there is nothing to strip then.
  if (!header && !tree.HTMLMode) {
    EXPECT_EQ(out.substr(0, decl.size()), decl);
    out.erase(0, decl.size());
  }
  return out;
}

// A case without options leaves setup null. The lambdas in the table capture nothing, which lets
// them convert to this plain function pointer.
struct RoundTrip {
  const char* what;
  std::string input;
  std::string output;
  void (*setup)(TZqCustomXMLTree&) = nullptr;
};

TEST(XmlTree, ReadAndWriteBack) {
  // By default an element's text pieces are gathered ahead of its children, so w, y and z become
  // "wyz" before b. A line break follows an end tag, but a self-closed element gets one only with
  // SeparateClosedTags or in indented output. Text loses its line breaks at the edges yet keeps
  // its blanks, which is why two spaces survive in front of b.
  const std::vector<RoundTrip> cases = {
      {"text after a child stays the element's text", "<a>w<b>x</b>y<c/>z\r\n</a>",
       "<a>wyz<b>x</b>\r\n<c/></a>\r\n"},
      {"or kept as a text node", "<a><b>x</b>y</a>", "<a><b>x</b>\r\ny</a>\r\n",
       [](TZqCustomXMLTree& t) { t.AllowTextOutsideOfTags = true; }},
      {"leading blanks become content", "<a>\r\n  <b/>\r\n</a>", "<a>  <b/></a>\r\n"},
      {"two comments before an element", "<!-- c1 --><!--c2--><a/>",
       "<!-- c1 -->\r\n <!-- c2--><a/>"},
      {"comments skipped", "<!-- c1 --><a/>", "<a/>",
       [](TZqCustomXMLTree& t) { t.SkipComments = true; }},
      {"self-closed elements follow one another", "<r><a/><b x=\"1\"/></r>",
       "<r><a/><b x=\"1\"/></r>\r\n"},
      {"separated closed tags", "<r><a/><b/></r>", "<r><a/>\r\n<b/>\r\n</r>\r\n",
       [](TZqCustomXMLTree& t) { t.SeparateClosedTags = true; }},
      {"empty tags left out", "<r><a/><b x=\"1\"/><c></c></r>", "<r><b x=\"1\"/></r>\r\n",
       [](TZqCustomXMLTree& t) { t.DontSaveEmptyTags = true; }},
      {"empty elements written closed", "<r><a></a><b>x</b></r>", "<r><a/><b>x</b>\r\n</r>\r\n",
       [](TZqCustomXMLTree& t) { t.AutoCreateClosedTags = true; }},
      {"indented", "<r><a><b>x</b></a><c/></r>",
       "<r>\r\n <a>\r\n  <b>x</b>\r\n </a>\r\n<c/>\r\n </r>\r\n",
       [](TZqCustomXMLTree& t) { t.WriteIndented = true; }},
      {"entities written back", "<a x=\"&quot;&lt;\" y=\"&lt;&quot;\">&amp;&apos;&#233;</a>",
       "<a x=\"&quot;&lt;\" y=\"&lt;&quot;\">&amp;'\xE9</a>\r\n"},
      {"control characters kept as references", "<a x=\"&#9;\">&#9;&#1;</a>",
       "<a x=\"&#9;\">&#9;&#1;</a>\r\n"},
      {"an element named like the close-all word", "<a><$ALL$><b>x</b></$ALL$></a>",
       "<a><$ALL$><b>x</b>\r\n</$ALL$>\r\n</a>\r\n"},
      {"processing instructions kept", "<?pi x=\"1\"?><a/>", "<?pi x=\"1\"?><a/>"},
      {"html style sheet", "<html><style><!-- p{} --></style><p>x</p></html>",
       "<html><style></style>\r\n<p>x</p>\r\n</html>\r\n",
       [](TZqCustomXMLTree& t) { t.HTMLMode = true; }},
  };
  for (const RoundTrip& c : cases) {
    // A new tree for each case keeps one case's options out of the next. They are set before
    // loading because some of them, such as keeping text as nodes, shape the tree while it is
    // built.
    TZqCustomXMLTree tree;
    if (c.setup) c.setup(tree);
    tree.LoadFromString(c.input);
    EXPECT_EQ(Written(tree), c.output) << c.what;
  }
}

TEST(XmlTree, HtmlStyleCommentBecomesASheet) {
  TZqCustomXMLTree tree;
  tree.HTMLMode = true;
  tree.LoadFromString("<html><style><!-- p{} --></style></html>");
  ASSERT_EQ(tree.StyleSheets().Count(), 1);
  // The comment marks and the blanks around the rule are stripped before it is stored.
  EXPECT_EQ(tree.StyleSheets().Items(0)->Sheet, "p{}");
  EXPECT_EQ(tree.StyleSheets().Items(0)->Mode, zqcssEmbedInHTML);
}

TEST(XmlTree, EmptyTreeWritesOnlyTheDeclaration) {
  for (bool closed : {false, true}) {
    TZqCustomXMLTree tree;
    // The root holder has no tag of its own, so even with this option on an empty tree must not
    // produce a self-closed element.
    tree.AutoCreateClosedTags = closed;
    EXPECT_EQ(Written(tree, true), "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n");
  }
}

TEST(XmlTree, ElementsInTheTree) {
  TZqCustomXMLTree tree;
  // This makes "y" a child of its own at index 1; otherwise it would join the text of a, and c
  // would move up to that index.
  tree.AllowTextOutsideOfTags = true;
  tree.LoadFromString("<a><b>x</b>y<c k=\"1\"/></a>");
  TZqXMLOneLevel* a = tree.Find("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Count(), 3);
  EXPECT_EQ(a->Items(0)->Content, "x");
  EXPECT_TRUE(a->Items(1)->IsText());
  EXPECT_EQ(a->Items(1)->Content, "y");
  EXPECT_TRUE(a->Items(2)->IsClosed);
  // The path names the parents only, while the depth counts the element itself: a is at 1 and c at
  // 2.
  EXPECT_EQ(a->Items(2)->Path(), "/a/");
  EXPECT_EQ(a->Items(2)->Depth(), 2);
  // Reading positions start at 1 and pass over text nodes: a, b and c are 1, 2 and 3.
  EXPECT_EQ(a->Items(2)->ReadPos(), 3);
  EXPECT_EQ(tree.ReadCount(), 3);
  EXPECT_EQ(a->ColonText(), "\"b\";\"c\"");
  EXPECT_EQ(a->CommaText(), "b, c");
  // Valid indexes run from 0 to 2, so 3 is the first one past the end.
  EXPECT_THROW(a->GetSubElement(3), EAssertionFailed);
  try {
    a->GetSubElement(-1);
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Text(), "index in TZqXMLOneLevel");
    EXPECT_EQ(e.Unit(), "ZqXMLInt");
  }
  try {
    tree.TagByName("a/q");
    // This is reached only if the lookup returns instead of throwing.
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot locate tag \"a/q\" in XML tree!");
  }
  TStringList list;
  tree.GetList(list);
  ASSERT_EQ(list.Count(), 3);
  // The number of stars is the element's depth. The text node is not listed, which leaves three
  // entries.
  EXPECT_EQ(list.Strings(0), u"*/a");
  EXPECT_EQ(list.Strings(1), u"**/a/b");
  // Names are matched without regard to case. With a parameter name the result is that parameter's
  // value; with an empty one it is the element's content.
  EXPECT_EQ(tree.ValueOf("C", "k"), "1");
  EXPECT_EQ(tree.ValueOf("b", ""), "x");
  // The first argument differs between these searches. Here "a" is the element whose children are
  // searched, while the next two calls name the wanted element itself. The inherited search starts
  // at b and still finds its sibling c, so it looks through the parent's children.
  EXPECT_EQ(tree.FindParamNameValue("a", "K", "1"), a->Items(2));
  EXPECT_EQ(a->FindParamRecursive("c", "k", "1"), a->Items(2));
  EXPECT_EQ(a->Items(0)->FindParamInherited("C", "k", "1"), a->Items(2));
  EXPECT_TRUE(a->Items(0)->InsideName("a"));
  EXPECT_EQ(a->FindText("X", false, true, nullptr), a->Items(0));
  std::vector<TZqXMLOneLevel*> found;
  // With the second argument true, parameters are searched as "name=value". The vector collects
  // the matches, and the first one is also returned.
  EXPECT_EQ(a->FindText("k=1", true, true, &found), a->Items(2));
  EXPECT_EQ(found.size(), 1u);
  // The first flag chooses between joined paths and bare names, and the last argument is the
  // element to start from.
  EXPECT_EQ(tree.AsCommaText(true, ".", ""), "a.b,a.c");
  EXPECT_EQ(tree.AsCommaText(false, ".", "a"), "b,c");
  // The swap gives the order b, c, y. The first child has nothing before it, so the next swap is
  // refused.
  EXPECT_TRUE(a->Items(2)->SwapWithPrev());
  EXPECT_FALSE(a->Items(0)->SwapWithPrev());
  EXPECT_TRUE(tree.DeleteTag("a/b"));
  EXPECT_FALSE(tree.DeleteTag("a/b"));
  EXPECT_EQ(a->Count(), 2);
}

TEST(XmlTree, PathsAddAndFind) {
  TZqCustomXMLTree tree;
  // Both missing levels are created on the way, and the integer is stored as text.
  TZqXMLOneLevel* y = tree.Tree()->AddTagValue("/x/y", 1);
  EXPECT_TRUE(tree.Modified);
  EXPECT_EQ(y->Content, "1");
  // Case, a leading slash and a doubled slash make no difference to a path.
  EXPECT_EQ(tree.Find("X/Y"), y);
  EXPECT_EQ(tree.Find("/x//y"), y);
  // Starting from true shows that the call really reports that nothing was added. AddTag returns
  // the existing element but empties its content.
  bool added = true;
  EXPECT_EQ(tree.Tree()->AddTag("/x/y", added), y);
  EXPECT_FALSE(added);
  EXPECT_EQ(y->Content, "");
  // The missing parents p and q are created and y moves below them, so x is left without children.
  y->SetPath("/p/q");
  EXPECT_EQ(tree.Find("p/q/y"), y);
  EXPECT_EQ(tree.Find("x")->Count(), 0);
  // Since y lies below p, this would make a loop in the tree; the call throws instead.
  EXPECT_THROW(tree.Find("p")->SetParent(y), EInvalidOperation);
  EXPECT_EQ(tree.AsANSIString("p/q"), u"<q><y></y>\r\n</q>\r\n");
  EXPECT_EQ(tree.AsANSIString("none"), u"");
  TMemoryStream withPath;
  // Passing true writes the enclosing p and q around y as well, so the fragment keeps its place in
  // the document.
  y->SaveToStream(&withPath, true);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(withPath.Memory()), withPath.Size()),
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<p><q><y></y>\r\n</q></p>");
}

TEST(XmlTree, Parameters) {
  TZqCustomXMLTree tree;
  tree.LoadFromString("<a x='q' n=\"12px\" h=\"$1F\" f=\"1.5\"/>");
  TZqXMLOneLevel* a = tree.Find("a");
  a->SetParamValue("y", "\"q\"");
  // Inside double quotes a doubled quote stands for one, and the value ends at the closing quote.
  // The text "a""b"c therefore yields a"b and drops the c. Single quotes, as in x, are not
  // delimiters and stay in the value.
  a->SetParamValue("z", "\"a\"\"b\"c");
  EXPECT_EQ(a->GetParamValue("Y"), "q");
  EXPECT_EQ(a->GetParamValue("x"), "'q'");
  EXPECT_EQ(a->ParamValueDef("z", "d"), "a\"b");
  EXPECT_EQ(a->ParamValueDef("none", "d"), "d");
  // The leading digits are enough, so "12px" gives 12, and "$1F" is read as hexadecimal 31. A
  // value without digits gives 0; the default is used only when the parameter is absent.
  EXPECT_EQ(a->ParamValueDef("n", 5), 12);
  EXPECT_EQ(a->ParamValueDef("h", 5), 31);
  EXPECT_EQ(a->ParamValueDef("x", 5), 0);
  EXPECT_EQ(a->ParamValueDef("none", 5), 5);
  EXPECT_DOUBLE_EQ(a->GetParamFValue("f"), 1.5);
  // Fractions are stricter than integers: "12px" does not convert as a whole and gives 0. The
  // variant with a default leaves the caller's variable untouched instead, hence the 7 below.
  EXPECT_DOUBLE_EQ(a->GetParamFValue("n"), 0);
  double v = 7;
  a->GetParamFValueDef("n", v);
  EXPECT_DOUBLE_EQ(v, 7);
  a->SetParamFValue("g", 2.5);
  EXPECT_EQ(a->GetParamValue("g"), "2.50");
  EXPECT_TRUE(a->ParamvalueIs("y", "Q"));
  // A missing parameter compares equal to an empty value.
  EXPECT_TRUE(a->ParamvalueIs("none", ""));
  a->ParamvalueToggle("y", "on", "q");
  EXPECT_EQ(a->GetParamValue("y"), "on");
  // The last argument decides whether an existing value may be replaced; with false "on" stays.
  a->AddParam("y", "keep", false);
  EXPECT_EQ(a->GetParamValue("y"), "on");
  a->AddParamI("i", 3, true);
  // An empty name makes GetEValue look for the parameter "value", which does not exist until it is
  // added below.
  EXPECT_EQ(a->GetEValue("", 9), 9);
  a->AddParamI("value", 4, true);
  EXPECT_EQ(a->GetEValue("", 9), 4);
  a->ParamDelete("VALUE");
  EXPECT_FALSE(a->HasParam("value"));

  TZqXMLOneLevel* b = tree.Tree()->AppendTag("b");
  b->SetParamValue("x", "other");
  b->SetParamValue("w", "1");
  // With false only parameters b already has are compared: x differs and becomes "*", while y is
  // not taken over. The excluded w keeps its value.
  b->ReadParams(*a, false, "*", {"w"});
  EXPECT_EQ(b->GetParamValue("x"), "*");
  EXPECT_FALSE(b->HasParam("y"));
  TZqXMLOneLevel* c = tree.Tree()->AppendTag("c");
  // Parameters holding the "*" marker are skipped, so only w reaches c.
  b->WriteParams(c, "*", {}, false);
  EXPECT_EQ(c->Params().Lines(), std::vector<AnsiString>{"w=1"});
  // An existing c with w=1 is reused; asking for w=2 finds no match and appends another element.
  EXPECT_EQ(tree.Tree()->AppendTagIfNeeded("c", "w", "1"), c);
  EXPECT_NE(tree.Tree()->AppendTagIfNeeded("c", "w", "2"), c);
}

TEST(XmlTree, SecondTopLevelElementRefused) {
  TZqCustomXMLTree tree;
  tree.DontAllowMultTagsOnFirstLevel = true;
  try {
    tree.LoadFromString("<a></a><b></b>");
    ADD_FAILURE();
  } catch (const EZqXMLMultipleEntriesOnFirstLevelError& e) {
    EXPECT_STREQ(e.what(), "On first XML level only one element is allowed!");
  }
  // The first element, read before the exception, stays in the tree. The next load clears it, so a
  // single new element is accepted again.
  ASSERT_EQ(tree.Tree()->Count(), 1);
  EXPECT_EQ(tree.Tree()->Items(0)->Name(), "a");
  tree.LoadFromString("<c/>");
  EXPECT_EQ(Written(tree), "<c/>");
}

TEST(XmlTree, AppendModeMerges) {
  TZqCustomXMLTree tree;
  tree.LoadFromString("<r><a x=\"1\"><k>old</k></a></r>");
  // The flag is reset so that the true below can only come from appending.
  tree.Modified = false;
  // Elements are matched by name at each level: a gains y beside x, and k has its content
  // replaced. Missing elements such as n and b are added.
  tree.AppendFromString(u"<r><a y=\"2\"><k z=\"3\">new</k><n/></a><b/></r>");
  EXPECT_TRUE(tree.Modified);
  EXPECT_EQ(Written(tree), "<r><a x=\"1\" y=\"2\"><k z=\"3\">new</k>\r\n<n/></a>\r\n<b/></r>\r\n");
}

TEST(XmlTree, UndoSnapshots) {
  TZqCustomXMLTree tree;
  tree.LoadFromString("<a>1</a>");
  // Each element owns its AnyData: the snapshot does not share it.
  tree.Find("a")->SetAnyData(new TObject);
  EXPECT_TRUE(tree.SaveForUndo("a"));
  EXPECT_EQ(tree.Find("a")->AnyData() != nullptr, true);
  tree.Find("a")->Content = "2";
  AnsiString why;
  // Undo puts back the snapshot and returns its label in why. The restored element has no AnyData,
  // and the state given up becomes available for redo.
  EXPECT_TRUE(tree.Undo(why));
  EXPECT_EQ(why, "a");
  EXPECT_EQ(tree.Find("a")->Content, "1");
  EXPECT_EQ(tree.Find("a")->AnyData(), nullptr);
  EXPECT_EQ(tree.RedoCount(), 1);
  EXPECT_FALSE(tree.Undo(why));
  // Taking a new snapshot discards what could have been redone.
  tree.SaveForUndo("b");
  EXPECT_EQ(tree.RedoCount(), 0);
}

TEST(XmlTree, ContentAsUnicode) {
  TZqCustomXMLTree tree;
  TZqXMLOneLevel* a = tree.Tree()->AppendTag("a");
  a->SetContentW(u"\u0101\u4E2D\U0001F600");
  EXPECT_TRUE(a->ContentIsUTF8);
  EXPECT_EQ(a->ContentW(), u"\u0101\u4E2D\U0001F600");
  TZqXMLOneLevel* b = tree.Tree()->AppendTag("b");
  // Content assigned directly leaves ContentIsUTF8 unset, so the single byte E9 is read as one
  // windows-1252 character.
  b->Content = "\xE9";
  EXPECT_EQ(b->ContentW(), u"\u00E9");
  b->IsCDDATA = true;
  b->Content = "1<2";
  EXPECT_EQ(b->AsString(), "<b><![CDATA[1<2]]></b>\r\n");
}

TEST(XmlTree, EveryTwoByteSequenceSurvives) {
  std::string text;
  // Two-byte UTF-8 starts at lead byte C2, because C0 and C1 would only encode ASCII in an
  // overlong form. The loops give 30 times 64, or 1920, sequences, covering U+0080 to U+07FF.
  for (int lead = 0xC2; lead <= 0xDF; ++lead) {
    for (int trail = 0x80; trail <= 0xBF; ++trail) {
      text.push_back(static_cast<char>(lead));
      text.push_back(static_cast<char>(trail));
    }
  }
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a x=\"" + text + "\">" + text + "</a>\r\n";
  TZqCustomXMLTree tree;
  tree.LoadFromString(doc);
  EXPECT_EQ(tree.Find("a")->Content.substr(0, 4), "\xC2\x80\xC2\x81");
  // AsString is compared directly because Written expects the windows-1252 declaration, while this
  // document keeps the UTF-8 one it was read with.
  EXPECT_EQ(tree.AsString(), doc);
}

// Deep nesting is read, written and undone without recursion on the stack.
TEST(XmlTree, DeepNestingReadsAndWritesWhole) {
  const int depth = 100000;
  std::string doc;
  for (int i = 0; i < depth; ++i) doc += "<e>";
  doc += "x";
  for (int i = 0; i < depth; ++i) doc += "</e>";
  {
    TZqCustomXMLTree tree;
    tree.LoadFromString(doc);
    tree.SaveForUndo("deep");
    std::string expected;
    for (int i = 0; i < depth; ++i) expected += "<e>";
    expected += "x";
    for (int i = 0; i < depth; ++i) expected += "</e>\r\n";
    EXPECT_EQ(Written(tree), expected);
    EXPECT_EQ(tree.ValueOf("nothing", ""), "");
    // Half of the 700001 bytes is 350000, which covers every start tag but only some of the end
    // tags. The load must cope with elements still open at the end, and it also replaces the
    // full-depth tree.
    tree.LoadFromString(doc.substr(0, doc.size() / 2));
  }
}

// The work a deep document costs, counted rather than timed: elements
// made (read or copied for undo), elements written, and the heap blocks and
// bytes taken meanwhile (what copying strings or levels costs).
struct DeepCost {
  int64_t made = 0;
  int64_t written = 0;
  int64_t blocks = 0;
  int64_t bytes = 0;
};

// The heap counters are atomic because the hooks can run on any thread that allocates. The element
// counters are changed only from the tree's own callbacks.
std::atomic<bool> gCountHeap{false};
std::atomic<int64_t> gHeapBlocks{0};
std::atomic<int64_t> gHeapBytes{0};
int64_t gElementsMade = 0;
int64_t gElementsWritten = 0;

#if defined(__SANITIZE_ADDRESS__)
// This runs inside the allocator, so it must not allocate memory itself. Relaxed order is enough,
// as only the totals are read.
void CountMalloc(const volatile void*, size_t size) {
  if (!gCountHeap.load(std::memory_order_relaxed)) return;
  gHeapBlocks.fetch_add(1, std::memory_order_relaxed);
  gHeapBytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
}
void CountFree(const volatile void*) {}
#endif

// The inherited constructors let the tree's factory create this type, and the override counts one
// call for each element about to be written.
struct CountedLevel : TZqXMLOneLevel {
  using TZqXMLOneLevel::TZqXMLOneLevel;
  void BeforeWriting() override { ++gElementsWritten; }
};

DeepCost DeepDocumentCost(int depth) {
#if defined(__SANITIZE_ADDRESS__)
  // The static local installs the hooks once although this function is called twice; a second pair
  // would count each block again.
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree);
  EXPECT_TRUE(hooked);
#endif
  std::string doc;
  for (int i = 0; i < depth; ++i) doc += "<e>";
  doc += "x";
  for (int i = 0; i < depth; ++i) doc += "</e>";
  // The input strings are complete before counting begins, so building them does not add to the
  // cost.
  const std::string half = doc.substr(0, doc.size() / 2);
  gElementsMade = gElementsWritten = 0;
  gHeapBlocks = gHeapBytes = 0;
  gCountHeap = true;
  size_t written = 0;
  {
    // The factory supplies the elements made while reading as well as the copies made for undo, so
    // both are counted.
    TZqCustomXMLTree tree(nullptr, [](TZqCustomXMLTree* t) -> TZqXMLOneLevel* {
      ++gElementsMade;
      return new CountedLevel(t);
    });
    tree.LoadFromString(doc);
    tree.SaveForUndo("deep");
    written = tree.AsString().size();
    // Loading again replaces the deep tree, and the end of the block destroys the rest. Both
    // happen while the heap is still being counted.
    tree.LoadFromString(half);
  }
  gCountHeap = false;
  // The declaration and the line breaks after the end tags make the output longer than the input.
  EXPECT_GT(written, doc.size());
  return {gElementsMade, gElementsWritten, gHeapBlocks, gHeapBytes};
}

// Reading, copying for undo, writing and freeing a deep document take work
// in proportion to its depth: four times as deep costs about four times as
// much, not sixteen.
TEST(XmlTree, DeepNestingIsLinear) {
  const DeepCost small = DeepDocumentCost(5000);
  const DeepCost large = DeepDocumentCost(20000);
  const auto growth = [](int64_t a, int64_t b) {
    return static_cast<double>(b) / std::max<int64_t>(a, 1);
  };
  // Reading and the undo snapshot each make one element per level, hence twice the depth as a
  // lower bound. It also keeps the ratios from passing on counters that never moved.
  EXPECT_GE(small.made, 2 * 5000);
  EXPECT_GE(small.written, 5000);
  EXPECT_LT(growth(small.made, large.made), 4.5) << small.made << " -> " << large.made;
  EXPECT_LT(growth(small.written, large.written), 4.5) << small.written << " -> " << large.written;
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_GT(small.blocks, 5000);
  EXPECT_LT(growth(small.blocks, large.blocks), 6.0) << small.blocks << " -> " << large.blocks;
  EXPECT_LT(growth(small.bytes, large.bytes), 6.0) << small.bytes << " -> " << large.bytes;
#endif
}

TEST(XmlTree, WritingFailureStillClosesTags) {
  struct Failing : TZqXMLOneLevel {
    using TZqXMLOneLevel::TZqXMLOneLevel;
    void BeforeWriting() override {
      if (Name() == "bad") throw Exception("boom");
    }
  };
  TZqCustomXMLTree tree(nullptr,
                        [](TZqCustomXMLTree* t) -> TZqXMLOneLevel* { return new Failing(t); });
  tree.LoadFromString("<a><b><bad/></b></a>");
  // With no target stream the output stays in the tree's own memory stream, where it can be
  // inspected after the exception.
  EXPECT_THROW(tree.SaveToStream(nullptr), Exception);
  const std::string out(reinterpret_cast<const char*>(tree.MemoryStream().Memory()),
                        tree.MemoryStream().Size());
  // The exception comes before the tag of bad is written, so that element is absent, while a and
  // b, already open, still get their end tags.
  EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<a><b></b>\r\n</a>\r\n");
  EXPECT_EQ(tree.Depth(), 0);
  // The single-element choice is cleared even when writing fails.
  EXPECT_THROW(tree.Find("a/b")->AsString(), Exception);
  // Renaming the element stops the exception. Getting the entire tree back then shows that the
  // failed single-element write left no selection behind.
  tree.Find("a/b/bad")->SetName("good");
  EXPECT_EQ(Written(tree), "<a><b><good/></b>\r\n</a>\r\n");
}

TEST(XmlTree, AssignCopiesTheDocument) {
  TZqCustomXMLTree a, b;
  a.LoadFromString("<r><x k=\"1\">t</x></r>");
  b.Assign(&a);
  EXPECT_FALSE(b.Modified);
  EXPECT_EQ(Written(b), Written(a));
  // Assigning null empties the tree.
  b.Assign(nullptr);
  EXPECT_EQ(b.Tree()->Count(), 0);
}

}  // namespace

namespace {

TEST(XmlTree, LoadedWaitsForStreamingToEnd) {
  TZqCustomXMLTree tree;
  int loaded = 0;
  tree.OnLoaded = [&](TObject*) { ++loaded; };
  tree.LoadFromString("<a/>");
  // Until Loaded is called the event is held back. That call then reports the earlier load, and
  // later loads report at once.
  EXPECT_EQ(loaded, 0);
  tree.Loaded();
  EXPECT_EQ(loaded, 1);
  tree.LoadFromString("<a/>");
  EXPECT_EQ(loaded, 2);
}

}  // namespace
