// The PDF object base (numbers, cross-reference entries, frame, per-object
// RC4 keys, text strings) and the device's output layer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "pdf/ZqMD5RC4.h"
#include "tests/pdf/pdf_device_support.h"

using pdf_support::HexOf;
using pdf_support::MessageOf;
using pdf_support::TOpenDevice;

namespace {

// A dictionary object with a fixed body.
class TBody : public TZqCustomPDFType {
public:
  TBody(TZqPDFDevice* d, std::string body) : TZqCustomPDFType(d), Body(std::move(body)) {}
  std::string AsString() override { return Body; }
  std::string Body;
};

// Keeps what LoadFromStream hands over.
class TLoaded : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  void SetAsString(const std::string& v, TStream&) override {
    Text = v;
    // The count tells a call with an empty text from no call at all.
    ++Calls;
  }
  std::string Text;
  int Calls = 0;
};

std::string RC4With(const uint8_t* key, int len, std::string data) {
  TRC4State s;
  RC4Init(s, key, len);
  // The string is a copy, so it can be encrypted in place. RC4 is its own inverse, which lets the
  // same function serve for both directions.
  RC4Crypt(s, data.data(), data.data(), static_cast<int64_t>(data.size()));
  return data;
}

// The object key as a reader of the file computes it.
std::string Decrypt(const TZqPDFDevice& d, uint32_t obj, const std::string& data) {
  // Security 0 uses 5 bytes of the document key, which is 40 bits, and the others use 16. The
  // buffer holds the longest case: 16 bytes of key, 3 of object number and 2 of generation.
  const int n = d.FSecurity == 0 ? 5 : 16;
  uint8_t k[21];
  for (int i = 0; i < n; ++i) k[i] = d.FEncryptKey[static_cast<size_t>(i)];
  // The object number goes in with its lowest byte first: 1193046 is 0x123456 and adds 56 34 12.
  // The generation is always 0 here.
  k[n] = obj & 0xFF;
  k[n + 1] = (obj >> 8) & 0xFF;
  k[n + 2] = (obj >> 16) & 0xFF;
  k[n + 3] = k[n + 4] = 0;
  const TMD5Digest dg = MD5Of(k, n + 5);
  // The key for an object is five bytes longer than the document key but at most 16, so it is 10
  // bytes for 40-bit security and 16 for the other.
  return RC4With(dg.data(), n == 5 ? 10 : 16, data);
}

TEST(PdfObjects, NumbersFollowFirstReferenceOrWrite) {
  TOpenDevice t;
  TBody a(&t.D, "/A 1"), b(&t.D, "/B 2");
  // Asking for the reference is what assigns the number, so a gets 1 although b is written first.
  EXPECT_EQ(a.AsReferenceString(), "1 0 R");  // forward reference
  // The slot is reserved at once with a text that names the class, and gives way to the real entry
  // when the object is written.
  EXPECT_EQ(t.D.FXRef[0][1], "undef TBody");
  t.D.RawWrite("%PDF-1.4\r\n");
  b.WriteIt();
  EXPECT_EQ(b.FObjNumber, 2u);
  const int64_t aAt = t.D.FOutStream->Position();
  a.WriteIt();
  a.WriteIt();  // written twice: one entry, first offset
  ASSERT_EQ(t.D.FXRef[0].size(), 3u);
  // The header written before has ten bytes, so b starts at offset 10.
  EXPECT_EQ(t.D.FXRef[0][2], "0000000010 00000 n");
  std::string want = std::to_string(aAt);
  // The offset is padded to ten digits. Object b takes 31 bytes after the header, so the entry of
  // a reads "0000000041 00000 n".
  want = std::string(10 - want.size(), '0') + want + " 00000 n";
  EXPECT_EQ(t.D.FXRef[0][1], want);
  // Eighteen characters without the line end; with two more for that an entry reaches the 20 bytes
  // the format asks for.
  for (size_t i = 1; i < 3; ++i) EXPECT_EQ(t.D.FXRef[0][i].size(), 18u);
  EXPECT_EQ(a.AsReferenceNr(), 1u);
  EXPECT_EQ(b.AsReferenceArrayString(), "2 0 R");
  // These are the 31 bytes of b and the first seven of a, which shows that nothing comes between
  // two objects.
  EXPECT_EQ(t.Out().substr(10, 38), "2 0 obj\r\n<<\r\n/B 2\r\n>>\r\nendobj\r\n1 0 obj");
}

TEST(PdfObjects, EntryAtOffsetZeroAndObjectsOfLaterUpdates) {
  TOpenDevice t;
  TBody a(&t.D, "");
  a.UpdateXRef();
  // Offset 0 is a real position here and must not be taken for an object not yet written.
  EXPECT_EQ(t.D.FXRef[0][1], "0000000000 00000 n");
  TBody later(&t.D, "");
  later.FWriteInUpdateNr = 1;
  // The object belongs to update 1 while the document is still at 0. It gets neither a number nor
  // a slot, so the table keeps its two entries.
  EXPECT_EQ(later.AsReferenceNr(), 0u);
  EXPECT_FALSE(later.FIsReference);
  EXPECT_EQ(t.D.FXRef[0].size(), 2u);
}

TEST(PdfObjects, FrameAndFailures) {
  TOpenDevice t;
  TBody dict(&t.D, "/Type /Test");
  dict.WriteIt();
  TBody plain(&t.D, "42");
  // The flag leaves out only the dictionary brackets; the object's frame stays.
  plain.FNoStartEndCodes = true;
  plain.WriteIt();
  EXPECT_EQ(t.Out(),
            "1 0 obj\r\n<<\r\n/Type /Test\r\n>>\r\nendobj\r\n"
            "2 0 obj\r\n42\r\nendobj\r\n");

  // Writing needs the device for the number and the output, so an object without one raises
  // instead of doing nothing.
  TBody orphan(nullptr, "");
  EXPECT_EQ(MessageOf([&] { orphan.WriteIt(); }), "Object has no owner");
  TZqCustomPDFType base(&t.D);
  EXPECT_EQ(MessageOf([&] { base.AsString(); }), "AsString is not implemented for this obj");
  TMemoryStream m;
  EXPECT_EQ(MessageOf([&] { base.SetAsString("", m); }),
            "SetAsString is not implemented for this obj");

  // The write event replaces writing.
  std::vector<TZqCustomPDFType*> seen;
  t.D.FOnWriteObject = [&](TZqPDFDevice*, TZqCustomPDFType* o) { seen.push_back(o); };
  const std::string before = t.Out();
  TBody other(&t.D, "/X 1");
  other.WriteIt();
  EXPECT_EQ(seen, std::vector<TZqCustomPDFType*>{&other});
  EXPECT_EQ(t.Out(), before);
  // The object stays marked as unwritten, because the listener took it over and no byte was put
  // out.
  EXPECT_FALSE(other.FWasWritten);
}

TEST(PdfObjects, ReferenceLists) {
  TOpenDevice t;
  TBody tree(&t.D, ""), p1(&t.D, ""), p2(&t.D, "");
  // The references are asked for only to fix the numbers 1 and 2 before the lists use them.
  p1.AsReferenceNr();
  p2.AsReferenceNr();
  tree.WriteListReferences("Kids", {});
  tree.WriteListReferences("Kids", {&p1, &p2});
  EXPECT_EQ(t.Take(), "/Kids [ 1 0 R\r\n2 0 R ]\r\n");
  p1.FObjName = "Img";
  tree.WriteListResReferences("XObject", "/Im", 5, {});
  tree.WriteListResReferences("XObject", "/Im", 5, {&p1, &p2});
  // A name of the object's own wins over the prefix. The others get the prefix and a number made
  // of the start value and their place in the list, so the second one becomes 5 + 1 and is called
  // Im6. An empty list writes nothing at all.
  EXPECT_EQ(t.Take(), "/XObject << /Img 1 0 R\r\n/Im6 2 0 R >>\r\n");
  tree.WriteListResReferences("Annots", "", 0, {&p1, &p2});
  // An empty prefix gives bare references, even for p1, which has a name.
  EXPECT_EQ(t.Take(), "/Annots << 1 0 R\r\n2 0 R >>\r\n");
}

TEST(PdfObjects, ObjectKeysOf40And128BitSecurity) {
  // Expected bytes from an independent implementation of the key rule.
  struct Case {
    int32_t security;
    uint32_t obj;
    const char* hex;
  };
  const Case cases[] = {
      {0, 1193046, "7781987b61147b2d26c7"},
      {0, 7, "b4b2be0d62b2dc35fefb"},
      {1, 1193046, "deb54a56cff69ec0e14d"},
      {1, 7, "1d1fc0efa2903ae5d655"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.obj);
    TOpenDevice t;
    // A fresh device for each case, because the security level is set for the whole document.
    t.Encrypt(c.security);
    TBody o(&t.D, "");
    o.FObjNumber = c.obj;
    EXPECT_EQ(HexOf(o.EncryptStr("Hello, PDF")), c.hex);
    // The fixed bytes above pin the result, and this round trip shows that a reader following the
    // key rule gets the text back.
    EXPECT_EQ(Decrypt(t.D, c.obj, o.EncryptStr("Hello, PDF")), "Hello, PDF");
    o.FDoNotEncrypt = true;
    EXPECT_EQ(o.EncryptStr("Hello, PDF"), "Hello, PDF");
  }
  TOpenDevice t;
  t.Encrypt(1);
  EXPECT_EQ(t.Info->EncryptStr("plain"), "plain");  // the encryption dictionary itself
  std::string empty;
  TBody o(&t.D, "");
  o.Encrypt(empty.data(), 0);
  // Without an encryption dictionary the device does not encrypt, even though its key is still
  // set.
  t.D.FEncryptInfo = nullptr;
  EXPECT_EQ(o.EncryptStr("plain"), "plain");
}

TEST(PdfObjects, TextStrings) {
  TOpenDevice t;
  TBody o(&t.D, "");
  // The number is part of the encryption key, so it is fixed here to let Decrypt compute the same
  // key later.
  o.FObjNumber = 9;
  struct Case {
    std::u16string text;
    bool never, always;
    std::string want;
  };
  // Plain ASCII stays one byte per character. Other text becomes UTF-16 with the high byte first
  // behind the mark FE FF, unless "never" forces the code page or "always" the wide form. Escaping
  // follows the conversion: the low byte of U+0128 is 0x28, an opening bracket, and so gets a
  // backslash.
  const Case cases[] = {
      {u"abc", false, false, "abc"},
      {u"", false, false, ""},
      {u"a(b)\\", false, false, "a\\(b\\)\\\\"},
      {u"\u00e9", false, false, std::string("\xFE\xFF\x00\xE9", 4)},
      {u"\u00e9", true, false, "\\351"},  // the ANSI code page 1252
      {u"ab", false, true, std::string("\xFE\xFF\x00" "a\x00" "b", 6)},
      {u"\u0128", false, false, std::string("\xFE\xFF\x01\\(", 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(o.EncryptClean(c.text, c.never, true, c.always), c.want);
  }
  EXPECT_EQ(o.EncryptHex(u""), "<>");
  EXPECT_EQ(o.EncryptHex(u"A\u20ac"), "<feff004120ac>");
  EXPECT_EQ(o.EncryptHexNoFFFE(u"A"), "<0041>");
  // Here the low byte comes first and there is no mark, unlike in the two hex forms above.
  EXPECT_EQ(HexOf(o.EncryptStrW(u"A")), "4100");

  t.Encrypt(0);
  // Encryption comes first and escaping second. The other way round, encrypted bytes that happen
  // to be brackets or backslashes would break the string.
  EXPECT_EQ(o.EncryptClean(u"abc", false, true),
            TZqGenericPSDevice::CleanString(std::string_view(Decrypt(t.D, 9, "abc"))));
  const std::string hex = o.EncryptHex(u"A");
  // The mark and one character make eight digits, and the two angle brackets complete the ten.
  ASSERT_EQ(hex.size(), 10u);
  std::string bytes;
  for (size_t i = 1; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  EXPECT_EQ(HexOf(Decrypt(t.D, 9, bytes)), "feff0041");
}

TEST(PdfObjects, LoadFromStreamEndsAfterTheOuterDictionary) {
  const std::string file = "%PDF\n<< /Type /X /Sub << /B 1 >> /C (x) >>\nendobj\n<< /Next 1 >>";
  TStringStream s{std::string_view(file)};
  struct Case {
    int64_t pos;
    std::string want;
    int calls;
  };
  // A position of 0, below 0 or past the end loads nothing. From 5 the text runs through the inner
  // dictionary to the closing brackets of the outer one and takes the line break after them, but
  // not "endobj". The last dictionary ends with the file and is still complete.
  const Case cases[] = {
      {0, "", 0},
      {-3, "", 0},
      {5, "<< /Type /X /Sub << /B 1 >> /C (x) >>\n", 1},
      {static_cast<int64_t>(file.find("<< /Next")), "<< /Next 1 >>", 1},
      {static_cast<int64_t>(file.size()) + 10, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    TLoaded o(nullptr);
    o.LoadFromStream(s, c.pos);
    EXPECT_EQ(o.Calls, c.calls);
    EXPECT_EQ(o.Text, c.want);
  }
  // The leading x moves the dictionary to position 1, since position 0 would load nothing anyway.
  // The zero byte inside it must then be the reason that no text is handed over.
  const std::string zero = std::string("x<< /A ", 7) + '\0' + " >>";
  TStringStream z{std::string_view(zero)};
  TLoaded o(nullptr);
  o.LoadFromStream(z, 1);
  EXPECT_EQ(o.Calls, 0);
}

TEST(PdfObjects, IncrementalUpdateContinuesTheNumbers) {
  TOpenDevice t;
  TBody a(&t.D, "/A 1"), b(&t.D, "/B 1");
  a.AsReferenceNr();  // as a page is, from its tree
  a.WriteIt();
  b.WriteIt();
  const int64_t at = t.D.FOutStream->Position();
  t.D.StartIncrementalUpdate();
  EXPECT_EQ(t.D.FIncUpd, 1);
  ASSERT_EQ(t.D.FXRef.size(), 2u);
  // The new section begins with empty slots for the numbers 0 to 2 already given out, so that the
  // next object gets 3 and a slot shows whether its object was rewritten.
  EXPECT_EQ(t.D.FXRef[1], std::vector<std::string>(3));
  EXPECT_EQ(t.D.FXRefPos[1], static_cast<uint32_t>(at));
  TBody c(&t.D, "/C 1");
  c.WriteIt();
  EXPECT_EQ(c.FObjNumber, 3u);
  // An object is written once only, so the flag must be cleared before it can go out again.
  a.FWasWritten = false;  // written again in the update, under its number
  a.WriteIt();
  EXPECT_EQ(a.FObjNumber, 1u);
  EXPECT_EQ(t.D.FXRef[1][0], "");
  // Object b was not rewritten. Its slot stays empty, and the entry in the first section remains
  // the valid one.
  EXPECT_EQ(t.D.FXRef[1][2], "");
  EXPECT_FALSE(t.D.FXRef[1][1].empty());
  EXPECT_FALSE(t.D.FXRef[1][3].empty());
  EXPECT_EQ(t.D.FXRef[0].size(), 3u);
}

// ---- The output layer ----

TEST(PdfOutput, RawWrites) {
  TZqPDFDevice closed;
  EXPECT_EQ(MessageOf([&] { closed.RawWrite("x"); }), "Device not open");
  EXPECT_EQ(MessageOf([&] { closed.RawWriteLN(""); }), "Device not open");

  TOpenDevice t;
  t.D.RawWrite("");
  EXPECT_EQ(t.Take(), "");
  t.D.RawWriteLN("");
  EXPECT_EQ(t.Take(), "\r\n");
  t.D.RawWriteW(u"AB");
  // Two bytes per character, the high one first and without a mark.
  EXPECT_EQ(HexOf(t.Take()), "00410042");
  t.D.RawWrite(u"\u00e9\u20ac");
  // Wide text through the plain write goes out in code page 1252, where the euro sign is the
  // single byte 80.
  EXPECT_EQ(HexOf(t.Take()), "e980");
  t.D.RawWriteLN(u"x");
  EXPECT_EQ(t.Take(), "x\r\n");
  t.D.RawWriteMediabox(612, 792);
  EXPECT_EQ(t.Take(), "/MediaBox [0 0 612.000 792.000]\r\n");
}

TEST(PdfOutput, NumbersAreFixedNotation) {
  struct Case {
    long double v;
    const char* fixed;
    const char* pdf;
  };
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  // RawWriteFloat always prints three decimals, while FloatToPDFStr drops them for whole numbers.
  // Values beyond the 32-bit range stop at 2147483647 with their sign, a value that is not a
  // number becomes 0, and -0.0001 loses its minus sign when it rounds to zero.
  const Case cases[] = {
      {595.2756L, "595.276", "595.276"},
      {0, "0.000", "0"},
      {1, "1.000", "1"},
      {12, "12.000", "12"},
      {0.5L, "0.500", "0.500"},
      {612, "612.000", "612"},
      {-1.25L, "-1.250", "-1.250"},
      {12345.6789L, "12345.680", "12345.680"},
      {-0.0001L, "0.000", "0.000"},
      {123456789.25L, "123456789.000", "123456789.000"},
      {1e20L, "2147483647.000", "2147483647"},
      {-1e20L, "-2147483647.000", "-2147483647"},
      {nan, "0.000", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixed);
    EXPECT_EQ(FloatToPDFStr(c.v), c.pdf);
    TOpenDevice t;
    t.D.RawWriteFloat(c.v);
    EXPECT_EQ(t.Out(), c.fixed);
  }
}

TEST(PdfOutput, StringsAndHex) {
  TOpenDevice t;
  TBody o(&t.D, "");
  o.FObjNumber = 4;
  const uint8_t b[] = {0x0A, 0xFF};
  EXPECT_EQ(TZqPDFDevice::HexString(b, 2), "<0aff>");
  EXPECT_EQ(TZqPDFDevice::HexString(b, 0), "<>");
  t.D.WriteString(&o, "Title", "");
  t.D.WriteStringW(&o, "Title", u"");
  // An empty value writes nothing, not even the key.
  EXPECT_EQ(t.Take(), "");
  t.D.WriteString(&o, "Title", "a(b\n");
  EXPECT_EQ(t.Take(), "/Title(a\\(b\\n)\r\n");
  t.D.WriteString(&o, u"Subject", u"\u00e9");
  EXPECT_EQ(t.Take(), "/Subject(\\351)\r\n");
  t.D.WriteStringW(&o, "T", u"A\u00e9");
  // The wide form has no mark in front, and its zero bytes are written as octal escapes, so "A"
  // becomes \000A.
  EXPECT_EQ(t.Take(), "/T(\\000A\\000\\351)\r\n");
  t.Encrypt(1);
  t.D.WriteString(&o, "T", "secret");
  EXPECT_EQ(t.Take(), "/T(" +
                          TZqGenericPSDevice::CleanString(
                              std::string_view(Decrypt(t.D, 4, "secret"))) +
                          ")\r\n");
}

TEST(PdfOutput, PageCheckFieldResourceInfoAndOutStream) {
  TZqPDFDevice d;
  EXPECT_EQ(MessageOf([&] { d.CheckOpenPage(); }), "Device is not open!");
  d.FStreamIsOpen = true;
  EXPECT_EQ(MessageOf([&] { d.CheckOpenPage(); }), "Page has not been started!");
  d.FPageIsOpen = true;
  EXPECT_NO_THROW(d.CheckOpenPage());

  TZqPDFString* fr = d.FieldResource();
  // The object is made on the first call and kept, so later calls have to give the same pointer.
  EXPECT_EQ(fr, d.FieldResource());
  EXPECT_EQ(fr->Value, "");
  EXPECT_EQ(fr->Owner, &d);

  TZqDeviceInfoBlock info;
  info.Title = "T";
  info.Author = "A";
  info.OtherInfoTexts = {"Key=Value"};
  info.CopyrightNotice = "C";
  d.SetInfo(info);
  EXPECT_EQ(d.FInfo.Title, "T");
  EXPECT_EQ(d.FInfo.Author, "A");
  EXPECT_EQ(d.FInfo.OtherInfoTexts, info.OtherInfoTexts);
  EXPECT_EQ(d.FInfo.CopyrightNotice, "");

  TMemoryStream foreign;
  d.FOutStream = new TMemoryStream;  // the device's own
  d.SetOutStream(&foreign);
  EXPECT_TRUE(d.FForeignOutStream);
  d.RawWrite("abc");
  // The bytes arrive in the caller's stream, so the device no longer writes to the one it had
  // before.
  EXPECT_EQ(foreign.Size(), 3);
  d.SetOutStream(nullptr);
  EXPECT_FALSE(d.FForeignOutStream);
  EXPECT_EQ(d.OutStream(), nullptr);
  d.Finish();  // nothing to free: the foreign stream stays the caller's
  EXPECT_EQ(foreign.Size(), 3);
}

TEST(PdfOutput, CopyingTheDocument) {
  TOpenDevice t;
  t.D.RawWrite("%PDF-1.4 the whole document %%EOF");
  const std::string doc = t.Out();
  EXPECT_EQ(t.D.GetSize(), static_cast<int64_t>(doc.size()));
  // Without a buffer the call only tells the size needed.
  EXPECT_EQ(t.D.GetBuf(0, nullptr), static_cast<int64_t>(doc.size()));
  char small[8] = {};
  EXPECT_EQ(t.D.GetBuf(8, small), 8);
  EXPECT_EQ(std::string(small, 8), doc.substr(0, 8));
  std::string big(100, '#');
  // The result is the number of bytes copied and not the size of the buffer; what lies behind them
  // stays untouched, as the # below shows.
  EXPECT_EQ(t.D.GetBuf(100, big.data()), static_cast<int64_t>(doc.size()));
  EXPECT_EQ(big.substr(0, doc.size()), doc);
  EXPECT_EQ(big[doc.size()], '#');
  std::string part(5, '#');
  t.D.WriteToBuffer(part.data(), 5);
  EXPECT_EQ(part, doc.substr(0, 5));
  // Copying has to put the position back to the end, or the next write would land inside the
  // document.
  EXPECT_EQ(t.D.FOutStream->Position(), static_cast<int64_t>(doc.size()));
  TMemoryStream copy;
  t.D.WriteToStream(copy);
  EXPECT_EQ(copy.Size(), static_cast<int64_t>(doc.size()));
  t.D.ReadPDFMode = 1;
  TMemoryStream none;
  t.D.WriteToStream(none);
  EXPECT_EQ(none.Size(), 0);
}

std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened gives an empty string, so a comparison with the expected text
  // fails instead of raising.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

UnicodeString U16(const std::filesystem::path& p) {
  const std::string s = p.string();
  // Each byte becomes one character, which is right for ASCII paths only.
  return UnicodeString(s.begin(), s.end());
}

TEST(PdfOutput, WriteToFile) {
  // The process number in the name keeps test runs at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zq_pdfout_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string doc = "%PDF-1.4\r\nshort document\r\n%%EOF\r\n";
  {
    // A memory output is saved under the name, not while only reading.
    TOpenDevice t;
    t.D.RawWrite(std::string_view(doc));
    t.D.ReadPDFMode = 1;
    t.D.WriteToFile(U16(dir / "r.pdf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "r.pdf"));
    t.D.ReadPDFMode = 0;
    t.D.WriteToFile(U16(dir / "m.pdf"));
    EXPECT_EQ(FileText(dir / "m.pdf"), doc);
  }
  {
    // A file output is copied; a longer old target loses its tail.
    TZqPDFDevice d;
    d.FFilename = U16(dir / "own.pdf");
    d.FOutStream = new TFileStream(d.FFilename, fmCreate);
    d.FStreamIsOpen = true;
    d.RawWrite(std::string_view(doc));
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the device opens the file.
    std::ofstream(dir / "old.pdf", std::ios::binary) << std::string(5000, 'x');
    d.WriteToFile(U16(dir / "old.pdf"));
    EXPECT_EQ(FileText(dir / "old.pdf"), doc);
    d.WriteToFile(U16(dir / "new.pdf"));
    EXPECT_EQ(FileText(dir / "new.pdf"), doc);
    d.WriteToFile(U16(dir / "OWN.PDF"));  // the own file, by another case
    // Names are compared without regard to case, so the device takes this for its own file and
    // copies nothing. Where the file system does tell case apart, a copy would show up as a second
    // file.
    EXPECT_FALSE(std::filesystem::exists(dir / "OWN.PDF"));
    EXPECT_EQ(d.FOutStream->Position(), static_cast<int64_t>(doc.size()));
  }
  std::filesystem::remove_all(dir);
}

TEST(PdfOutput, NumberedMessagesAndTheirListeners) {
  struct Case {
    int32_t nr;
    const char* want;
  };
  const Case cases[] = {
      {1, "Bookmark \"P\" not found"}, {2, "Invalid bitmap"},
      {3, "Cannot open file P"},       {4, "Metafile error P"},
      {5, "internal error P"},         {6, "Problem in importfile P"},
      {7, "Page has not been started"}, {8, "Page already started"},
      {10, "Embed Font: P"},           {11, "P"},
      {12, "Cannot embed Font: P"},    {20, "/Message \"Start Page\""},
      {99, "internal error P"},
  };
  TZqPDFDevice d;
  d.FDLLNumber = 17;
  int marker = 0;
  // The address only has to come back unchanged as the second argument of the global event.
  d.ParentPtr = &marker;
  std::vector<std::string> info, dll, global;
  d.FONInfo = [&](TZqPDFDevice* s, int32_t id, int32_t num, const std::string& text) {
    EXPECT_EQ(s, &d);
    EXPECT_EQ(id, 1);
    info.push_back(std::to_string(num) + ":" + text);
  };
  d.FOnDLLMessage = [&](TZqGenericPSDevice*, int32_t nr, int32_t code, const UnicodeString& text,
                        int32_t len) {
    EXPECT_EQ(nr, 17);
    EXPECT_EQ(len, static_cast<int32_t>(text.size()));
    dll.push_back(std::to_string(code) + ":" + std::string(text.begin(), text.end()));
  };
  d.ZqGlobalEvent = [&](TZqGenericPSDevice*, void* parent, int32_t code, int32_t value,
                        const void* data) {
    EXPECT_EQ(parent, &marker);
    EXPECT_EQ(code, 1);
    // The text arrives as UTF-16 closed by a zero, without a length of its own.
    const std::u16string text(static_cast<const char16_t*>(data));
    global.push_back(std::to_string(value) + ":" + std::string(text.begin(), text.end()));
  };
  for (const Case& c : cases) {
    d.Error(c.nr, "P");
    const std::string want = std::to_string(c.nr) + ":" + c.want;
    EXPECT_EQ(global.back(), want);
    // Number 20 goes to the DLL listener and the other numbers to the info listener, while the
    // global event gets them all. The counts after the loop make sure that no message reached
    // both.
    if (c.nr == 20)
      EXPECT_EQ(dll.back(), want);
    else
      EXPECT_EQ(info.back(), want);
  }
  EXPECT_EQ(dll.size(), 1u);
  EXPECT_EQ(info.size(), std::size(cases) - 1);
  d.FONInfo = [](TZqPDFDevice*, int32_t, int32_t, const std::string&) { throw Exception("listener"); };
  // What a listener throws stops inside Error, so a message never ends the work that reported it.
  EXPECT_NO_THROW(d.Error(2, ""));
}

// Reading and writing always raise, which stands in for a failing disk in the callback test.
class TBrokenStream : public TStream {
public:
  int64_t Read(void*, int64_t) override { throw EReadError("broken"); }
  int64_t Write(const void*, int64_t) override { throw EWriteError("broken"); }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

TEST(PdfOutput, FontEmbeddingCallbacksNeverRaise) {
  TBrokenStream broken;
  TMemoryStream m;
  char buf[4] = {'a', 'b', 'c', 'd'};
  // A stream that raises and a missing stream both count as 0 bytes moved, so the caller sees a
  // failure by the count and not by an exception.
  EXPECT_EQ(TZqPDFDevice::EmbedStreamWrite(&broken, buf, 4), 0);
  EXPECT_EQ(TZqPDFDevice::EmbedStreamRead(&broken, buf, 4), 0);
  EXPECT_EQ(TZqPDFDevice::EmbedStreamWrite(nullptr, buf, 4), 0);
  EXPECT_EQ(TZqPDFDevice::EmbedStreamWrite(&m, buf, 4), 4);
  m.SetPosition(1);
  // From position 1 only three of the four bytes are left, and the count says so.
  EXPECT_EQ(TZqPDFDevice::EmbedStreamRead(&m, buf, 4), 3);
  EXPECT_EQ(buf[0], 'b');
}

}  // namespace
