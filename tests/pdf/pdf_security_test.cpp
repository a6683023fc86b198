// The standard security handler: the permission value, the password
// padding, the owner and user entries and the file key, and whole
// encrypted documents opened by the peer tools with and without their
// password.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "pdf/ZqMD5RC4.h"
#include "tests/pdf/content_support.h"
#include "tests/pdf/pdf_device_support.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

using content_support::RunTool;
using pdf_document_support::TDocDevice;
using pdf_support::HexOf;
using pdf_support::MessageOf;

namespace pdf_security_test {

// Builds a device's FPermission from bit numbers. The encryption bit is always set, so Bits({})
// means an encrypted file in which nothing is allowed, not a file without encryption.
uint16_t Bits(std::initializer_list<TVESKEncryptionBit> bits) {
  uint16_t v = 1U << zqEncryptFile;
  for (TVESKEncryptionBit b : bits) v |= static_cast<uint16_t>(1U << b);
  return v;
}

TEST(PdfSecurity, PermissionValue) {
  // A given value of -1 asks for the value to be computed from the bits; any other, such as -44,
  // is returned as it is.
  struct TCase {
    const char* name;
    int32_t security;
    uint16_t bits;
    int32_t given;
    int32_t expected;
  };
  // The base 0xF0C0 - 0x10000 is -3904. Printing adds 4 and gives -3900, changing adds 8, copying
  // 16 and forms 32. With 128 bits, printing in high quality adds 2048 as well: -3900 + 2048 =
  // -1852, which is 0xF8C4 - 0x10000.
  const TCase cases[] = {
      {"40-bit, nothing allowed", zqp40bit, Bits({}), -1, 0xF0C0 - 0x10000},
      {"40-bit, printing", zqp40bit, Bits({zqEnablePrinting}), -1, -3900},
      {"40-bit, printing and copying", zqp40bit, Bits({zqEnablePrinting, zqEnableCopying}), -1,
       -3900 + 16},
      {"40-bit, changing and forms", zqp40bit, Bits({zqEnableChanging, zqEnableForms}), -1,
       0xF0C0 - 0x10000 + 8 + 32},
      // The bits of the 128-bit handler count only there.
      {"40-bit ignores the revision 3 bits", zqp40bit,
       Bits({zqEnablePrinting, zqEnableFormFieldFillIn, zqEnableAccessibilityOp,
             zqEnableDocAssembly}),
       -1, -3900},
      {"128-bit, printing in high quality", zqp128bit, Bits({zqEnablePrinting}), -1,
       0xF8C4 - 0x10000},
      {"128-bit, low-quality printing has no bit 2048", zqp128bit,
       Bits({zqEnablePrinting, zqLowQualityPrintOnly}), -1, -3900},
      {"128-bit, fill-in, accessibility and assembly", zqp128bit,
       Bits({zqEnableFormFieldFillIn, zqEnableAccessibilityOp, zqEnableDocAssembly}), -1,
       0xF0C0 - 0x10000 + 256 + 512 + 1024},
      {"a value given directly", zqp128bit, Bits({zqEnablePrinting}), -44, -44},
  };
  for (const TCase& c : cases) {
    // A new device for each case, so no setting carries over from the one before.
    TDocDevice d;
    d.FSecurity = c.security;
    d.FPermission = c.bits;
    d.FCalculatedPValue = c.given;
    TVESKEncryptInfo info(&d);
    EXPECT_EQ(info.PValue(), c.expected) << c.name;
    // Every computed value is negative: the bits above 16 are set.
    if (c.given == -1) {
      EXPECT_LT(info.PValue(), 0) << c.name;
    }
  }
}

TEST(PdfSecurity, PasswordPadding) {
  // The length is given because the table is raw bytes without a terminator; the lambda below does
  // the same, so that zero bytes in a result are compared too.
  const std::string pad(reinterpret_cast<const char*>(kZqPasswordPadding.data()), 32);
  const auto text = [](const std::array<uint8_t, 32>& a) {
    return std::string(reinterpret_cast<const char*>(a.data()), 32);
  };
  EXPECT_EQ(text(ZqPadPassword("")), pad);
  // The password comes first and the padding fills up from its own start: 4 + 28 = 32.
  EXPECT_EQ(text(ZqPadPassword("user")), "user" + pad.substr(0, 28));
  // 40 characters are cut to 32, which leaves no room for padding.
  EXPECT_EQ(text(ZqPadPassword(std::string(40, 'x'))), std::string(32, 'x'));
  // The password ends at its first zero character: "cd" is dropped and 30 bytes of padding follow
  // "ab".
  EXPECT_EQ(text(ZqPadPassword(std::string("ab\0cd", 5))), "ab" + pad.substr(0, 30));
  // The checks above take their expected bytes from the same table and would not notice a change
  // in it; this one compares its start with fixed digits.
  EXPECT_EQ(HexOf(pad.substr(0, 8)), "28bf4e5e4e758a41");
}

// The dictionary of a device with the given passwords and file identifier.
struct TKeyRun {
  // O and U are the raw 32-byte entries that Text shows as hex digits. Key is the device's whole
  // key buffer, including the zeros behind a short key.
  std::string Text, O, U, Key;
};
// Each run has its own device, so two runs share nothing but their arguments, and equal results
// mean the values depend on those alone.
TKeyRun KeyRun(int32_t security, const std::u16string& owner, const std::u16string& user,
            char idByte, int32_t given = -1) {
  pdf_support::TOpenDevice t;
  t.D.FSecurity = security;
  t.D.FPermission = Bits({zqEnablePrinting});
  t.D.FOwnerPassword = owner;
  t.D.FUserPassword = user;
  t.D.FCalculatedPValue = given;
  // The identifier counts up from idByte, so 'a' gives a, b, c and so on. Setting it here makes
  // runs repeatable, and 'a' and 'k' differ in each position.
  for (size_t i = 0; i < t.D.FFileIdBuf.size(); ++i)
    t.D.FFileIdBuf[i] = static_cast<char16_t>(idByte + i);
  TVESKEncryptInfo info(&t.D);
  TKeyRun r;
  // The text is made before the entries and the key are copied, so that all four members belong to
  // the same run.
  r.Text = info.AsString();
  r.O.assign(info.FOValue.begin(), info.FOValue.end());
  r.U.assign(info.FUValue.begin(), info.FUValue.end());
  r.Key.assign(t.D.FEncryptKey.begin(), t.D.FEncryptKey.end());
  return r;
}

TEST(PdfSecurity, EntriesAndKey) {
  for (const int32_t security : {int32_t{zqp40bit}, int32_t{zqp128bit}}) {
    SCOPED_TRACE(security);
    // Key lengths in bytes: 40 / 8 = 5 and 128 / 8 = 16.
    const size_t n = security == zqp40bit ? 5 : 16;
    const TKeyRun a = KeyRun(security, u"owner", u"user", 'a');
    const TKeyRun b = KeyRun(security, u"owner", u"user", 'a');
    // Passwords given: everything repeats for the same identifier.
    EXPECT_EQ(a.O, b.O);
    EXPECT_EQ(a.U, b.U);
    EXPECT_EQ(a.Key, b.Key);
    // The key has its length, zeros after it.
    EXPECT_EQ(a.Key.substr(n), std::string(33 - n, '\0'));
    // Guards the check before it: a buffer left all zero would pass that one as well.
    EXPECT_NE(a.Key.substr(0, n), std::string(n, '\0'));
    // Another identifier: the same owner entry, another key.
    const TKeyRun c = KeyRun(security, u"owner", u"user", 'k');
    // The owner entry is made from the passwords alone, while the file identifier goes into the
    // file key.
    EXPECT_EQ(c.O, a.O);
    EXPECT_NE(c.Key, a.Key);
    // A password is cut at 32 characters.
    const TKeyRun longer = KeyRun(security, std::u16string(40, u'o'), std::u16string(40, u'u'), 'a');
    const TKeyRun cut = KeyRun(security, std::u16string(32, u'o'), std::u16string(32, u'u'), 'a');
    EXPECT_EQ(longer.O, cut.O);
    EXPECT_EQ(longer.Key, cut.Key);
    // Without owner password the user password stands in for it.
    EXPECT_EQ(KeyRun(security, u"", u"user", 'a').O, KeyRun(security, u"user", u"user", 'a').O);
    // Without both the owner entry comes from random bytes: it changes
    // from run to run, and with it the key.
    const TKeyRun r1 = KeyRun(security, u"", u"", 'a');
    const TKeyRun r2 = KeyRun(security, u"", u"", 'a');
    // Passwords and identifier are the same in both runs, so only the random bytes can make the
    // entries differ.
    EXPECT_NE(r1.O, r2.O);
    // The value given directly is written and enters the key.
    const TKeyRun p = KeyRun(security, u"owner", u"user", 'a', -44);
    EXPECT_NE(p.Text.find("/P -44/EncryptMetadata true"), std::string::npos) << p.Text;
    // Passwords and identifier match run a, so only the permission value, -44 in place of -3900,
    // can have changed the key.
    EXPECT_NE(p.Key, a.Key);
  }
  const TKeyRun r2 = KeyRun(zqp40bit, u"owner", u"user", 'a');
  // The expression must match the whole text, so it also fixes the order of the entries and the
  // line breaks. 64 hex digits are 32 bytes, and -3900 is the value for printing alone.
  EXPECT_TRUE(std::regex_match(r2.Text, std::regex("/Filter/Standard\n/R 2 /V 1\n/O<[0-9a-f]{64}>\n"
                                                   "/U<[0-9a-f]{64}>\n/P -3900/EncryptMetadata "
                                                   "true")))
      << r2.Text;
  const TKeyRun r3 = KeyRun(zqp128bit, u"owner", u"user", 'a');
  // The length is written in bits, and only here: the revision 2 text matched above has no such
  // entry.
  EXPECT_NE(r3.Text.find("\n/R 3 /V 2 /Length 128\n"), std::string::npos) << r3.Text;
  // Revision 3's user entry ends with the padding's first 16 bytes.
  EXPECT_EQ(r3.U.substr(16),
            std::string(reinterpret_cast<const char*>(kZqPasswordPadding.data()), 16));
  // A user entry of revision 2 is the padding under the file key.
  TRC4State st;
  // Only the first 5 bytes are the key. Scheduling the zeros behind them too would give another
  // key stream.
  RC4Init(st, r2.Key.data(), 5);
  // A copy, because RC4Crypt works in place and r2 is const. RC4 undoes itself, so encrypting the
  // entry once more brings back the padding.
  std::string u = r2.U;
  RC4Crypt(st, u.data(), u.data(), 32);
  EXPECT_EQ(u, std::string(reinterpret_cast<const char*>(kZqPasswordPadding.data()), 32));
}

TEST(PdfSecurity, UnknownSelectorIsRefused) {
  pdf_support::TOpenDevice t;
  // The constructor accepts this selector; the refusal comes when the dictionary text is made, and
  // so from WriteIt as well.
  t.D.FSecurity = zqpAES256;
  TVESKEncryptInfo info(&t.D);
  EXPECT_EQ(MessageOf([&] { info.AsString(); }), "Illegal security setting");
  // Nothing of the object was written.
  EXPECT_EQ(MessageOf([&] { info.WriteIt(); }), "Illegal security setting");
  // The error has to come before the object's first byte goes out, otherwise half an object would
  // stay in the file.
  EXPECT_EQ(t.Out(), "");
}

// One page with a red rectangle, a title, an author and metadata.
std::string Encrypted(int32_t security, TZqPDFAMode pdfa = zqdfaOff) {
  // Security, passwords, mode and information are all set before BeginDoc. The caller gets the
  // finished bytes, taken after EndDoc.
  TDocDevice d;
  d.FSecurity = security;
  // Copying adds 16 to the printing values: -3900 + 16 = -3884 with 40 bits and -1852 + 16 = -1836
  // with 128, the numbers the peer tool has to report below.
  d.FPermission = Bits({zqEnablePrinting, zqEnableCopying});
  d.FUserPassword = u"user";
  d.FOwnerPassword = u"owner";
  d.FPDFAMode = pdfa;
  // The parentheses here and in the link need escaping in a PDF string, so the readers also show
  // whether escaping and encryption work together.
  d.FInfo.Title = "Quarterly (draft)";
  d.FInfo.Author = "Ana";
  d.FInfo.Subject = "Numbers";
  EXPECT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  // Red is the low byte of the color, so 0x0000FF is pure red. The four numbers are the edges
  // left, top, right and bottom, not a width and height.
  d.FillRect(100, 100, 300, 200, 0x0000FF);
  d.PSCreateHyperLink(10, 10, 100, 20, u"https://example.org/a(b)", u"");
  d.EndPage();
  auto* mark = new TZqPDFOutlineNode(&d, u"Sales \u00fcber", u"", 1, 0, 0, 0, 0, 0);
  mark->FDestPage = d.LastPage;
  // The outline root frees its nodes, so mark is not deleted here.
  d.FCatalog->FOutline->Add(nullptr, mark);
  d.EndDoc();
  return d.Bytes();
}

TEST(PdfSecurity, PdfAWritesNoEncryption) {
  // The same passwords and 128-bit security as in the encrypted case; the PDF/A mode alone must
  // keep the file plain, so the title stays readable.
  const std::string pdf = Encrypted(zqp128bit, zqdfaLevelB);
  EXPECT_EQ(pdf.find("/Encrypt"), std::string::npos);
  EXPECT_EQ(pdf.find("/Filter/Standard"), std::string::npos);
  EXPECT_NE(pdf.find("Quarterly"), std::string::npos);
}

TEST(PdfSecurity, EncryptedDocumentsOpenWithTheirPassword) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  ZQ_NEED_PEER_TOOL("mutool");
  ZQ_NEED_PEER_TOOL("/usr/bin/python3");
  const auto dir = pdf_document_support::TempDir("security");
  struct TCase {
    int32_t security;
    const char* revision;
    const char* p;
  };
  const TCase cases[] = {{zqp40bit, "R = 2", "P = -3884"}, {zqp128bit, "R = 3", "P = -1836"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.revision);
    const std::string pdf = Encrypted(c.security);
    // Nothing of the texts is readable in the file.
    EXPECT_EQ(pdf.find("Quarterly"), std::string::npos);
    // The metadata stream is encrypted too, as the dictionary's EncryptMetadata entry says.
    EXPECT_EQ(pdf.find("x:xmpmeta"), std::string::npos);
    // The selector is part of the file name, so the two cases do not overwrite each other's files.
    const std::string file = (dir / ("enc" + std::to_string(c.security) + ".pdf")).string();
    pdf_document_support::WriteFile(file, pdf);
    std::string out;
    EXPECT_EQ(RunTool("qpdf --check --password=user '" + file + "'", &out), 0) << out;
    EXPECT_EQ(RunTool("qpdf --check --password=owner '" + file + "'", &out), 0) << out;
    EXPECT_EQ(RunTool("qpdf --show-encryption --password=user '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find(c.revision), std::string::npos) << out;
    EXPECT_NE(out.find(c.p), std::string::npos) << out;
    EXPECT_NE(out.find("print low resolution: allowed"), std::string::npos) << out;
    EXPECT_NE(out.find("modify anything: not allowed"), std::string::npos) << out;
    // The user password is not empty, so the file must not open when none is given.
    EXPECT_NE(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
    // Decrypted, every string reads as written.
    const std::string plain = (dir / ("plain" + std::to_string(c.security) + ".pdf")).string();
    // The decrypted copy is written in qpdf's plain layout without object streams, so the strings
    // can be found by a text search.
    ASSERT_EQ(RunTool("qpdf --password=user --decrypt --qdf --object-streams=disable '" + file +
                          "' '" + plain + "'",
                      &out),
              0)
        << out;
    ASSERT_EQ(RunTool("cat '" + plain + "'", &out), 0);
    // One string from each place that is encrypted separately: the information dictionary, a
    // link's address, the metadata stream and a date.
    for (const char* text : {"/Title (Quarterly \\(draft\\))", "(https://example.org/a\\(b\\))",
                             "<rdf:li>Ana</rdf:li>", "/CreationDate (D:"}) {
      EXPECT_NE(out.find(text), std::string::npos) << text;
    }
    EXPECT_NE(RunTool("qpdf --check --password=wrong '" + file + "'", &out), 0) << out;

    EXPECT_EQ(RunTool("pdfinfo -upw user '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find("Title:           Quarterly (draft)"), std::string::npos) << out;
    EXPECT_NE(out.find("Encrypted:       yes"), std::string::npos) << out;
    // The dates are encrypted like every other string.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(CreationDate:\s+\w{3} \w{3} +\d+ \d\d:\d\d:\d\d \d{4})")))
        << out;
    EXPECT_EQ(RunTool("pdfinfo -meta -upw user '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find("<rdf:li xml:lang=\"x-default\">Quarterly (draft)</rdf:li>"),
              std::string::npos)
        << out;
    EXPECT_NE(RunTool("pdfinfo '" + file + "'", &out), 0) << out;
    // Outline captions are strings of their own objects; the non-ASCII letter shows that the
    // two-byte text survives decryption.
    EXPECT_EQ(RunTool("mutool show -p user '" + file + "' outline", &out), 0) << out;
    EXPECT_NE(out.find("Sales \xC3\xBC" "ber"), std::string::npos) << out;

    // Both renderers decrypt the page: the rectangle is red where it was
    // drawn (at 9 pixels per inch: x 12.5 to 37.5, y 12.5 to 25).
    const std::string base = (dir / ("page" + std::to_string(c.security))).string();
    ASSERT_EQ(RunTool("pdftoppm -upw user -r 9 -singlefile '" + file + "' '" + base + "'", &out),
              0)
        << out;
    const auto inside = [](const content_support::TImage& img) {
      // A picture that is too narrow, such as an empty one with width 0, is refused before pixels
      // are addressed.
      if (img.Width < 40) return false;
      // Pixels lie row by row with three bytes each. Column 25, row 18 is in the middle of the
      // rectangle; column 40, row 60 is outside it and must be white, so a page filled with red
      // fails too.
      const uint8_t* p = &img.Rgb[(static_cast<size_t>(18) * img.Width + 25) * 3];
      const uint8_t* w = &img.Rgb[(static_cast<size_t>(60) * img.Width + 40) * 3];
      // The limits leave room for small differences between the renderers' colors.
      return p[0] > 200 && p[1] < 60 && p[2] < 60 && w[0] > 200 && w[1] > 200 && w[2] > 200;
    };
    EXPECT_TRUE(inside(content_support::ReadPpm(base + ".ppm")));
    ASSERT_EQ(RunTool("mutool draw -q -p user -r 9 -o '" + base + "-mu.ppm' '" + file + "'", &out),
              0)
        << out;
    EXPECT_TRUE(inside(content_support::ReadPpm(base + "-mu.ppm")));

    // A reader of another make takes the user password, and no other.
    const std::string script =
        "import sys\n"
        "from pypdf import PdfReader\n"
        "r = PdfReader(sys.argv[1])\n"
        "assert r.is_encrypted\n"
        "if sys.argv[2] == 'wrong':\n"
        "    assert r.decrypt('wrong') == 0\n"
        "else:\n"
        "    assert r.decrypt(sys.argv[2]) != 0\n"
        "    assert r.metadata.title == 'Quarterly (draft)', r.metadata.title\n"
        "    assert len(r.pages) == 1\n"
        "print('ok')\n";
    const std::string py = (dir / "decrypt.py").string();
    pdf_document_support::WriteFile(py, script);
    for (const char* pw : {"user", "owner", "wrong"}) {
      // The script expects decrypt to return 0 for "wrong" and then also prints ok, so all three
      // runs must end with exit code 0; a failed assertion ends the script with another one.
      EXPECT_EQ(RunTool("/usr/bin/python3 '" + py + "' '" + file + "' " + pw, &out), 0) << pw << ": " << out;
      EXPECT_NE(out.find("ok"), std::string::npos) << pw << ": " << out;
    }
  }
}

}  // namespace pdf_security_test
