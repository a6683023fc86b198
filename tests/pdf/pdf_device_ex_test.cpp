// The extended PDF device: the field state, text fields, combo boxes, check
// boxes and signature fields with their appearances, JavaScript actions,
// annotations kept in the form, the catalog's /AcroForm and /OpenAction,
// and the comment records it reads, damaged ones among them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "pdf/ZqPDFDevEX.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqMetaCommands.h"
#include "tests/pdf/pdf_document_support.h"

namespace pdf_device_ex_test {

using content_support::RunTool;
using pdf_document_support::ObjectText;
using pdf_document_support::RefAfter;

// An extended device writing into memory, with one open page.
struct TExDoc : TZqPDFDeviceEX {
  // Collects the number of each reported error in Errors. The callback holds a pointer to this
  // object, so the device must not be copied or moved once it is built.
  TExDoc() {
    FONInfo = [this](TZqPDFDevice*, int32_t, int32_t num, const std::string&) {
      Errors.push_back(num);
    };
  }
  // One unit is one point here, and a failed BeginDoc returns only from this helper and not from
  // the test.
  void Open() {
    ASSERT_TRUE(BeginDoc(612, 792, 72, 0));
    StartPage(612, 792, 72, 72, 0);
  }
  // A text command of the comment channel over a rectangle in points.
  void Text(int32_t command, const std::u16string& s, TZqRect r = {100, 100, 300, 120}) {
    // Must start as false, since a text command that is already handled is not run again. The
    // default rectangle is 200 wide and 20 high, which the automatic font sizes below depend on.
    bool handled = false;
    PSCommand(r, command, s, handled);
  }
  std::string Close() {
    // Lets a test end its page itself. The stream is read after EndDoc, when the trailing parts of
    // the file are written.
    if (FPageIsOpen) EndPage();
    EndDoc();
    auto* m = dynamic_cast<TMemoryStream*>(FOutStream);
    // An output that is not a memory stream gives an empty text, which the searches then report as
    // missing.
    return m == nullptr ? std::string()
                        : std::string(reinterpret_cast<const char*>(m->Memory()),
                                      static_cast<size_t>(m->Size()));
  }
  std::vector<int32_t> Errors;
};

// The hexadecimal string of a text as the fields write it.
std::string Hex16(const std::u16string& s) {
  // Starts with the byte order mark and adds four lower-case digits for each UTF-16 unit: "f"
  // becomes <feff0066>. The comparison is by text, so the case of the digits matters.
  std::string out = "<feff";
  char b[8];
  for (char16_t c : s) {
    std::snprintf(b, sizeof b, "%04x", static_cast<unsigned>(c));
    out += b;
  }
  return out + ">";
}

// The dictionary text of the widget whose /T is the hexadecimal name.
std::string Widget(const std::string& pdf, const std::u16string& name) {
  // The closing ">" is part of the key, so the name "f" does not match a longer name that starts
  // with it. Names written as plain strings, such as those of check boxes, are not found this way.
  const std::string key = "/T" + Hex16(name);
  const size_t at = pdf.find(key);
  if (at == std::string::npos) return {};
  // Goes back to the start of the object and forward to its end, so that a search in the result
  // cannot hit a neighbouring field.
  const size_t start = pdf.rfind(" obj", at);
  const size_t end = pdf.find("endobj", at);
  return pdf.substr(start, end - start);
}

int Count(const std::string& s, const std::string& what) {
  int n = 0;
  // Steps by one character, so overlapping matches would be counted too.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// ---- The field state ----

TEST(PdfDeviceEx, FieldStateCases) {
  // A field takes its looks from the state that the commands 516, 517 and 518 have left behind.
  // Each case sets that state on a new device, makes one field named f with 519 and looks at its
  // dictionary and its appearance.
  struct TCase {
    const char* what;
    std::vector<std::pair<int32_t, std::u16string>> commands;  // before the field
    // "@name=value" with an optional "@@HINT@@" and the tooltip after it.
    std::u16string field;                                       // 519 text
    int32_t height;
    // The wanted texts may stand in the widget or in its appearance, the unwanted ones are looked
    // for in the widget alone.
    std::vector<std::string> has, hasNot;
  };
  // Without a size the font follows the height: 20 units give 13, or 11 with several lines, and an
  // empty value gives 0, which leaves the size to the reader. Colours have red in the lowest byte,
  // so 255 is red and 65280 (0xFF00) green. The flag 4096 is bit 13, multi-line, and 131072 is bit
  // 18, combo box.
  const std::vector<TCase> cases = {
      {"size 12", {{518, u"SIZE=12"}}, u"@f=abc", 20, {"/DA(/Helv 12 Tf 0 g)", " 12 Tf 0 g "}, {}},
      {"reset makes it automatic again",
       {{518, u"SIZE=12"}, {518, u"reset="}},
       u"@f=abc",
       20,
       {"/DA(/Helv 13 Tf 0 g)"},
       {"12 Tf"}},
      {"automatic 13 for 20 units", {}, u"@f=abc", 20, {"/DA(/Helv 13 Tf 0 g)", "/Ff 0"}, {}},
      {"multi-line 11 for 20 units",
       {{518, u"MULTI=1"}},
       u"@f=abc",
       20,
       {"/DA(/Helv 11 Tf 0 g)", "/Ff 4096", " 11 TL "},
       {}},
      {"Arial is no field font", {{516, u"Arial"}}, u"@f=abc", 20, {"/DA(/Helv 13 Tf"}, {"Arial"}},
      {"Times is", {{516, u"Times"}}, u"@f=abc", 20, {"/DA(/Times 13 Tf"}, {}},
      {"quadding 2 and 1; 3 ignored",
       {{517, u"1"}, {517, u"3"}},
       u"@f=abc",
       20,
       {"/Q 1", " Tm ("},
       {"/Q 3"}},
      {"empty value: no appearance, /V or /DV", {}, u"@f=", 20, {"/DA(/Helv 0 Tf 0 g)"},
       {"/AP", "/V", "/DV"}},
      {"value as /V and /DV", {}, u"@f=abc", 20, {"/V" + Hex16(u"abc"), "/DV" + Hex16(u"abc"), "/AP <</N "}, {}},
      {"hint", {}, u"@f=abc@@HINT@@tip", 20, {"/TU" + Hex16(u"tip")}, {}},
      {"font colour and border",
       {{518, u"FONTCOLOR=255"}, {518, u"BORDERCOLOR=0"}, {518, u"BGCOLOR=65280"}},
       u"@f=abc",
       20,
       {" Tf 1.00 0.00 0.00 rg)", "/MK <</BC [0]/BG [0.00 1.00 0.00]>>", " B 1 1 198 18 re W n"},
       {}},
      {"given flags", {{518, u"FIELDFLAGS=2"}}, u"@f=abc", 20, {"/Ff 2"}, {}},
      {"border: black edges in the one /MK",
       {{518, u"BORDER=1"}},
       u"@f=abc",
       20,
       {"/BS <</W 1/Type/Border>>", "/MK <</BC [0 0 0]/BG [1]>>"},
       {}},
      {"border keeps its colour",
       {{518, u"BORDER=1"}, {518, u"BORDERCOLOR=255"}},
       u"@f=abc",
       20,
       {"/MK <</BC [1.00 0.00 0.00]/BG [1]>>"},
       {"[0 0 0]"}},
      {"combo box lists the value last",
       {{518, u"ITEMS=a,b"}},
       u"@f=c",
       20,
       {"/FT/Ch", "/Ff 131072", "/Opt [(a) (b) (c) ]"},
       {}},
      {"combo box value among the choices",
       {{518, u"ITEMS=a,b"}},
       u"@f=b",
       20,
       {"/Opt [(a) (b) ]"},
       {}},
      {"signature field", {{518, u"SIG="}}, u"@f=", 20, {"/FT/Sig", "/Ff 131072"}, {"/V"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TExDoc d;
    d.Open();
    // Has to come before the 519, which builds the field from the state of that moment.
    for (const auto& [cmd, text] : c.commands) d.Text(cmd, text);
    d.Text(519, c.field, TZqRect{100, 100, 300, 100 + c.height});
    const std::string pdf = d.Close();
    const std::string w = Widget(pdf, u"f");
    ASSERT_FALSE(w.empty()) << pdf;
    std::string all = w;
    // The appearance is an object of its own and is added to the text searched. A field with an
    // empty value has none; RefAfter then gives 0 and only the widget is searched.
    if (const uint32_t ap = RefAfter(w, "/AP <</N ")) all += ObjectText(pdf, ap);
    for (const std::string& s : c.has) EXPECT_NE(all.find(s), std::string::npos) << s << "\n" << all;
    for (const std::string& s : c.hasNot) EXPECT_EQ(w.find(s), std::string::npos) << s << "\n" << w;
    // Border and background share one /MK. A second one would be a duplicate key, and readers may
    // then take either.
    EXPECT_LE(Count(w, "/MK"), 1) << w;
  }
}

// Two lifetimes are told apart: the size stays for the following fields until RESET, while the
// flags serve one field. So b still has size 9 but /Ff 0, and c is back at the automatic 13.
TEST(PdfDeviceEx, FieldStateLastsUntilResetAndFlagsClearAfterEachField) {
  TExDoc d;
  d.Open();
  d.Text(518, u"SIZE=9");
  d.Text(518, u"FIELDFLAGS=1");
  d.Text(519, u"@a=x");
  d.Text(519, u"@b=y");
  d.Text(518, u"RESET=");
  d.Text(519, u"@c=z");
  d.Text(518, u"nothing");  // no "=": ignored
  // "0" stands for the automatic size. It is checked after the ignored text, so that one has not
  // changed it either.
  EXPECT_EQ(d.fFieldFontSize, "0");
  const std::string pdf = d.Close();
  // The line end closes the number; a bare "/Ff 1" would also match 131072.
  EXPECT_NE(Widget(pdf, u"a").find("/Ff 1\r"), std::string::npos);
  EXPECT_NE(Widget(pdf, u"b").find("/Ff 0\r"), std::string::npos);
  EXPECT_NE(Widget(pdf, u"b").find("/DA(/Helv 9 Tf"), std::string::npos);
  EXPECT_NE(Widget(pdf, u"c").find("/DA(/Helv 13 Tf"), std::string::npos);
  // The end of the document resets the state too.
  EXPECT_EQ(d.fFieldType, zqftEditfield);
}

TEST(PdfDeviceEx, UnnamedFieldsTakeTheRunningNumber) {
  // A text without "@name=" is taken whole as the value, and a check box with nothing before "="
  // has no name either. Both draw on one running number, so they become Field1 and Field2 and no
  // two fields share a name.
  TExDoc d;
  d.Open();
  d.Text(519, u"plain");
  d.Text(515, u"=1");
  const std::string pdf = d.Close();
  EXPECT_NE(pdf.find("/T" + Hex16(u"Field1")), std::string::npos);
  EXPECT_NE(pdf.find("/V" + Hex16(u"plain")), std::string::npos);
  // Check boxes write their name as a plain string and text fields as a hexadecimal one, hence the
  // two forms searched for.
  EXPECT_NE(pdf.find("/T(Field2)"), std::string::npos);
}

// Only "true" in either case and "1" tick the box. Other words, "yes" among them, leave it off.
TEST(PdfDeviceEx, CheckBoxes) {
  struct TCase {
    std::u16string text;
    bool ticked;
  } cases[] = {{u"c=TRUE", true}, {u"c=true", true}, {u"c=1", true}, {u"c=yes", false},
               {u"c=0", false},   {u"c=", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.text));
    TExDoc d;
    d.Open();
    // 16777215 is 0xFFFFFF, so each of the three parts is written as 1.00.
    d.Text(518, u"BGCOLOR=16777215");
    d.Text(515, c.text + u"@@HINT@@Tick (here)");
    const std::string pdf = d.Close();
    // /V is the field's value and /AS the appearance shown. They have to agree, or the box would
    // look different from what it holds.
    EXPECT_NE(pdf.find(c.ticked ? "/V/Yes/AS/Yes" : "/V/Off/AS/Off"), std::string::npos);
    EXPECT_NE(pdf.find("/BG [1.00 1.00 1.00]/TU(Tick \\(here\\))/T(c)"), std::string::npos);
    EXPECT_NE(pdf.find("/AP << /N << /Yes "), std::string::npos);
    EXPECT_NE(pdf.find("/H /I"), std::string::npos);
  }
}

// ---- Form elements ----

TEST(PdfDeviceEx, FormElementsNeedTheirThreeFlagDigits) {
  // A form element's text starts with three digits for its flags, and the dictionary entries
  // follow. Texts that are too short or have other characters there must not make a field.
  TExDoc d;
  d.Open();
  for (const char16_t* s : {u"", u"0", u"01", u"ab1/FT/Tx"}) d.Text(511, s);
  // The form is made with its first field, so it may not exist yet; that counts as no fields.
  EXPECT_EQ(d.CatalogEx()->FAcroForm ? d.CatalogEx()->FAcroForm->FFields.size() : 0u, 0u);
  d.Text(511, u"000/FT/Tx/V(va\\)l)/T(t1)");
  // Has no /T and gets the name Field2. The named t1 before it has used number 1, so the number
  // counts fields and not just the unnamed ones.
  d.Text(510, u"003/FT/Btn");
  // The three digits alone are enough for a field; it is the third widget counted below.
  d.Text(510, u"001");
  const std::string pdf = d.Close();
  EXPECT_EQ(Count(pdf, "/Subtype /Widget"), 3);
  const uint32_t ap = RefAfter(pdf, "/AP <</N ");
  ASSERT_NE(ap, 0u);
  // The value goes into the appearance with its escape kept, since a bare parenthesis would end
  // the string early.
  EXPECT_NE(ObjectText(pdf, ap).find("(va\\)l)Tj"), std::string::npos);
  EXPECT_NE(pdf.find("/FT/Btn/T(Field2)\r/H /I/AP << /N << /Yes "), std::string::npos);
  EXPECT_NE(pdf.find(" /Off "), std::string::npos);
  EXPECT_NE(pdf.find("/T(Field2)"), std::string::npos);
}

// ---- Actions, annotations, the catalog ----

TEST(PdfDeviceEx, OpenActionsAndTheForm) {
  // The catalog has room for one opening action. The first one chosen goes there, and the second
  // is reached through the /Next of the first.
  TExDoc d;
  d.Open();
  // The result is the action's object number, which the searches below use directly.
  const int32_t a = d.AddJavaAction(u"first", u"app.alert(\"one\");");
  const int32_t b = d.AddJavaAction(u"Second", u"app.alert(\"two\");");
  d.AddJavaAction(u"unused", u"x();");
  // Both the event and the action's name are matched without regard to case.
  d.SelectJavaAction(u"openaction", u"FIRST");
  d.SelectJavaAction(u"OPENACTION", u"second");
  d.SelectJavaAction(u"CLOSE", u"UNUSED");
  // Gives the form a field; without one no /AcroForm would be written.
  d.Text(519, u"@f=abc");
  const std::string pdf = d.Close();
  EXPECT_NE(pdf.find("/OpenAction " + std::to_string(a) + " 0 R"), std::string::npos);
  const std::string first = ObjectText(pdf, static_cast<uint32_t>(a));
  EXPECT_NE(first.find("/S /JavaScript"), std::string::npos);
  EXPECT_NE(first.find("/JS(app.alert\\(\"one\"\\);)"), std::string::npos);
  EXPECT_NE(first.find("/Next [" + std::to_string(b) + " 0 R]"), std::string::npos);
  const uint32_t form = RefAfter(pdf, "/AcroForm ");
  ASSERT_NE(form, 0u);
  const std::string f = ObjectText(pdf, form);
  EXPECT_NE(f.find("/Fields ["), std::string::npos);
  EXPECT_NE(f.find("/DA (/Helv 0 Tf 0 g)"), std::string::npos);
  EXPECT_EQ(f.find("/NeedAppearances"), std::string::npos);
  // The form's default appearance names /Helv, so the form's resources have to define that font,
  // and /ZaDb beside it.
  const std::string res = ObjectText(pdf, RefAfter(f, "/DR "));
  EXPECT_NE(res.find("/Font << /Helv "), std::string::npos);
  EXPECT_NE(res.find(" /ZaDb "), std::string::npos);
}

TEST(PdfDeviceEx, OneOpenActionNeedsNoChainAndNoFieldsNoForm) {
  TExDoc d;
  // Even the wish for /NeedAppearances does not bring a form into the file when there are no
  // fields.
  d.SetDeviceModesEx(TZqDevModesEx{zqWriteNeedAppearances});
  d.Open();
  const int32_t a = d.AddJavaAction(u"only", u"go();");
  d.SelectJavaAction(u"OPENACTION", u"ONLY");
  const std::string pdf = d.Close();
  EXPECT_NE(pdf.find("/OpenAction " + std::to_string(a) + " 0 R\r\n"), std::string::npos);
  EXPECT_EQ(ObjectText(pdf, static_cast<uint32_t>(a)).find("/Next"), std::string::npos);
  EXPECT_EQ(pdf.find("/AcroForm"), std::string::npos);
}

TEST(PdfDeviceEx, TheOpeningViewFollowsTheOpenActions) {
  // The opening view and the scripts compete for the one /OpenAction key. Without scripts the view
  // is the action itself; with them it moves to the end of their chain.
  for (const bool actions : {false, true}) {
    TExDoc d;
    d.FZoomMode = zqFitPage;
    d.Open();
    if (actions) {
      d.AddJavaAction(u"a", u"go();");
      d.SelectJavaAction(u"OPENACTION", u"A");
    }
    const std::string pdf = d.Close();
    // Exactly one key in both cases, since a second would be a duplicate in the catalog.
    EXPECT_EQ(Count(pdf, "/OpenAction"), 1);
    EXPECT_EQ(Count(pdf, "/S/GoTo/D["), 1);
    if (actions) {
      EXPECT_NE(pdf.find("/Next [<</Type/Action/S/GoTo/D["), std::string::npos);
    }
  }
}

TEST(PdfDeviceEx, AnnotationsWithAPopupJoinTheForm) {
  TExDoc d;
  d.Open();
  // The popup has to exist first, because its number is handed to the note. Each then refers to
  // the other: the note by /Popup, the popup by /Parent.
  const int32_t popup =
      d.AddAnnotation("/Subtype /Popup", 0, {TZqPoint{320, 100}, TZqPoint{420, 160}}, 0, u"");
  ASSERT_GT(popup, 0);
  const int32_t note = d.AddAnnotation("/Subtype /Text", popup,
                                       {TZqPoint{300, 100}, TZqPoint{320, 120}}, 0,
                                       u"Contents=A note,T=Me");
  ASSERT_GT(note, popup);
  TZqPDFLink* square =
      d.AddSigAnnotation("/Subtype /Square", 0, TZqRect{50, 50, 90, 90}, 0, u"Contents=box");
  ASSERT_NE(square, nullptr);
  // Popup, note and square are all kept in the form's list, although none of them is an input
  // field.
  EXPECT_EQ(d.CatalogEx()->FAcroForm->FFields.size(), 3u);
  const std::string pdf = d.Close();
  const uint32_t popupObj = RefAfter(pdf, "/Popup ");
  ASSERT_NE(popupObj, 0u);
  EXPECT_NE(ObjectText(pdf, popupObj).find("/Parent "), std::string::npos);
  const std::string f = ObjectText(pdf, RefAfter(pdf, "/AcroForm "));
  EXPECT_EQ(Count(f, " 0 R "), 3);
}

TEST(PdfDeviceEx, AFormOfLaterUpdateLinksIsNotWrittenInTheBody) {
  TExDoc d;
  d.Open();
  // Asks for a signature, which is written as an update behind the finished body. The annotation
  // below is given the number 1 and so belongs to that update.
  d.AddSignature();
  TZqPDFLink* sig =
      d.AddSigAnnotation("/FT /Sig\r\n/T (S1)\r\n/F 4", 0, TZqRect{100, 100, 300, 140}, 1, u"");
  ASSERT_NE(sig, nullptr);
  const std::string pdf = d.Close();
  const size_t update = pdf.find("% *** Signature #1");
  // Everything before the marker is the body. Its catalog must not name a form whose only field
  // does not exist until the update.
  ASSERT_NE(update, std::string::npos);
  // The body's catalog has no form; the update's has it, with the field.
  EXPECT_EQ(pdf.substr(0, update).find("/AcroForm"), std::string::npos);
  const std::string tail = pdf.substr(update);
  EXPECT_NE(tail.find("/AcroForm "), std::string::npos);
  // 3 is the sum of 1, signatures exist, and 2, append only, which tells readers to save by adding
  // updates.
  EXPECT_NE(tail.find("/SigFlags 3"), std::string::npos);
}

// ---- Comment records ----

// A record of the device's own: command, magic 291102, rectangle, the data
// length at byte 48 (given, or the text's), the UTF-16 text.
constexpr int64_t kOwnLength = INT64_MIN;

// kOwnLength lies outside the 32-bit range, so a test can still ask for a negative length. cut
// drops bytes from the end after the length has been written, which leaves a record that claims
// more than it holds.
std::vector<uint8_t> ExRecord(int32_t command, const std::u16string& text,
                              int64_t lengthField = kOwnLength, size_t cut = 0) {
  std::vector<uint8_t> b(52 + text.size() * 2, 0);
  auto put = [&](size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
  put(0, command);
  put(4, kZqExCommentMagic);
  put(8, 100);
  put(12, 100);
  put(16, 300);
  put(20, 120);
  put(48, static_cast<int32_t>(lengthField == kOwnLength ? int64_t(text.size() * 2) : lengthField));
  for (size_t i = 0; i < text.size(); ++i) {
    // UTF-16 with the low byte first, as the device reads it.
    b[52 + 2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    b[53 + 2 * i] = static_cast<uint8_t>(text[i] >> 8);
  }
  b.resize(b.size() - cut);
  return b;
}

// A record of the comment channel: command, magic, rectangle, data length
// (given, or the data's) and data.
std::vector<uint8_t> ChannelRecord(int32_t command, const std::string& data,
                                   int64_t lengthField = kOwnLength) {
  std::vector<uint8_t> b(ZqMetaHeaderSize + data.size(), 0);
  auto put = [&](size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
  put(0, command);
  put(4, ZqMetaMagicAnsi);
  put(8, 100);
  put(12, 100);
  put(16, 300);
  put(20, 120);
  // The length stands at byte 24 here and not at 48 as in the device's own records, and the data
  // after the header are single bytes because of the ANSI magic.
  put(24, static_cast<int32_t>(lengthField == kOwnLength ? int64_t(data.size()) : lengthField));
  std::memcpy(b.data() + ZqMetaHeaderSize, data.data(), data.size());
  return b;
}

// Plays a record from a buffer of exactly its size.
void Play(TExDoc& d, const std::vector<uint8_t>& rec) {
  // A vector that was shortened or grown may own more memory than its size. A block of exactly the
  // record's length makes a read past its end visible to a memory checker.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[rec.size() == 0 ? 1 : rec.size()]);
  std::memcpy(exact.get(), rec.data(), rec.size());
  d.GDIComment(static_cast<int32_t>(rec.size()), exact.get());
}

std::string Jpeg3005(int32_t mode, int64_t lengthField, size_t jpegBytes) {
  // A head of 24 bytes with the colour mode first, the size 2 by 2 after it and the data length at
  // byte 20. The image bytes stay zero, so this is no JPEG that could be decoded.
  std::string b(24 + jpegBytes, '\0');
  auto put = [&](size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
  put(0, mode);
  put(4, 2);
  put(8, 2);
  put(20, static_cast<int32_t>(lengthField));
  return b;
}

// Plays broken records of both kinds into one open page and then checks that neither a field nor
// an image came out of them. Whole records follow, to show that the device still works after the
// bad ones.
TEST(PdfDeviceEx, DamagedCommentRecordsAreIgnored) {
  TExDoc d;
  d.Open();
  // The device's own records.
  Play(d, ExRecord(511, u"000/FT/Tx/T(a)", 200));          // length past the comment
  Play(d, ExRecord(511, u"000/FT/Tx/T(b)", 0x7FFFFFFF));   // huge length
  Play(d, ExRecord(511, u"000/FT/Tx/T(c)", -4));           // negative length
  Play(d, ExRecord(511, u"000/FT/Tx/T(d)", kOwnLength, 2));  // comment cut short
  // Leaves 42 bytes, so the length at byte 48 is not there to be read.
  Play(d, ExRecord(511, u"", 0, 10));                      // header cut
  auto odd = ExRecord(511, u"000/FT/Tx/T(e)");
  odd.push_back('x');
  // The text has 14 characters or 28 bytes. With the extra byte the length is 29 and matches the
  // record, so only the odd count is wrong.
  const int32_t oddLength = static_cast<int32_t>(odd.size() - 52);
  std::memcpy(&odd[48], &oddLength, 4);
  Play(d, odd);                                            // odd UTF-16 length
  for (int32_t cmd = 501; cmd <= 531; ++cmd) Play(d, ExRecord(cmd, u"", 0));
  Play(d, ExRecord(510, u"01"));
  Play(d, ExRecord(520, u"no equals"));
  Play(d, ExRecord(521, u"no equals"));
  // The comment channel's records.
  Play(d, ChannelRecord(511, "000/FT/Tx/T(f)", 100));
  // Empty texts (an empty check box or text field would be a field).
  for (int32_t cmd = 510; cmd <= 531; ++cmd) {
    // These two make a field even from an empty text and would upset the check for none below.
    if (cmd != 515 && cmd != 519) Play(d, ChannelRecord(cmd, ""));
  }
  Play(d, ChannelRecord(510, "0"));
  Play(d, ChannelRecord(518, "SIZE"));
  Play(d, ChannelRecord(3005, std::string(10, '\0')));       // cut header
  Play(d, ChannelRecord(3005, Jpeg3005(0, 500, 10)));        // data past the comment
  Play(d, ChannelRecord(3005, Jpeg3005(0, -1, 10)));         // negative length
  Play(d, ChannelRecord(3005, Jpeg3005(9, 10, 10)));         // unknown colour mode
  // The data are 24 + 10 = 34 bytes, but the record's own length says 300.
  Play(d, ChannelRecord(3005, Jpeg3005(0, 10, 10), 300));    // record past the comment
  // Prints the entries of each field that slipped through, which says more than a wrong count.
  if (d.CatalogEx()->FAcroForm) {
    for (TZqPDFLink* l : d.CatalogEx()->FAcroForm->FFields) ADD_FAILURE() << l->FValueStr;
  }
  EXPECT_EQ(d.Resource->FXObject.size(), 0u);
  // Whole records are read.
  Play(d, ExRecord(511, u"000/FT/Tx/T(g)"));
  Play(d, ExRecord(510, u"000/FT/Tx"));
  Play(d, ChannelRecord(511, "000/FT/Tx/T(h)"));
  const std::string pdf = d.Close();
  EXPECT_EQ(Count(pdf, "/Subtype /Widget"), 3);
  EXPECT_NE(pdf.find("/T(g)"), std::string::npos);
  // The digits are left open, because the test does not depend on how many fields were numbered
  // before.
  EXPECT_TRUE(std::regex_search(pdf, std::regex("/FT/Tx/T\\(Field[0-9]+\\)")));
  EXPECT_NE(pdf.find("/T(h)"), std::string::npos);
}

TEST(PdfDeviceEx, OwnRecordsReachTheCommands) {
  // The device's own records give some numbers another meaning than the text commands: here 520
  // adds a script as "name=code", 521 ties it to an event and 522 sets word-by-word output, where
  // the commands use them for the graphics state and an image name.
  TExDoc d;
  d.Open();
  Play(d, ExRecord(520, u"Hello=app.alert('hi');"));
  Play(d, ExRecord(521, u"openaction=hello"));
  Play(d, ExRecord(502, u"target"));
  // Has no title and only moves the outline one level down for the entry that follows.
  Play(d, ExRecord(504, u""));
  Play(d, ExRecord(503, u"target=Title"));
  Play(d, ExRecord(524, u"/UserUnit 1"));
  Play(d, ExRecord(522, u""));
  // The switch comes from the rectangle and not from the text: a left of 100 is not zero and means
  // on.
  EXPECT_TRUE(d.FWordByWord);  // the rectangle's left is 100
  EXPECT_EQ(d.FAActions.size(), 1u);
  const std::string pdf = d.Close();
  EXPECT_NE(pdf.find("/OpenAction "), std::string::npos);
  EXPECT_NE(pdf.find("/UserUnit 1"), std::string::npos);
  EXPECT_NE(pdf.find("/Outlines "), std::string::npos);
}

TEST(PdfDeviceEx, InputPageSizes) {
  TExDoc d;
  int32_t x = 0, y = 0;
  EXPECT_FALSE(d.GetInputSize(1, x, y));
  // Each entry packs a page as width times 10000 plus height: 5950842 is 595 by 842. Pages are
  // counted from 1, so 0 and 3 are both outside a list of two.
  d.FInputPageSizeList = {6120792, 5950842};
  EXPECT_TRUE(d.GetInputSize(2, x, y));
  EXPECT_EQ(x, 595);
  EXPECT_EQ(y, 842);
  EXPECT_FALSE(d.GetInputSize(0, x, y));
  EXPECT_FALSE(d.GetInputSize(3, x, y));
}

// ---- Whole files and the peer tools ----

TEST(PdfDeviceEx, FieldStringsAreEncryptedWithTheDocument) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("/usr/bin/python3");
  // Both key lengths go through the same steps, since each field string is encrypted when its
  // object is written.
  for (const int32_t security : {zqp40bit, zqp128bit}) {
    SCOPED_TRACE(security);
    TExDoc d;
    d.FSecurity = security;
    // The permissions are a set of bits, one for each constant's position. Like the passwords they
    // must be in place before Open starts the document.
    d.FPermission = (1 << zqEncryptFile) | (1 << zqEnablePrinting);
    d.FUserPassword = u"user";
    d.FOwnerPassword = u"owner";
    d.Open();
    // A field text as the engine builds it, its strings not yet encrypted.
    ASSERT_NE(d.AddFormElement("000/FT/Tx\r/V(secret \\(one\\))\r/TU (a hint)/DA (/Helv 0 Tf 0 g )"
                               "/T(plainfield)",
                               TZqRect{50, 50, 250, 70}, kZqNoFieldColor, kZqNoFieldColor,
                               kZqNoFieldColor, 1),
              nullptr);
    d.Text(519, u"@named=hidden w\u00e9rd", TZqRect{50, 80, 250, 100});
    d.Text(515, u"box=true", TZqRect{50, 110, 70, 130});
    const std::string pdf = d.Close();
    // The appearance settings in /DA are strings as well, so "/Helv 0 Tf" must be as unreadable as
    // the values.
    for (const char* plain : {"secret", "plainfield", "a hint", "/Helv 0 Tf", "/Helv 13 Tf"})
      EXPECT_EQ(pdf.find(plain), std::string::npos) << plain;

    const auto dir = pdf_document_support::TempDir("device_ex_crypt");
    const std::string file = (dir / "fields.pdf").string();
    pdf_document_support::WriteFile(file, pdf);
    std::string out;
    // The check opens the file with the user password, so it also proves that the key was derived
    // correctly.
    EXPECT_EQ(RunTool("qpdf --check --password=user '" + file + "'", &out), 0) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    const std::string py = (dir / "fields.py").string();
    pdf_document_support::WriteFile(
        py,
        "import sys\n"
        "from pypdf import PdfReader\n"
        "r = PdfReader(sys.argv[1])\n"
        "r.decrypt('user')\n"
        "for k, v in sorted(r.get_fields().items()):\n"
        "    print('%s=%s' % (k, v.get('/V')))\n"
        "for a in r.pages[0]['/Annots']:\n"
        "    a = a.get_object()\n"
        "    print('%s|%s' % (a.get('/T'), a.get('/DA')))\n");
    ASSERT_EQ(RunTool("/usr/bin/python3 '" + py + "' '" + file + "'", &out), 0) << out;
    // The parentheses come back without backslashes: the reader sees the value and not its written
    // form.
    EXPECT_NE(out.find("plainfield=secret (one)"), std::string::npos) << out;
    EXPECT_NE(out.find("plainfield|/Helv 0 Tf 0 g "), std::string::npos) << out;
    EXPECT_NE(out.find("named=hidden w\u00e9rd"), std::string::npos) << out;
    EXPECT_NE(out.find("named|/Helv 13 Tf 0 g"), std::string::npos) << out;
    EXPECT_NE(out.find("box=/Yes"), std::string::npos) << out;
    // Both rounds use the same directory name, so each clears it for the next.
    std::filesystem::remove_all(dir);
  }
}

TEST(PdfDeviceEx, PeersReadTheFields) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdffonts");
  ZQ_NEED_PEER_TOOL("mutool");
  ZQ_NEED_PEER_TOOL("/usr/bin/python3");
  TExDoc d;
  // Set before Open so that the Arial of the first field is embedded as a subset, which the
  // pdffonts check below looks for.
  d.FFontMode = zqEmbedSubsetTrueType_UsedChar;
  d.Open();
  d.Text(518, u"FONTEX=Arial");
  d.Text(519, u"@single=One line", TZqRect{50, 50, 250, 70});
  // An empty FONTEX ends the use of Arial; the fields after it return to the standard form font.
  d.Text(518, u"FONTEX=");
  d.Text(518, u"MULTI=1");
  // The rectangle is 150 wide, too narrow for the sentence, so the appearance has to break it into
  // lines.
  d.Text(519, u"@multi=Several words that need more than one line to be shown here.",
         TZqRect{50, 80, 200, 160});
  // Quadding, choices and the signature type all last until a reset. Without these resets the
  // combo box settings would pass on to the fields after it.
  d.Text(518, u"RESET=");
  d.Text(517, u"2");
  d.Text(519, u"@right=R", TZqRect{50, 170, 250, 190});
  d.Text(517, u"1");
  d.Text(519, u"@centre=C", TZqRect{50, 200, 250, 220});
  d.Text(518, u"RESET=");
  d.Text(518, u"ITEMS=a,b");
  d.Text(519, u"@combo=c", TZqRect{50, 230, 250, 250});
  d.Text(518, u"RESET=");
  d.Text(515, u"ticked=TRUE", TZqRect{50, 260, 70, 280});
  d.Text(515, u"unticked=yes", TZqRect{80, 260, 100, 280});
  // Turns the next 519 into a signature field. It gets no value, which the reader reports as None
  // further down.
  d.Text(518, u"SIG=");
  d.Text(519, u"@signature=", TZqRect{50, 290, 250, 330});
  d.Text(518, u"RESET=");
  d.AddJavaAction(u"one", u"console.println('one');");
  d.AddJavaAction(u"two", u"console.println('two');");
  d.SelectJavaAction(u"OPENACTION", u"ONE");
  d.SelectJavaAction(u"OPENACTION", u"TWO");
  const int32_t popup =
      d.AddAnnotation("/Subtype /Popup", 0, {TZqPoint{320, 100}, TZqPoint{420, 160}}, 0, u"");
  d.AddAnnotation("/Subtype /Text", popup, {TZqPoint{300, 100}, TZqPoint{320, 120}}, 0,
                  u"Contents=A note");
  const std::string pdf = d.Close();

  const auto dir = pdf_document_support::TempDir("device_ex");
  const std::string file = (dir / "fields.pdf").string();
  pdf_document_support::WriteFile(file, pdf);
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
  ASSERT_EQ(RunTool("qpdf --json '" + file + "'", &out), 0) << out;
  EXPECT_NE(out.find("\"/AcroForm\""), std::string::npos);
  EXPECT_NE(out.find("\"/Fields\""), std::string::npos);
  EXPECT_NE(out.find("\"/OpenAction\""), std::string::npos);

  const std::string py = (dir / "fields.py").string();
  pdf_document_support::WriteFile(
      py,
      "import sys\n"
      "from pypdf import PdfReader\n"
      "r = PdfReader(sys.argv[1])\n"
      "for k, v in sorted(r.get_fields().items()):\n"
      "    print('%s=%s' % (k, v.get('/V')))\n");
  ASSERT_EQ(RunTool("/usr/bin/python3 '" + py + "' '" + file + "'", &out), 0) << out;
  // "yes" does not tick a box, so unticked reads /Off, and the combo box has kept c although its
  // list was a and b.
  for (const char* line :
       {"single=One line", "multi=Several words", "right=R", "centre=C", "combo=c",
        "ticked=/Yes", "unticked=/Off", "signature=None"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

  ASSERT_EQ(RunTool("pdffonts '" + file + "'", &out), 0) << out;
  // Six capitals and a plus sign are the prefix of a subset font. The two "yes" are the columns
  // for embedded and subset.
  EXPECT_TRUE(std::regex_search(out, std::regex("[A-Z]{6}\\+\\S+\\s+TrueType\\s+\\S+\\s+yes\\s+yes")))
      << out;

  const std::string png = (dir / "fields.png").string();
  EXPECT_EQ(RunTool("mutool draw -q -r 72 -o '" + png + "' '" + file + "'", &out), 0) << out;
  EXPECT_TRUE(out.find("error") == std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(png));
  // With ZQ_KEEP set, the files stay for a look at them by hand.
  if (std::getenv("ZQ_KEEP") == nullptr) std::filesystem::remove_all(dir);
}

}  // namespace pdf_device_ex_test
