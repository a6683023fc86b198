// The export component: documents written into memory, streams and files
// and read back by the peer tools; its property rules, watermarks from the
// watermark event, a window printed through a capture, the file opened
// when the document is done, and the channel records on the page canvas.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/ZQPDFR1.h"
#include "pdf/ZqPDFDevEX.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/reference_dc.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/metafile.h"
#include "platform/print/file_printer.h"
#include "platform/print/printer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/shell.h"
#include "platform/rtl/streams.h"
#include "platform/ui/window.h"
#include "tests/pdf/content_support.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

namespace pdf_export_test {

namespace fs = std::filesystem;
using content_support::RunTool;

// Binary mode keeps line ends and zero bytes as they are, since callers compare PDFs byte by byte.
// A file that cannot be opened gives an empty string, which then fails the caller's comparison.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Copies from the start of the buffer for the full size, whatever the stream's current position.
// The explicit length keeps zero bytes inside the PDF from cutting the string short.
std::string Bytes(TMemoryStream& m) {
  return std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

// The single quotes keep a path with spaces as one argument of the command line handed to RunTool.
// The path itself must not contain a single quote.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// The message of what f raises; empty when it raises nothing.
template <typename F>
std::u16string Raised(F f) {
  // Catches just the platform's Exception family, so anything else escapes and fails the test.
  // Comparing the result with an exact text checks both that f raised and what it said.
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

// Exposes what the tests look at inside the component.
class TTestExport : public TZqCustomPDFExport {
public:
  // Made without an owner, so a test can hold the component as a local and its scope decides when
  // it is destroyed.
  TTestExport() : TZqCustomPDFExport(nullptr) {}
  using TZqCustomPDFExport::FWatermarks;
  using TZqCustomPDFExport::HandleMessage;
  // With KeepMetafile the page canvas is not replayed: its bytes are kept.
  bool KeepMetafile = false;
  // Holds the bytes of the last page closed while KeepMetafile was set. They stay readable after
  // EndDoc, when the metafile itself is gone.
  std::vector<uint8_t> Kept;
  void CloseCanvas() override {
    // The test on FCanvas matters when the canvas is closed again with no page open: Kept is then
    // left alone instead of being overwritten or read from a null metafile.
    if (KeepMetafile && FCanvas) {
      // The canvas goes before the bytes are read, because a metafile is complete only once the
      // canvas recording into it is destroyed.
      FCanvas.reset();
      const auto data = FMetafile->Handle()->Data();
      Kept.assign(data.begin(), data.end());
      // With both members empty the base method finds no recording to replay, yet it still runs
      // for the rest of its closing work.
      FMetafile.reset();
    }
    TZqCustomPDFExport::CloseCanvas();
  }
};

// A page of text at 72 units per inch.
void TextPage(TZqCustomPDFExport& pdf, const std::u16string& text) {
  // 612 / 72 = 8.5 and 792 / 72 = 11 inches, so one page unit is one PDF point and the tools
  // report the same numbers as passed here.
  pdf.StartPage(612, 792, 72, 72, 0);
  TCanvas& c = pdf.Canvas();
  // The font is named for every page, so the text does not depend on a default font or on what an
  // earlier page selected.
  c.Font().SetName(u"Liberation Sans");
  c.Font().SetSize(14);
  c.TextOut(72, 72, text);
  pdf.EndPage();
}

// Dates count days, with the time as the fraction: .5 is noon and .25 is six in the morning of the
// next day. Fixed values keep repeated documents comparable.
void FixedDates(TZqCustomPDFExport& pdf) {
  pdf.Info().Date = 46000.5;
  pdf.Info().ModDate = 46001.25;
}

TEST(PdfExport, StartNeedsAFileNameOrMemoryMode) {
  TTestExport pdf;
  // With neither a file name nor memory mode there is nowhere to write. The start must raise
  // before it makes an environment, which the two checks that follow confirm.
  EXPECT_EQ(Raised([&] { pdf.BeginDoc(); }), u"No filename or InMemoryMode was specified!");
  EXPECT_FALSE(pdf.Printing());
  EXPECT_EQ(pdf.dll_pdf_env(), nullptr);
  // Idle, the page operations refuse or do nothing.
  EXPECT_EQ(Raised([&] { pdf.StartPage(100, 100, 72, 72, 0); }),
            u"StartPage is only allowed within StartDoc and EndDoc!");
  // Outline numbers start at 1 inside a document, so 0 tells the caller that no entry was made.
  EXPECT_EQ(pdf.SetOutline("a", "", 0, 0), 0);
  // EndPage and EndDoc stand outside Raised: if either threw while idle, the test would fail right
  // here.
  pdf.EndPage();
  pdf.EndDoc();
  // A file that cannot be made: the start fails and the component is idle.
  pdf.SetFilename(u"/nonexistent-folder/x/out.pdf");
  EXPECT_FALSE(Raised([&] { pdf.BeginDoc(); }).empty());
  // The failed start shows twice, as an exception and as an error code that stays readable
  // afterwards. No half-open state may remain, or a later BeginDoc would take the document as
  // already running.
  EXPECT_EQ(pdf.LastError(), 1);
  EXPECT_FALSE(pdf.Printing());
  EXPECT_EQ(pdf.dll_pdf_env(), nullptr);
}

TEST(PdfExport, CanvasNeedsAnOpenPage) {
  ZQ_NEED_PEER_TOOL("pdftotext");
  TTestExport pdf;
  TMemoryStream out;
  pdf.SetInMemoryMode(true);
  pdf.SetStream(&out);
  // Setting the property to true starts the document as BeginDoc does, so memory mode and the
  // stream have to be set first.
  pdf.SetPrinting(true);
  ASSERT_TRUE(pdf.Printing());
  // The document is open but has no page, so there is no canvas to give out. Records written with
  // WriteGDICommentStr need the page for the same reason.
  EXPECT_EQ(Raised([&] { pdf.Canvas(); }), u"StartPage() is required!");
  EXPECT_EQ(Raised([&] { pdf.WriteGDICommentStr(2002, RECT{}, std::string("x")); }),
            u"StartPage() is required!");
  EXPECT_EQ(Raised([&] { pdf.AddXMPExtra(u"<a/>", u"<b/>"); }),
            u"AddXMPExtra is only allowed before BeginDoc!");
  TextPage(pdf, u"Only page");
  // A second start inside the document changes nothing; a page left open
  // is ended with the document, its drawing kept.
  pdf.StartPage(1000, 1000, 200, 200, 0);
  pdf.Canvas().TextOut(100, 100, u"Left open");
  // Both ways of starting are tried again while a page is open. A real restart would drop that
  // page and its resolution; the 200 read below is still the value given to StartPage.
  pdf.SetPrinting(true);
  pdf.BeginDoc();
  EXPECT_EQ(pdf.XPixelsPerInch(), 200);
  // Setting the property to false ends the document like EndDoc, and here it must close the open
  // page first. The text search below finds \"Left open\" only if that page was written out.
  pdf.SetPrinting(false);
  EXPECT_FALSE(pdf.Printing());
  EXPECT_EQ(pdf.dll_pdf_env(), nullptr);
  const std::string bytes = Bytes(out);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  const fs::path dir = pdf_document_support::TempDir("export_open");
  pdf_document_support::WriteFile(dir / "open.pdf", bytes);
  std::string text;
  // The dash sends the extracted text to standard output, where RunTool collects it.
  EXPECT_EQ(RunTool("pdftotext " + Quote(dir / "open.pdf") + " -", &text), 0) << text;
  EXPECT_NE(text.find("Left open"), std::string::npos) << text;
  fs::remove_all(dir);
}

TEST(PdfExport, HighResolutionModesExcludeEachOther) {
  struct TCase {
    TZqDevModes before, set, after;
  };
  // Asking for both modes at once is resolved by change: the mode that was not yet set wins and
  // the other is dropped. With neither set before, zqAlwaysHighResPDF wins.
  const TZqDevModes both{zqAlwaysHighResPDF, zqNeverHighResPDF};
  const TCase cases[] = {
      {{}, both, {zqAlwaysHighResPDF}},
      {{zqAlwaysHighResPDF}, both, {zqNeverHighResPDF}},
      {{zqNeverHighResPDF}, both, {zqAlwaysHighResPDF}},
      {{}, {zqNeverHighResPDF}, {zqNeverHighResPDF}},
      {{zqClipRectSupport},
       {zqClipRectSupport, zqAlwaysHighResPDF},
       {zqClipRectSupport, zqAlwaysHighResPDF}},
  };
  for (const TCase& c : cases) {
    TTestExport pdf;
    // The first call sets the state the second one is judged against. In the second row Always is
    // already set, so asking for both counts as adding Never, and only Never remains.
    pdf.SetModes(c.before);
    pdf.SetModes(c.set);
    EXPECT_EQ(pdf.Modes().ToMask(), c.after.ToMask()) << c.before.ToMask();
  }
  TTestExport pdf;
  // A new component starts with these two modes, and the high-resolution pair is unset.
  EXPECT_EQ(pdf.Modes(), (TZqDevModes{zqClipRectSupport, zqArabicAlwaysAsOutline}));
}

TEST(PdfExport, LevelAEmbedsFonts) {
  struct TCase {
    TZqPDFFontMode mode, underLevelA;
  };
  // Level A raises the first three modes to full TrueType embedding. The last three already embed
  // what they use and stay as chosen, so the rule raises a mode and does not flatten them all to
  // one value.
  const TCase cases[] = {{zqUseTrueTypeFonts, zqEmbedTrueTypeFonts},
                         {zqEmbedSymbolTrueTypeFonts, zqEmbedTrueTypeFonts},
                         {zqUseBase14Type1Fonts, zqEmbedTrueTypeFonts},
                         {zqEmbedTrueTypeFonts, zqEmbedTrueTypeFonts},
                         {zqEmbedSubsetTrueType_UsedChar, zqEmbedSubsetTrueType_UsedChar},
                         {zqEmbedCIDFonts, zqEmbedCIDFonts}};
  for (const TCase& c : cases) {
    // The mode first, then the level, and the other way round.
    TTestExport a;
    // The rule has to hold in both setters: SetPDFAMode corrects a mode chosen earlier, and
    // SetFontMode corrects one chosen later. Checking in just one of them would let the other
    // order through.
    a.SetFontMode(c.mode);
    a.SetPDFAMode(zqdfaLevelA);
    EXPECT_EQ(a.FontMode(), c.underLevelA) << int(c.mode);
    TTestExport b;
    b.SetPDFAMode(zqdfaLevelA);
    b.SetFontMode(c.mode);
    EXPECT_EQ(b.FontMode(), c.underLevelA) << int(c.mode);
    TTestExport other;
    // Level B leaves each of the tested font modes as it was set, so the correction belongs to
    // level A and not to PDF/A in general.
    other.SetPDFAMode(zqdfaLevelB);
    other.SetFontMode(c.mode);
    EXPECT_EQ(other.FontMode(), c.mode);
  }
}

TEST(PdfExport, AssignCopiesSettingsButNotTheTarget) {
  TTestExport a;
  TMemoryStream stream;
  // File name and stream are set on the source so that the copy can be shown to lack them. Two
  // components sharing a target would write over each other.
  a.SetFilename(u"a.pdf");
  a.SetStream(&stream);
  a.Info().Author = u"Ana";
  a.Info().Title = u"Report";
  a.ExcludedFonts().Add(u"Symbol");
  a.Type3Fonts().Add(u"Wingdings");
  a.SetCompressStreamMethod(zqCompressFlate);
  a.SetEncodeStreamMethod(zqASCIIHexEncode);
  a.SetPDFAMode(zqdfaLevelB);
  a.SetFontMode(zqEmbedCIDFonts);
  a.SetEncryption(TVESKEncryption{zqEncryptFile, zqEnablePrinting});
  a.SetSecurity(zqp128bit);
  a.SetUserPassword("u");
  a.SetOwnerPassword("o");
  a.SetPageMode(zqUseOutlines);
  a.SetZoomMode(pwZoomFitPage);
  a.SetCreateOutlines(true);
  a.SetAutoLaunch(true);
  a.SetDebugMode(true);
  a.SetDebugMetafilePath(u"/tmp/d");
  a.SetJPEGQuality(zqJPEG_75);
  a.SetMergeStart("@@");
  a.SetDefaultResolution(300, 150);
  a.SetCanvasReference(zqrefPrinter);
  int errors = 0;
  // The handler captures the local counter by reference. Calling it later through the copy raises
  // the same counter, which proves that the handler itself was copied.
  a.OnError = [&](TObject*, int32_t, const UnicodeString&) { ++errors; };
  a.OnReadWatermarkMeta = [](TObject*, int32_t, HENHMETAFILE&, UnicodeString&) {};

  TTestExport b;
  b.Assign(&a);
  EXPECT_EQ(b.Filename(), u"");
  EXPECT_EQ(b.Stream(), nullptr);
  EXPECT_EQ(b.Info().Author, u"Ana");
  EXPECT_EQ(b.Info().Title, u"Report");
  EXPECT_EQ(b.ExcludedFonts().CommaText(), u"Symbol");
  EXPECT_EQ(b.Type3Fonts().CommaText(), u"Wingdings");
  EXPECT_EQ(b.CompressStreamMethod(), zqCompressFlate);
  EXPECT_EQ(b.EncodeStreamMethod(), zqASCIIHexEncode);
  EXPECT_EQ(b.PDFAMode(), zqdfaLevelB);
  EXPECT_EQ(b.FontMode(), zqEmbedCIDFonts);
  EXPECT_EQ(b.Encryption(), (TVESKEncryption{zqEncryptFile, zqEnablePrinting}));
  EXPECT_EQ(b.Security(), zqp128bit);
  EXPECT_EQ(b.UserPassword(), "u");
  EXPECT_EQ(b.OwnerPassword(), "o");
  EXPECT_EQ(b.PageMode(), zqUseOutlines);
  EXPECT_EQ(b.ZoomMode(), pwZoomFitPage);
  EXPECT_TRUE(b.CreateOutlines());
  EXPECT_TRUE(b.AutoLaunch());
  EXPECT_TRUE(b.DebugMode());
  EXPECT_EQ(b.DebugMetafilePath(), u"/tmp/d");
  EXPECT_EQ(b.JPEGQuality(), zqJPEG_75);
  EXPECT_EQ(b.MergeStart(), "@@");
  EXPECT_EQ(b.DefaultXRes(), 300);
  EXPECT_EQ(b.DefaultYRes(), 150);
  EXPECT_EQ(b.CanvasReference(), zqrefPrinter);
  // Asserted before the call below, since calling an empty handler would throw instead of giving a
  // plain test failure.
  ASSERT_TRUE(b.OnError);
  b.OnError(&b, 1, u"x");
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(b.OnReadWatermarkMeta);

  TStringList notAnExport;
  // A source of another class has to be refused with an exception, not ignored, because its
  // settings cannot be read.
  EXPECT_THROW(b.Assign(&notAnExport), Exception);
}

TEST(PdfExport, MemoryFileAndStreamGiveTheSameDocument) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdftotext");
  const fs::path dir = pdf_document_support::TempDir("export_same");
  // One lambda writes the document for all targets, so the runs differ only in where the bytes go.
  // Each caller sets its target first, because BeginDoc needs it.
  const auto write = [&](TZqCustomPDFExport& pdf) {
    FixedDates(pdf);
    pdf.Info().Title = u"Same bytes";
    pdf.SetCompressStreamMethod(zqCompressFlate);
    pdf.BeginDoc();
    TextPage(pdf, u"First page");
    TextPage(pdf, u"Second page");
    pdf.EndDoc();
  };
  TMemoryStream memory;
  {
    TTestExport pdf;
    pdf.SetInMemoryMode(true);
    pdf.SetStream(&memory);
    write(pdf);
  }
  const fs::path file = dir / "file.pdf";
  {
    TTestExport pdf;
    pdf.SetFilename(file.u16string());
    write(pdf);
  }
  // A file and a stream at once: the stream gets a copy of the file.
  const fs::path both = dir / "both.pdf";
  TMemoryStream copy;
  {
    TTestExport pdf;
    pdf.SetFilename(both.u16string());
    pdf.SetStream(&copy);
    write(pdf);
  }
  // Compared raw, without removing dates or identifiers: both results come from one run, so even
  // those parts must match.
  EXPECT_EQ(Bytes(copy), ReadAll(both));
  const fs::path streamed = dir / "stream.pdf";
  {
    // The stream is declared before the component, so it is destroyed after it. When the block
    // ends the file is closed, and ReadAll below sees all of it.
    TFileStream target(streamed.u16string(), fmCreate);
    TTestExport pdf;
    pdf.SetInMemoryMode(true);
    pdf.SetStream(&target);
    write(pdf);
  }
  // The identifiers (in the trailer and the metadata) and the time the
  // metadata was written differ from run to run; nothing else may.
  const auto normal = pdf_document_support::WithoutDatesAndIdentifiers;
  const std::string a = Bytes(memory);
  ASSERT_EQ(a.substr(0, 5), "%PDF-");
  // Shows that the filter really takes something out of this document, so the comparisons that
  // follow rest on filtered text.
  EXPECT_NE(normal(a), a);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole PDF files into the log.
  EXPECT_TRUE(normal(a) == normal(ReadAll(file)));
  EXPECT_TRUE(normal(a) == normal(ReadAll(streamed)));

  pdf_document_support::WriteFile(dir / "memory.pdf", a);
  std::string out;
  for (const fs::path& f : {dir / "memory.pdf", file, streamed}) {
    EXPECT_EQ(RunTool("qpdf --check " + Quote(f), &out), 0) << out;
  }
  ASSERT_EQ(RunTool("pdfinfo " + Quote(file), &out), 0) << out;
  EXPECT_NE(out.find("Pages:           2"), std::string::npos) << out;
  EXPECT_NE(out.find("Same bytes"), std::string::npos) << out;
  EXPECT_NE(out.find("612 x 792 pts"), std::string::npos) << out;
  ASSERT_EQ(RunTool("pdftotext " + Quote(file) + " -", &out), 0) << out;
  EXPECT_LT(out.find("First page"), out.find("Second page")) << out;
  // A failed ASSERT above returns before this line, so the folder with its files then stays on
  // disk.
  fs::remove_all(dir);
}

// The colour of a pixel of a rendered page.
std::vector<int> PixelAt(const content_support::TImage& img, int x, int y) {
  // Rows follow each other from the top, three bytes to a pixel. In an image 200 wide, pixel (100,
  // 20) starts at (20 * 200 + 100) * 3 = 12300. Neither coordinate is checked, so callers test the
  // image size first.
  const size_t i = (static_cast<size_t>(y) * img.Width + x) * 3;
  return std::vector<int>{img.Rgb[i], img.Rgb[i + 1], img.Rgb[i + 2]};
}

// Renders page 1 at the resolution and answers the picture.
content_support::TImage Render(const fs::path& file, int dpi) {
  // The picture is written beside the PDF with \"_r\" added to the name, so rendering several
  // files of one folder does not mix them up.
  const fs::path base = file.parent_path() / (file.stem().string() + "_r");
  std::string out;
  // With -singlefile the tool converts one page and adds no page number to the name, which is why
  // the result can be read back as base plus \".ppm\". If the tool fails, the caller gets an empty
  // image.
  if (RunTool(
          "pdftoppm -r " + std::to_string(dpi) + " -singlefile " + Quote(file) + " " + Quote(base),
          &out) != 0)
    return {};
  return content_support::ReadPpm(base.string() + ".ppm");
}

TEST(PdfExport, PageUnitsFillThePageAtAnyResolution) {
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  const fs::path dir = pdf_document_support::TempDir("export_res");
  const fs::path file = dir / "res.pdf";
  TTestExport pdf;
  pdf.SetFilename(file.u16string());
  pdf.BeginDoc();
  // A4 at 200 units per inch; the lower right quarter painted in page units.
  pdf.StartPage(1654, 2339, 200, 200, 0);
  TCanvas& c = pdf.Canvas();
  // Canvas colours keep red in the lowest byte, so 0x0000FF is red here and blue would be
  // 0xFF0000.
  c.Brush().SetColor(0x0000FF);  // red
  c.Brush().SetStyle(bsSolid);
  // 827 is half of 1654 and 1170 about half of 2339. If page units were scaled wrongly, the
  // rectangle would miss the lower right corner or spill into the upper left quarter.
  c.FillRect(RECT{827, 1170, 1654, 2339});
  pdf.EndPage();
  pdf.EndDoc();
  std::string out;
  ASSERT_EQ(RunTool("pdfinfo " + Quote(file), &out), 0) << out;
  EXPECT_NE(out.find("595.44 x 842.04 pts"), std::string::npos) << out;
  const content_support::TImage img = Render(file, 10);
  ASSERT_GT(img.Width, 0);
  // Two pixels in from the corner avoids the page edge, where a partly covered pixel may be
  // blended. The second sample lies in the middle of the unpainted upper left quarter.
  EXPECT_EQ(PixelAt(img, img.Width - 2, img.Height - 2), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(PixelAt(img, img.Width / 4, img.Height / 4), (std::vector<int>{255, 255, 255}));
  fs::remove_all(dir);
}

TEST(PdfExport, EncryptedWithAUserPassword) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdftotext");
  const fs::path dir = pdf_document_support::TempDir("export_enc");
  for (TVESKSecurity security : {zqp40bit, zqp128bit}) {
    SCOPED_TRACE(int(security));
    // The security value is part of the name, so the second pass does not overwrite the first
    // file.
    const fs::path file = dir / ("enc" + std::to_string(int(security)) + ".pdf");
    TTestExport pdf;
    pdf.SetFilename(file.u16string());
    pdf.SetEncryption(TVESKEncryption{zqEncryptFile, zqEnablePrinting});
    pdf.SetSecurity(security);
    pdf.SetUserPassword("user");
    pdf.SetOwnerPassword("owner");
    pdf.Info().Title = u"Sealed";
    pdf.BeginDoc();
    TextPage(pdf, u"Secret text");
    pdf.EndDoc();
    std::string out;
    EXPECT_EQ(RunTool("qpdf --check --password=user " + Quote(file), &out), 0) << out;
    // Without a password the same command must fail. Otherwise the successful check before it
    // would also pass on a file that was not encrypted at all.
    EXPECT_NE(RunTool("qpdf --check " + Quote(file), &out), 0) << out;
    EXPECT_EQ(RunTool("pdfinfo -upw user " + Quote(file), &out), 0) << out;
    EXPECT_NE(out.find("Sealed"), std::string::npos) << out;
    EXPECT_NE(RunTool("pdfinfo " + Quote(file), &out), 0) << out;
    EXPECT_EQ(RunTool("pdftotext -upw user " + Quote(file) + " -", &out), 0) << out;
    EXPECT_NE(out.find("Secret text"), std::string::npos) << out;
    EXPECT_NE(RunTool("pdftotext " + Quote(file) + " -", &out), 0) << out;
  }
  fs::remove_all(dir);
}

// A metafile with a word on it, as a watermark event hands it over.
HENHMETAFILE WatermarkMeta(const std::u16string& word, const char16_t* file = nullptr) {
  // The drawing surface matches TextPage: 612 x 792 units at 72 per inch, so the watermark covers
  // the page at the same scale. It is a local and has to live until CloseEnhMetaFile.
  TReferenceDC reference(72, 72, 612, 792, DT_RASDISPLAY);
  // The frame is in hundredths of a millimetre: 21590 is 215.9 mm or 8.5 inches, and 27940 is
  // 279.4 mm or 11 inches.
  const RECT frame{0, 0, 21590, 27940};
  const HDC dc = CreateEnhMetaFileW(&reference, file, &frame, nullptr);
  LOGFONTW lf{};
  // A negative height asks for the character height without internal leading, here 40 units of the
  // 72 per inch surface.
  lf.lfHeight = -40;
  lf.lfWeight = 400;
  const std::u16string face = u"Liberation Sans";
  // The structure was zeroed above, so the face name is terminated after its 15 characters. A name
  // must stay below the 32 places of the field.
  for (size_t i = 0; i < face.size(); ++i) lf.lfFaceName[i] = face[i];
  const HFONT font = CreateFontIndirectW(&lf);
  const HGDIOBJ old = SelectObject(dc, font);
  // Without this the text would carry an opaque box that hides the page content it overlaps.
  SetBkMode(dc, TRANSPARENT);
  ExtTextOutW(dc, 100, 400, 0, nullptr, word.data(), static_cast<UINT>(word.size()), nullptr);
  // The old font is selected back first, because a font should not be deleted while it is still
  // selected into a context.
  SelectObject(dc, old);
  DeleteObject(font);
  // The caller owns the returned metafile. When a file name was given, the same records are also
  // on disk once this call has closed it.
  return CloseEnhMetaFile(dc);
}

TEST(PdfExport, WatermarksFromTheEventAreRecordedOnce) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdftotext");
  const fs::path dir = pdf_document_support::TempDir("export_wm");
  // The owner stays here and the event hands out just the pointer, so the metafile has to outlive
  // the document and the component must not free it.
  const std::unique_ptr<TEnhMetaFile> draft(WatermarkMeta(u"DRAFT"));
  const fs::path copyFile = dir / "copy.emf";
  const std::unique_ptr<TEnhMetaFile> copy(WatermarkMeta(u"COPY", copyFile.u16string().c_str()));
  ASSERT_TRUE(fs::exists(copyFile));
  const fs::path file = dir / "wm.pdf";
  TTestExport pdf;
  pdf.SetFilename(file.u16string());
  std::vector<int32_t> asked;
  // Pages 1 and 3 take the handle, 2 the file, 4 a file that is not there,
  // 5 nothing.
  pdf.OnReadWatermarkMeta = [&](TObject*, int32_t page, HENHMETAFILE& handle, UnicodeString& name) {
    asked.push_back(page);
    if (page == 1 || page == 3) handle = draft.get();
    if (page == 2) name = copyFile.u16string();
    if (page == 4) name = (dir / "missing.emf").u16string();
  };
  pdf.BeginDoc();
  std::vector<std::u16string> names;
  // The digit is made from the loop counter: i = 0 gives \"Body 1\" and i = 4 gives \"Body 5\".
  for (int i = 0; i < 5; ++i) TextPage(pdf, u"Body " + std::u16string(1, char16_t(u'1' + i)));
  pdf.EndDoc();
  EXPECT_EQ(asked, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  // The event is asked for all five pages, but the list holds two entries: page 3 finds the handle
  // of page 1 again, the missing file of page 4 adds none, and page 5 names nothing. The file of
  // page 2 therefore sits at index 1.
  ASSERT_EQ(pdf.FWatermarks->Count(), 2);
  EXPECT_EQ(pdf.FWatermarks->Strings(1), copyFile.u16string());

  std::string out;
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file), &out), 0) << out;
  // Each page's text with its watermark behind it.
  const char* expect[] = {"DRAFT", "COPY", "DRAFT", nullptr, nullptr};
  for (int p = 1; p <= 5; ++p) {
    SCOPED_TRACE(p);
    ASSERT_EQ(RunTool("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " " +
                          Quote(file) + " -",
                      &out),
              0);
    EXPECT_NE(out.find("Body " + std::to_string(p)), std::string::npos) << out;
    for (const char* w : {"DRAFT", "COPY"}) {
      // Both words are looked for on each page, so a watermark on the wrong page fails as surely
      // as a missing one. A null entry means that neither may appear.
      const bool want = expect[p - 1] != nullptr && std::string(expect[p - 1]) == w;
      EXPECT_EQ(out.find(w) != std::string::npos, want) << w << ": " << out;
    }
  }
  // Two forms, named by their place in the list.
  ASSERT_EQ(RunTool("qpdf --qdf --object-streams=disable " + Quote(file) + " " +
                        Quote(dir / "wm.qdf.pdf"),
                    &out),
            0)
      << out;
  const std::string qdf = ReadAll(dir / "wm.qdf.pdf");
  EXPECT_NE(qdf.find("XQVX0"), std::string::npos);
  EXPECT_NE(qdf.find("XQVX1"), std::string::npos);
  EXPECT_EQ(qdf.find("XQVX2"), std::string::npos);
  fs::remove_all(dir);
}

TEST(PdfExport, PrintFormDrawsTheCapturedWindow) {
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  const fs::path dir = pdf_document_support::TempDir("export_form");
  TWindowObject window;
  TTestExport pdf;
  pdf.SetFilename((dir / "none.pdf").u16string());
  pdf.BeginDoc();
  // Without a capture: a clear error and no page.
  SetWindowCaptureProc({});
  // The error has to come before a page is started, since PageNumber is still 0 and the document
  // can then be ended normally.
  EXPECT_EQ(Raised([&] { pdf.PrintForm(&window); }),
            u"Cannot print the window: no window capture is installed");
  EXPECT_EQ(pdf.PageNumber(), 0);
  pdf.EndDoc();

  // A window of 200 x 100 pixels: blue above, green below.
  std::vector<std::pair<HWND, bool>> calls;
  SetWindowCaptureProc([&](HWND w, bool screenshot, TWindowCapture& out) {
    calls.emplace_back(w, screenshot);
    out.Width = 200;
    out.Height = 100;
    // Capture pixels keep blue in the lowest byte, so 0x0000FF is blue here although the same
    // number is red for a canvas brush.
    out.Pixels.assign(200 * 100, 0x0000FF);
    // Rows run from the top, 200 pixels each, so index 200 * 50 = 10000 is the start of row 50 and
    // the lower half turns green.
    for (size_t i = 200 * 50; i < out.Pixels.size(); ++i) out.Pixels[i] = 0x00FF00;
    return true;
  });
  const fs::path file = dir / "form.pdf";
  pdf.SetFilename(file.u16string());
  pdf.BeginDoc();
  pdf.PrintForm(&window, true);
  pdf.EndDoc();
  // The lambda refers to the local vector, so it must be taken out before the test returns.
  SetWindowCaptureProc({});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, &window);
  EXPECT_TRUE(calls[0].second);
  std::string out;
  ASSERT_EQ(RunTool("pdfinfo " + Quote(file), &out), 0) << out;
  // 200 x 100 pixels at 96 per inch.
  EXPECT_NE(out.find("150 x 75 pts"), std::string::npos) << out;
  // Rendering at 96 per inch turns every captured pixel back into one picture pixel. Rows 20 and
  // 80 lie well away from the colour change at row 50.
  const content_support::TImage img = Render(file, 96);
  ASSERT_EQ(img.Width, 200);
  ASSERT_EQ(img.Height, 100);
  EXPECT_EQ(PixelAt(img, 100, 20), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(PixelAt(img, 100, 80), (std::vector<int>{0, 255, 0}));
  fs::remove_all(dir);
}

TEST(PdfExport, AutoLaunchOpensTheFinishedFile) {
  const fs::path dir = pdf_document_support::TempDir("export_launch");
  std::vector<TShellExecuteCall> calls;
  SetShellExecuteHook([&](const TShellExecuteCall& call) {
    calls.push_back(call);
    // ShellExecute reports success with a value above 32, so 42 passes for a program that was
    // started.
    return intptr_t{42};
  });
  const fs::path file = dir / "open me.pdf";
  {
    TTestExport pdf;
    pdf.SetFilename(file.u16string());
    pdf.SetAutoLaunch(true);
    pdf.BeginDoc();
    TextPage(pdf, u"Launched");
    // The file is still being written here, so opening it has to wait for EndDoc.
    EXPECT_TRUE(calls.empty());
    pdf.EndDoc();
  }
  {
    // Without the flag, or without a file, nothing is opened.
    TTestExport pdf;
    pdf.SetFilename((dir / "quiet.pdf").u16string());
    pdf.BeginDoc();
    pdf.EndDoc();
    TMemoryStream memory;
    TTestExport inMemory;
    inMemory.SetInMemoryMode(true);
    inMemory.SetStream(&memory);
    // The flag is set but the document exists in memory alone, so there is no file to hand to the
    // shell.
    inMemory.SetAutoLaunch(true);
    inMemory.BeginDoc();
    inMemory.EndDoc();
  }
  // The hook refers to the local vector and has to be gone before that vector is. The single call
  // counted below covers all three documents.
  SetShellExecuteHook({});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Operation, u"open");
  EXPECT_EQ(calls[0].File, file.u16string());
  EXPECT_EQ(calls[0].ShowCmd, SW_SHOWNORMAL);
  EXPECT_TRUE(fs::exists(file));
  fs::remove_all(dir);
}

// The comment records of a metafile's bytes (EMR_GDICOMMENT), without
// their record header and size word.
std::vector<std::string> Comments(const std::vector<uint8_t>& emf) {
  std::vector<std::string> out;
  size_t at = 0;
  // Eight bytes are the type and size words that start each record. With fewer left there is no
  // further record to read.
  while (at + 8 <= emf.size()) {
    uint32_t type = 0, size = 0;
    std::memcpy(&type, &emf[at], 4);
    std::memcpy(&size, &emf[at + 4], 4);
    // The size counts the whole record with its header. A size below 8 would barely move or stall
    // the walk, and one past the end would read outside the bytes, so either ends it.
    if (size < 8 || at + size > emf.size()) break;
    if (type == 70 && size >= 12) {
      uint32_t n = 0;
      std::memcpy(&n, &emf[at + 8], 4);
      // The data length comes from its own word and not from the record size, because records are
      // padded to four bytes. A comment of 35 bytes fills 12 + 35 = 47, padded to 48, and the
      // padding must not end up in the result.
      if (12 + n <= size) out.emplace_back(reinterpret_cast<const char*>(&emf[at + 12]), n);
    }
    at += size;
  }
  return out;
}

// Reads the word at index i, counted in four bytes. Copying avoids an unaligned read, and the
// caller must make sure that 4 * i + 4 bytes are there.
int32_t Word(const std::string& s, size_t i) {
  int32_t v = 0;
  std::memcpy(&v, s.data() + 4 * i, 4);
  return v;
}

TEST(PdfExport, ChannelRecordsOnThePageCanvas) {
  TTestExport pdf;
  TMemoryStream memory;
  pdf.SetInMemoryMode(true);
  pdf.SetStream(&memory);
  // Has to be set before the page ends, since the page's bytes are taken when its canvas is
  // closed.
  pdf.KeepMetafile = true;
  pdf.BeginDoc();
  pdf.StartPage(612, 792, 72, 72, 0);
  // The canvas is made by the first record.
  pdf.WriteGDICommentStr(2002, RECT{7, 0, 0, 0}, u"Überschrift=P#");
  pdf.WriteGDICommentStr(518, RECT{}, std::string("RESET=1"));
  const uint8_t bin[3] = {1, 2, 3};
  pdf.WriteGDIComment(3021, RECT{1, 2, 3, 4}, bin, 3);
  pdf.EndPage();
  pdf.EndDoc();
  const std::vector<std::string> c = Comments(pdf.Kept);
  ASSERT_EQ(c.size(), 3u);
  // UTF-8 text.
  const std::string utf8 =
      "\xC3\x9C"
      "berschrift=P#";
  // The first character has its own literal above because the b and e after it are hex digits and
  // would join the escape. The data starts with seven words: number, magic, four sides of the
  // rectangle and byte length. That makes 28 bytes, and the 15 bytes of text bring it to 43.
  ASSERT_EQ(c[0].size(), 28 + utf8.size());
  EXPECT_EQ(Word(c[0], 0), 2002);
  EXPECT_EQ(Word(c[0], 1), 120270);
  EXPECT_EQ(Word(c[0], 2), 7);
  // The length counts bytes, not characters: the first letter takes two, so 14 characters give 15.
  EXPECT_EQ(Word(c[0], 6), static_cast<int32_t>(utf8.size()));
  EXPECT_EQ(c[0].substr(28), utf8);
  // 8-bit text and binary data share the other magic number.
  EXPECT_EQ(Word(c[1], 0), 518);
  EXPECT_EQ(Word(c[1], 1), 120269);
  EXPECT_EQ(c[1].substr(28), "RESET=1");
  EXPECT_EQ(Word(c[2], 0), 3021);
  EXPECT_EQ(Word(c[2], 1), 120269);
  EXPECT_EQ((std::vector<int32_t>{Word(c[2], 2), Word(c[2], 3), Word(c[2], 4), Word(c[2], 5)}),
            (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(c[2].substr(28), std::string("\x01\x02\x03", 3));
}

TEST(PdfExport, OutlinesLinksAndDebugCopies) {
  ZQ_NEED_PEER_TOOL("mutool");
  ZQ_NEED_PEER_TOOL("qpdf");
  const fs::path dir = pdf_document_support::TempDir("export_outline");
  const fs::path file = dir / "outline.pdf";
  TTestExport pdf;
  pdf.SetFilename(file.u16string());
  pdf.SetDebugMode(true);
  // Nothing here creates this folder, so the copy expected below is found only if the component
  // makes it.
  pdf.SetDebugMetafilePath((dir / "debug").u16string());
  std::vector<std::pair<int32_t, std::u16string>> messages;
  pdf.OnError = [&](TObject*, int32_t n, const UnicodeString& text) {
    messages.emplace_back(n, text);
  };
  pdf.BeginDoc();
  pdf.StartPage(612, 792, 72, 72, 0);
  // The bookmark gives a name to a place on the page. The outline entry \"Named\" and the link
  // area below both refer to it by that name.
  pdf.SetBookmark("TARGET", 72, 400);
  pdf.Canvas().TextOut(72, 72, u"Outline page");
  const int32_t top = pdf.SetOutlineXYW(u"Chapter Ä", 0, 0, 0, 0);
  // The number returned for the first entry is passed on to tie the later ones to it. Numbers
  // follow the order of the calls, from 1.
  const int32_t child = pdf.SetOutlineXY("Section", 0, 100, 0, top);
  const int32_t next = pdf.SetOutline("Named", "TARGET", top, 0);
  pdf.SetLinkArea("TARGET", RECT{72, 60, 200, 80});
  pdf.EndPage();
  pdf.EndDoc();
  EXPECT_EQ(top, 1);
  EXPECT_EQ(child, 2);
  EXPECT_EQ(next, 3);
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check " + Quote(file), &out), 0) << out;
  ASSERT_EQ(RunTool("mutool show " + Quote(file) + " outline", &out), 0) << out;
  const size_t a = out.find("Chapter \xC3\x84"), b = out.find("Section"), n = out.find("Named");
  ASSERT_NE(a, std::string::npos) << out;
  ASSERT_NE(b, std::string::npos) << out;
  ASSERT_NE(n, std::string::npos) << out;
  // The listing has to show the entries in the order they were made. The ASSERTs above rule out a
  // missing text, whose position would be the largest value and could satisfy this comparison.
  EXPECT_LT(a, b);
  EXPECT_LT(b, n);
  // The page's metafile was copied for inspection and announced.
  const fs::path copy = dir / "debug" / "Page1.EMF";
  EXPECT_TRUE(fs::exists(copy));
  // The announcement comes through the error event with number 0, so a handler should not take
  // every call for a failure.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, 0);
  EXPECT_EQ(messages[0].second, u"Wrote debug file:" + copy.u16string());
  fs::remove_all(dir);
}

TEST(PdfExport, InformationTextsInUtf8Mode) {
  ZQ_NEED_PEER_TOOL("pdfinfo");
  const fs::path dir = pdf_document_support::TempDir("export_utf8");
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8);
    const fs::path file = dir / (utf8 ? "u.pdf" : "w.pdf");
    TTestExport pdf;
    pdf.SetFilename(file.u16string());
    // The flag may change how the texts are handled on the way into the file, but a reader has to
    // see the same result in both passes.
    pdf.Info().IsUTF8 = utf8;
    pdf.Info().Author = u"Zoë Brontë";
    pdf.Info().Title = u"Café";
    pdf.BeginDoc();
    TextPage(pdf, u"x");
    pdf.EndDoc();
    std::string out;
    // Naming the output encoding makes the expected bytes independent of the locale the test runs
    // in.
    ASSERT_EQ(RunTool("pdfinfo -enc UTF-8 " + Quote(file), &out), 0) << out;
    EXPECT_NE(out.find("Zo\xC3\xAB Bront\xC3\xAB"), std::string::npos) << out;
    EXPECT_NE(out.find("Caf\xC3\xA9"), std::string::npos) << out;
  }
  fs::remove_all(dir);
}

TEST(PdfExport, ExtendedDatesOfAttachmentBlocks) {
  struct TCase {
    double value;
    uint8_t bytes[10];
  };
  // Ten bytes, lowest first: a 64-bit mantissa with its leading 1 stored, then sign and exponent
  // with a bias of 16383. For -2.5 = -1.25 * 2 the mantissa starts with A0, and exponent 0x4000
  // with the sign bit gives 0xC000.
  const TCase cases[] = {
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {-2.5, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
      // 2026-01-01 12:00 is day 46023.5.
      {46023.5, {0, 0, 0, 0, 0, 0x80, 0xC7, 0xB3, 0x0E, 0x40}},
  };
  for (const TCase& c : cases) {
    uint8_t got[10];
    ZqEncodeExtendedDate(c.value, got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 10), std::vector<uint8_t>(c.bytes, c.bytes + 10))
        << c.value;
  }
}

}  // namespace pdf_export_test

namespace pdf_export_test {

TEST(PdfExport, PrinterReferenceKeepsPageUnits) {
  ZQ_NEED_PEER_TOOL("pdftoppm");
  const fs::path dir = pdf_document_support::TempDir("export_printer");
  TFilePrinterSettings printer;
  printer.Device = u"Reference printer";
  // The printer's 300 per inch differs on purpose from the page's 72, so that mixing up the two
  // would show in the picture.
  printer.DpiX = printer.DpiY = 300;
  printer.OutputFolder = dir.string();
  printer.IsDefault = true;
  SetPrinterService(std::make_shared<TFilePrinterService>(std::vector{printer}));
  // The printer object has to read the new service before a printer is chosen. Index -1 stands for
  // the default printer, which is why IsDefault is set above.
  Printer().Refresh();
  Printer().SetPrinterIndex(-1);
  const fs::path file = dir / "printer.pdf";
  TTestExport pdf;
  pdf.SetFilename(file.u16string());
  pdf.SetCanvasReference(zqrefPrinter);
  pdf.BeginDoc();
  ASSERT_NE(pdf.ReferenceDC(), nullptr);
  EXPECT_EQ(GetDeviceCaps(pdf.ReferenceDC(), LOGPIXELSX), 300);
  pdf.StartPage(612, 792, 72, 72, 0);
  TCanvas& c = pdf.Canvas();
  c.Brush().SetColor(0xFF0000);  // blue
  c.Brush().SetStyle(bsSolid);
  // The lower right quarter in page units. Taken as printer dots, it would end at 612 * 72 / 300,
  // about 147 points, and both blue samples below would be white.
  c.FillRect(RECT{306, 396, 612, 792});
  pdf.EndPage();
  pdf.EndDoc();
  // The reference context lives only as long as the document.
  EXPECT_EQ(pdf.ReferenceDC(), nullptr);
  // The printer service is shared by the whole program, so it is removed again. The second half of
  // this test also relies on there being no printer.
  SetPrinterService(nullptr);
  Printer().Refresh();
  const content_support::TImage img = Render(file, 10);
  ASSERT_GT(img.Width, 0);
  EXPECT_EQ(PixelAt(img, img.Width - 2, img.Height - 2), (std::vector<int>{0, 0, 255}));
  // At 10 per inch the page is 85 x 110 pixels with the corner of the rectangle near (42, 55).
  // Samples two pixels inside and three outside avoid a blended edge.
  EXPECT_EQ(PixelAt(img, img.Width / 2 + 2, img.Height / 2 + 2), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(PixelAt(img, img.Width / 2 - 3, img.Height / 2 - 3), (std::vector<int>{255, 255, 255}));
  // Without printers the screen is the reference.
  TTestExport screen;
  TMemoryStream memory;
  screen.SetInMemoryMode(true);
  screen.SetStream(&memory);
  screen.SetCanvasReference(zqrefPrinter);
  screen.BeginDoc();
  ASSERT_NE(screen.ReferenceDC(), nullptr);
  // 96 per inch is the resolution of the screen, which takes the printer's place without raising
  // an error.
  EXPECT_EQ(GetDeviceCaps(screen.ReferenceDC(), LOGPIXELSX), 96);
  screen.EndDoc();
  fs::remove_all(dir);
}

TEST(PdfExport, EngineMessagesReachTheEvents) {
  TTestExport pdf;
  std::vector<std::pair<int32_t, std::u16string>> errors;
  int started = 0;
  pdf.OnError = [&](TObject*, int32_t n, const UnicodeString& t) { errors.emplace_back(n, t); };
  pdf.OnInternStartPage = [&](TObject*) { ++started; };
  // Changes the text in place, so the brackets in the result show that the handler's answer was
  // used and not the name it was given.
  pdf.OnMergeText = [](TObject*, UnicodeString& text) { text = u"<" + text + u">"; };
  TMemoryStream memory;
  pdf.SetInMemoryMode(true);
  pdf.SetStream(&memory);
  pdf.BeginDoc();
  // Messages are fed in by hand, but the document has to be open, since the environment read below
  // exists only between BeginDoc and EndDoc.
  pdf.HandleMessage(1, 7, "Font missing");
  pdf.HandleMessage(1, 20, nullptr);
  pdf.HandleMessage(2, 12, nullptr);
  pdf.HandleMessage(4, 0, "NAME");
  // Of the messages sent, just the one with a text became an error. The one without text must not
  // reach OnError as an empty entry.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, 7);
  EXPECT_EQ(errors[0].second, u"Font missing");
  EXPECT_EQ(started, 1);
  EXPECT_EQ(pdf.InputPageCount(), 12);
  // The replaced text is left in the device, where it stays available after the event has
  // returned.
  EXPECT_EQ(pdf.dll_pdf_env()->device->FOnDLLGetTextResult, u"<NAME>");

  // Records of an input file: the extra-information event takes them;
  // without it a reader that is asked for stops when aborted, and refuses
  // any mode but the standard one.
  int32_t record[4] = {0, 0, 0, 0};
  pdf.OnReadInputPDF = [](TObject*, void*) {};
  pdf.HandleMessage(3, 0, record);
  // The third word is the answer to the reader: 0 lets it go on, and after Abort the same call
  // sets it to 1.
  EXPECT_EQ(record[2], 0);
  pdf.Abort();
  EXPECT_TRUE(pdf.Aborted());
  pdf.HandleMessage(3, 0, record);
  EXPECT_EQ(record[2], 1);
  void* seen = nullptr;
  pdf.OnExtraInfo = [&](TObject*, void* p) { seen = p; };
  pdf.HandleMessage(3, 0, record);
  // The event receives the very pointer that was passed in, so a handler can read the record and
  // change it.
  EXPECT_EQ(seen, record);
  // With the event cleared the record goes back to the built-in handling, where the read mode is
  // checked.
  pdf.OnExtraInfo = nullptr;
  pdf.SetPDFReadMode(zqdfRetrieveASCII);
  EXPECT_EQ(Raised([&] { pdf.HandleMessage(3, 0, record); }), u"PDF Import is not supported");
  pdf.SetPDFReadMode(zqdfStandard);
  pdf.EndDoc();
  // Even after Abort and a refused import, EndDoc finishes the document and the stream begins with
  // a PDF header.
  EXPECT_EQ(Bytes(memory).substr(0, 5), "%PDF-");
}

}  // namespace pdf_export_test
