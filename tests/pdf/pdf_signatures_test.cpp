// Signatures: incremental updates with signature dictionaries, their byte
// ranges and placeholders, signature fields, and the signer hook.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "pdf/DCPsha256.h"
#include "pdf/ZqPDFDevSignatures.h"
#include "tests/pdf/pdf_document_support.h"

namespace pdf_signatures_test {

using content_support::RunTool;
using pdf_document_support::ObjectText;
using pdf_document_support::RefAfter;
using pdf_document_support::TDocDevice;

// The interactive form of the document: the signature fields.
struct TSigForm : TZqCustomPDFType {
  using TZqCustomPDFType::TZqCustomPDFType;
  // Two fields numbered 7 and 8 give "/Fields [7 0 R 8 0 R ] /SigFlags 3". In the PDF standard the
  // flag value 3 says that signatures exist and that the file may be changed by appending alone.
  std::string AsString() override {
    std::string s = "/Fields [";
    for (TZqPDFLink* f : Fields) s += f->AsReferenceString() + " ";
    return s + "] /SigFlags 3";
  }
  // Borrowed pointers, in the order of the Field calls; the form deletes none of them.
  std::vector<TZqPDFLink*> Fields;
};

// A catalog with a form dictionary, as the form-field device keeps one.
struct TSigCatalog : TZqPDFCatalog {
  explicit TSigCatalog(TZqPDFDevice* d) : TZqPDFCatalog(d), Form(d) {}
  // The form goes out as an object of its own before the catalog, which holds just a reference to
  // it. The flag check skips a form that was written earlier.
  void WriteIt() override {
    if (!Form.FWasWritten) Form.WriteIt();
    TZqPDFCatalog::WriteIt();
  }
  void WriteExtraEntries() override {
    Owner->RawWrite("/AcroForm " + Form.AsReferenceString() + "\r\n");
  }
  TZqCustomPDFType* AcroForm() override { return &Form; }
  TSigForm Form;
};

// The constructor has to set the catalog class before a catalog is made, because Form() casts
// without a check and relies on getting a TSigCatalog.
struct TSigDevice : TDocDevice {
  TSigDevice() {
    FZqPDFCatalogClass = [](TZqPDFDevice* dev) { return std::make_unique<TSigCatalog>(dev); };
  }
  TSigForm& Form() { return static_cast<TSigCatalog&>(*FCatalog).Form; }
  // A signature field on the open page, listed in the form.
  TZqPDFLink* Field(const std::string& name, int32_t top) {
    TZqRect r;
    SetRectLTRB(100, top, 300, top + 40, r);
    // The name goes into the PDF string as it stands, so callers must pass names without
    // parentheses or backslashes. /F 4 is the annotation flag for printing.
    TZqPDFLink* f = AddSigAnnot(r, "/FT /Sig\r\n/T (" + name + ")\r\n/F 4", 1);
    Form().Fields.push_back(f);
    return f;
  }
  // Leaves the page open, so that fields can still be added to it; the caller ends it with
  // EndPage.
  void Page() {
    StartPage(612, 792, 72, 72, 0);
    FillRect(100, 100, 200, 100, 0x00AA00);
  }
};

// a and c are offsets, b and d lengths. The gap from b to c holds the signature digits with their
// angle brackets; as a is 0 in these files, b is also the offset where the gap begins.
struct TRange {
  int64_t a = -1, b = -1, c = -1, d = -1;
  size_t at = 0;  // where "[" stands
};

// The byte ranges of a file, in order.
std::vector<TRange> ByteRanges(const std::string& pdf) {
  std::vector<TRange> out;
  // Four plain numbers are required, so a range that was left unfilled does not match. The tests'
  // checks on the count of ranges therefore also show that the ranges were filled in.
  static const std::regex re("/ByteRange \\[(\\d+) (\\d+) (\\d+) (\\d+)\\]");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), re); it != std::sregex_iterator();
       ++it) {
    TRange r;
    r.a = std::stoll((*it)[1]);
    r.b = std::stoll((*it)[2]);
    r.c = std::stoll((*it)[3]);
    r.d = std::stoll((*it)[4]);
    // "/ByteRange " has 11 characters, which moves the position from the slash to the bracket.
    r.at = static_cast<size_t>(it->position(0)) + 11;
    out.push_back(r);
  }
  return out;
}

// The object numbers an update's cross-reference sections list; the
// update starts at its comment line.
std::set<uint32_t> UpdateObjects(const std::string& pdf, int number) {
  std::set<uint32_t> out;
  const size_t start = pdf.find("% *** Signature #" + std::to_string(number));
  if (start == std::string::npos) return out;
  // The search starts at the update's comment line, which skips the tables of the body and of
  // earlier updates. The pattern is 7 characters long, hence the step to the first section header
  // below.
  size_t at = pdf.find("\nxref\r\n", start);
  const size_t end = pdf.find("trailer", at);
  at += 7;
  while (at < end) {
    const size_t eol = pdf.find("\r\n", at);
    const std::string line = pdf.substr(at, eol - at);
    uint32_t first = 0, count = 0;
    // A table entry such as "0000000016 00000 n" would also scan as two numbers, but it has 18
    // characters before its line end. The length test keeps it from being taken for a section
    // header such as "12 3".
    if (std::sscanf(line.c_str(), "%u %u", &first, &count) == 2 && line.size() < 18) {
      for (uint32_t i = 0; i < count; ++i) out.insert(first + i);
      // Entries are 20 bytes long with their line ends. For "12 3" at offset 100 the line ends at
      // 104, and the next header is looked for at 104 + 2 + 60 = 166.
      at = eol + 2 + 20 * size_t{count};
    } else {
      break;
    }
  }
  return out;
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// No signer hook is set up here, so the room for the signature must stay filled with zeros while
// the ranges, the field and the update are complete.
TEST(PdfSignatures, PlaceholderAndByteRangeWithoutSigner) {
  TSigDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  TZqPDFDocMDP* sig = d.AddSignature();
  sig->Reason = u"Approved (final)";
  EXPECT_GT(sig->M, 0);
  d.Page();
  TZqPDFLink* field = d.Field("Signature1", 50);
  EXPECT_EQ(field->FWriteInUpdateNr, 1);
  EXPECT_TRUE(d.CurrentPage->FHasSigFields);
  // The number is copied while the page is open, so the checks after EndDoc need not touch the
  // field object.
  const uint32_t fieldNr = field->FObjNumber;
  d.EndPage();
  d.EndDoc();
  const std::string pdf = d.Bytes();

  const std::vector<TRange> ranges = ByteRanges(pdf);
  ASSERT_EQ(ranges.size(), 1u) << pdf.substr(pdf.size() - 600);
  const TRange& r = ranges[0];
  EXPECT_EQ(r.a, 0);
  // First span, gap and second span must add up to the file size: nothing after the signature may
  // be left uncovered.
  EXPECT_EQ(r.b + (r.c - r.b) + r.d, static_cast<int64_t>(pdf.size()));
  EXPECT_EQ(pdf[static_cast<size_t>(r.b)], '<');
  EXPECT_EQ(pdf[static_cast<size_t>(r.c) - 1], '>');
  EXPECT_EQ(pdf.substr(static_cast<size_t>(r.b) + 1, 20000), std::string(20000, '0'));
  // 20000 digits and the two angle brackets. The brackets lie in the gap, outside the signed
  // bytes.
  EXPECT_EQ(r.c - r.b, 20002);
  // The range text stands in 38 characters; blanks fill the rest.
  const size_t close = pdf.find(']', r.at);
  // "[0 1234 21236 900]" has 18 characters, so 20 blanks must follow. The fixed width matters
  // because the numbers are offsets into this same file: text that grew when they were filled in
  // would shift what they point at.
  EXPECT_EQ(pdf.substr(close + 1, r.at + 38 - close - 1), std::string(r.at + 38 - close - 1, ' '));
  EXPECT_EQ(pdf.substr(r.at + 38, 2), "\r\n");

  const std::string fieldText = ObjectText(pdf, fieldNr);
  // From the field, /V leads to the signature dictionary and /P to the page, so both objects are
  // found without knowing their numbers beforehand.
  const uint32_t sigNr = RefAfter(fieldText, "/V ");
  ASSERT_NE(sigNr, 0u) << fieldText;
  const std::string sigText = ObjectText(pdf, sigNr);
  EXPECT_NE(sigText.find("<<\r\n/SubFilter /adbe.pkcs7.detached\r\n/Filter /Adobe.PPKLite\r\n"
                         "/Type /Sig\r\n/Reason (Approved \\(final\\))\r\n/Contents <000"),
            std::string::npos)
      << sigText.substr(0, 200);
  // The field shows the signature and comes in the update with its page.
  const std::set<uint32_t> upd = UpdateObjects(pdf, 1);
  const uint32_t page = RefAfter(fieldText, "/P ");
  EXPECT_TRUE(upd.count(fieldNr));
  EXPECT_TRUE(upd.count(sigNr));
  EXPECT_TRUE(upd.count(page));
  EXPECT_NE(ObjectText(pdf, page).find(std::to_string(fieldNr) + " 0 R"), std::string::npos);
  // One end mark and one table for the body, one of both for the update; /Prev links the second
  // table to the first.
  EXPECT_EQ(Count(pdf, "%%EOF"), 2u);
  EXPECT_EQ(Count(pdf, "\nxref\r\n"), 2u);
  EXPECT_NE(pdf.find("/Prev "), std::string::npos);
  // The file ends with the update's end line.
  EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");
}

TEST(PdfSignatures, FieldOnPageTwoRewritesOnlyPageTwo) {
  TSigDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.AddSignature();
  d.Page();
  d.EndPage();
  d.Page();
  // Keeps just the object numbers of the two fields, read while the page is still open, for use
  // after EndDoc.
  struct {
    uint32_t FObjNumber;
  } f1{d.Field("First", 50)->FObjNumber}, f2{d.Field("Second", 150)->FObjNumber};
  d.EndPage();
  d.EndDoc();
  const std::string pdf = d.Bytes();
  // Cut off before the update, this text holds the body alone. Page 2 has the same number in both
  // places, so its first version has to be looked up here and its second in the whole file.
  const std::string trailerPart = pdf.substr(0, pdf.find("% *** Signature #1"));
  const std::string page2 = ObjectText(pdf, RefAfter(ObjectText(pdf, f1.FObjNumber), "/P "));
  const uint32_t page2Nr = RefAfter(ObjectText(pdf, f1.FObjNumber), "/P ");
  // The first reference in the page tree's /Kids array is page 1.
  const uint32_t page1Nr = [&] {
    const std::string kids = pdf.substr(pdf.find("/Kids"));
    return RefAfter(kids, "/Kids ");
  }();
  ASSERT_NE(page2Nr, page1Nr);
  const std::set<uint32_t> upd = UpdateObjects(pdf, 1);
  EXPECT_TRUE(upd.count(page2Nr));
  EXPECT_FALSE(upd.count(page1Nr));
  // Page 2 is written once in the body (without the fields) and once in
  // the update (with both).
  EXPECT_EQ(Count(pdf, "\n" + std::to_string(page2Nr) + " 0 obj"), 2u);
  EXPECT_NE(page2.find("/Annots [" + std::to_string(f1.FObjNumber) + " 0 R " +
                       std::to_string(f2.FObjNumber) + " 0 R ]"),
            std::string::npos)
      << page2;
  const std::string bodyPage2 = ObjectText(trailerPart, page2Nr);
  EXPECT_EQ(bodyPage2.find(std::to_string(f1.FObjNumber) + " 0 R"), std::string::npos) << bodyPage2;
}

// ---- Signers ----

struct TSignerLog {
  // Method, PrepareOk, FinishOk and Size steer the test signer; the members after them record what
  // it was given. The defaults describe a signer that succeeds through the digest calls and fills
  // the whole room.
  int32_t Method = 2;
  bool PrepareOk = true, FinishOk = true;
  size_t Size = kZqSignatureRoom;
  int Created = 0, Closed = 0, Fed = 0;
  std::array<int32_t, 4> Ranges{};
  int32_t Mode = 0;
  std::array<uint8_t, 32> Digest{};
  UnicodeString File, Password, TimeStamp;
};
// Global because the hook hands each signer over to the device, which leaves a test no instance to
// ask. TSignerHook resets it, so settings must be made after the hook exists and before the
// document is built.
TSignerLog gLog;

struct TTestSigner : TZqPDFSigner {
  int32_t Data(int32_t Handle, const void* Buffer, int32_t Count) override {
    // 77 is an arbitrary handle from StartDigest; it has to come back unchanged here and in
    // FinishDigest.
    EXPECT_EQ(Handle, 77);
    Hash.Update(Buffer, Count);
    gLog.Fed += Count;
    return 1;
  }
  int32_t SigningMethod() override { return gLog.Method; }
  bool Prepare() override {
    // Copied at this moment, so the log shows which settings had reached the certificate by the
    // time of Prepare.
    gLog.File = Certificate.FFilename;
    gLog.Password = Certificate.FFilepassword;
    gLog.TimeStamp = Certificate.FTimeStampURL;
    return gLog.PrepareOk;
  }
  int32_t StartDigest() override {
    Hash.Init();
    return 77;
  }
  bool FinishDigest(int32_t Handle) override {
    // The digest is stored even when FinishOk makes the call report failure.
    Hash.Final(gLog.Digest.data());
    return Handle == 77 && gLog.FinishOk;
  }
  bool SignRanges(TStream&, const std::array<int32_t, 4>& Ranges, TStream& Result,
                  int32_t Mode) override {
    gLog.Ranges = Ranges;
    gLog.Mode = Mode;
    // Three bytes become the six digits ABCDEF; the zeros of the placeholder must remain behind
    // them.
    Result.WriteBuffer("\xAB\xCD\xEF", 3);
    return true;
  }
  // The digest, then 0xA5 up to the size asked for.
  bool GetSignature(TStream& Result) override {
    std::string bytes(reinterpret_cast<const char*>(gLog.Digest.data()), 32);
    // A size below 32 shortens the digest instead of adding to it.
    bytes.resize(gLog.Size, '\xA5');
    Result.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return true;
  }
  void Close() override { ++gLog.Closed; }
  TDCP_sha256 Hash;
};

// Installs the test signer for one test.
struct TSignerHook {
  TSignerHook() {
    gLog = TSignerLog{};
    ZqPDFCreateSigner = [](int32_t kind) -> std::unique_ptr<TZqPDFSigner> {
      EXPECT_EQ(kind, 1);
      ++gLog.Created;
      return std::make_unique<TTestSigner>();
    };
  }
  // Without this, later tests that expect an unsigned placeholder would get the test signer.
  ~TSignerHook() { ZqPDFCreateSigner = nullptr; }
};

// With Packed the body's objects go into object streams and every table
// is a cross-reference stream.
std::string SignedDocument(int signatures, std::exception_ptr* failure = nullptr,
                           bool Packed = false) {
  TSigDevice d;
  d.FObjectStreams = Packed;
  if (Packed) d.FCompressStreamMethod = zqCompressFlate;
  EXPECT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.Page();
  for (int i = 0; i < signatures; ++i) {
    TZqPDFDocMDP* sig = d.AddSignature();
    sig->FCertificate->FFilename = u"signer.p12";
    sig->FCertificate->FFilepassword = u"secret";
    sig->FCertificate->FTimeStampURL = u"http://stamp.invalid";
    // Adds i to the character '1', which gives a digit for up to nine signatures.
    sig->Reason = u"Signature " + std::u16string(1, static_cast<char16_t>(u'1' + i));
    // Tops of 50, 110, 170 and so on; with a height of 40 the fields do not overlap.
    d.Field("Sig" + std::to_string(i + 1), 50 + 60 * i);
  }
  d.EndPage();
  // When the caller passes a place for it, an exception from EndDoc is kept there and the bytes
  // written so far are still returned, so that the ranges of a failed signing can be checked too.
  try {
    d.EndDoc();
  } catch (...) {
    if (failure == nullptr) throw;
    *failure = std::current_exception();
  }
  return d.Bytes();
}

// Computes what a verifier would: both spans hashed as one message, the gap left out. The first
// span is taken to start at offset 0.
std::array<uint8_t, 32> Sha256Of(const std::string& pdf, const TRange& r) {
  TDCP_sha256 h;
  h.Init();
  h.Update(pdf.data(), r.b);
  h.Update(pdf.data() + r.c, r.d);
  std::array<uint8_t, 32> out{};
  h.Final(out.data());
  return out;
}

TEST(PdfSignatures, DigestSignerFillsEveryDigit) {
  TSignerHook hook;
  const std::string pdf = SignedDocument(1);
  EXPECT_EQ(gLog.Created, 1);
  EXPECT_EQ(gLog.Closed, 1);
  // The certificate settings reach the signer, the time-stamp address not.
  EXPECT_EQ(gLog.File, u"signer.p12");
  EXPECT_EQ(gLog.Password, u"secret");
  EXPECT_TRUE(gLog.TimeStamp.empty());
  const std::vector<TRange> ranges = ByteRanges(pdf);
  ASSERT_EQ(ranges.size(), 1u);
  const TRange& r = ranges[0];
  // The signer must be fed the two spans and nothing else; bytes from the gap would make the count
  // larger.
  EXPECT_EQ(gLog.Fed, r.b + r.d);
  EXPECT_EQ(gLog.Digest, Sha256Of(pdf, r));
  const std::string digits = pdf.substr(static_cast<size_t>(r.b) + 1, 20000);
  // Drops the opening delimiter and takes 64 digits for 32 bytes. They are turned to capitals
  // because the file's digits are compared in that form.
  std::string want = TZqPDFDevice::HexString(gLog.Digest.data(), 32).substr(1, 64);
  for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(digits.substr(0, 64), want);
  // This looks for a character other than A or 5 behind the digest, so a single zero left over
  // from the placeholder would be found.
  EXPECT_EQ(digits.find_first_not_of("A5", 64), std::string::npos);
  EXPECT_EQ(pdf[static_cast<size_t>(r.b) + 20001], '>');
}

TEST(PdfSignatures, SignerOutcomes) {
  // A signature one byte over the room raises an exception. A method of 0, a failed Prepare or a
  // failed digest leave zeros without one, and method 1 takes its bytes from SignRanges.
  struct TCase {
    const char* what;
    int32_t method;
    bool prepare, finish;
    size_t size;
    const char* digits;  // start of /Contents; nullptr: an exception
  } cases[] = {
      {"too large", 2, true, true, kZqSignatureRoom + 1, nullptr},
      {"method 0", 0, true, true, 10, "0000000000"},
      {"prepare fails", 2, false, true, 10, "0000000000"},
      {"digest fails", 2, true, false, 10, "0000000000"},
      {"signer reads the file", 1, true, true, 10, "ABCDEF0000"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TSignerHook hook;
    // Set after the hook, whose constructor resets the log.
    gLog.Method = c.method;
    gLog.PrepareOk = c.prepare;
    gLog.FinishOk = c.finish;
    gLog.Size = c.size;
    std::exception_ptr failure;
    const std::string pdf = SignedDocument(1, &failure);
    // The signer must be closed exactly once in each case, the one with the exception included.
    EXPECT_EQ(gLog.Closed, 1);
    const std::vector<TRange> ranges = ByteRanges(pdf);
    ASSERT_EQ(ranges.size(), 1u);
    const TRange& r = ranges[0];
    EXPECT_EQ(r.b + (r.c - r.b) + r.d, static_cast<int64_t>(pdf.size()));
    if (c.digits == nullptr) {
      ASSERT_TRUE(failure);
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Signature key is too large");
      }
      continue;
    }
    EXPECT_FALSE(failure);
    EXPECT_EQ(pdf.substr(static_cast<size_t>(r.b) + 1, 10), c.digits);
    if (c.method == 1) {
      EXPECT_EQ(gLog.Mode, 3);
      EXPECT_EQ(gLog.Ranges,
                (std::array<int32_t, 4>{0, static_cast<int32_t>(r.b), static_cast<int32_t>(r.c),
                                        static_cast<int32_t>(r.d)}));
    }
  }
}

TEST(PdfSignatures, TwoSignaturesTwoUpdates) {
  TSignerHook hook;
  const std::string pdf = SignedDocument(2);
  EXPECT_EQ(gLog.Created, 2);
  EXPECT_EQ(Count(pdf, "%%EOF"), 3u);
  EXPECT_EQ(Count(pdf, "trailer"), 3u);
  const std::vector<TRange> ranges = ByteRanges(pdf);
  ASSERT_EQ(ranges.size(), 2u);
  // The first signature covers the file up to the end of its update.
  const size_t firstEnd = pdf.find("%%EOF\r\n", pdf.find("% *** Signature #1")) + 7;
  EXPECT_EQ(ranges[0].c + ranges[0].d, static_cast<int64_t>(firstEnd));
  EXPECT_EQ(ranges[1].c + ranges[1].d, static_cast<int64_t>(pdf.size()));
  // Each signature's digest still matches the final file.
  for (const TRange& r : ranges) {
    // A second update that changed a byte of the first, instead of just appending, would break the
    // first digest here.
    const std::string digits = pdf.substr(static_cast<size_t>(r.b) + 1, 64);
    std::string want = TZqPDFDevice::HexString(Sha256Of(pdf, r).data(), 32).substr(1, 64);
    for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(digits, want);
  }
  // The second update points back to the first.
  const size_t second = pdf.find("% *** Signature #2");
  // The last table before the second comment line belongs to the first update. The match starts at
  // the line feed, and /Prev has to name the "x" one byte later.
  const size_t firstXref = pdf.rfind("\nxref\r\n", second) + 1;
  EXPECT_NE(pdf.find("/Prev " + std::to_string(firstXref) + "\r\n", second), std::string::npos);
}

TEST(PdfSignatures, PeerToolsReadTheUpdates) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfsig");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  const auto dir = pdf_document_support::TempDir("signatures");
  struct TFile {
    const char* name;
    std::string bytes;
    int signatures;
    const char* password;
  };
  std::vector<TFile> files;
  files.push_back({"one.pdf", SignedDocument(1), 1, nullptr});
  files.push_back({"two.pdf", SignedDocument(2), 2, nullptr});
  files.push_back({"packed.pdf", SignedDocument(2, nullptr, true), 2, nullptr});
  EXPECT_EQ(files.back().bytes.rfind("%PDF-1.5", 0), 0u);
  // One cross-reference stream for the body and one for each of the two updates, which take the
  // place of the trailers.
  EXPECT_EQ(Count(files.back().bytes, "/Type/XRef"), 3u);
  EXPECT_EQ(Count(files.back().bytes, "trailer"), 0u);
  {
    TSigDevice d;
    d.FSecurity = zqp128bit;
    d.FPermission = 1 | 2 | 8;
    d.FUserPassword = u"user";
    d.FOwnerPassword = u"owner";
    ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
    d.AddSignature()->Reason = u"Encrypted reason";
    d.Page();
    d.EndPage();
    d.Page();
    d.Field("Late", 80);
    d.EndPage();
    d.EndDoc();
    files.push_back({"encrypted.pdf", d.Bytes(), 1, "user"});
    // The reason text must be encrypted, while the signature digits stay readable in the file, as
    // the run of zeros shows.
    EXPECT_EQ(d.Bytes().find("Encrypted reason"), std::string::npos);
    EXPECT_NE(d.Bytes().find(std::string(20000, '0')), std::string::npos);
  }
  for (const TFile& f : files) {
    SCOPED_TRACE(f.name);
    const std::string file = (dir / f.name).string();
    pdf_document_support::WriteFile(file, f.bytes);
    const std::string qpw = f.password ? std::string(" --password=") + f.password : "";
    std::string out;
    EXPECT_EQ(RunTool("qpdf" + qpw + " --check '" + file + "'", &out), 0) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    EXPECT_EQ(
        RunTool("pdfinfo" + std::string(f.password ? " -upw user" : "") + " '" + file + "'", &out),
        0)
        << out;
    EXPECT_EQ(RunTool("mutool draw -q" + std::string(f.password ? " -p user" : "") + " -o '" +
                          (dir / "p%d.png").string() + "' '" + file + "'",
                      &out),
              0)
        << out;
    // The exit status is not checked, because zeros and test bytes are no real signatures; what
    // counts is that the tool lists them with the right ranges.
    RunTool("pdfsig" + std::string(f.password ? " -upw user" : "") + " '" + file + "'", &out);
    const std::vector<TRange> ranges = ByteRanges(f.bytes);
    ASSERT_EQ(static_cast<int>(ranges.size()), f.signatures);
    for (int i = 0; i < f.signatures; ++i) {
      EXPECT_NE(out.find("Signature #" + std::to_string(i + 1)), std::string::npos) << out;
      const TRange& r = ranges[static_cast<size_t>(i)];
      // The tool prints start and end instead of start and length: 0 1234 21236 900 appears as "[0
      // - 1234], [21236 - 22136]".
      EXPECT_NE(out.find("[" + std::to_string(r.a) + " - " + std::to_string(r.b) + "], [" +
                         std::to_string(r.c) + " - " + std::to_string(r.c + r.d) + "]"),
                std::string::npos)
          << out;
    }
  }
}

}  // namespace pdf_signatures_test
