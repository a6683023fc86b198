// Value objects, text helpers, stream objects and the stream filters.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cctype>

#include "pdf/ZqMD5RC4.h"
#include "pdf/ZqZLib.h"
#include "tests/pdf/pdf_device_support.h"

using pdf_support::HexOf;
using pdf_support::MessageOf;
using pdf_support::TOpenDevice;

namespace {

// Takes ints so that values above 127 and zero bytes can be listed without casts at the call.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

std::string Inflate(const std::string& z) {
  const auto v = DecompressBuf(z.data(), static_cast<int64_t>(z.size()), 0, int64_t{1} << 30);
  return std::string(v.begin(), v.end());
}

// Compares with a stream's data byte for byte, which is how the tests find out the level a stream
// was compressed at.
std::string Deflate(const std::string& s, int level) {
  const auto v = CompressBuf(s.data(), static_cast<int64_t>(s.size()), level);
  return std::string(v.begin(), v.end());
}

// The RunLength decoder of a reader.
std::string RunLengthDecode(const std::string& s) {
  // A length byte n below 128 is followed by n + 1 literal bytes; above 128 the next byte is
  // repeated 257 - n times; 128 ends the data. F7 AA 80 thus gives 257 - 247 = 10 bytes of AA.
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const auto n = static_cast<uint8_t>(s[i++]);
    if (n == 128) break;
    if (n < 128) {
      out += s.substr(i, n + size_t{1});
      i += n + size_t{1};
    } else {
      out.append(257 - n, s[i++]);
    }
  }
  return out;
}

// Gives the same text on each call, exactly n bytes long, with the last line cut where needed. The
// changing numbers keep it from being one trivial repetition.
std::string PageText(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i)
    s += "BT /F1 12 Tf 72 " + std::to_string(700 - i % 600) + " Td (Line " + std::to_string(i) +
         ") Tj ET\n";
  s.resize(n);
  return s;
}

// The stream part of a written stream object.
std::string StreamData(const std::string& obj) {
  // Expects a single object. The end is searched from the back, so data that happens to contain
  // the end word is not cut short; the line end before "endstream" is not part of the data.
  const size_t a = obj.find("stream\r\n") + 8;
  const size_t b = obj.rfind("\r\nendstream");
  return obj.substr(a, b - a);
}

std::string Dict(const std::string& obj) { return obj.substr(0, obj.find(" >>\r\nstream")); }

// ---- Values ----

TEST(PdfValues, LiteralStrings) {
  TOpenDevice t;
  struct Case {
    std::string value;
    std::string want;
  };
  // Byte 200 is 310 in octal and byte 7 is 007, both padded to three digits, while 127 passes
  // through unescaped. Parentheses and backslashes get a backslash.
  const Case cases[] = {
      {"abc", "(abc)"},
      {"", "()"},
      {"a(b)\\", "(a\\(b\\)\\\\)"},
      {Bytes({'x', 200, 7, 127}), "(x\\310\\007\x7f)"},
  };
  for (const Case& c : cases) EXPECT_EQ(TZqPDFString(&t.D, c.value).AsString(), c.want);

  // 250 plain characters: continuations about every 100 characters that a
  // reader drops again.
  const std::string longer(250, 'a');
  const std::string s = TZqPDFString(&t.D, longer).AsString();
  size_t breaks = 0, from = 0, at;
  std::string joined;
  // Backslash and line end are three characters that a reader drops, so joining the pieces without
  // them must give the unbroken string again.
  while ((at = s.find("\\\r\n", from)) != std::string::npos) {
    // The first piece also carries the opening parenthesis.
    EXPECT_LE(at - from, 101u);
    joined += s.substr(from, at - from);
    from = at + 3;
    ++breaks;
  }
  joined += s.substr(from);
  EXPECT_EQ(breaks, 2u);
  EXPECT_EQ(joined, "(" + longer + ")");

  // Encrypted, except as PDF code.
  t.Encrypt(0);
  TZqPDFString code(&t.D, "<< /DA (x) >>");
  code.AsPDFCode = true;
  // The number is set by hand because these strings are not written as objects, and the encryption
  // key of a string depends on its object number.
  code.FObjNumber = 3;
  EXPECT_EQ(code.AsString(), "<< /DA (x) >>");
  TZqPDFString secret(&t.D, "abc");
  secret.FObjNumber = 3;
  EXPECT_EQ(secret.AsString().substr(0, 1), "(");
  EXPECT_NE(secret.AsString(), "(abc)");
}

TEST(PdfValues, NamesNullNumbersAndContainers) {
  TOpenDevice t;
  EXPECT_EQ(TZqPDFName(&t.D, "Catalog").AsString(), "/Catalog");
  EXPECT_EQ(TZqPDFNull(&t.D).AsString(), "null");
  EXPECT_EQ(TZqEncodingVector(&t.D, "/Type /Encoding", 0).AsString(), "/Type /Encoding");

  TZqPDFNumArray a(&t.D);
  EXPECT_EQ(a.AsString(), "[ ]");
  a.Append(5);
  EXPECT_EQ(a.AsString(), "[ ]");
  a.Clear();
  for (int v : {10, 20, 30}) a.Append(v);
  EXPECT_EQ(a.AsString(), "[ 10 20 ]");
  EXPECT_EQ(a.Count(), 3);
  EXPECT_EQ(a.Value(2), 30);
  EXPECT_THROW(a.Value(3), ERangeError);
  a.Clear();
  std::string want = "[ ";
  for (int i = 1; i <= 21; ++i) {
    a.Append(i);
    if (i <= 20) want += std::to_string(i) + (i == 19 ? "\n" : " ");
  }
  EXPECT_EQ(a.AsString(), want + "]");

  // Containers free what they own; annotation arrays do not.
  TZqPDFName kept(&t.D, "Kept");
  {
    TZqPDFArray owning(&t.D), borrowing(&t.D);
    // Ownership passes to the array here, and to the dictionary below for both key and value.
    owning.Append(new TZqPDFName(&t.D, "A"));
    borrowing.DontFreeElements = true;
    borrowing.Append(&kept);
    TZqPDFDictionary d(&t.D);
    d.Append(new TZqPDFName(&t.D, "K"), new TZqPDFNull(&t.D));
    EXPECT_EQ(d.FList.size(), 2u);
  }
  EXPECT_EQ(kept.Value, "Kept");
}

TEST(PdfValues, ArrayObjWritesNamedEntries) {
  TOpenDevice t;
  TZqPDFName target(&t.D, "x");
  // Taking the reference assigns number 1, so the array object itself becomes object 2 in the
  // expected text.
  target.AsReferenceNr();  // 1
  TZqPDFArrayObj o(&t.D);
  // An empty name, a null target and an empty value add no entry, which leaves three of the six
  // calls in the output.
  o.AddReference("Font", &target);
  o.AddReference("", &target);
  o.AddReference("Missing", nullptr);
  o.AddName("Kind", "Plain");
  o.AddName("Kind", "");
  o.AddName("A(b", "c");
  o.WriteIt();
  EXPECT_EQ(t.Out(), "2 0 obj\r\n<<\r\n/Font 1 0 R/Kind/Plain/A\\(b/c>>\r\nendobj\r\n");
}

TEST(PdfValues, TextHelpers) {
  EXPECT_EQ(PDFDateStr(EncodeDate(2005, 1, 9) + EncodeTime(8, 7, 6, 0)), "D:20050109080706");
  EXPECT_EQ(PDFDateStr(EncodeDate(2017, 5, 1) + EncodeTime(13, 5, 9, 0)), "D:20170501130509");
  // A character that cannot stand in a name becomes # and two hex digits, and # itself must be
  // escaped too or a reader would take it for the start of such a code.
  const std::pair<std::string, std::string> names[] = {
      {"application/pdf", "application#2Fpdf"}, {"A B", "A#20B"}, {"#", "#23"},
      {"(x)\\", "#28x#29#5C"}, {std::string("a\x01", 2), "a#01"}, {"Plain-Name_1", "Plain-Name_1"},
  };
  for (const auto& [in, want] : names) EXPECT_EQ(EscapeName(in), want);
  EXPECT_EQ(UTF8ToPDFUnicode(""), "");
  // The mark feff comes first, then each character as two bytes with the high one first: 0041,
  // 00e9, 20ac. Empty text gets no mark.
  EXPECT_EQ(HexOf(UTF8ToPDFUnicode("A\xC3\xA9\xE2\x82\xAC")), "feff004100e920ac");
}

// ---- Streams ----

TEST(PdfStreams, DataWriters) {
  TOpenDevice t;
  TZqPDFStream s(&t.D, kZqStreamContents);
  s.Append("lost");  // no buffer yet
  // Where Append silently drops text before WriteStart, RawWrite raises an exception.
  EXPECT_EQ(MessageOf([&] { s.RawWrite("x"); }),
            "Stream data written before the stream was started");
  s.FFilters = "/Old";
  s.WriteStart();
  EXPECT_EQ(s.FFilters, "");
  EXPECT_EQ(s.FContents->Capacity(), 4096);
  s.RawWrite("a");
  s.RawWrite(u"\u00e9");
  s.RawWriteLN("b");
  s.Append("");
  s.Append("c");
  s.AppendW(u"A");
  // The wide RawWrite turns U+00E9 into the single byte e9, whereas AppendW keeps both bytes of
  // "A", low one first: 41 00. The 0d0a comes from RawWriteLN, and the empty Append leaves no
  // trace.
  EXPECT_EQ(HexOf(s.Data()), "61e9620d0a634100");
  // Starting again throws away what was collected.
  s.WriteStart();
  EXPECT_EQ(s.Data(), "");
}

TEST(PdfStreams, EmptyStreamAndDictionaryOrder) {
  TOpenDevice t;
  TZqPDFStream empty(&t.D, 0);
  empty.WriteStart();
  empty.WriteEnd();
  // The line ends around the data are not counted, so the length is 0 although there is an empty
  // line between the two words.
  EXPECT_EQ(t.Take(), "1 0 obj\r\n<</Length 0 >>\r\nstream\r\n\r\nendstream\r\nendobj\r\n");
  EXPECT_TRUE(empty.FWasWritten);
  EXPECT_EQ(empty.FContents, nullptr);

  // Adds an entry through WriteParams to show where a derived class's text lands: after
  // AnyStreamParams and before /Length.
  class TForm : public TZqPDFStream {
  public:
    using TZqPDFStream::TZqPDFStream;
    void WriteParams() override { Owner->RawWrite("/Subtype /Form "); }
  };
  t.D.FEncodeStreamMethod = zqASCIIHexEncode;
  TForm form(&t.D, kZqStreamContents);
  form.AnyStreamParams = "/Type /XObject ";
  form.FLength1 = 12;
  form.WriteStart();
  form.RawWrite("q Q");
  form.WriteEnd();
  const std::string obj = t.Take();
  // The length counts the encoded data: three bytes give six hex digits, and with ">" and the line
  // feed that makes 8. /Length1 keeps the value that was set.
  EXPECT_EQ(Dict(obj),
            "2 0 obj\r\n<</Type /XObject /Subtype /Form /Length 8\n/Filter [/ASCIIHexDecode] "
            "/Length1 12");
  EXPECT_EQ(StreamData(obj), "712051>\n");
  EXPECT_EQ(form.FFilters, "");
}

TEST(PdfStreams, CompressionChoice) {
  struct Case {
    TZqCompressStreamMethod method;
    bool compressed, binary;
    size_t size;
    const char* filters;
    int level;  // -1: stored as it is
    bool page = false;  // a page's content stream
  };
  // Flate runs at level 3 up to 50000 bytes and at level 2 above that, for the fast method and for
  // page content. Compressed forces Flate where the method or IsBinary would leave the data alone.
  // RunLength stores this text as it is, for lack of a gain.
  const Case cases[] = {
      {zqCompressFlate, false, false, 50000, "/FlateDecode", 3},
      {zqCompressFlate, false, false, 50001, "/FlateDecode", 2},
      {zqCompressFastFlate, false, false, 1000, "/FlateDecode", 2},
      {zqCompressNone, false, false, 1000, "", -1},
      {zqCompressNone, true, false, 1000, "/FlateDecode", 3},
      {zqCompressNone, true, false, 60000, "/FlateDecode", 2},
      {zqCompressFlate, false, true, 1000, "", -1},
      {zqCompressFlate, true, true, 1000, "/FlateDecode", 3},
      {zqCompressRunlength, false, false, 1000, "", -1},
      // Pages are many: their content goes at the default level.
      {zqCompressFlate, false, false, 1000, "/FlateDecode", 2, true},
      {zqCompressFlate, false, false, 60000, "/FlateDecode", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << c.size << " " << c.compressed);
    // A new device for each case keeps the output down to one object.
    TOpenDevice t;
    t.D.FCompressStreamMethod = c.method;
    TZqPDFStream s(&t.D, kZqStreamContents);
    s.Compressed = c.compressed;
    s.IsBinary = c.binary;
    s.PageContent = c.page;
    s.WriteStart();
    const std::string text = PageText(c.size);
    s.RawWrite(text);
    s.WriteEnd();
    const std::string obj = t.Out();
    const std::string data = StreamData(obj);
    if (c.level < 0) {
      EXPECT_EQ(data, text);
      EXPECT_EQ(obj.find("/Filter"), std::string::npos);
    } else {
      EXPECT_NE(obj.find(std::string("/Filter [") + c.filters + "]"), std::string::npos);
      // If both levels gave the same bytes, the comparison below could not tell which one was
      // used.
      ASSERT_NE(Deflate(text, 2), Deflate(text, 3));
      EXPECT_EQ(data, Deflate(text, c.level));
      EXPECT_EQ(Inflate(data), text);
    }
    const size_t len = obj.find("/Length " + std::to_string(data.size()));
    ASSERT_NE(len, std::string::npos);
    // The character after the number must not be a digit, or a search for length 12 would also
    // accept 123. The 8 skips "/Length ".
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(obj[len + 8 + std::to_string(data.size()).size()])));
  }
  // RunLength keeps what is shorter.
  TOpenDevice t;
  t.D.FCompressStreamMethod = zqCompressRunlength;
  TZqPDFStream s(&t.D, 0);
  s.WriteStart();
  s.RawWrite(std::string(10, '\xAA'));
  s.WriteEnd();
  EXPECT_EQ(HexOf(StreamData(t.Out())), "f7aa80");
  EXPECT_NE(t.Out().find("/Filter [/RunLengthDecode]"), std::string::npos);
}

TEST(PdfStreams, JpegPresetAndEncodedData) {
  TOpenDevice t;
  t.D.FCompressStreamMethod = zqCompressFlate;
  t.D.FEncodeStreamMethod = zqASCII85Encode;
  TZqPDFStream jpeg(&t.D, 0);
  jpeg.WriteStart();
  jpeg.RawWrite(Bytes({0xFF, 0xD8, 0xFF, 0xE0}));
  // Marks the data as JPEG already, so WriteEnd does not deflate it, even with Compressed set.
  // ASCII85 still applies, and its name stands first because a reader has to undo it first.
  jpeg.EncodeDCT(false);
  EXPECT_TRUE(jpeg.FJPEGCompressed);
  jpeg.Compressed = true;
  jpeg.WriteEnd();
  std::string obj = t.Take();
  EXPECT_NE(obj.find("/Filter [/ASCII85Decode/DCTDecode]"), std::string::npos) << obj;
  EXPECT_EQ(StreamData(obj), "s4IA0~>\n");

  TZqPDFStream preset(&t.D, 0);
  preset.WriteStart();
  preset.RawWrite("already encoded");
  // With a preset filter the data and the filter text go out as given: neither Flate nor ASCII85
  // is added, though the device asks for both. The length 15 is that of the plain text.
  preset.FNoFilter = true;
  preset.FPresetFilter = "[/FlateDecode /DCTDecode]";
  preset.WriteEnd();
  obj = t.Take();
  EXPECT_EQ(Dict(obj), "2 0 obj\r\n<</Length 15\n/Filter [/FlateDecode /DCTDecode]");
  EXPECT_EQ(StreamData(obj), "already encoded");

  TZqPDFStream fax(&t.D, 0);
  EXPECT_EQ(MessageOf([&] { fax.EncodeDCT(true); }), "Not impl.");
  EXPECT_EQ(MessageOf([&] { fax.EncodeCCITT(true); }), "Not impl.");
  // With false this call just names the filter; with true it raises an exception, as EncodeDCT
  // does.
  fax.EncodeCCITT(false);
  EXPECT_EQ(fax.FFilters, "/CCITTFaxDecode");
}

TEST(PdfStreams, EncryptedStreamData) {
  for (int32_t security : {0, 1}) {
    SCOPED_TRACE(security);
    TOpenDevice t;
    t.Encrypt(security);
    t.D.FCompressStreamMethod = zqCompressFlate;
    const std::string text = PageText(3000);
    TZqPDFStream s(&t.D, kZqStreamContents);
    s.WriteStart();
    s.RawWrite(text);
    s.WriteEnd();
    const std::string data = StreamData(t.Take());
    // A reader's key: MD5 of the key bytes, the object number and 00 00.
    const int n = security == 0 ? 5 : 16;
    std::string k(reinterpret_cast<const char*>(t.D.FEncryptKey.data()), static_cast<size_t>(n));
    // The stream is object 1: three bytes of its number, low byte first, then two bytes for
    // generation 0.
    k += Bytes({1, 0, 0, 0, 0});
    const TMD5Digest dg = MD5Of(k.data(), static_cast<int64_t>(k.size()));
    TRC4State st;
    // The RC4 key is five bytes longer than the document key but at most 16: 5 + 5 = 10, while 16
    // + 5 is cut to 16.
    RC4Init(st, dg.data(), security == 0 ? 10 : 16);
    std::string plain = data;
    // RC4 is its own inverse, so the same call decrypts, here in place. Decryption comes before
    // inflating because the data was compressed first and encrypted after.
    RC4Crypt(st, plain.data(), plain.data(), static_cast<int64_t>(plain.size()));
    EXPECT_EQ(Inflate(plain), text);

    // Two separate flags leave a stream unencrypted. Both streams are still compressed, which is
    // why they are inflated below.
    TZqPDFStream open(&t.D, 0);
    open.FDontEncryptThisStream = true;
    open.WriteStart();
    open.RawWrite("visible");
    open.WriteEnd();
    TZqPDFStream own(&t.D, 0);
    own.FDoNotEncrypt = true;
    own.WriteStart();
    own.RawWrite("visible");
    own.WriteEnd();
    const std::string rest = t.Take();
    // "endobj" and its line end are 8 characters, so the text splits exactly between the two
    // objects.
    EXPECT_EQ(Inflate(StreamData(rest.substr(0, rest.find("endobj") + 8))), "visible");
    EXPECT_EQ(Inflate(StreamData(rest.substr(rest.find("endobj") + 8))), "visible");
  }
}

// ---- Filters ----

TEST(PdfFilters, RunLength) {
  // 200 different bytes hold no run, which forces literal blocks and, being more than 128, two of
  // them.
  std::string distinct;
  for (int i = 0; i < 200; ++i) distinct += static_cast<char>(i);
  struct Case {
    std::string in;
    std::string out;  // "" when the data stays unencoded
  };
  // 300 equal bytes become two runs of 127 and one of 46, since 257 - 0x82 = 127 and 257 - 0xD3 =
  // 46. The 200 literals split into 128 and 72, with length bytes 127 and 71. Three equal bytes
  // would take three bytes encoded, so they stay as they are.
  const Case cases[] = {
      {std::string(10, '\xAA'), Bytes({0xF7, 0xAA, 0x80})},
      {Bytes({1, 2, 3}), ""},
      {std::string(3, '\xAA'), ""},
      {std::string(300, '\xAA'), Bytes({0x82, 0xAA, 0x82, 0xAA, 0xD3, 0xAA, 0x80})},
      {distinct + std::string(100, '\xFF'),
       Bytes({127}) + distinct.substr(0, 128) + Bytes({71}) + distinct.substr(128) +
           Bytes({157, 0xFF, 128})},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.size());
    TZqPDFStream s(nullptr, 0);
    s.SetData(c.in);
    // An earlier name shows that the new filter is put in front of it, and that the list is left
    // alone when the data stays unencoded.
    s.FFilters = "/X";
    s.EncodeRunLength();
    if (c.out.empty()) {
      EXPECT_EQ(s.Data(), c.in);
      EXPECT_EQ(s.FFilters, "/X");
      EXPECT_FALSE(s.IsBinary);
    } else {
      EXPECT_EQ(HexOf(s.Data()), HexOf(c.out));
      EXPECT_EQ(s.FFilters, "/RunLengthDecode/X");
      EXPECT_TRUE(s.IsBinary);
      EXPECT_EQ(RunLengthDecode(s.Data()), c.in);
    }
  }
  // Mixed runs and literals decode back.
  std::string mixed;
  // Seven equal bytes alternate with fourteen changing ones, so runs and literal blocks keep
  // following each other.
  for (int i = 0; i < 5000; ++i) mixed += static_cast<char>((i / 7) % 3 == 0 ? 'r' : i * 31);
  TZqPDFStream s(nullptr, 0);
  s.SetData(mixed);
  s.EncodeRunLength();
  EXPECT_EQ(RunLengthDecode(s.Data()), mixed);
}

TEST(PdfFilters, AsciiEncodings) {
  struct Case {
    std::string in;
    const char* a85;
    const char* hex;
  };
  // Four zero bytes shrink to "z", but a short group of n bytes takes n + 1 digits: one zero gives
  // "!!". 00 FF is filled up to 00FF0000 = 16711680, whose first three base-85 digits are 0, 27
  // and 18; added to "!" they give "!<3".
  const Case cases[] = {
      {Bytes({0, 0, 0, 0}), "z~>\n", "00000000>\n"},
      {Bytes({0}), "!!~>\n", "00>\n"},
      {Bytes({0, 0xFF}), "!<3~>\n", "00ff>\n"},
      {"", "~>\n", ">\n"},
      {"Man ", "9jqo^~>\n", "4d616e20>\n"},
  };
  for (const Case& c : cases) {
    TZqPDFStream s(nullptr, 0);
    s.SetData(c.in);
    s.EncodeASCII85();
    EXPECT_EQ(s.Data(), c.a85);
    EXPECT_EQ(s.FFilters, "/ASCII85Decode");
    // New data does not clear the filter list, so the hex name lands in front of the ASCII85 name.
    s.SetData(c.in);
    s.EncodeASCIIHex();
    EXPECT_EQ(s.Data(), c.hex);
    EXPECT_EQ(s.FFilters, "/ASCIIHexDecode/ASCII85Decode");
  }
  // Line feeds: ASCII85 lines stay within 80 columns, hex lines hold 40 bytes.
  const std::string text = PageText(1000);
  TZqPDFStream s(nullptr, 0);
  s.SetData(text);
  s.EncodeASCII85();
  const std::string a85 = s.Data();
  size_t from = 0, nl;
  while ((nl = a85.find('\n', from)) != std::string::npos) {
    EXPECT_LE(nl - from, 80u);
    from = nl + 1;
  }
  s.SetData(std::string(81, 'a'));
  s.EncodeASCIIHex();
  const std::string hx = s.Data();
  // 40 bytes fill columns 0 to 79, so the line feed is at 80; the next 80 digits end at 160 with a
  // line feed at 161. The 81st byte is left for the last line.
  EXPECT_EQ(hx.find('\n'), 80u);
  EXPECT_EQ(hx.find('\n', 81), 161u);
  EXPECT_EQ(hx.substr(161), "\n61>\n");
}

TEST(PdfFilters, Ascii85DecodesItsOwnOutput) {
  // Lengths 0 to 13 cover each remainder of the groups of four. For 0, 5 and 10 eight zeros are
  // added, enough for a whole zero group, which is written as "z".
  for (size_t n = 0; n < 14; ++n) {
    std::string in;
    for (size_t i = 0; i < n; ++i) in += static_cast<char>(i % 3 == 0 ? 0 : 250 - i * 17);
    in += std::string(n % 5 == 0 ? 8 : 0, '\0');
    SCOPED_TRACE(in.size());
    TZqPDFStream s(nullptr, 0);
    s.SetData(in);
    s.EncodeASCII85();
    s.DecodeASCII85();
    EXPECT_EQ(HexOf(s.Data()), HexOf(in));
  }
  struct Case {
    const char* in;
    std::string out;  // "!" for "Encoding Error"
  };
  // Blanks, line feeds and a missing end mark are accepted. A character outside the digits, a "z"
  // inside a group and a "~" without ">" are errors, as is "uuuuu": its value 85^5 - 1 =
  // 4437053124 does not fit in 32 bits.
  const Case cases[] = {
      {" 9jq\no^ ~>", "Man "},
      {"z!!~>", std::string(4, '\0') + std::string(1, '\0')},
      {"9~>", ""},  // one leftover digit gives nothing
      {"9jqo^", "Man "},
      {"9j{o^~>", "!"},
      {"9jz~>", "!"},
      {"9jqo~x", "!"},
      {"uuuuu~>", "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    TZqPDFStream s(nullptr, 0);
    s.SetData(c.in);
    if (c.out == "!") {
      EXPECT_EQ(MessageOf([&] { s.DecodeASCII85(); }), "Encoding Error");
    } else {
      s.DecodeASCII85();
      EXPECT_EQ(s.Data(), c.out);
    }
  }
}

TEST(PdfFilters, FlateAtEveryLevelAndDecodeStream) {
  const std::string text = PageText(20000);
  for (int level : {0, 1, 2, 3, 7}) {
    SCOPED_TRACE(level);
    for (bool a85 : {false, true}) {
      TZqPDFStream s(nullptr, 0);
      s.SetData(text);
      s.EncodeFlate(level);
      EXPECT_TRUE(s.IsBinary);
      if (a85) s.EncodeASCII85();
      EXPECT_EQ(s.FFilters, a85 ? "/ASCII85Decode/FlateDecode" : "/FlateDecode");
      s.FNoFilter = true;
      // The lower-case name and the blank show that ASCII85 is recognised in that spelling too.
      s.FFilters = a85 ? "/ascii85decode /FlateDecode" : "/FlateDecode";
      s.DecodeStream(100000);
      EXPECT_EQ(s.Data(), text);
      EXPECT_EQ(s.FFilters, "");
      EXPECT_FALSE(s.FNoFilter);
    }
  }
  // ASCII85 alone leaves the other names; other filters are the reader's.
  TZqPDFStream s(nullptr, 0);
  s.SetData("9jqo^~>");
  // Decoding stops at the first filter it does not handle and keeps that name, so the caller can
  // see what is left to undo. With such a filter in front, the data stays untouched.
  s.FFilters = "/ASCII85Decode/DCTDecode";
  s.DecodeStream();
  EXPECT_EQ(s.Data(), "Man ");
  EXPECT_EQ(s.FFilters, "/DCTDecode");
  s.FFilters = "/LZWDecode";
  s.DecodeStream();
  EXPECT_EQ(s.Data(), "Man ");
}

TEST(PdfFilters, DecodeStreamOfDamagedInput) {
  const std::string text = PageText(200000);
  const std::string z = Deflate(text, 2);
  struct Case {
    const char* name;
    std::string data;
    const char* filters;
  };
  std::string damaged = z;
  // Overwrites 64 bytes in the middle, leaving the first half readable.
  for (size_t i = z.size() / 2; i < z.size() / 2 + 64; ++i) damaged[i] = '\xFF';
  const Case cases[] = {
      {"cut", z.substr(0, z.size() / 2), "/FlateDecode"},
      {"damaged", damaged, "/FlateDecode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TZqPDFStream s(nullptr, 0);
    s.SetData(c.data);
    s.FFilters = c.filters;
    s.DecodeStream(static_cast<int64_t>(c.data.size()));
    const std::string out = s.Data();
    // What comes before the damage is there; a cut stream gives exactly
    // what precedes the cut.
    ASSERT_GT(out.size(), 10000u);
    EXPECT_LT(out.size(), text.size());
    // Bytes near the damage may have decoded to something else, so there just the first 10000 are
    // compared; for the cut stream the whole output must be a beginning of the text.
    const size_t good = std::string(c.name) == "cut" ? out.size() : 10000;
    EXPECT_TRUE(out.compare(0, good, text, 0, good) == 0);
  }
  TZqPDFStream bad(nullptr, 0);
  bad.SetData("9j{o^~>");
  bad.FFilters = "/ASCII85Decode";
  // The decoder's "Encoding Error" reaches the caller of DecodeStream under this message, with the
  // data left as it was.
  EXPECT_EQ(MessageOf([&] { bad.DecodeStream(); }), "Problem in input PDF file");
  EXPECT_EQ(bad.Data(), "9j{o^~>");
}

// Deflate data of n MB of zeros, made of one compressed megabyte repeated:
// a full flush makes every piece the same bytes. It is cut before its end.
std::string ZeroBomb(int megabytes) {
  const std::string zeros(1 << 20, '\0');
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  // Compresses one megabyte of zeros with the shared state. The full flush makes later pieces
  // independent of what came before, so they can be repeated freely.
  auto piece = [&] {
    std::string out(1 << 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  // The first piece is kept apart because it also carries the zlib header, which may appear just
  // once. The loop below starts at 1 since this piece is the first megabyte.
  std::string bomb = piece();
  const std::string second = piece();
  EXPECT_EQ(piece(), second);
  // The result is not checked: ending a stream before it is finished is reported as an error by
  // zlib.
  deflateEnd(&z);
  bomb.reserve(bomb.size() + second.size() * static_cast<size_t>(megabytes));
  for (int i = 1; i < megabytes; ++i) bomb += second;
  return bomb;
}

TEST(PdfFilters, InflatingStopsAtTheLimit) {
  // About 10 MB that would inflate to 10 GB: stopped at the absolute limit.
  const std::string bomb = ZeroBomb(10240);
  EXPECT_LT(bomb.size(), 12u << 20);
  TZqPDFStream s(nullptr, 0);
  s.SetData(bomb);
  s.FFilters = "/FlateDecode";
  EXPECT_EQ(MessageOf([&] { s.DecodeStream(static_cast<int64_t>(bomb.size())); }),
            "Problem in input PDF file");
  EXPECT_EQ(s.Data().size(), bomb.size());  // the data stays as it was

  // A smaller limit, and data that exactly fills it.
  const std::string small = ZeroBomb(4);
  TZqPDFStream t(nullptr, 0);
  t.SetData(small);
  t.FFilters = "/FlateDecode";
  EXPECT_EQ(MessageOf([&] { t.DecodeStream(0, 3 << 20); }), "Problem in input PDF file");
  // The limit is inclusive: 4 MB of output pass a limit of 4 MB. The same stream is used again, so
  // this also shows that the refused call before it left the data and the filter name in place.
  t.DecodeStream(0, 4 << 20);
  EXPECT_EQ(t.Data(), std::string(4 << 20, '\0'));
}

// A memory stream that fails the first time its size is asked.
class TFailingStream : public TMemoryStream {
public:
  int64_t Size() override {
    if (Fail) {
      // Cleared before the throw, so that the encoder fails once and the checks afterwards can
      // still read the data.
      Fail = false;
      throw EReadError("failing");
    }
    return TMemoryStream::Size();
  }
  bool Fail = true;
};

TEST(PdfFilters, AFailingEncoderLeavesDataAndFilters) {
  using Encoder = void (*)(TZqPDFStream&);
  const std::pair<const char*, Encoder> encoders[] = {
      {"flate", [](TZqPDFStream& s) { s.EncodeFlate(2); }},
      {"runlength", [](TZqPDFStream& s) { s.EncodeRunLength(); }},
      {"ascii85", [](TZqPDFStream& s) { s.EncodeASCII85(); }},
      {"asciihex", [](TZqPDFStream& s) { s.EncodeASCIIHex(); }},
  };
  for (const auto& [name, encode] : encoders) {
    SCOPED_TRACE(name);
    TZqPDFStream s(nullptr, 0);
    auto failing = std::make_unique<TFailingStream>();
    const std::string data(500, 'a');
    failing->WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    s.FContents = std::move(failing);
    s.FFilters = "/Old";
    // The encoders catch the read error themselves. The data and the old filter name must survive,
    // or the stream would name a filter that was not applied.
    EXPECT_NO_THROW(encode(s));
    EXPECT_EQ(s.Data(), data);
    EXPECT_EQ(s.FFilters, "/Old");
    EXPECT_EQ(s.IsBinary, std::string(name) == "flate");
  }
}

}  // namespace
