/*
 * Checks how TZqCustomHTMLTag parses the bytes after a "<" and how its accessors read the
 * parameters it stored. The fixture's Read() fills a shared stream, attaches a shared reader and
 * builds a tag from it; on request it also drains the reader, which shows where parsing stopped.
 * Input that is no tag gives zqXMLUndefined and leaves the reader where it began. Other tests
 * build a tag without a reader to check how values are decoded, or derive from the tag to catch
 * namespace declarations.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/formats/text/ZqIOANSI.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "tests/formats/formats_test_support.h"

namespace {

class Tag : public formats_test::FormatDocument {
protected:
  // Reads one tag from bytes (which start after "<"); rest is what the
  // reader has left after it.
  std::unique_ptr<TZqCustomHTMLTag> Read(const std::string& bytes, std::string* rest = nullptr,
                                         bool utf8 = false) {
    // One stream serves all calls of a test, so it is emptied, refilled and rewound each time.
    // Without the rewind the reader would start behind the last byte.
    stream.Clear();
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    // The tag parses in its constructor, so the reader's options have to be set before the tag is
    // made.
    reader.FOptUTF8 = utf8;
    reader.AttachInputStream(stream);
    auto tag = std::make_unique<TZqCustomHTMLTag>(reader);
    if (rest != nullptr) {
      rest->clear();
      // A negative value marks the end of the input. A zero byte is an ordinary character here and
      // does not stop the loop.
      for (int32_t c = reader.NextChar(); c >= 0; c = reader.NextChar()) rest->push_back(static_cast<char>(c));
    }
    return tag;
  }
  // The parameters as "name=raw value" joined by "|".
  static std::string Params(const TZqCustomHTMLTag& tag) {
    std::string out;
    for (int32_t i = 0; i < tag.ParamCount(); ++i) {
      if (i > 0) out += "|";
      out += Utf8Encode(tag.Params(i));
    }
    return out;
  }
  // Meant for comments, whose text is found in Strings() and not among the parameters: "!--a
  // comment-->" has empty Params().
  static std::string Lines(const TZqCustomHTMLTag& tag) {
    std::string out;
    for (int32_t i = 0; i < tag.Count(); ++i) {
      if (i > 0) out += "|";
      out += Utf8Encode(tag.Strings(i));
    }
    return out;
  }
  TMemoryStream stream;
  TZqTextReader reader{&doc};
};

struct TagCase {
  // A std::string with a length, because one case has a zero byte in the middle.
  std::string input;  // after "<"
  TZqCustomHTMLTagTyp typ;
  const char* name;
  const char* params;  // "name=value|..." (values as stored)
  const char* rest;    // the input left after the tag
};

// A value in [[ ]] may hold further pairs and loses its outer one: [[x[[y]]z]] gives x[[y]]z. In a
// run of three brackets one belongs to the value, so [[x]]] gives "x]" and [[[x]] gives "[x".
TEST_F(Tag, ReadsKindsNamesAndParameters) {
  // A parameter without a value is stored with "=" and nothing behind it. Parameter names are
  // lowered (HREFZ), tag names are not (DOCTYPE). A slash closes the tag just before ">": /y/>
  // gives the value /y and a closed tag, while /x.html keeps its slash. A zero byte ends the tag
  // and is consumed.
  const TagCase cases[] = {
      {"p>x", zqXMLOpeningTag, "p", "", "x"},
      {"/p>x", zqXMLClosingTag, "p", "", "x"},
      {"br/>x", zqXMLClosedTag, "br", "", "x"},
      {"?xml version=\"1.0\"?>x", zqXMLParams, "xml", "version=\"1.0\"", "x"},
      {"!Quorvex_Format V=800/>x", zqXMLClosedTag, "Quorvex_Format", "v=800", "x"},
      {"!DOCTYPE html>x", zqXMLOpeningTag, "DOCTYPE", "html=", "x"},
      {"td nowrap width=5>x", zqXMLOpeningTag, "td", "nowrap=|width=5", "x"},
      {"img src=a.png/>x", zqXMLClosedTag, "img", "src=a.png", "x"},
      {"a href=/x.html>x", zqXMLOpeningTag, "a", "href=/x.html", "x"},
      {"a HREFZ='q \"r\" >'>x", zqXMLOpeningTag, "a", "hrefz='q \"r\" >'", "x"},
      {"a b = \"1\" c=>x", zqXMLOpeningTag, "a", "b=\"1\"|c=", "x"},
      {"a b [[x[[y]]z]] c=1>x", zqXMLOpeningTag, "a", "b=x[[y]]z|c=1", "x"},
      {"a b [[x]]]y]] >x", zqXMLOpeningTag, "a", "b=x]|y=", "x"},
      {"a b [[x]]]>x", zqXMLOpeningTag, "a", "b=x]", "x"},
      {"a b [[[x]]>x", zqXMLOpeningTag, "a", "b=[x", "x"},
      {"a b [[unclosed", zqXMLOpeningTag, "a", "b=unclosed", ""},
      {std::string("a k=1\0 z=2>x", 12), zqXMLOpeningTag, "a", "k=1", " z=2>x"},
      {"a k=v?>x", zqXMLOpeningTag, "a", "k=v", "x"},
      {"a k=/y/>x", zqXMLClosedTag, "a", "k=/y", "x"},
      {"a 12 k=1>x", zqXMLOpeningTag, "a", "k=1", "x"},
      {"a k=\"open", zqXMLOpeningTag, "a", "k=\"open", ""},
      {"!--a comment-->x", zqXMLComment, "", "", "x"},
      {"!-- cut", zqXMLComment, "", "", ""},
      {">x", zqXMLUndefined, "", "", ">x"},
      {" x", zqXMLUndefined, "", "", " x"},
      {"/ x", zqXMLUndefined, "", "", "/ x"},
      {"!>x", zqXMLUndefined, "", "", "!>x"},
      {"?", zqXMLUndefined, "", "", "?"},
  };
  // Input that breaks off inside a tag still gives the tag with what was read so far, as k="open
  // shows. In the zqXMLUndefined cases rest equals the whole input.
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.input);
    std::string rest;
    auto tag = Read(c.input, &rest);
    EXPECT_EQ(tag->Typ(), c.typ);
    EXPECT_EQ(Utf8Encode(tag->Name()), c.name);
    EXPECT_EQ(Params(*tag), c.params);
    EXPECT_EQ(rest, c.rest);
  }
}

TEST_F(Tag, NamesStopShortOfFifty) {
  const std::string n49(49, 'n'), n50(50, 'n');
  std::string rest;
  EXPECT_EQ(Utf8Encode(Read(n49 + ">x", &rest)->Name()), n49);
  EXPECT_EQ(rest, "x");
  // The limit holds behind a "/" or "?" as well, and that character is given back together with
  // the name.
  for (const std::string& lead : {std::string(), std::string("/"), std::string("?")}) {
    auto tag = Read(lead + n50 + ">x", &rest);
    EXPECT_EQ(tag->Typ(), zqXMLUndefined);
    // Back to the character after "<", so that the reader can keep it as text.
    EXPECT_EQ(rest, lead + n50 + ">x");
  }
}

TEST_F(Tag, CommentsAndFragments) {
  // The fragment markers match in any case, but a blank before the word makes it an ordinary
  // comment. A comment runs to "-->", so "a-b->c" goes on past its "->". After 999 characters the
  // text continues in a second string.
  struct {
    std::string input;
    TZqCustomHTMLTagTyp typ;
    std::string lines;
  } const cases[] = {
      {"!--StartFragment-->", zqXMLStartFragment, "StartFragment"},
      {"!--endfragment-->", zqXMLEndFragment, "endfragment"},
      {"!-- endfragment-->", zqXMLComment, " endfragment"},
      {"!---->", zqXMLComment, ""},
      {"!--a-b->c-->", zqXMLComment, "a-b->c"},
      {"![CDATA>", zqXMLComment, "[|C|D|A|T|A"},
      {"!--" + std::string(999, 'c') + "tail-->", zqXMLComment, std::string(999, 'c') + "|tail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 40));
    auto tag = Read(c.input);
    EXPECT_EQ(tag->Typ(), c.typ);
    EXPECT_EQ(Lines(*tag), c.lines);
  }
}

TEST_F(Tag, Utf8ParametersFollowTheReader) {
  const std::string input = "p t=\"\xC3\xA9\" b [[\xC3\xA9]]>";
  auto utf8 = Read(input, nullptr, true);
  EXPECT_EQ(utf8->ParamString(u"t", u""), u"\u00e9");
  EXPECT_EQ(utf8->ParamString(u"b", u""), u"\u00e9");
  auto ansi = Read(input, nullptr, false);
  // Without FOptUTF8 the two bytes of this one letter become two characters.
  EXPECT_EQ(ansi->ParamString(u"t", u"").size(), 2u);
}

TEST_F(Tag, Accessors) {
  // The value of a has two layers of quotes. ParamString() removes the outer one and gives '5';
  // ParamStringValue() and ParamValue() remove both and give 5.
  auto tag = Read("td A=\"'5'\" on=TRUE off=0 kind=Right w=7a>");
  EXPECT_TRUE(tag->NameEqual(u"td"));
  EXPECT_TRUE(tag->HasParam(u"ON"));
  EXPECT_FALSE(tag->HasParam(u"none"));
  EXPECT_EQ(tag->ParamStringValue(0), u"5");
  EXPECT_EQ(tag->ParamString(u"a", u"d"), u"'5'");
  EXPECT_EQ(tag->ParamString(u"missing", u"d"), u"d");
  EXPECT_EQ(tag->ParamStringValue(-1), u"");
  EXPECT_EQ(tag->ParamValue(u"a", -1), 5);
  // "7a" is not a number as a whole, so the default comes back and not 7.
  EXPECT_EQ(tag->ParamValue(u"w", -1), -1);
  EXPECT_EQ(tag->ParamValue(u"missing", -2), -2);
  EXPECT_TRUE(tag->ParamEqualsTrue(u"on"));
  EXPECT_TRUE(tag->ParamEqualsFalse(u"off"));
  EXPECT_FALSE(tag->ParamEqualsFalse(u"on"));
  EXPECT_TRUE(tag->ParamEqual(u"kind", u"right"));

  // Index 0 stands for "none" and is never matched with offset 0.
  const std::vector<UnicodeString> kinds = {u"", u"Left", u"Right", u"right"};
  EXPECT_EQ(tag->ParamStringInArray(u"kind", kinds, false, 0), 2);
  // The result is the index less the offset: Right stands at index 2, and 2 - 2 = 0. With an
  // offset the caller must not read 0 as "not found".
  EXPECT_EQ(tag->ParamStringInArray(u"kind", kinds, false, 2), 0);
  EXPECT_EQ(tag->ParamStringInArray(u"kind", {u"Right", u"x"}, false, 0), 0);
  auto lower = Read("td kind=left>");
  // Unlike ParamEqual(), which found Right equal to right above, this search minds the case: left
  // does not match Left.
  EXPECT_EQ(lower->ParamStringInArray(u"kind", kinds, false, 0), 0);
  try {
    // With true as third argument an unmatched value throws instead of giving 0. A missing
    // parameter throws too, with a message of its own.
    lower->ParamStringInArray(u"kind", kinds, true, 0);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Param kind in <td> has unexpected value left!");
  }
  try {
    lower->ParamStringInArray(u"size", kinds, true, 0);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Param size not found in <td>!");
  }
}

TEST_F(Tag, NormalizedParamString) {
  // "%%" gives one percent sign and a "%" at the very end stays, but before characters that are no
  // hex digits it is dropped. Entities that are unknown or too long stay as written. &#0; gives a
  // real zero byte, so that result needs an explicit length.
  struct {
    const char* value;
    std::string want;  // UTF-8
  } const cases[] = {
      {"a%20b%%", "a b%"},
      {"100%", "100%"},
      {"%zq", "zq"},
      {"x&amp;y", "x&y"},
      {"&unknownname;z", "&unknownname;z"},
      {"&#233;&#x41;", "\xC3\xA9" "A"},
      {"&#128512;", "\xF0\x9F\x98\x80"},
      {"a&#0;b", std::string("a\0b", 3)},
      {"&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", "&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TZqCustomHTMLTag tag(u"p", zqXMLOpeningTag);
    // The value is added in the quotes in which the parser would have stored it.
    tag.AddParam(u"v", u"\"" + Utf8Decode(c.value) + u"\"");
    EXPECT_EQ(tag.NormalizedParamString(u"v", u"", false), c.want);
  }
  TZqCustomHTMLTag tag(u"p", zqXMLOpeningTag);
  EXPECT_EQ(tag.NormalizedParamString(u"v", u"", false), "");
  // The default is decoded like a stored value: %41 becomes A.
  EXPECT_EQ(tag.NormalizedParamString(u"v", u"%41", true), "A");
  tag.AddParam(u"v", u"&eacute;");
  // With true the result has one byte for this letter, E9; with false the same letter comes out as
  // the two UTF-8 bytes C3 A9, as the &#233; case shows.
  EXPECT_EQ(tag.NormalizedParamString(u"v", u"", true), "\xE9");
}

class NamespaceTag : public TZqCustomHTMLTag {
public:
  // Parsing starts in this constructor's body, not in the base class's constructor: a virtual call
  // made while the base is being built would not reach the override below.
  explicit NamespaceTag(TZqCustomTextReader& src) { ReadCreate(src); }
  std::vector<std::string> seen;

protected:
  void DefineXMLNamespace(const UnicodeString& prefix, const UnicodeString& uri) override {
    seen.push_back(Utf8Encode(prefix) + "=" + Utf8Encode(uri));
  }
};

TEST_F(Tag, NamespacesWhenPrefixesAreExpected) {
  const std::string bytes = "w:document xmlns:w=\"urn:a\" w:x=1 XMLNS:v=\"urn:b\">";
  for (bool prefix : {false, true}) {
    stream.Clear();
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    reader.fXMLExpectPrefix = prefix;
    reader.AttachInputStream(stream);
    NamespaceTag tag(reader);
    EXPECT_EQ(tag.Name(), u"w:document");
    if (prefix) {
      // The declaration in capitals, XMLNS:v, is not reported.
      EXPECT_EQ(tag.seen, std::vector<std::string>{"w=urn:a"});
      EXPECT_TRUE(tag.HasParam(u"w:x"));
    } else {
      EXPECT_TRUE(tag.seen.empty());
    }
  }
}

}  // namespace
