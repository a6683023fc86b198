/*
 * Checks how HTML input is cut into text and tags before elements take effect in the document.
 * Most tests are tables: each case goes through Read with an option string, then Text gives the
 * paragraphs parted by "|" and Tags the tags in the order they were handled, including end tags
 * that the reader supplied itself. A few tests drive a RecordingReader directly to see its option
 * fields and the tags made from BBCode. The last ones load through the document by format name or
 * content, and feed very large or cut-off input.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/rtl/utf.h"
#include "source/formats/css/ZqIOCSS.h"
#include "source/model/ZqReaderWriter.h"
#include "tests/formats/html_support.h"

namespace {

using html_test::HTMLDocument;
using html_test::RecordingReader;

// One row of a table: the name is shown when the row fails, the options are a format name followed
// by switches, or empty, and the expected text is UTF-8.
struct TextCase {
  const char* name;
  std::string input;
  const char16_t* options;
  std::string text;
};

class HTMLInput : public HTMLDocument {
protected:
  // The array's size is deduced, so a table can grow without a count to keep in step.
  template <size_t N>
  void RunTextCases(const TextCase (&cases)[N]) {
    for (const TextCase& c : cases) {
      SCOPED_TRACE(c.name);
      // A failed ASSERT leaves only this helper: the remaining rows are skipped, but the calling
      // test goes on after the call.
      ASSERT_NE(Read(c.input, c.options), nullptr);
      EXPECT_EQ(Text(), c.text);
    }
  }
};

#define RUN_TEXT_CASES(cases) RunTextCases(cases)

TEST_F(HTMLInput, WhiteSpaceAndPre) {
  // Outside pre a run of blanks, tabs and line ends gives one blank, even when a tag stands in the
  // middle: "four </b>  five" gives "four five". A run before the first word is dropped, yet a
  // blank before a reference at the start stays. Inside pre everything is kept, and CR LF together
  // end one paragraph, not two.
  const TextCase cases[] = {
      {"run of white space", "x  \r\n  y", u"", "x y"},
      {"leading white space", "   x", u"", "x"},
      {"blank before an entity at the start", " &amp;x", u"", " &x"},
      {"blank between tags", "a <b>b</b> c", u"", "a b c"},
      {"words with blanks around tags", "one  two   <b>three  four </b>  five six", u"",
       "one two three four five six"},
      {"blanks inside pre next to a tag", "<pre> a  b <b> c </b></pre>", u"", " a  b  c "},
      {"single blanks in a run, one at its end", "<b>x</b>one two three <i>y</i>", u"",
       "xone two three y"},
      {"a blank at a run's end before an end tag", "<p>one two </p><p>three</p>", u"",
       "one two|three"},
      {"single and double blanks in one run", "<b>x</b>a b  c d   e", u"", "xa b c d e"},
      {"tab and line feed", "a\tb\nc", u"", "a b c"},
      {"pre keeps blanks and tabs", "<pre>a  b\tc</pre>", u"", "a  b\tc"},
      {"pre: CR starts a paragraph", "<pre>a\r\nb</pre>", u"", "a|b"},
      {"pre: a lone LF ends a line too", "<pre>a\nb</pre>", u"", "a|b"},
      {"-usecr", "a\rb", u"HTML-usecr", "a|b"},
      {"CR without -usecr", "a\rb", u"", "a b"},
  };
  RUN_TEXT_CASES(cases);
}

TEST_F(HTMLInput, Entities) {
  // A reference counts only with its semicolon; otherwise it stays as written. A second semicolon
  // right after is swallowed, and line ends inside the name are skipped. Numbers for surrogates or
  // past U+10FFFF give U+FFFD, and a name of 40 letters exceeds the limit of 32 and remains text.
  const TextCase cases[] = {
      {"lt, #65, #x42, nbsp", "&lt;&#65;&#x42;&nbsp;.", u"", "<AB\u00A0."},
      {"shy gives no character", "a&shy;b", u"", "ab"},
      {"amp with two semicolons", "&amp;;x", u"", "&x"},
      {"unknown name stays as written", "&foo; x", u"", "&foo; x"},
      {"no semicolon before a blank", "&amp x", u"", "&amp x"},
      {"a lone ampersand", "a & b", u"", "a & b"},
      {"name case ignored", "&AMP;", u"", "&"},
      {"above U+FFFF", "&#128512;", u"", "\U0001F600"},
      {"past U+10FFFF", "&#x110000;", u"", "\uFFFD"},
      {"surrogate number", "&#xD800;", u"", "\uFFFD"},
      {"no digits", "&#;", u"", "&#;"},
      {"name past 32 characters", "&" + std::string(40, 'a') + ";", u"",
       "&" + std::string(40, 'a') + ";"},
      {"line ends inside", "&am\r\np;", u"", "&"},
      {"ended by a tag", "&amp<b>x</b>", u"", "&ampx"},
      {"cut off at the end", "x&amp", u"", "x&amp"},
  };
  RUN_TEXT_CASES(cases);
  Read("a&shy;b");
  ASSERT_EQ(FirstPar()->CharCount, 2);
  // The soft hyphen is no character but a flag on the one after it: of the two characters left, b
  // at index 1 carries it and a does not.
  EXPECT_NE(FirstPar()->CharAttr[1] & ZqCharFlagHyphen, 0u);
  EXPECT_EQ(FirstPar()->CharAttr[0] & ZqCharFlagHyphen, 0u);
}

TEST_F(HTMLInput, UTF8AndCodePages) {
  // A malformed sequence gives one U+FFFD as a whole, not one for each byte: C0 AF is overlong, ED
  // A0 80 would be U+D800 and F4 90 80 80 would be U+110000. A lone continuation byte is taken as
  // the character of that number instead. A byte order mark switches to UTF-8 without the option
  // and leaves no text.
  const TextCase cases[] = {
      {"two bytes", "\xC3\xA9", u"HTML-utf8", "\u00E9"},
      {"three bytes", "\xE2\x82\xAC", u"HTML-utf8", "\u20AC"},
      {"four bytes", "a\xF0\x9F\x98\x80z", u"HTML-utf8", "a\U0001F600z"},
      {"overlong", "\xC0\xAF", u"HTML-utf8", "\uFFFD"},
      {"surrogate", "\xED\xA0\x80", u"HTML-utf8", "\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"HTML-utf8", "\uFFFD"},
      {"cut short by a tag", "\xC3<b>x</b>", u"HTML-utf8", "\uFFFDx"},
      {"cut short by the end", "x\xE2\x82", u"HTML-utf8", "x\uFFFD"},
      {"continuation byte alone", "\x80", u"HTML-utf8", "\u0080"},
      {"byte order mark", "\xEF\xBB\xBFx\xC3\xA9", u"", "x\u00E9"},
      {"without -utf8: the code page", "\xE9", u"", "\u00E9"},
  };
  RUN_TEXT_CASES(cases);
}

TEST_F(HTMLInput, Options) {
  const TextCase cases[] = {
      {"-ignorehtml", "<b>x</b>", u"HTML-ignorehtml", "<b>x</b>"},
      {"no tag after <", "a < b", u"", "a < b"},
  };
  RUN_TEXT_CASES(cases);
  Read("<b>x</b>", u"HTML-ignorehtml");
  // With the option the markup is plain text, so no tag may be recorded either.
  EXPECT_EQ(Tags(), "");
  // A later call without options clears BBCode, -usecr and -ignorehtml.
  RecordingReader reader(&doc);
  reader.SetOptions(u"HTML-usebbcodes,-usecr,-ignorehtml,-nospanobjects,-ignorespan,"
                    u"-ignoreemptyspan,-onlyinbodytag");
  EXPECT_TRUE(reader.FOptuseBBCodes && reader.FOptuseCR && reader.OptIgnoreSTDHTML());
  EXPECT_TRUE(reader.OptNoSpanObjects() && reader.OptIgnoreSpan() &&
              reader.OptIgnoreEmptySpan() && reader.OptOnlyInBodyTag());
  reader.SetOptions(u"HTML");
  EXPECT_FALSE(reader.FOptuseBBCodes || reader.FOptuseCR || reader.OptIgnoreSTDHTML());
  // A call without switches leaves these settings as the earlier call made them.
  EXPECT_TRUE(reader.OptNoSpanObjects() && reader.OptOnlyInBodyTag());
  reader.SetOptions(u"HTML-usecr");
  EXPECT_TRUE(reader.FOptuseCR);
  // A call with at least one switch starts afresh, so the span setting from before is gone.
  EXPECT_FALSE(reader.OptNoSpanObjects());
  EXPECT_FALSE(reader.FLoadDIVTree);
  doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() | zqUseDIVTree);
  reader.SetOptions(u"HTML");
  // The reader takes the flag over from the document inside SetOptions, so changing the document's
  // options needs another call to have an effect.
  EXPECT_TRUE(reader.FLoadDIVTree);
  // Text outside the html element is dropped until the element handling
  // lets it in.
  Read("x<b>y</b>", u"", loIgnoreTextOutsideOfBodyTag);
  EXPECT_EQ(Text(), "");
  // Only the text is dropped; the tags are still handled.
  EXPECT_EQ(Tags(), "<b </b");
}

TEST_F(HTMLInput, BBCode) {
  struct Case {
    const char* input;
    const char* text;
    const char* tags;
  };
  // Bold is applied without a tag, while colour, size, links, lists and centring are turned into
  // HTML tags and then handled like written ones. Hence the second [*] closes the first li by
  // itself. Unknown or unfinished codes stay as text.
  const Case cases[] = {
      {"[b]x[/b]", "x", ""},
      {"[q]", "[q]", ""},
      {"[ no end\nx", "[ no end x", ""},
      {"[]", "[]", ""},
      {"[color=red]x[/color]", "x", "<font </font"},
      {"[size=12]x[/size]", "x", "<font </font"},
      {"[url=http://a]x[/url]", "x", "<a </a"},
      {"[list][*]a[*]b[/list]", "a|b", "<ol <li </li <li </li </ol"},
      {"[center]a[/center]", "a", "<div </div"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Read(c.input, u"HTML-usebbcodes");
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(Tags(), c.tags);
  }
  Read("[b]x[/b]y", u"HTML-usebbcodes");
  TZqCharAttr bold;
  // Only the low 24 bits of the character's value select its attributes; flags may sit above them.
  doc.RTFProps()->Attributes()->GetCharAttr(FirstPar()->CharAttr[0] & 0xFFFFFF, bold);
  ASSERT_TRUE(bold.Has(ZqAT_CharStyleON));
  EXPECT_NE(bold.Value(ZqAT_CharStyleON) & (1 << afsBold), 0);
  TZqCharAttr plain;
  doc.RTFProps()->Attributes()->GetCharAttr(FirstPar()->CharAttr[1] & 0xFFFFFF, plain);
  // The character after the end code passes either with no style defined or with the lowest style
  // bit off.
  EXPECT_EQ(plain.Has(ZqAT_CharStyleON) ? plain.Value(ZqAT_CharStyleON) & 1 : 0, 0);
  // Made tags carry their parameters.
  std::unique_ptr<TZqCustomHTMLTag> tag;
  RecordingReader reader(&doc);
  // The code is passed without its brackets. The call answers whether it is known and, for codes
  // like this one, hands back the tag made from it.
  ASSERT_TRUE(reader.ProcessBBCode("email=a@b.c", tag));
  EXPECT_EQ(Utf8Encode(tag->ParamString(u"href", u"")), "mailto:a@b.c");
  EXPECT_EQ(Utf8Encode(tag->ParamString(u"class", u"")), "maillink");
  ASSERT_TRUE(reader.ProcessBBCode("size=3", tag));
  // The unit is added because a bare 3 would be read as an HTML font size, which is 12 points and
  // not 3.
  EXPECT_EQ(Utf8Encode(tag->ParamString(u"size", u"")), "3pt");
  EXPECT_FALSE(reader.ProcessBBCode("q", tag));
}

TEST_F(HTMLInput, RawScriptAndStyleText) {
  // Nothing inside the script is markup: the less-than sign, the ampersands and even the quoted
  // </p> are collected as they stand, until the end tag of the script itself.
  Read("<script>if (a<b && c) x='</p>';</script>y");
  EXPECT_EQ(html_test::Join(reader->collected), "if (a<b && c) x='</p>';");
  EXPECT_EQ(Text(), "y");
  EXPECT_EQ(Tags(), "<script </script");
  // The end tag is matched without regard to case, and the style case below also allows a blank
  // before its closing bracket.
  Read("<SCRIPT language=vb>a<</ScRiPt>z");
  EXPECT_EQ(html_test::Join(reader->collected), "a<");
  EXPECT_EQ(Text(), "z");
  Read("<style>p {color:red}\nh1, h2 {margin:0}</STYLE >z");
  EXPECT_EQ(html_test::Join(reader->collected), "p {color:red}\nh1, h2 {margin:0}");
  EXPECT_EQ(Text(), "z");
  // The embedded sheet went to the reader's CSS parser.
  Read("<style>p {color:red}</style><style>td {x:1}</style>");
  EXPECT_EQ(Tags(), "<style </style <style </style");
  // Ignored embedded sheets.
  Read("<script>&amp;</script>", u"", loIgnoreEmbeddedCSSStyleSheet);
  // References in raw text are not decoded.
  EXPECT_EQ(html_test::Join(reader->collected), "&amp;");
}

// Tags shows the supplied end tags too, innermost first. Elements still open at the end of the
// input get none, as "<p>a<p>b" shows: the second p closes the first but is itself left open.
TEST_F(HTMLInput, EndTagsCloseDownToTheirOpenTag) {
  struct Case {
    const char* input;
    const char* tags;
  };
  // An end tag closes everything down to its open tag: </div> after div, p, b gives </b </p </div.
  // Without an open partner it does nothing. An inner table shields the outer row from </tr>, and
  // an inner ul keeps the outer li open. The end tag of a font closes only the font and leaves the
  // b inside it open, but </p> does close an open font.
  const Case cases[] = {
      {"<div><p>a<b>b</div>c", "<div <p <b </b </p </div"},
      {"<p>a<p>b", "<p </p <p"},
      {"<h1>a<div>b", "<h1 </h1 <div"},
      {"<ul><li>a<li>b</ul>", "<ul <li </li <li </li </ul"},
      {"<li>a<ul><li>b", "<li <ul <li"},
      {"<div><table><tr><td></div>x</table></div>", "<div <table <tr <td </td </tr </table </div"},
      {"<table><tr><td>a</tr></table>", "<table <tr <td </td </tr </table"},
      {"<tr><td><table></tr>", "<tr <td <table"},
      {"<div><span>a</div>", "<div <span </span </div"},
      {"<div><i>x</p>", "<div <i"},
      {"<font><b>x</font></b>", "<font <b </font </b"},
      {"<p><font>x</p>", "<p <font </font </p"},
      {"<br><img src=x><hr><br/>", "<br/ <img/ <hr/ <br/"},
      {"<table><tbody><tr></tr></tbody></table>", "<table <tr </tr </table"},
      {"</x>", ""},
      {"<!-- c --><?xml version='1.0'?>", "!6 !5"},
      {"<x>a</x>", "<x </x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Read(c.input);
    EXPECT_EQ(Tags(), c.tags);
  }
}

TEST_F(HTMLInput, ClipboardFragments) {
  // The same offsets stand before two different markups below, so the expected texts rest on the
  // marker comments and not on these numbers.
  const std::string header =
      "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000199\r\n"
      "StartFragment:0000000141\r\nEndFragment:0000000163\r\n";
  Read(header + "<html><body><!--StartFragment-->x<!--EndFragment-->y</body></html>",
       u"HTML-waitforfragment");
  EXPECT_EQ(Text(), "x");
  // The markers count as tags of kinds 8 and 9. After the end marker not even the closing tags of
  // body and html are recorded.
  EXPECT_EQ(Tags(), "<html <body !8 !9");
  // Text after the end marker waits for the next opening tag.
  Read(header + "<!--StartFragment-->a<!--EndFragment-->b<i>c</i>", u"HTML-waitforfragment");
  // So b is dropped, and the i tag lets c in again.
  EXPECT_EQ(Text(), "ac");
  // Clipboard HTML without a fragment header is read whole.
  Read("<meta charset='utf-8'><b>x</b>y", u"HTML-waitforfragment");
  EXPECT_EQ(Text(), "xy");
  EXPECT_EQ(Tags(), "<meta/ <b </b");
}

TEST_F(HTMLInput, ContentTest) {
  struct Case {
    const char* sample;
    bool html;
  };
  // A sample is refused when a ">" comes before the first "<", when another "<" comes before the
  // tag is closed, or when it starts like RTF or PDF. A tag name may have 19 letters but not 20.
  // Plain text before the first tag does no harm.
  const Case cases[] = {
      {"<!DOCTYPE html>\n<html><body>", true},
      {"<h1>x</h1>", false},
      {"a>b<p>", false},
      {"text <p>x", true},
      {"{\\rtf1 <p>", false},
      {"%PDF-1.4 <p>", false},
      {"<p><!Quorvex_Format>", false},
      {"<p <b>", false},
      {"<abcdefghijklmnopqrst>", false},
      {"<abcdefghijklmnopqrs>", true},
      {"<a href=x><b>", true},
      {"no tags", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    EXPECT_EQ(TZqHTMLReader::AcceptsContent(c.sample), c.html);
  }
  EXPECT_TRUE(TZqHTMLReader::AcceptsFormatName(u"htm"));
  EXPECT_TRUE(TZqHTMLReader::AcceptsFormatName(u"HTML"));
  // The name has to match as a whole, apart from case.
  EXPECT_FALSE(TZqHTMLReader::AcceptsFormatName(u"XHTML"));
}

TEST_F(HTMLInput, RegisteredForHTMLByNameAndContent) {
  // This goes through the document's own loading instead of the fixture's Read, so it fails if no
  // HTML reader is registered under the name.
  ASSERT_TRUE(Load("<p>Hello &amp; good<b>bye</b></p>", u"HTML"));
  std::string all;
  for (const UnicodeString& line : Lines()) all += Utf8Encode(line) + "|";
  EXPECT_NE(all.find("Hello & goodbye"), std::string::npos) << all;
  ASSERT_TRUE(Load("<html><body>Auto</body></html>", u"AUTO"));
  all.clear();
  for (const UnicodeString& line : Lines()) all += Utf8Encode(line) + "|";
  EXPECT_NE(all.find("Auto"), std::string::npos) << all;
  // Had the content been taken for plain text, the tag names would stand in the lines.
  EXPECT_EQ(all.find("body"), std::string::npos) << all;
}

TEST_F(HTMLInput, BadInputKeepsTheTextBeforeTheFault) {
  // Processor time of this process: a loaded machine stretches the wall
  // clock several times over, but not the work done.
  const std::clock_t start = std::clock();
  // One hundred thousand nested divs without text of their own must add no paragraphs, so only "a"
  // and "deep" remain.
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "<div>";
  nested += "deep";
  for (int i = 0; i < 100000; ++i) nested += "</div>";
  Read("a" + nested);
  EXPECT_EQ(Text(), "a|deep");
  std::string spans = "b";
  // Each round opens a span, a paragraph and an italic; the end tags added after the x match none
  // of them and have to be ignored cheaply.
  for (int i = 0; i < 25000; ++i) spans += "<span><p><i>";
  spans += "x";
  for (int i = 0; i < 25000; ++i) spans += "</tr></q>";
  Read(spans);
  // Each p is a paragraph of its own; the text keeps its order.
  const std::string spanText = Text();
  EXPECT_EQ(spanText.rfind("b|", 0), 0u);
  EXPECT_EQ(spanText.back(), 'x');
  // From index 1 on, the first character that is no "|" must be the last one, so between b and x
  // there are only paragraph ends.
  EXPECT_EQ(spanText.find_first_not_of("|", 1), spanText.size() - 1);
  // 1 << 20 is 1,048,576 ampersands. Each begins what could be a reference and must come out as
  // itself.
  const std::string amps(1 << 20, '&');
  Read(amps);
  EXPECT_EQ(Text(), amps);
  // What is cut off is dropped if it is a comment, script or tag, and kept as text if it is a
  // reference or a BBCode.
  const TextCase cases[] = {
      {"unterminated comment", "x<!-- abc", u"", "x"},
      {"unterminated script", "x<script>abc", u"", "x"},
      {"unterminated entity", "x&#12", u"", "x&#12"},
      {"unterminated tag", "x<a href='", u"", "x"},
      {"unterminated BBCode", "x[b", u"HTML-usebbcodes", "x[b"},
  };
  RUN_TEXT_CASES(cases);
  // A guard against work that grows with the square of the input: the
  // whole test takes a sanitizer build well under a minute of processor
  // time (the span input builds 25,000 paragraphs); 25,000 squared steps
  // would take far longer.
  EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 180.0);
}

}  // namespace
