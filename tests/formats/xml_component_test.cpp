// The XML reader and writer component: what its hooks receive for a text,
// the errors and their offsets, entities, HTML mode, attributes, and what
// the writer produces.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "source/formats/xml/ZqXMLint.h"

namespace {

// Logs every hook: <name|params|/> for a start tag ("/" when self-closed),
// </name>, [text], {comment}, !error@offset.
class XmlLog : public TZqCustomXMLInterface {
public:
  std::string log;
  XmlLog() {
    // The lambdas hold this, so a copied XmlLog would go on writing into the log of the original.
    OnStartTag = [this](TObject*, const AnsiString& name, TZqXMLParamsPtr& params, bool closed) {
      log += "<" + name + "|";
      // Null for a tag without attributes, which leaves nothing between the bars.
      if (params) {
        for (int32_t i = 0; i < params->Count(); ++i) log += (i ? ";" : "") + params->Strings(i);
      }
      log += closed ? "|/>" : "|>";
    };
    OnEndTag = [this](TObject*, const AnsiString& name) { log += "</" + name + ">"; };
    OnText = [this](TObject*, const AnsiString& text) { log += "[" + text + "]"; };
    OnComment = [this](TObject*, const AnsiString& text) { log += "{" + text + "}"; };
    // Errors appear as numbers. In the cases below 0 is an element still open at its parent's end
    // tag, 1 an end tag that matches nothing, 2 an element open at the end of the data and 4 a tag
    // without a proper name. Number 3 turns up when a style sheet without a URL is written.
    OnError = [this](TObject*, TZqXMLError e, int32_t pos) {
      log += "!" + std::to_string(int(e)) + "@" + std::to_string(pos);
    };
  }
  std::string Read(const std::string& text) {
    log.clear();
    // Parses at once and calls the hooks before it returns, so the log is complete on the next
    // line.
    SetAsString(text);
    return log;
  }
};

struct ReadCase {
  const char* what;
  std::string input;
  std::string log;
  bool html = false;
};

// Elements the text leaves open still get their end hook, after the error. In HTML mode a second
// li replaces the first without one. The end hook gets the name as the start tag spelled it: </A>
// after <a> gives </a>.
TEST(XmlComponent, HooksForTexts) {
  // Offsets count from 0. In "<p>x</p >" the slash of the unmatched end tag is at 5; the text is 9
  // long, so p, still open at the end, is reported at 9 + 4 = 13.
  const std::vector<ReadCase> cases = {
      {"end tag matches without regard to case", "<a>x</A>", "<a||>[x]</a>"},
      {"end tag with a blank is ignored", "<p>x</p >", "<p||>[x]!1@5!2@13</p>"},
      {"missing close tags at the end tag's slash", "<a><b></a>", "<a||><b||>!0@7</b></a>"},
      {"open at the end: data length plus four", "<a>", "<a||>!2@7</a>"},
      {"entities", "<a>a &amp; b</a>", "<a||>[a & b]</a>"},
      {"unknown and miscased entities", "<a>&Amp;&nope;</a>", "<a||>[??]</a>"},
      {"an ampersand before a blank stays", "<a>&ab c</a>", "<a||>[&ab c]</a>"},
      {"numeric references", "<a>&#65;&#x41;&#X41;&#$41;</a>", "<a||>[AAAA]</a>"},
      {"a second semicolon is consumed", "<a>&lt;;x</a>", "<a||>[<x]</a>"},
      {"line breaks dropped, references kept", "<a>x\r\ny&#13;&#10;</a>", "<a||>[xy\r\n]</a>"},
      {"apostrophe entity", "<a>&apos;&quot;</a>", "<a||>['\"]</a>"},
      {"html empty tags", "<img src=x><BR>", "<img|src=x|/><BR||/>", true},
      {"html li closes li without hook", "<li>a<li>b", "<li||>[a]<li||>[b]!2@14</li>", true},
      {"html li alone is pushed", "<li>a</li>", "<li||>[a]</li>", true},
      {"img is an open tag outside html", "<img>", "<img||>!2@9</img>"},
      {"processing instructions without attributes", "<?xml?><?xml-stylesheet?><a/>", "<a||/>"},
      {"other processing instructions hold nothing", "<?pi x=\"1\"?><a/>", "<?pi|x=1|/><a||/>"},
      {"single-quoted value keeps its quotes", "<a x='1'/>", "<a|x='1'|/>"},
      {"empty double-quoted value dropped", "<a x=\"\" y=\"2\"/>", "<a|y=2|/>"},
      {"a quoted value may hold '>' and '<'", "<a x=\"1>2\" y='<'/>", "<a|x=1>2;y='<'|/>"},
      {"a '>' in an unquoted value ends the tag", "<a x=1>2</a>", "<a|x=1|>[2]</a>"},
      {"no element without a name", "<r>< x>y</r>", "<r||>!4@4[y]</r>"},
      {"nor with a digit first", "<r><1/></r>", "<r||>!4@4</r>"},
      {"lower-case doctype is a comment", "<!doctype html><a/>", "{doctype html><a/>}"},
      {"CDATA is a comment", "<a><![CDATA[x]]></a>", "<a||>{[CDATA[x]]></a>}!2@24</a>"},
      {"capital DOCTYPE skipped", "<!DOCTYPE html><a/>", "<a||/>"},
      {"empty tag yields nothing", "<>x", "[x]"},
      {"comments trimmed", "<!-- c --><a/>", "{c}<a||/>"},
      {"comment runs to '>' after '-'", "<!-- a>b --><a/>", "{a>b}<a||/>"},
      {"attributes on lines of their own", "<a\r\n x=\"1\"\r\n\ty=\"2\"/>", "<a|x=1;y=2|/>"},
      {"attributes without a blank between", "<a x=\"1\"y=\"2\"/>", "<a|x=1;y=2|/>"},
      {"entities in values", "<a x=\"&lt;&amp;\"/>", "<a|x=<&|/>"},
      {"unterminated tag", "<a", "<a||>!2@6</a>"},
      {"unterminated comment", "<!-- x", "{ x}"},
      {"unterminated value", "<a x=\"1", "<a|x=1|>!2@11</a>"},
  };
  for (const ReadCase& c : cases) {
    XmlLog xml;
    xml.HTMLMode = c.html;
    EXPECT_EQ(xml.Read(c.input), c.log) << c.what;
  }
}

TEST(XmlComponent, EmptyParamsKeptOnRequest) {
  XmlLog xml;
  xml.LoadEmptyParams = true;
  // The empty single quotes are dropped here, although a filled value such as x='1' keeps its
  // quotes.
  EXPECT_EQ(xml.Read("<a x=\"\" y=''/>"), "<a|x=;y=|/>");
}

TEST(XmlComponent, OldEntityTableReadsAposAsDoubleQuote) {
  XmlLog xml;
  xml.AposIsDoubleQuote = true;
  EXPECT_EQ(xml.Read("<a>&apos;</a>"), "<a||>[\"]</a>");
}

TEST(XmlComponent, EncodingAndCharacterReferences) {
  // The two references are U+0101 and U+1F600, two and four bytes in UTF-8. Windows-1252 has
  // neither, so each becomes one "?". Without a declaration the reader takes windows-1252, and the
  // encoding's name is matched in any case but kept as spelled.
  struct Case {
    const char* decl;
    const char* encoding;
    bool utf8;
    std::string text;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "UTF-8", true, "\xC4\x81\xF0\x9F\x98\x80"},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "utf-8", true, "\xC4\x81\xF0\x9F\x98\x80"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "windows-1252", false, "??"},
      {"", "windows-1252", false, "??"},
  };
  for (const Case& c : cases) {
    XmlLog xml;
    EXPECT_EQ(xml.Read(std::string(c.decl) + "<a>&#257;&#128512;</a>"), "<a||>[" + c.text + "]</a>")
        << c.decl;
    EXPECT_EQ(xml.Encoding, c.encoding);
    EXPECT_EQ(xml.UTF8, c.utf8);
    EXPECT_EQ(xml.FHasUTF8, c.utf8);
  }
  XmlLog xml;
  // Set by hand, as the text has no declaration. With UTF-8 every real character could be written,
  // so a "?" here comes from the number itself. The last one does not even fit into 32 bits.
  xml.UTF8 = true;
  // Surrogates, zero and numbers past the last character are no characters.
  EXPECT_EQ(xml.Read("<a>&#xD800;&#0;&#x110000;&#-5;&#12345678901;</a>"), "<a||>[?????]</a>");
}

TEST(XmlComponent, StyleSheetInstruction) {
  XmlLog xml;
  xml.Read("<?xml-stylesheet type=\"text/css\" href=\"s.css\"?><a/>");
  ASSERT_EQ(xml.StyleSheets().Count(), 1);
  EXPECT_EQ(xml.StyleSheets().Items(0)->URL, "s.css");
  EXPECT_EQ(xml.StyleSheets().Items(0)->Mode, zqcssSaveAsLink);
  // Reading filled the style sheet list but stored no elements, so <a/> is not written back: the
  // output is the declaration and the one instruction.
  EXPECT_EQ(xml.AsString(),
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
            "<?xml-stylesheet type=\"text/css\" href=\"s.css\"?>\r\n");
  xml.StyleSheets().Items(0)->URL.clear();
  // Called for its error alone. The position is left open in the search, just the number 3 is
  // checked.
  xml.AsString();
  EXPECT_NE(xml.log.find("!3@"), std::string::npos);
}

TEST(XmlComponent, IgnoredTags) {
  XmlLog xml;
  xml.AddIgnoredTag("b");
  // The ignored tag is matched in any case and gets no hook, but the text inside it still comes
  // through. As B was not put on the stack, its end tag matches nothing and gives error 1 at its
  // slash, offset 8.
  EXPECT_EQ(xml.Read("<a><B>x</b></a>"), "<a||>[x]!1@8</a>");
}

// Line breaks and tabs are written as numeric references, since the reader drops raw line breaks
// and keeps referenced ones. The apostrophe is escaped just when all entity names are allowed.
TEST(XmlComponent, EscapingWhenWriting) {
  struct Case {
    const char* what;
    std::string text;
    std::string written;
    bool html, onlyXml, oldApos;
  } cases[] = {
      {"double quote", "a\"b", "a&quot;b", false, true, false},
      {"double quote, old table", "a\"b", "a&apos;b", false, true, true},
      {"html leaves the double quote", "a\"b", "a\"b", true, true, false},
      {"markup characters", "<&>\r\n'\t", "&lt;&amp;&gt;&#13;&#10;'&#9;", false, true, false},
      {"all names: slash, apostrophe, Latin-1", "a/b'\xE9", "a&frasl;b&apos;&eacute;", false, false,
       false},
  };
  for (const Case& c : cases) {
    TZqCustomXMLInterface xml;
    xml.HTMLMode = c.html;
    xml.UseOnlyXMLEntities = c.onlyXml;
    // The old table works in both directions: a double quote is written as &apos;, which the
    // reader with the same switch turns back into a double quote.
    xml.AposIsDoubleQuote = c.oldApos;
    xml.NoXMLHeader = true;
    // AsString() calls this hook while it builds the text, so whatever a test writes has to be
    // written from inside it.
    xml.OnWriteTextStart = [&](TObject*) { xml.Write(c.text); };
    EXPECT_EQ(xml.AsString(), c.written) << c.what;
  }
}

TEST(XmlComponent, TagsAndStack) {
  TZqCustomXMLInterface xml;
  xml.NoXMLHeader = true;
  std::string error;
  xml.OnWriteTextStart = [&](TObject*) {
    TZqXMLParams params;
    // The text up to "=" is the name and the rest the value, which is escaped on writing. "e="
    // gives an empty value, and an entry without "=" is written bare.
    params.Add("x=1\"2<");
    params.Add("e=");
    params.Add("plain");
    xml.OpenTag("a", &params);
    xml.OpenTag("b", nullptr);
    xml.WriteTag("c", nullptr);
    EXPECT_EQ(xml.CurrentTag(), "b");
    EXPECT_EQ(xml.Depth(), 2);
    // Refused here with two elements open. The size of the level data has to be set before the
    // first element, as LevelDataFollowsTheStack does.
    EXPECT_THROW(xml.SetDataSize(4), Exception);
    // Matches a in any case. The b inside it is still open and is closed first.
    xml.CloseTag("A");
    try {
      // WriteTag() wrote c as a complete tag and put nothing on the stack, so there is no c to
      // close.
      xml.CloseTag("c");
    } catch (const Exception& e) {
      error = e.what();
    }
    const int32_t id = xml.OpenTag("d", nullptr);
    xml.OpenTag("e", nullptr);
    // Closes the element with this id and what is open inside it, here e and then d.
    xml.CloseTagID(id);
    // Left open on purpose of the check: AsString() closes it, and Depth() is 0 afterwards.
    // MakeStyleParam() turns double quotes into single ones, so the value needs no escaping.
    xml.OpenTag("f", xml.MakeStyleParam("font:\"x\""));
  };
  EXPECT_EQ(xml.AsString(),
            "<a x=\"1&quot;2&lt;\" e=\"\" plain><b><c/></b></a><d><e></e></d>"
            "<f style=\"font:'x'\"></f>");
  EXPECT_EQ(error, "Tag \"c\" has not be written!");
  EXPECT_EQ(xml.Depth(), 0);
}

TEST(XmlComponent, IndentedWritingAndDeclaration) {
  TZqCustomXMLInterface xml;
  xml.WriteIndented = true;
  xml.OnWriteTextStart = [&](TObject*) {
    xml.OpenTag("a", nullptr);
    xml.WriteNative("\r\n ");
    xml.WriteTag("b", nullptr);
    xml.CloseTag("a");
  };
  EXPECT_EQ(xml.AsString(),
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<a>\r\n <b/>\r\n </a>\r\n");
  // The hook is still set, so the same tags are written again. HTML mode leaves out the
  // declaration, and without indenting the one line break left is the one from WriteNative().
  xml.HTMLMode = true;
  xml.WriteIndented = false;
  EXPECT_EQ(xml.AsString(), "<a>\r\n <b/></a>");
}

TEST(XmlComponent, LevelDataFollowsTheStack) {
  struct Data : TZqCustomXMLInterface {
    int released = 0;
    std::vector<int> seen;
    void DoReleaseStackData(TZqXMLInterfaceStack&) override { ++released; }
  } xml;
  // One byte for each open element, set before anything is parsed.
  xml.SetDataSize(1);
  xml.OnStartTag = [&](TObject*, const AnsiString& name, TZqXMLParamsPtr&, bool) {
    // Read before it is overwritten, so seen holds what a level starts with: 0 for a, and a's byte
    // for b.
    xml.seen.push_back(*xml.Stack());
    *xml.Stack() = static_cast<uint8_t>(name[0]);
  };
  xml.SetAsString("<a><b></b><c/></a>");
  // b inherits a's byte; the closed c pushes nothing and sees a's.
  EXPECT_EQ(xml.seen, (std::vector<int>{0, 'a', 'a'}));
  // Once for b and once for a; c had no level to release.
  EXPECT_EQ(xml.released, 2);
  EXPECT_EQ(xml.Stack(), nullptr);
}

TEST(XmlComponent, LongRunsOfAmpersandsAndDeepNestingStayLinear) {
  // Processor time of this process: a loaded machine stretches the wall
  // clock several times over, but not the work done.
  const std::clock_t start = std::clock();
  XmlLog xml;
  // 1 << 20 is 1048576 ampersands, none of which begins an entity. Looking ahead through the whole
  // run again for each of them would take time that grows with its square.
  const std::string amps(1 << 20, '&');
  xml.OnText = nullptr;
  std::string text;
  xml.OnText = [&](TObject*, const AnsiString& t) { text = t; };
  xml.Read("<a>" + amps + " x</a>");
  EXPECT_EQ(text, amps + " x");
  xml.Read("<a>" + amps + "</a>");
  // With no blank behind it the run is taken as an unknown entity and comes out as "?".
  EXPECT_EQ(text, "?");
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<x>";
  int ends = 0;
  xml.OnEndTag = [&](TObject*, const AnsiString&) { ++ends; };
  std::string unmatched;
  // These end tags match nothing. A search through all 100000 open elements for each of them would
  // take 10,000,000,000 steps.
  for (int i = 0; i < 100000; ++i) unmatched += "</y>";
  xml.Read(deep + unmatched);
  // The y tags close nothing, so all these calls come from the x elements closed at the end of the
  // data.
  EXPECT_EQ(ends, 100000);
  EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 20.0);
}

}  // namespace

namespace {

TEST(XmlComponent, StyleSheetsAsHtmlAndFiles) {
  TZqCustomXMLInterface xml;
  // link and embedded are used after further Add() calls, so the list must not move its items when
  // it grows.
  TZqXMLStyleSheet* link = xml.StyleSheets().Add();
  link->URL = "a.css";
  link->Media = "print";
  TZqXMLStyleSheet* embedded = xml.StyleSheets().Add();
  embedded->Mode = zqcssEmbedInHTML;
  embedded->Sheet = "p{}";
  // A sheet in this mode is passed over: the output below holds just the link and the embedded
  // sheet.
  xml.StyleSheets().Add()->Mode = zqcssIgnore;
  int errors = 0;
  xml.OnError = [&](TObject*, TZqXMLError e, int32_t) { errors += e == zqxmlStyleSheetHasNoURL; };
  xml.HTMLMode = true;
  xml.OnWriteTextStart = [&](TObject*) { xml.WriteStylesheets(); };
  EXPECT_EQ(xml.AsString(),
            "<link rel=\"stylesheet\" type=\"text/css\" media=\"print\" href=\"a.css\">\r\n"
            "<style type=\"text/css\"><!--\r\np{}--></style>\r\n");
  // The embedded sheet has text but no URL. As a link it cannot be written and raises the one
  // error counted here.
  embedded->Mode = zqcssSaveAsLink;
  xml.AsString();
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(link->DisplayName(), u"xml-stylesheet type=\"text/css\" href=\"a.css\"");

  const std::string path = ::testing::TempDir() + "zq_xml_sheet.css";
  embedded->SaveToFile(UnicodeString(path.begin(), path.end()));
  // Saving also sets the URL to the path, and the sheet read back from the file below gets the
  // same one.
  EXPECT_EQ(embedded->URL, path);
  TZqXMLStyleSheet* read =
      xml.StyleSheets().AppendFromFile(UnicodeString(path.begin(), path.end()));
  EXPECT_EQ(read->Sheet, "p{}");
  EXPECT_EQ(read->URL, path);
}

TEST(XmlComponent, StoredDataCopiesTheText) {
  TZqCustomXMLInterface from, to;
  std::string seen;
  to.OnStartTag = [&](TObject*, const AnsiString& name, TZqXMLParamsPtr&, bool) { seen += name; };
  from.NoXMLHeader = true;
  from.OnWriteTextStart = [&](TObject*) {
    from.OpenTag("a", nullptr);
    from.WriteTag("b", nullptr);
  };
  // The text of from exists in its write hook alone, so Assign() has to produce it and let to
  // parse it, which runs to's start hook for a and b.
  to.XMLData().Assign(&from.XMLData());
  EXPECT_EQ(seen, "ab");
  TMemoryStream stored;
  from.XMLData().WriteData(stored);
  // Back to the start, or ReadData() would begin behind the data just written.
  stored.SetPosition(0);
  // Emptied so that the second "ab" can come from ReadData() alone.
  seen.clear();
  to.XMLData().ReadData(stored);
  EXPECT_EQ(seen, "ab");
}

}  // namespace
