// Whole documents made only through the engine's settings and commands:
// form fields from page metafiles, JavaScript run when the file opens,
// annotations with a popup, an attachment, placed and cloned images, a
// page made for an image alone, a form drawn twice and an outline, plain
// and encrypted. The peer tools read them back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "pdf/ZQT2PDFDLL.h"
#include "pdf/ZqPDFDevEX.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/reference_dc.h"
#include "source/model/ZqMetaCommands.h"
#include "tests/pdf/content_support.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

namespace pdf_engine_document_test {

using content_support::RunTool;

// Lets a unique_ptr end the engine through EngineFree, the counterpart of EngineCreate, on
// whatever path the scope is left.
struct TEngineDeleter {
  void operator()(TZqPDFEngine* e) const { EngineFree(e); }
};
using TEngine = std::unique_ptr<TZqPDFEngine, TEngineDeleter>;

// A page of 612 x 792 points recorded at 72 dots per inch, so that the
// metafile's units are the page's points.
std::vector<uint8_t> Record72(const std::function<void(HDC)>& draw) {
  TReferenceDC reference(72, 72, 612, 792, DT_RASDISPLAY);
  // The frame is in hundredths of a millimetre: 612 points are 8.5 inches or 215.9 mm, hence
  // 21590, and 792 points are 11 inches or 279.4 mm, hence 27940. It has to agree with the
  // reference device, or the metafile's units would no longer be points.
  const RECT frame{0, 0, 21590, 27940};
  const HDC dc = CreateEnhMetaFileW(&reference, nullptr, &frame, nullptr);
  draw(dc);
  // The metafile is owned only within this function, so its bytes are copied out before it is
  // freed. If closing fails the result is an empty vector.
  const std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(dc));
  if (!metafile) return {};
  return std::vector<uint8_t>(metafile->Data().begin(), metafile->Data().end());
}

// Writes one line with its baseline at y, not its top, so the text stands above the given
// coordinate.
void Text(HDC dc, int x, int y, const std::u16string& text) {
  LOGFONTW lf{};
  // A negative height asks for the em size rather than the cell height, which at 72 units per inch
  // makes this a 14 point font.
  lf.lfHeight = -14;
  lf.lfWeight = 400;
  const std::u16string face = u"Liberation Sans";
  // The structure was zeroed above and the name has 15 characters, so the 32-character field keeps
  // its terminating zero.
  for (size_t i = 0; i < face.size(); ++i) lf.lfFaceName[i] = face[i];
  const HFONT font = CreateFontIndirectW(&lf);
  const HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  ExtTextOutW(dc, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
  // The old font goes back before the delete, because a GDI object must not be deleted while it is
  // selected into a device context.
  SelectObject(dc, old);
  DeleteObject(font);
}

// The field records of the first page, as the export component writes
// them: option records, then the field with its rectangle.
std::vector<uint8_t> FieldPage() {
  // The order of the records matters: options stand in front of the field they shape, and each
  // group opens with RESET=1 so that settings such as MULTI=1 or ITEMS are not carried into the
  // next field. The values written here are the ones the reader script in the first test and the
  // encrypted test look for.
  return Record72([](HDC dc) {
    const RECT none{};
    Text(dc, 40, 40, u"Application form");
    // One line, automatic size: 20 points high gives 13.
    WriteMetaCommand(dc, 518, none, "RESET=1");
    // The name stands before "=" and the value between "=" and "@@HINT@@"; the reader gets back
    // "Ana Lima" without the hint.
    WriteMetaCommand(dc, 519, RECT{40, 60, 240, 80}, "@name=Ana Lima@@HINT@@Your name");
    // Several lines, automatic size: 11.
    WriteMetaCommand(dc, 518, none, "RESET=1");
    WriteMetaCommand(dc, 518, none, "MULTI=1");
    WriteMetaCommand(dc, 519, RECT{40, 90, 240, 110}, "@notes=First line\r\nSecond line");
    // Right aligned, in a real font.
    WriteMetaCommand(dc, 518, none, "RESET=1");
    WriteMetaCommand(dc, 517, none, "2");
    WriteMetaCommand(dc, 530, none, "Liberation Sans");
    WriteMetaCommand(dc, 519, RECT{40, 120, 240, 140}, "@amount=1,250.00");
    // Centred.
    WriteMetaCommand(dc, 518, none, "RESET=1");
    WriteMetaCommand(dc, 517, none, "1");
    WriteMetaCommand(dc, 519, RECT{40, 150, 240, 170}, "@city=Porto");
    // A combo box whose value is not among its choices.
    WriteMetaCommand(dc, 518, none, "RESET=1");
    WriteMetaCommand(dc, 518, none, "ITEMS=a,b");
    // The value is expected to be added to the list, so the reader finds the choices a, b and c.
    WriteMetaCommand(dc, 519, RECT{40, 180, 140, 200}, "@choice=c");
    // Check boxes: "TRUE" is ticked, "yes" is not.
    WriteMetaCommand(dc, 518, none, "RESET=1");
    WriteMetaCommand(dc, 515, RECT{40, 210, 56, 226}, "agree=TRUE@@HINT@@I agree");
    // Only the text TRUE ticks a box, so the reader must find /Off here and /Yes for the box
    // above.
    WriteMetaCommand(dc, 515, RECT{40, 230, 56, 246}, "other=yes@@HINT@@");
    // A signature field.
    WriteMetaCommand(dc, 518, none, "RESET=1");
    WriteMetaCommand(dc, 518, none, "SIG=1");
    // The value is empty, and the reader reports the field as type /Sig with None.
    WriteMetaCommand(dc, 519, RECT{300, 60, 500, 110}, "@signature=");
    WriteMetaCommand(dc, 518, none, "RESET=1");
  });
}

// The content of the form drawn on two pages.
std::vector<uint8_t> StampPage() {
  // The coordinates are those of the whole page, with y counted downwards, so the box lies near
  // the lower right corner. The form is later started and drawn with the same full page rectangle,
  // which keeps it there.
  return Record72([](HDC dc) {
    const HBRUSH brush = CreateSolidBrush(RGB(200, 30, 30));
    const HGDIOBJ old = SelectObject(dc, brush);
    Rectangle(dc, 400, 700, 560, 760);
    SelectObject(dc, old);
    DeleteObject(brush);
    Text(dc, 410, 735, u"APPROVED");
  });
}

// A bitmap of w x h pixels, left half red, right half blue.
HBITMAP TwoColours(int w, int h) {
  // The caller owns the returned bitmap and has to delete it.
  const HBITMAP bmp = CreateBitmap(w, h, 1, 24, nullptr);
  const HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bmp);
  const HBRUSH red = CreateSolidBrush(RGB(220, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 220));
  // The right and bottom edges of a RECT are exclusive, so at a width of 40 the halves cover
  // columns 0 to 19 and 20 to 39 without overlap.
  const RECT left{0, 0, w / 2, h}, right{w / 2, 0, w, h};
  FillRect(dc, &left, red);
  FillRect(dc, &right, blue);
  DeleteObject(red);
  DeleteObject(blue);
  // Deleting the context ends its hold on the bitmap, which was selected into it above, before the
  // handle is handed out.
  DeleteDC(dc);
  return bmp;
}

// Serves commands that take a number, a record or nothing. A literal 0 as third argument could
// also pass as a null text, but a record pointer in fourth place converts only to void*, so such
// calls resolve to this overload.
int32_t Command(TZqPDFEngine* e, int32_t command, intptr_t value = 0, void* data = nullptr) {
  return EngineCommand(e, command, value, data);
}

// Takes the text in front of the value, the reverse of EngineCommand's order, so that text
// commands read naturally. The const is cast away only because the engine's data parameter is a
// plain void*.
int32_t Command(TZqPDFEngine* e, int32_t command, const char16_t* text, intptr_t value = 0) {
  return EngineCommand(e, command, value, const_cast<char16_t*>(text));
}

// Fills the rectangle alone; the remaining members keep the defaults of the record type.
TZqPDFCommandRec Rec(int32_t x, int32_t y, int32_t w, int32_t h) {
  TZqPDFCommandRec r;
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  return r;
}

// Copies at most 255 bytes and does not touch the last one. The short texts used here end in the
// zeros with which strncpy fills up the rest.
void Name(char (&field)[256], const char* text) { std::strncpy(field, text, 255); }

struct TMessages {
  // Messages in order of arrival, each as its combined number and its text.
  std::vector<std::pair<int32_t, std::string>> Got;
};

// The engine's callback; owner is the TMessages passed to EngineCreate. Kind and number are folded
// into one value, so kind 1 with number 20 becomes 1020, which the test counts. The data pointer
// is read as text for kind 1 only and otherwise left alone, because its meaning depends on the
// kind.
void Collect(void* owner, int32_t kind, int32_t number, const void* data) {
  auto* m = static_cast<TMessages*>(owner);
  m->Got.emplace_back(kind * 1000 + number,
                      kind == 1 && data != nullptr ? static_cast<const char*>(data) : "");
}

// The document of the test, written to file.
std::string WriteDocument(const std::filesystem::path& file, TMessages& messages,
                          const std::function<void(TZqPDFEngine*)>& settings) {
  // Builds the same four-page document for each test and returns the bytes of the written file. It
  // has a result, so it can use only EXPECT_ checks: the ASSERT_ macros return without a value.
  // The messages object must outlive the engine, which reports to it until the unique_ptr frees it
  // on return.
  TEngine engine(EngineCreate(0, 0, 0, 0, &Collect, &messages));
  TZqPDFEngine* e = engine.get();
  EXPECT_TRUE(EngineSetStringW(e, 5, u"Engine document"));
  EXPECT_TRUE(EngineSetStringA(e, 1, "Ana"));
  EXPECT_TRUE(EngineSetInteger(e, 2, zqCompressFlate));
  EXPECT_TRUE(EngineSetInteger(e, 4, zqEmbedSubsetTrueType_UsedChar));
  // The caller's settings come after the common ones, so they can replace them, and before
  // BEGINDOC, so that encryption is in force from the document's first object.
  settings(e);
  TZqPDF_InitRec page;
  page.pagew = 612;
  page.pageh = 792;
  // At 72 units per inch the coordinates of the records below are points and match those of the
  // metafiles.
  page.xres = page.yres = 72;
  EXPECT_EQ(EngineSetPage(e, &page), 1);
  EXPECT_EQ(Command(e, ZQPDF_BEGINDOC), 0);

  // Page 1: the fields, a link, a destination, the outline, images,
  // annotations, the attachment, JavaScript and the signature.
  EngineSetPage(e, &page);
  Command(e, ZQPDF_STARTPAGE);
  const std::vector<uint8_t> fields = FieldPage();
  TZqPDFCommandRec meta = Rec(0, 0, 612, 792);
  // The record only points at the bytes, so the vector has to live until the command has returned.
  meta.data = fields.data();
  meta.dataLen = static_cast<int32_t>(fields.size());
  EXPECT_EQ(Command(e, ZQPDF_DRAWMETADATA, 0, &meta), 1);

  TZqPDFCommandRec link = Rec(40, 300, 200, 20);
  Name(link.destName, "https://example.org/form");
  Command(e, ZQPDF_HYPERLINK, 0, &link);
  TZqPDFCommandRec mark = Rec(40, 260, 0, 0);
  Name(mark.destName, "fields");
  Command(e, ZQPDF_BOOKMARK, 0, &mark);

  TZqPDFCommandRec top = Rec(40, 60, 0, 0);
  Name(top.caption, "Fields");
  top.levelMode = 1;
  // The answer is the number of the new entry, which the child below names as its parent in
  // levelRef.
  EXPECT_EQ(Command(e, ZQPDF_OUTLINE, 0, &top), 1);
  TZqPDFCommandRec child = Rec(40, 400, 0, 0);
  // The accented letter goes through the wide text instead of the 8-bit caption, and mutool must
  // print it back as the UTF-8 bytes C3 A0.
  child.wideText = u"Pictures \u00e0 part";
  child.flags = 2;
  child.levelMode = 4;  // a child of entry 1
  child.levelRef = 1;
  EXPECT_EQ(Command(e, ZQPDF_OUTLINE, 0, &child), 2);

  const HBITMAP picture = TwoColours(40, 20);
  TZqPDFImageRec placed;
  placed.x = 40;
  placed.y = 400;
  placed.w = 160;
  placed.h = 80;
  placed.bitmap = picture;
  EXPECT_EQ(Command(e, ZQPDF_EXBITMAP, 0, &placed), 0);
  // The engine writes the image's number into the record. The clone needs it, so this command has
  // to come first.
  EXPECT_GE(placed.imageId, 1);
  TZqPDFImageRec clone;
  clone.x = 240;
  clone.y = 400;
  clone.w = 80;
  clone.h = 40;
  // No bitmap is set: the number alone asks for the image already stored, at half the size of the
  // first placement.
  clone.imageId = placed.imageId;
  EXPECT_EQ(Command(e, ZQPDF_EXBITMAP, 0, &clone), 0);

  TZqPDFAnnotRec popup;
  popup.annotType = "/Subtype /Popup\r\n";
  popup.intCount = 4;
  const int32_t popupPoints[] = {400, 300, 560, 380};
  std::memcpy(popup.points, popupPoints, sizeof popupPoints);
  // The popup is made before the note because the note refers to it by this number.
  const int32_t popupNr = Command(e, ZQPDF_ANNOTATION, 0, &popup);
  EXPECT_GT(popupNr, 0);
  TZqPDFAnnotRec note;
  note.annotType = "/Subtype /Text\r\n";
  note.params = u"Contents=Please check the amount,T=Reviewer";
  note.popupId = popupNr;
  note.intCount = 4;
  const int32_t notePoints[] = {380, 300, 396, 316};
  std::memcpy(note.points, notePoints, sizeof notePoints);
  // Annotation numbers rise, so the later note must get a higher one than its popup.
  EXPECT_GT(Command(e, ZQPDF_ANNOTATION, 0, &note), popupNr);

  const std::string attached = "amount;1250\r\n";
  TZqPDFAttachRec attach;
  attach.name = u"amounts.csv";
  attach.description = u"The amounts";
  attach.mimeType = u"text/csv";
  // The record points into the string, which therefore has to stay alive and unchanged until the
  // command is done.
  attach.data = attached.data();
  attach.dataLen = static_cast<int32_t>(attached.size());
  EXPECT_EQ(Command(e, ZQPDF_ATTACHFILE, 0, &attach), 0);

  EXPECT_GT(Command(e, ZQPDF_ADDJAVASCRIPT, u"greet=app.alert('Hello');"), 0);
  // The part before "=" names the script. This one sets the focus to the field "name", which the
  // metafile above has put on the page.
  EXPECT_GT(Command(e, ZQPDF_ADDJAVASCRIPT, u"focus=this.getField('name').setFocus();"), 0);
  EXPECT_EQ(Command(e, ZQPDF_SELECTJAVASCRIPT, u"OpenAction=greet"), 0);
  // Both sides are spelled in another case than before, "openaction" for OpenAction and "Focus"
  // for focus, so the answer 0 shows that case does not matter here.
  EXPECT_EQ(Command(e, ZQPDF_SELECTJAVASCRIPT, u"openaction=Focus"), 0);
  int32_t any = 0;
  EXPECT_EQ(Command(e, ZQPDF_SIGNATURE, 0, &any), 1);
  Command(e, ZQPDF_ENDPAGE);

  // A form recorded between pages and drawn on two pages.
  TZqPDFCommandRec form = Rec(0, 0, 612, 792);
  // The caption is the key of the form: DRAWXFORM below gives the same name, and the page content
  // calls it as /Stamp.
  Name(form.caption, "Stamp");
  Command(e, ZQPDF_STARTXFORM, 0, &form);
  const std::vector<uint8_t> stamp = StampPage();
  TZqPDFCommandRec stampMeta = Rec(0, 0, 612, 792);
  stampMeta.data = stamp.data();
  stampMeta.dataLen = static_cast<int32_t>(stamp.size());
  EXPECT_EQ(Command(e, ZQPDF_DRAWMETADATA, 0, &stampMeta), 1);
  Command(e, ZQPDF_ENDXFORM);
  // These become pages 2 and 3. Each draws the stored form by name without sending the metafile
  // again.
  for (int i = 0; i < 2; ++i) {
    EngineSetPage(e, &page);
    Command(e, ZQPDF_STARTPAGE);
    TZqPDFCommandRec draw = Rec(0, 0, 612, 792);
    Name(draw.caption, "Stamp");
    Command(e, ZQPDF_DRAWXFORM, 0, &draw);
    Command(e, ZQPDF_ENDPAGE);
  }
  TZqPDFCommandRec third = Rec(0, 0, 0, 0);
  Name(third.caption, "Forms");
  third.levelMode = 5;  // at the top level
  EXPECT_EQ(Command(e, ZQPDF_OUTLINE, 0, &third), 3);

  // An image with no page open makes a page of its own: 200 x 100 pixels
  // fitted into 50 x 50 gives 50 x 25 points.
  const HBITMAP wide = TwoColours(200, 100);
  TZqPDFImageRec alone;
  alone.w = 50;
  alone.h = 50;
  alone.bitmap = wide;
  // The page opened by the image is page 4, though neither STARTPAGE nor ENDPAGE is sent for it.
  // An image sent while a page is open is placed on that page instead, as on page 1.
  EXPECT_EQ(Command(e, ZQPDF_EXBITMAP, 0, &alone), 0);

  Command(e, ZQPDF_ENDDOC);
  // The bitmaps are kept until the document has ended and only then deleted.
  DeleteObject(picture);
  DeleteObject(wide);
  // A failing command clears this flag, so it also covers the commands above whose answers are not
  // looked at.
  EXPECT_TRUE(e->device->FAllOk);
  const std::u16string name = UnicodeString(file.u16string());
  Command(e, ZQPDF_WRITEFILE, name.c_str());
  Command(e, ZQPDF_FINISH);
  std::string out;
  // The bytes are read back from disk, so the checks see what WRITEFILE has written and not the
  // engine's own copy.
  RunTool("cat '" + file.string() + "'", &out);
  return out;
}

TEST(PdfEngineDocument, OnlySettingsAndCommands) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdfimages");
  ZQ_NEED_PEER_TOOL("pdfdetach");
  ZQ_NEED_PEER_TOOL("pdffonts");
  ZQ_NEED_PEER_TOOL("mutool");
  ZQ_NEED_PEER_TOOL("/usr/bin/python3");
  const auto dir = pdf_document_support::TempDir("engine_doc");
  const auto file = dir / "engine.pdf";
  TMessages messages;
  const std::string pdf = WriteDocument(file, messages, [](TZqPDFEngine*) {});
  ASSERT_GT(pdf.size(), 1000u);
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + file.string() + "'", &out), 0) << out;

  // The page the image made, and the three others.
  EXPECT_EQ(RunTool("pdfinfo -f 1 -l 4 '" + file.string() + "'", &out), 0) << out;
  // The runs of blanks are the column padding of pdfinfo's output and are part of the text
  // searched for.
  EXPECT_NE(out.find("Pages:           4"), std::string::npos) << out;
  EXPECT_NE(out.find("Page    4 size:  50 x 25 pts"), std::string::npos) << out;
  EXPECT_NE(out.find("Title:           Engine document"), std::string::npos) << out;

  // The form and the open actions in the catalog.
  ASSERT_EQ(RunTool("qpdf --json --json-key=qpdf '" + file.string() + "'", &out), 0) << out;
  EXPECT_NE(out.find("\"/AcroForm\""), std::string::npos);
  EXPECT_NE(out.find("\"/Fields\""), std::string::npos);
  // Both actions run when the file opens: listed, or the second one
  // chained behind the first.
  EXPECT_NE(out.find("\"/OpenAction\""), std::string::npos);
  EXPECT_TRUE(std::regex_search(out, std::regex("\"/OpenAction\": \\[\\s*\"\\d+ 0 R\",\\s*\"\\d+ 0 R\"")) ||
              out.find("\"/Next\"") != std::string::npos);
  EXPECT_NE(out.find("setFocus();"), std::string::npos);
  EXPECT_NE(out.find("app.alert('Hello');"), std::string::npos);
  EXPECT_NE(out.find("\"/Popup\": \""), std::string::npos);
  // These are the automatic sizes of the one-line and the multi-line fields. The closing quote
  // belongs to the JSON string, so nothing may follow the colour operator.
  EXPECT_NE(out.find("/Helv 13 Tf 0 g\""), std::string::npos);
  EXPECT_NE(out.find("/Helv 11 Tf 0 g\""), std::string::npos);
  // The alignments from the two 517 records come back unchanged: 2 for the amount and 1 for the
  // city.
  EXPECT_NE(out.find("\"/Q\": 2"), std::string::npos);
  EXPECT_NE(out.find("\"/Q\": 1"), std::string::npos);

  // Another reader finds the fields with their values.
  const std::string script =
      "import sys\n"
      "from pypdf import PdfReader\n"
      "r = PdfReader(sys.argv[1])\n"
      "f = r.get_fields()\n"
      "for k in sorted(f):\n"
      "    v = f[k].get('/V')\n"
      "    print(k, '=', v, '|', f[k].get('/FT'), '|', f[k].get('/Opt'))\n";
  const std::string py = (dir / "fields.py").string();
  pdf_document_support::WriteFile(py, script);
  ASSERT_EQ(RunTool("/usr/bin/python3 '" + py + "' '" + file.string() + "'", &out), 0) << out;
  // Each entry is the start of a line printed by the script. The choices are given for the combo
  // box alone.
  for (const char* line : {"name = Ana Lima | /Tx", "city = Porto | /Tx", "amount = 1,250.00 | /Tx",
                           "choice = c | /Ch | ['a', 'b', 'c']", "agree = /Yes | /Btn",
                           "other = /Off | /Btn", "signature = None | /Sig"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  // This value holds a line break, so the script prints it over several lines and only the first
  // can be compared.
  EXPECT_NE(out.find("notes = First line"), std::string::npos) << out;

  // Each image is written once: the clone draws the same object.
  ASSERT_EQ(RunTool("pdfimages -list '" + file.string() + "'", &out), 0) << out;
  std::vector<std::string> objects, sizes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    // Counted from 0, words 3 and 4 are the width and height and word 10 is the object number. The
    // heading and the ruled line below it are dropped because their third word is not "image" or
    // they have fewer than 11 words.
    for (std::string word; words >> word;) w.push_back(word);
    // page num type width height color comp bpc enc interp object ...
    if (w.size() < 11 || w[2] != "image") continue;
    sizes.push_back(w[3] + "x" + w[4]);
    objects.push_back(w[10]);
  }
  ASSERT_EQ(objects.size(), 3u) << out;
  // Rows 0 and 1 are the placed image and its clone, which must share one object; row 2 is the
  // picture on its own page.
  EXPECT_EQ(objects[0], objects[1]) << out;
  EXPECT_NE(objects[0], objects[2]) << out;
  EXPECT_EQ(sizes, (std::vector<std::string>{"40x20", "40x20", "200x100"})) << out;

  ASSERT_EQ(RunTool("pdfdetach -list '" + file.string() + "'", &out), 0) << out;
  EXPECT_NE(out.find("1 embedded files"), std::string::npos) << out;
  EXPECT_NE(out.find("1: amounts.csv"), std::string::npos) << out;

  // The appearance in a real font is an embedded subset.
  ASSERT_EQ(RunTool("pdffonts '" + file.string() + "'", &out), 0) << out;
  // A subset font carries a tag of six capitals and a plus sign in front of its name. The two
  // "yes" columns say that it is embedded and that it is a subset.
  EXPECT_TRUE(std::regex_search(out, std::regex(R"([A-Z]{6}\+\S*Liberation\S*\s.*yes\s+yes)")))
      << out;

  // Outline entries with their places.
  ASSERT_EQ(RunTool("mutool show '" + file.string() + "' outline", &out), 0) << out;
  EXPECT_NE(out.find("Fields"), std::string::npos) << out;
  EXPECT_NE(out.find("Pictures \xc3\xa0 part"), std::string::npos) << out;
  EXPECT_NE(out.find("Forms"), std::string::npos) << out;

  // The form is one object, drawn on pages 2 and 3.
  ASSERT_EQ(RunTool("qpdf --qdf --object-streams=disable '" + file.string() + "' '" +
                        (dir / "qdf.pdf").string() + "'",
                    &out),
            0)
      << out;
  // The QDF form has its streams uncompressed, so the drawing operator can be found as plain text.
  RunTool("cat '" + (dir / "qdf.pdf").string() + "'", &out);
  size_t draws = 0;
  for (size_t at = out.find("/Stamp Do"); at != std::string::npos; at = out.find("/Stamp Do", at + 1))
    ++draws;
  EXPECT_EQ(draws, 2u);

  // The appearances render.
  ASSERT_EQ(RunTool("mutool draw -q -r 36 -o '" + (dir / "page%d.ppm").string() + "' '" +
                        file.string() + "'",
                    &out),
            0)
      << out;
  // The output is searched as well as the exit status, so that an error reported during an
  // otherwise successful run is noticed.
  EXPECT_EQ(out.find("error"), std::string::npos) << out;
  const content_support::TImage first = content_support::ReadPpm((dir / "page1.ppm").string());
  ASSERT_GT(first.Width, 0);

  // The owner heard of each page start (message 20).
  int starts = 0;
  // The comparison counts as 0 or 1, and 1020 is kind 1 with number 20 as Collect stores it.
  for (const auto& m : messages.Got) starts += m.first == 1020;
  // Three pages were started by command, and the fourth start comes from the image that made its
  // own page.
  EXPECT_EQ(starts, 4);
  // A failed ASSERT_ leaves the test before this line, so the files then stay on disk to be looked
  // at.
  std::filesystem::remove_all(dir);
}

TEST(PdfEngineDocument, EncryptedThroughSettings) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  ZQ_NEED_PEER_TOOL("/usr/bin/python3");
  const auto dir = pdf_document_support::TempDir("engine_enc");
  struct TCase {
    int32_t security, pvalue;
    const char* revision;
    const char* p;
  };
  // A pvalue of -1 means that none is set and the engine works it out from the permission flags.
  // As 32-bit numbers the expected values are FFFFF0D4, FFFFF8D4 and FFFFFFD4. They share the low
  // byte D4, in which the bits for printing (4) and copying (16) are set and those for changing
  // (8) and annotating (32) are clear.
  const TCase cases[] = {{0, -1, "R = 2", "P = -3884"},
                         {1, -1, "R = 3", "P = -1836"},
                         {1, -44, "R = 3", "P = -44"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.p);
    // The sign is turned so that the names carry no minus: the three cases write enc01.pdf,
    // enc11.pdf and enc144.pdf and do not overwrite each other.
    const auto file = dir / ("enc" + std::to_string(c.security) + std::to_string(-c.pvalue) + ".pdf");
    TMessages messages;
    const std::string pdf = WriteDocument(file, messages, [&](TZqPDFEngine* e) {
      // Encryption, printing and copying allowed.
      EXPECT_TRUE(EngineSetInteger(e, 7, 1 | 2 | 8));
      EXPECT_TRUE(EngineSetInteger(e, 15, c.security));
      EXPECT_TRUE(EngineSetStringW(e, 10, u"owner"));
      EXPECT_TRUE(EngineSetStringA(e, 11, "user"));
      if (c.pvalue != -1) {
        // A value given here replaces the derived one, so -44 must come back from qpdf exactly as
        // it was set.
        EXPECT_TRUE(EngineSetInteger(e, 32, c.pvalue));
      }
    });
    // The title and the script may not be readable in the raw bytes; the title is then expected
    // from pdfinfo once the password is given.
    EXPECT_EQ(pdf.find("Engine document"), std::string::npos);
    EXPECT_EQ(pdf.find("app.alert"), std::string::npos);
    const std::string f = "'" + file.string() + "'";
    std::string out;
    EXPECT_EQ(RunTool("qpdf --check --password=user " + f, &out), 0) << out;
    // The same check without a password must fail, which shows that the file really asks for the
    // user password.
    EXPECT_NE(RunTool("qpdf --check " + f, &out), 0) << out;
    EXPECT_EQ(RunTool("qpdf --show-encryption --password=user " + f, &out), 0) << out;
    EXPECT_NE(out.find(c.revision), std::string::npos) << out;
    EXPECT_NE(out.find(c.p), std::string::npos) << out;
    EXPECT_EQ(RunTool("pdfinfo -upw user " + f, &out), 0) << out;
    EXPECT_NE(out.find("Engine document"), std::string::npos) << out;
    EXPECT_NE(RunTool("pdfinfo " + f, &out), 0) << out;
    EXPECT_EQ(RunTool("mutool draw -q -p user -r 18 -o '" + (dir / "enc%d.ppm").string() + "' " + f,
                      &out),
              0)
        << out;
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
    const std::string script =
        "import sys\n"
        "from pypdf import PdfReader\n"
        "r = PdfReader(sys.argv[1])\n"
        "assert r.is_encrypted\n"
        "assert r.decrypt('user') != 0\n"
        "f = r.get_fields()\n"
        "print(f['name'].get('/V'), f['choice'].get('/V'), len(r.pages))\n";
    const std::string py = (dir / "enc.py").string();
    pdf_document_support::WriteFile(py, script);
    ASSERT_EQ(RunTool("/usr/bin/python3 '" + py + "' " + f, &out), 0) << out;
    // The script prints the name, the choice and the page count in one line, so a single text
    // proves that fields and pages survive decryption.
    EXPECT_NE(out.find("Ana Lima c 4"), std::string::npos) << out;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace pdf_engine_document_test
