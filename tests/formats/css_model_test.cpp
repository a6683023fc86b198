/*
 * Checks the CSS parser by itself: selectors, single values, declarations, comments, and whole
 * sheets that are read, written and read again. Text goes in through SetAsString, is inspected as
 * rules, elements and atoms, and comes out through AsString. Many of the written sheets are also
 * collected in one list, which a later test hands to tinycss2 as a second opinion. That test
 * therefore covers more when the tests before it have run in the same process. The round trip
 * changes the process-wide number settings and puts them back at its end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/formats/css/ZqIOCSS.h"
#include "source/model/ZqRTEDefs.h"
#include "tests/formats/css_support.h"

namespace {

using css_test::MakeParser;
using css_test::OneRule;

// The parser works with UTF-16 strings; as UTF-8 they compare directly with the narrow literals of
// the tables and print readably on failure.
std::string U8(const UnicodeString& s) { return Utf8Encode(s); }

// Every sheet written by these tests, for the independent check.
std::vector<std::string>& WrittenSheets() {
  // Built at the first call and kept until the process ends, so sheets from several tests add up.
  // Callers get a reference and append to the one list.
  static std::vector<std::string> sheets;
  return sheets;
}

// Uses a new parser for each call, so that the output depends on the sheet alone, and records the
// output as well as returning it.
std::string WriteBack(const std::string& sheet) {
  TZqCSSParser parser = MakeParser();
  parser.SetAsString(Utf8Decode(sheet));
  const std::string out = U8(parser.AsString());
  WrittenSheets().push_back(out);
  return out;
}

TEST(CssSelectors, PartsAndWrittenForm) {
  struct Case {
    const char* sheet;
    // Counts the entries of the parser, and a comment between rules is one of them: the last sheet
    // has one rule but 2 entries.
    int rules;
    const char* ns;
    const char* element;
    const char* cls;
    const char* id;
    const char* written;
  };
  // A selector list is split into one rule per selector, each written on its own line with CR LF
  // at the end. So "p, h1" comes back as two rules with the same declarations. Values are followed
  // by a blank before the closing brace.
  const Case cases[] = {
      {"p.note#x {color:red}", 1, "", "p", "note", "x", "p.note#x {color:red }\r\n"},
      {"p, h1 {color:red}", 2, "", "p", "", "", "p {color:red }\r\nh1 {color:red }\r\n"},
      {".warn{font-weight:bold}", 1, "", "", "warn", "", ".warn {font-weight:bold }\r\n"},
      {"#top {margin:1in 2in}", 1, "", "", "", "top", "#top {margin:1in 2in }\r\n"},
      {"/* head */ p {color:red}", 2, "", "", "", "", "/* head */\r\np {color:red }\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    TZqCSSParser parser = MakeParser();
    parser.SetAsString(Utf8Decode(c.sheet));
    // Fatal, because GetAStyle(0) is used right after it.
    ASSERT_EQ(parser.StyleCount(), c.rules);
    const TZqCSSParserStyle* rule = parser.GetAStyle(0);
    // The sheet that starts with a comment has the comment as entry 0, which has no selector parts
    // to compare.
    if (c.sheet[0] != '/') {
      EXPECT_EQ(U8(rule->aNameSpace), c.ns);
      EXPECT_EQ(U8(rule->aClass), c.element);
      EXPECT_EQ(U8(rule->aName), c.cls);
      EXPECT_EQ(U8(rule->aID), c.id);
    } else {
      EXPECT_TRUE(parser.GetAStyle(0)->IsComment);
    }
    EXPECT_EQ(U8(parser.AsString()), c.written);
    WrittenSheets().push_back(U8(parser.AsString()));
  }
  // Two selectors of one rule carry equal declarations.
  TZqCSSParser parser = MakeParser();
  parser.SetAsString(u"p, h1 {color:red; margin:0}");
  ASSERT_EQ(parser.StyleCount(), 2);
  EXPECT_EQ(parser.GetAStyle(0)->ElementCount(), 2);
  EXPECT_EQ(U8(parser.GetAStyle(1)->GetElements(1)->AsString()), "margin:0 ");
}

TEST(CssAtoms, KindsValuesAndTexts) {
  struct Case {
    const char* text;
    TZqCSSParserAtomType typ;
    double value;
    const char* svalue;
    const char* written;
  };
  // A comma is read as a decimal separator but written as a point. Units are matched in lower
  // case, so 12PT and the unknown em keep their number, get the empty kind and are written as
  // nothing. A doubled quote inside a string stands for one quote. An rgb() value is turned into a
  // name atom with hexadecimal digits, so 255, 0, 128 becomes #FF0080, and url() is written
  // without quotes.
  const Case cases[] = {
      {"12pt", zq_ptValue, 12, "", "12pt"},
      {"16px", zq_pxValue, 16, "", "16px"},
      {"2.54cm", zq_cmValue, 2.54, "", "2.54cm"},
      {"1,5in", zq_inValue, 1.5, "", "1.5in"},
      {"-1pt", zq_ptValue, -1, "", "-1pt"},
      {"1-2", zq_IValue, -12, "", "-12"},
      {"50%", zq_PHValue, 50, "", "50%"},
      {"12", zq_IValue, 12, "", "12"},
      {"1.25", zq_FValue, 1.25, "", "1.25"},
      {"1.5em", zq_EmptyValue, 1.5, "", ""},
      {"12PT", zq_EmptyValue, 12, "", ""},
      {"3mm", zq_mmValue, 3, "", "3mm"},
      {"red", zq_nameValue, 0, "red", "red"},
      {"#ff0000", zq_nameValue, 0, "#ff0000", "#ff0000"},
      {"'Times New Roman'", zq_strValue, 0, "Times New Roman", "\"Times New Roman\""},
      {"\"a\"\"b\"", zq_strValue, 0, "a\"b", "\"a\"\"b\""},
      {"url('a.png')", zq_urlValue, 0, "a.png", "url(a.png)"},
      {"url(a.png)", zq_urlValue, 0, "a.png", "url(a.png)"},
      {"URL(\"b c.png\")", zq_urlValue, 0, "b c.png", "url(b c.png)"},
      {"rgb(255,0,128)", zq_nameValue, 0, "#FF0080", "#FF0080"},
      {"rgb(300, 1, 2)", zq_nameValue, 0, "#12C0102", "#12C0102"},
      {"$00FF00", zq_EmptyValue, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TZqCSSParserAtom atom;
    atom.SetAsString(Utf8Decode(c.text));
    EXPECT_EQ(atom.Typ, c.typ);
    EXPECT_DOUBLE_EQ(atom.fValue, c.value);
    // The text is compared just for the kinds that carry one; the number above is compared in all
    // rows and is 0 for words.
    if (atom.IsText() || atom.Typ == zq_urlValue) {
      EXPECT_EQ(U8(atom.sValue), c.svalue);
    }
    EXPECT_EQ(U8(atom.AsString()), c.written);
  }
}

TEST(CssAtoms, Twips) {
  struct Case {
    const char* text;
    // The unit for a bare number. The text 12 is 12 * 1440 = 17280 with the empty kind, as if in
    // inches, and 12 * 20 = 240 with points. A unit in the text wins: 1in stays 1440 although
    // points are preferred.
    TZqCSSParserAtomType preferred;
    int32_t twips;
  };
  // Halves go to the even neighbour: 0.025pt is 0.5 twips and gives 0, while 0.075pt is 1.5 twips
  // and gives 2. Percentages and words have no length and give 0.
  const Case cases[] = {
      {"16px", zq_EmptyValue, 240},  {"2.54cm", zq_EmptyValue, 1440}, {"-1pt", zq_EmptyValue, -20},
      {"12", zq_EmptyValue, 17280},  {"12", zq_ptValue, 240},         {"1in", zq_ptValue, 1440},
      {"25.4mm", zq_EmptyValue, 1440}, {"0.5", zq_ptValue, 10},       {"50%", zq_EmptyValue, 0},
      {"red", zq_EmptyValue, 0},     {"0.025pt", zq_EmptyValue, 0},   {"0.075pt", zq_EmptyValue, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TZqCSSParserAtom atom;
    atom.SetAsString(Utf8Decode(c.text));
    EXPECT_EQ(atom.AsTwipsPreferred(c.preferred), c.twips);
  }
  TZqCSSParserAtom huge;
  huge.SetAsString(u"99999999999in");
  // The product is about 1.44e14 twips, far beyond 32 bits, and must raise an error instead of
  // wrapping to some small number.
  EXPECT_THROW(huge.AsTwips(), ERangeError);
  TZqCSSParserAtom name;
  name.SetAsString(u"red");
  try {
    name.AsInteger();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(Utf8Encode(e.Message()), "Wrong value type 9");
  }
  TZqCSSParserAtom pt;
  pt.SetAsString(u"2.5pt");
  // Both cutting off and rounding to even give 2 here, so this line does not tell which of them
  // AsInteger uses.
  EXPECT_EQ(pt.AsInteger(), 2);
}

TEST(CssAtoms, Colours) {
  struct Case {
    const char* text;
    // In TColor order, with red in the lowest byte: navy has its 80 in the highest of the three.
    // Texts that yield no colour, such as serif or 12pt, are expected as 0x1FFFFFFF. Names are
    // matched in any case.
    uint32_t color;
  };
  const Case cases[] = {
      {"rgb(255,0,128)", 0x8000FF}, {"#ff0000", 0x0000FF},   {"red", 0x0000FF},
      {"RED", 0x0000FF},            {"#0000FF00", 0x00FF00}, {"'$0000FF00'", 0x00FF00},
      {"#f00", 0x1FFFFFFF},         {"$00FF00", 0x1FFFFFFF}, {"navy", 0x800000},
      {"#1g2233", 0x332210},        {"#zz2233", 0x332200},   {"12", 12},
      {"clRed", 0x0000FF},          {"serif", 0x1FFFFFFF},   {"12pt", 0x1FFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TZqCSSParserAtom atom;
    atom.SetAsString(Utf8Decode(c.text));
    EXPECT_EQ(static_cast<uint32_t>(atom.AsColor()), c.color);
  }
}

TEST(CssDeclarations, AtomsOfValues) {
  struct Case {
    const char* declarations;
    const char* name;
    int atoms;
    // GetValueList joins the atoms with commas, whatever separated them in the source. With false
    // it leaves out the property name; with true the name and a colon come first.
    const char* valueList;
  };
  const Case cases[] = {
      {"margin:0 0 0 0", "margin", 4, "0,0,0,0"},
      {"border:1px solid rgb(0,0,0)", "border", 1, "1px"},
      {"font-family:'Times New Roman', serif", "font-family", 2, "\"Times New Roman\",serif"},
      {"font.size:12pt", "font-size", 1, "12pt"},
      {"x-custom:a b", "x-custom", 2, "a,b"},
      {"color : red", "color", 1, "red"},
      {"color::red", "color", 1, "red"},
      // A tab is no blank: the value is one atom, read as far as it goes.
      {"margin:1in\t2in", "margin", 1, "1in"},
      {"background-image:url(http://host/a.png)", "background-image", 1,
       "url(http://host/a.png)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declarations);
    OneRule one(c.declarations);
    TZqCSSParserStyleElement& e = one.Element();
    EXPECT_EQ(U8(e.Name()), c.name);
    EXPECT_EQ(e.AtomCount(), c.atoms);
    EXPECT_EQ(U8(e.GetValueList(false)), c.valueList);
  }
  OneRule times("font-family:'Times New Roman', serif");
  EXPECT_EQ(times.Element().GetAtoms(0)->Typ, zq_strValue);
  EXPECT_EQ(U8(times.Element().GetStringValue(u"x")), "Times New Roman");
  // The match is in the second atom and ignores case. IsEqualTo does not accept that same word for
  // the element as a whole.
  EXPECT_TRUE(times.Element().HasValue(u"SERIF"));
  EXPECT_FALSE(times.Element().IsEqualTo(u"serif"));
  EXPECT_EQ(times.Element().FCSSType, zqcss_font_family);
  OneRule em("font-size:1.5em");
  // An atom without a usable unit and an index past the last atom both return the default. The two
  // defaults differ, so a result shows which call it came from.
  EXPECT_EQ(em.Element().GetTwipValue(0, 77, zq_ptValue), 77);
  EXPECT_EQ(em.Element().GetTwipValue(3, 78, zq_ptValue), 78);
}

TEST(CssDeclarations, CommentsQuotesAndFlags) {
  TZqCSSParserStyleZq three(nullptr);
  three.SetAsString(u"color:red;/* x */font-size:12pt");
  ASSERT_EQ(three.ElementCount(), 3);
  EXPECT_EQ(three.GetElements(1)->Typ, zqCommentA);
  EXPECT_EQ(U8(three.GetElements(1)->CommentText()), "/* x */");
  // The comment is written once, as it stands.
  EXPECT_EQ(U8(three.AsString()), " {color:red ;/* x */;font-size:12pt }");
  // Cuts off the leading blank and brace, and so also shows that the reader copes with the closing
  // brace left at the end. The same text comes out again, so SetAsString replaces the old elements
  // and does not append.
  three.SetAsString(three.AsString().substr(2));
  EXPECT_EQ(U8(three.AsString()), " {color:red ;/* x */;font-size:12pt }");
  OneRule inner("color:/* no */red");
  EXPECT_EQ(U8(inner.Element().GetValueList(true)), "color:red");
  // The line comment ends at the line break, so the semicolon after it still separates two
  // declarations.
  OneRule line("color:red // rest\n;margin:1in");
  EXPECT_EQ(inner.Rule().ElementCount(), 1);
  EXPECT_EQ(line.Rule().ElementCount(), 2);
  EXPECT_EQ(U8(line.Element(0).GetValueList(true)), "color:red");
  // A line comment at the start of a declaration is an element and is
  // written as a block comment.
  TZqCSSParserStyleZq lead(nullptr);
  lead.SetAsString(u"// note\ncolor:red");
  ASSERT_EQ(lead.ElementCount(), 2);
  EXPECT_EQ(U8(lead.GetElements(0)->AsString()), "/* note*/");
  // A quote left open at a line end, and a second colon, clear AllOK.
  OneRule open("font-family:'abc\n");
  EXPECT_FALSE(open.Rule().AllOK);
  OneRule colons("a:b:c");
  EXPECT_FALSE(colons.Rule().AllOK);
  // A semicolon inside quotes belongs to the string and does not end the declaration.
  OneRule fine("font-family:'a;b'");
  EXPECT_TRUE(fine.Rule().AllOK);
  EXPECT_EQ(U8(fine.Element().GetStringValue(u"")), "a;b");
  // Quotes around the whole text, and &quot;.
  TZqCSSParserStyleZq rule(nullptr);
  // Both layers of outer quotes are dropped and &quot; becomes a quote character, which leaves one
  // declaration with a quoted font name.
  rule.SetAsString(u"\"'font-family:&quot;Arial&quot;'\"");
  ASSERT_EQ(rule.ElementCount(), 1);
  EXPECT_EQ(U8(rule.GetElements(0)->GetStringValue(u"")), "Arial");
}

TEST(CssRules, ElementOperations) {
  TZqCSSParserStyleZq rule(nullptr);
  rule.SetAsString(u"color:red;margin:0");
  EXPECT_EQ(rule.GetElement(u"COLOR"), rule.GetElements(0));
  // GetElement adds an element when the name is missing, here as the third one. GetProperty does
  // so only when its second argument is true.
  TZqCSSParserStyleElement* added = rule.GetElement(u"font-size");
  EXPECT_EQ(added->FCSSType, zqcss_font_size);
  EXPECT_EQ(rule.ElementCount(), 3);
  EXPECT_EQ(rule.GetProperty(zqcss_margin, false), rule.GetElements(1));
  EXPECT_EQ(rule.GetProperty(zqcss_padding, false), nullptr);
  EXPECT_EQ(U8(rule.GetProperty(zqcss_padding, true)->Name()), "padding");
  // At this point there are four elements: color, margin, font-size and padding. Removing margin
  // by name and color by index leaves 2.
  rule.DeleteElement(u"margin");
  rule.Delete(0);
  EXPECT_EQ(rule.ElementCount(), 2);
  rule.ClearElements();
  EXPECT_EQ(rule.ElementCount(), 0);

  TZqCSSParser parser = MakeParser();
  parser.SetAsString(u"p.a {color:red}");
  // The arguments are namespace, element, id and class, in that order, matched without regard to
  // case. If no rule fits, GetStyle creates one, as the next call does for h1#x.
  EXPECT_EQ(parser.GetStyle(u"", u"P", u"", u"A"), parser.GetAStyle(0));
  TZqCSSParserStyle* made = parser.GetStyle(u"", u"h1", u"x", u"");
  EXPECT_EQ(parser.StyleCount(), 2);
  EXPECT_EQ(U8(made->Name()), "h1#x");
  // GetStyle returns the base type, so the cast is needed to see that the new rule is of the
  // derived class.
  EXPECT_NE(dynamic_cast<TZqCSSParserStyleZq*>(made), nullptr);
}

// Style sheets read, written and read again give the same rules, comments
// included, whatever the decimal separator of the locale.
TEST(CssRoundTrip, WrittenSheetsReadBackEqual) {
  const char* sheets[] = {
      "p.note#x {color:red; margin:1.5in 0.25in 2pt 3mm}",
      "/* header */\np, h1 {font-family:'Times New Roman', serif; font-size:12.5pt}\n"
      "// line comment\n.warn {border:1px solid rgb(0,0,0); line-height:1.15}",
      "td {width:33.333%; padding:0.1cm; background:url(\"http://x.org/a.png\")}",
      "body {color:#102030;/* inner */text-indent:-0.5in}",
      "li {list-style-type:lower-roman; z-index:3; tabstop-decimal:1.25in 2.5in}",
  };
  const char* savedLocale = std::setlocale(LC_NUMERIC, nullptr);
  // A copy is needed, because later setlocale calls may overwrite the string that the pointer
  // refers to.
  const std::string saved = savedLocale != nullptr ? savedLocale : "C";
  const char16_t savedSeparator = ZqSystemDecimalSeparator;
  // The first pass runs under the current settings, the second with a comma as decimal separator.
  // If the locale is not installed, setlocale changes nothing and the separator variable alone
  // makes the difference.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      // A locale that writes "," (when installed), and the process setting.
      std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
      ZqSystemDecimalSeparator = u',';
    }
    for (const char* sheet : sheets) {
      SCOPED_TRACE(sheet);
      const std::string once = WriteBack(sheet);
      const std::string twice = WriteBack(once);
      // The first output may differ from the source in layout, so it is compared with its own
      // rewrite: writing must settle after one pass.
      EXPECT_EQ(twice, once);
      TZqCSSParser a = MakeParser();
      a.SetAsString(Utf8Decode(once));
      TZqCSSParser b = MakeParser();
      b.SetAsString(Utf8Decode(sheet));
      ASSERT_EQ(a.StyleCount(), b.StyleCount());
      for (int32_t i = 0; i < a.StyleCount(); ++i) {
        ASSERT_EQ(a.GetAStyle(i)->ElementCount(), b.GetAStyle(i)->ElementCount());
        for (int32_t k = 0; k < a.GetAStyle(i)->ElementCount(); ++k) {
          const TZqCSSParserStyleElement& ea = *a.GetAStyle(i)->GetElements(k);
          const TZqCSSParserStyleElement& eb = *b.GetAStyle(i)->GetElements(k);
          EXPECT_EQ(ea.AtomCount(), eb.AtomCount());
          // The count check above does not stop the test, so the smaller count keeps the index
          // inside both elements.
          for (int32_t n = 0; n < std::min(ea.AtomCount(), eb.AtomCount()); ++n) {
            EXPECT_EQ(ea.GetAtoms(n)->Typ, eb.GetAtoms(n)->Typ);
            // Exact equality on purpose: numbers such as 33.333 have to be written with enough
            // digits to read back as the same value.
            EXPECT_EQ(ea.GetAtoms(n)->fValue, eb.GetAtoms(n)->fValue);
            EXPECT_EQ(U8(ea.GetAtoms(n)->sValue), U8(eb.GetAtoms(n)->sValue));
          }
        }
      }
    }
  }
  // Both settings are process-wide, so they are restored before the checks below and before other
  // tests run.
  std::setlocale(LC_NUMERIC, saved.c_str());
  ZqSystemDecimalSeparator = savedSeparator;
  // Numbers are written with "." only: no value splits into two atoms.
  EXPECT_EQ(WriteBack("p {margin:1.5in}"), "p {margin:1.5in }\r\n");
  // An address in url() keeps its two slashes unquoted.
  EXPECT_EQ(WriteBack("p {background-image:url(http://x.org/a.png)}"),
            "p {background-image:url(http://x.org/a.png) }\r\n");
}

TEST(CssRoundTrip, SheetsWeWriteAreCss) {
  for (const char* sheet : {"p {color:red}", "/* a */ h1, h2 {margin:0 auto}",
                            "a:hover {text-decoration:underline}", "// x\np{color:red}"}) {
    // The return value is not needed; the call is there to add the sheet to the collected list.
    WriteBack(sheet);
  }
  const std::string report = css_test::CheckWithTinycss2(WrittenSheets(), "model");
  // An empty report means that the independent parser had nothing to object to.
  EXPECT_EQ(report, "");
}

}  // namespace

TEST(CssRules, MediaBlocksNestAndCommentsSeparate) {
  TZqCSSParser parser = css_test::MakeParser();
  parser.SetAsString(
      u"p { color: red }\n"
      u"@media screen and (max-width: 600px) { h1 { color: blue } @media print { h2 { color: green } } }\n"
      u"@import url(x.css);\n"
      u"h3 { margin: 0/**/1in; /* between */ color: red }");
  std::vector<std::string> names;
  for (int32_t i = 0; i < parser.StyleCount(); ++i) {
    // Comments are entries too and are skipped here. Rules inside nested media blocks land in the
    // same flat list in source order, and the import adds no named rule.
    if (!parser.GetAStyle(i)->IsComment) names.push_back(U8(parser.GetAStyle(i)->Name()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"p", "h1", "h2", "h3"}));
  TZqCSSParserStyle* h3 = parser.GetAStyle(parser.StyleCount() - 1);
  TZqCSSParserStyleElement* margin = h3->GetElement(u"margin");
  // GetElement adds a missing element, so a margin that was not parsed would show up in the atom
  // count below rather than here.
  ASSERT_NE(margin, nullptr);
  // The comment separates the two values like a blank.
  EXPECT_EQ(margin->AtomCount(), 2);
  // The comment in front of the declaration must not become part of its name, or this lookup would
  // not find the value red.
  EXPECT_EQ(U8(h3->GetElement(u"color")->GetValueList(false)), "red");
}
