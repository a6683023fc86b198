// Forms of the PDF device: their dictionaries, the rules of writing one
// between pages, drawing them by name, and documents that draw one form on
// every page while the file holds it once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/pdf/content_support.h"
#include "tests/pdf/pdf_device_support.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

using content_support::RunTool;
using pdf_document_support::ObjectText;
using pdf_document_support::TDocDevice;
using pdf_support::MessageOf;

namespace pdf_forms_test {

// Moves on by one character after a match, so overlapping matches count too.
int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Adds four forms directly, without drawing into them, and checks for each the dictionary text,
// the name in the resources, the size in points and the lookup by name.
TEST(PdfForms, FormDictionaries) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  // A zero ResourceObj or an empty string asks for the default. Params is a piece the dictionary
  // must contain, with @ standing for the shared resources.
  struct TCase {
    const char* Name;
    int32_t W, H, ResX, ResY, ResourceObj;
    const char* Res;
    const char* BBox;
    const char* ObjName;
    uint32_t BoxW, BoxH;
    const char* Params;
  };
  const std::string shared = d.Resource->AsReferenceString();
  // The rows cover the defaults; a form without a name, which is named after its number (qvx2 for
  // the second); a name whose blank and brackets become #20, #28 and #29, with the resource text
  // winning over object 17; and a resolution other than 72. There 1440 x 720 units at 1440 per
  // inch make a box of 72 x 36 points, while the BBox stays in units.
  const TCase cases[] = {
      {"Logo", 200, 100, 72, 72, 0, "", "", "Logo", 200, 100,
       "\n/Type/XObject/Subtype/Form/FormType 1\n/Matrix [1 0 0 1 0 0]\n/BBox [ 0 0 200 100]\n"
       "/Resources @\n"},
      {"", 300, 150, 72, 72, 17, "", "[0 0 10 10]", "qvx2", 300, 150,
       "/BBox [0 0 10 10]\n/Resources 17 0 R\n"},
      {"Back ground(1)", 50, 50, 72, 72, 17, "<< /Font << >> >>", "", "Back#20ground#281#29", 50,
       50, "/Resources << /Font << >> >>\n"},
      {"Hi", 1440, 720, 1440, 1440, 0, "", "", "Hi", 72, 36, "/BBox [ 0 0 1440 720]\n"},
  };
  int32_t nr = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TZqPDFStream* f =
        d.AddXFORM(c.Name, c.W, c.H, c.ResX, c.ResY, 0, c.ResourceObj, c.Res, c.BBox);
    // Follows the device's numbering of forms, which starts at 1.
    ++nr;
    EXPECT_EQ(f->FObjName, c.ObjName);
    EXPECT_EQ(d.Resource->FXObject.back().first, c.ObjName);
    EXPECT_EQ(f->BoxW, c.BoxW);
    EXPECT_EQ(f->BoxH, c.BoxH);
    std::string params = c.Params;
    const size_t at = params.find('@');
    if (at != std::string::npos) params.replace(at, 1, shared);
    EXPECT_NE(f->AnyStreamParams.find(params), std::string::npos) << f->AnyStreamParams;
    std::string text;
    d.XObjectReference(nr, text);
    EXPECT_EQ(text, f->AsReferenceString());
    d.XObjectBoxSize(nr, text);
    EXPECT_EQ(text, std::to_string(c.BoxW) + " " + std::to_string(c.BoxH));
    // Lookup takes the name as the caller gave it, not the escaped one, and ignores case: the
    // nameless form is stored as qvx2 and found as QVX2.
    EXPECT_EQ(d.FindXForm(c.Name[0] != 0 ? c.Name : "QVX2"), f);
  }
  EXPECT_EQ(d.FindXForm("LOGO"), d.FindXForm("logo"));
  EXPECT_EQ(d.FindXForm("nothing"), nullptr);
  // An empty name finds nothing, although one form was added with an empty name.
  EXPECT_EQ(d.FindXForm(""), nullptr);
  d.EndDoc();
  EXPECT_EQ(d.FindXForm("Logo"), nullptr);
}

// One device goes through the states in order: closed, page open, form open, between pages, and
// form left open. Each block relies on the state the one before it left, so the blocks can't be
// reordered freely.
TEST(PdfForms, WritingAndDrawingRules) {
  TDocDevice d;
  EXPECT_EQ(MessageOf([&] { d.StartXForm("F", 100, 100, 72, 72, 0); }), "Device is not open!");
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  // No form while a page is open.
  d.StartPage(612, 792, 72, 72, 0);
  EXPECT_EQ(MessageOf([&] { d.StartXForm("F", 100, 100, 72, 72, 0); }),
            "Stream is active - XForm may not be created!");
  d.EndPage();
  // A second form ends the first; the page size stays the document's.
  d.StartXForm("First", 100, 50, 0, 0, 0);
  d.FillRect(0, 0, 10, 10, 0x0000FF);
  // Kept in a variable because LastXForm moves on when the next form starts.
  TZqPDFStream* first = d.LastXForm;
  EXPECT_TRUE(d.FPageIsOpen);
  EXPECT_TRUE(d.FWorkOnWatermark);
  EXPECT_FLOAT_EQ(d.CurrentPageSize72.cY, 50);
  // Drawing a form into itself draws nothing.
  d.DrawXForm("First", 0, 0, 0, 0, 0);
  d.StartXForm("Second", 200, 200, 144, 144, 0);
  EXPECT_TRUE(first->FWasWritten);
  EXPECT_EQ(first->FIsForm, 1);
  d.FillRect(0, 0, 10, 10, 0x00FF00);
  d.DrawXForm("First", 0, 0, 0, 0, 0);
  d.EndXForm();
  d.EndXForm();  // nothing open: nothing happens
  EXPECT_FALSE(d.FPageIsOpen);
  EXPECT_FALSE(d.FWorkOnWatermark);
  EXPECT_EQ(d.LastXForm, nullptr);
  // The size and resolution of the document are back, although the second form was set up with 144
  // units per inch.
  EXPECT_FLOAT_EQ(d.CurrentPageSize72.cY, 792);
  EXPECT_EQ(d.PageXResolution, 72);
  EXPECT_EQ(MessageOf([&] { d.DrawXForm("First", 0, 0, 0, 0, 0); }), "No page active!");
  // A form left open when the next page starts is ended first.
  d.StartXForm("Third", 100, 100, 72, 72, 0);
  d.FillRect(0, 0, 10, 10, 0xFF0000);
  // Zeros take the document's values: the width is 612 again, not the 100 of the form just ended.
  d.StartPage(0, 0, 0, 0, 0);
  EXPECT_TRUE(d.FindXForm("Third")->FWasWritten);
  EXPECT_FLOAT_EQ(d.CurrentPageSize72.cX, 612);
  // An unknown form draws nothing.
  d.FillRect(0, 0, 10, 10, 0xFF0000);
  d.DrawXForm("Unknown", 0, 0, 0, 0, 0);
  d.DrawXForm("second", 0, 0, 0, 0, 0);
  d.EndPage();
  // A form left open at the end of the document is written.
  d.StartXForm("Last", 100, 100, 72, 72, 0);
  d.FillRect(0, 0, 10, 10, 0xFF0000);
  d.EndDoc();
  const std::string pdf = d.Bytes();
  EXPECT_TRUE(d.Errors.empty());
  // First, Second, Third and Last. These counts search the raw bytes, so they depend on content
  // streams being written uncompressed.
  EXPECT_EQ(Occurrences(pdf, "/Subtype/Form"), 4);
  EXPECT_EQ(Occurrences(pdf, "/First Do"), 1);   // inside Second only
  EXPECT_EQ(Occurrences(pdf, "/Second Do"), 1);  // on the page
  EXPECT_EQ(Occurrences(pdf, "Unknown"), 0);
}

TEST(PdfForms, DrawingTexts) {
  TDocDevice d;
  d.FCompressStreamMethod = zqCompressNone;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartXForm("Page", 612, 792, 72, 72, 0);
  d.FillRect(0, 0, 10, 10, 0x0000FF);
  d.EndXForm();
  d.StartXForm("Small", 300, 200, 72, 72, 0);
  d.FillRect(0, 0, 10, 10, 0x0000FF);
  d.EndXForm();
  TZqPDFStream* input = d.AddXFORM("inpage1", 612, 792, 72, 72, 0, 0, "", "");
  input->PDFInput = 1;
  // With no height there is nothing to place the form by, and the expected text is the bare Do
  // without a matrix.
  d.AddXFORM("Flat", 100, 0, 72, 72, 0, 0, "", "");
  TZqPDFStream* a = d.AddXFORM("ChainA", 100, 0, 72, 72, 0, 0, "", "");
  TZqPDFStream* b = d.AddXFORM("ChainB", 100, 0, 72, 72, 0, 0, "", "");
  // A chain that comes back to its start draws each form once.
  a->next = b;
  b->next = a;
  struct TCase {
    const char* Name;
    const char* Written;
  };
  // PDF measures y from the bottom, so a form of height 200 at the top of a 792 point page is
  // moved up by 792 - 200 = 592, and one of full height by 0. The name is written as it was
  // stored, even when asked for as "small".
  const TCase cases[] = {
      {"Page", " q 1 0 0 1 0 0 cm /Page Do Q\n"},
      {"small", " q 1 0 0 1 0 592 cm /Small Do Q\n"},
      {"inpage1", " q 1 0 0 1 0 0 cm /inpage1 Do Q\n"},
      {"Flat", "/Flat Do\n"},
      {"ChainA", "/ChainA Do\n/ChainB Do\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    d.StartPage(612, 792, 72, 72, 0);
    d.DrawXForm(c.Name, 0, 0, 0, 0, 0);
    // The stream is closed first and its object number taken while the page is still open, since
    // CurrentPage is needed to reach it.
    const uint32_t content = [&] {
      d.CloseLastStream();
      return d.CurrentPage->FContents.back()->FObjNumber;
    }();
    d.EndPage();
    const std::string text = ObjectText(d.Bytes(), content);
    EXPECT_NE(text.find(c.Written), std::string::npos) << text;
    // Comparing the number of Do operators catches a chain that goes round again, which the search
    // for the text alone would let pass.
    EXPECT_EQ(Occurrences(text, " Do"), Occurrences(c.Written, " Do")) << text;
  }
  d.EndDoc();
}

// A document whose pages each draw the form "Mark" (a frame and a filled
// box), and a last page that draws the same content directly.
std::string MarkDocument(int32_t res, int pages) {
  TDocDevice d;
  d.FCompressStreamMethod = zqCompressNone;
  // Multiplying before dividing keeps the integers exact: at 1440 units per inch the page is 612 *
  // 1440 / 72 = 12240 by 15840 units.
  const int32_t w = 612 * res / 72, h = 792 * res / 72;
  EXPECT_TRUE(d.BeginDoc(w, h, res, 0));
  // Draws into whatever is open, so the form and the last page get the same calls.
  const auto content = [&] {
    d.FillRect(100 * res / 72, 150 * res / 72, 200 * res / 72, 80 * res / 72, 0x0000FF);
    d.FillRect(20 * res / 72, 700 * res / 72, 60 * res / 72, 40 * res / 72, 0x00AA00);
  };
  d.StartXForm("Mark", w, h, res, res, 0);
  content();
  d.EndXForm();
  // A form smaller than the page stands at the page's top left corner.
  d.StartXForm("Small", 300 * res / 72, 200 * res / 72, res, res, 0);
  d.FillRect(50 * res / 72, 60 * res / 72, 100 * res / 72, 40 * res / 72, 0x808000);
  d.EndXForm();
  for (int i = 0; i < pages; ++i) {
    d.StartPage(w, h, res, res, 0);
    // One box is drawn before the forms and one after them. The second lands in the right place
    // only if drawing a form leaves the page's coordinates as they were.
    d.FillRect(400 * res / 72, 400 * res / 72, 50 * res / 72, 50 * res / 72, 0xFF0000);
    d.DrawXForm("Mark", 0, 0, w, h, 0);
    d.DrawXForm("Small", 0, 0, w, h, 0);
    d.FillRect(460 * res / 72, 400 * res / 72, 50 * res / 72, 50 * res / 72, 0xFF0000);
    d.EndPage();
  }
  // The reference page paints in the same order as the others, with the content of both forms
  // drawn directly.
  d.StartPage(w, h, res, res, 0);
  d.FillRect(400 * res / 72, 400 * res / 72, 50 * res / 72, 50 * res / 72, 0xFF0000);
  content();
  d.FillRect(50 * res / 72, 60 * res / 72, 100 * res / 72, 40 * res / 72, 0x808000);
  d.FillRect(460 * res / 72, 400 * res / 72, 50 * res / 72, 50 * res / 72, 0xFF0000);
  d.EndPage();
  d.EndDoc();
  EXPECT_TRUE(d.Errors.empty());
  return d.Bytes();
}

TEST(PdfForms, FormOnEveryPageWrittenOnce) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  const auto dir = pdf_document_support::TempDir("forms");
  for (const int32_t res : {72, 1440}) {
    SCOPED_TRACE(res);
    const std::string pdf = MarkDocument(res, 5);
    EXPECT_EQ(Occurrences(pdf, "/Subtype/Form"), 2);
    EXPECT_EQ(Occurrences(pdf, "/Mark Do"), 5);
    const std::string file = (dir / ("mark" + std::to_string(res) + ".pdf")).string();
    pdf_document_support::WriteFile(file, pdf);
    std::string out;
    EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    ASSERT_EQ(RunTool("pdfinfo '" + file + "'", &out), 0) << out;
    const size_t pages = out.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << out;
    // Skips the six characters of "Pages:"; atoi passes over the blanks. Five pages with the forms
    // and the reference page make 6.
    EXPECT_EQ(std::atoi(out.c_str() + pages + 6), 6) << out;
    EXPECT_EQ(RunTool("mutool draw -q -o /dev/null '" + file + "'", &out), 0) << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
    // Every page that draws the form looks like the page that draws its
    // content directly.
    const std::string base = (dir / ("mark" + std::to_string(res))).string();
    ASSERT_EQ(RunTool("pdftoppm -r 36 '" + file + "' '" + base + "'", &out), 0) << out;
    // pdftoppm numbers these files with one digit because the document has fewer than ten pages;
    // with more, the names would be padded.
    const content_support::TImage direct = content_support::ReadPpm(base + "-6.ppm");
    ASSERT_GT(direct.Width, 0);
    for (int p = 1; p <= 5; ++p) {
      const content_support::TImage page =
          content_support::ReadPpm(base + "-" + std::to_string(p) + ".ppm");
      EXPECT_LT(peer_render_support::Mismatch(page, direct), 0.002) << "page " << p;
    }
  }
}

}  // namespace pdf_forms_test
