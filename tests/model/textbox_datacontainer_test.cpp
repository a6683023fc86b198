/*
 * Tests three embedded objects: a text box whose text lives in a data block of its own, a
 * container that carries files, and an annotation with a caption. The text box is loaded, painted
 * and written as an RTF shape from named shape parameters. The container wraps a file in a stream
 * with a 78-byte header, and the tests follow such streams into painted output, RTF and an older
 * binary form, reading the bytes at their offsets. Painting is judged by single pixels or by
 * counting coloured ones.
 */
#include <gtest/gtest.h>

#include <cctype>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "embedded_test_support.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "tests/model/loadsave_test_support.h"

namespace {

using embedded_test::Capture;
using embedded_test::CaptureWriter;

class TextBox : public loadsave_test::LineFormats {
protected:
  bool LoadBox(TZqORTFTextBox& box, const std::string& text) {
    TMemoryStream s;
    s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // Writing leaves the position at the end, where a reader would find nothing.
    s.SetPosition(0);
    return box.LoadFromStream(s);
  }
};

TEST_F(TextBox, KeepsItsTextInANamedBlock) {
  TZqORTFTextBox box(&doc);
  // Without an object name there is no block to load into, so the load fails.
  EXPECT_FALSE(LoadBox(box, "#lines\nno name\n"));
  box.Setobjname(u"_AUTO_1");
  ASSERT_TRUE(LoadBox(box, "#lines\nfirst\nsecond\n"));
  TZqRTFDataBlock* block = box.GetRTFDataBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->Kind(), zqIsOwnerSelected);
  EXPECT_EQ(block->Range(), zqraNamed);
  EXPECT_EQ(container_test::Texts(block), (std::vector<UnicodeString>{u"first", u"second"}));
  EXPECT_EQ(box.FirstPar(), block->_FFirstPar());

  // In a report every load gets a block of its own.
  doc.ReportDestination = true;
  // The box is renamed on both loads, so the second does not overwrite the block of the first, and
  // the report list ends up with two.
  ASSERT_TRUE(LoadBox(box, "#lines\ncopy one\n"));
  const UnicodeString firstCopy = box.objname();
  ASSERT_TRUE(LoadBox(box, "#lines\ncopy two\n"));
  EXPECT_EQ(firstCopy.rfind(u"TXTCPY", 0), 0u);
  EXPECT_NE(box.objname(), firstCopy);
  EXPECT_EQ(doc.ReportRTFDataList().size(), 2u);
  doc.ReportDestination = false;

  box.SetMinHeight(500);
  // The larger of the stored height and the argument wins: 500 against 100 here, and 100 once
  // property 102 has set the height to 50.
  EXPECT_EQ(box.GetMinHeight(100), 500);
  EXPECT_EQ(box.GetObjProp(102), 500);
  box.SetObjProp(102, 50);
  EXPECT_EQ(box.GetMinHeight(100), 100);

  // Clears the recorded notifications, so the codes checked below come from what follows. The new
  // box has never been loaded, and Edit has to provide its block itself.
  engine.Reset();
  TZqORTFTextBox fresh(&doc);
  fresh.Setobjname(u"fresh");
  EXPECT_TRUE(fresh.Edit());
  EXPECT_EQ(doc.Cursor()->RTFData(), fresh.GetRTFDataBlock());
  const std::vector<int32_t> codes = engine.Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), zqnPageSizeChanged), codes.end());
}

TEST_F(TextBox, PaintsFillAndOutlineFromItsShapeParameters) {
  struct Case {
    const char16_t* fill;
    const char16_t* line;
    bool filled;
    bool outlined;
  } cases[] = {{u"255", u"1", true, true},
               {u"0", u"1", false, true},
               {u"red", u"0", false, false},
               {nullptr, nullptr, false, false}};
  for (const Case& c : cases) {
    TZqORTFTextBox box(&doc);
    if (c.fill != nullptr) box.SetShapeParamValue(u"fillColor", c.fill);
    if (c.line != nullptr) box.SetShapeParamValue(u"fLine", c.line);
    box.SetShapeParamValue(u"shapeType", u"1");
    auto bmp = embedded_test::Filled(20, 20, 0xFFFFFF);
    box.Paint(&bmp->Canvas(), RECT{0, 0, 20, 20}, nullptr, {});
    // The fill value 255 is the colour 0x0000FF, looked for in the middle of the box; the outline
    // is looked for as black on the left edge.
    EXPECT_EQ(bmp->Canvas().Pixels(10, 10) == 0x0000FF, c.filled);
    EXPECT_EQ(bmp->Canvas().Pixels(0, 10) == 0, c.outlined);
  }
  TZqRTFDoProp lined;
  lined.dplinew = 15;
  TZqORTFTextBox old(&doc);
  // Without a line width the parameter stays unset. A width of 15 turns the line on and sets the
  // shape type, but further down a value that is already there, "0", is not overwritten.
  old.ApplyDoParams(TZqRTFDoProp{});
  EXPECT_EQ(old.GetShapeParamValue(u"fLine", u""), u"");
  old.ApplyDoParams(lined);
  EXPECT_EQ(old.GetShapeParamValue(u"fLine", u""), u"1");
  EXPECT_EQ(old.GetShapeParamValue(u"shapeType", u""), u"1");
  TZqORTFTextBox read(&doc);
  read.SetShapeParamValue(u"fLine", u"0");
  read.ApplyDoParams(lined);
  EXPECT_EQ(read.GetShapeParamValue(u"fLine", u""), u"0");
}

TEST_F(TextBox, WritesItsShapeString) {
  TZqORTFTextBox box(&doc);
  box.SetShapeParamValue(u"fillColor", u"65280");
  TZqTextObj alias;
  alias._SetRelXUntranslated(100);
  alias._SetRelYUntranslated(200);
  alias.SetWidth(1000);
  alias.SetHeight(500);
  alias.SetPositionMode(zqotPage);
  alias.SetWrap(zqwrLeft);
  alias.SetMode(alias.Mode() + TZqTextObjModes{zqobjPositionAtCenter, zqobjDisableAutoSize});
  alias.SetFrame(TZqTextObjFrames{zqframe1pt});
  alias.SetSource(u"src");
  const std::string out = Capture([&](CaptureWriter& w) {
    // The shape parameters come from the box, position and size from the alias: right is 100 +
    // 1000 = 1100 and bottom 200 + 500 = 700. The call leaves the \shptxt group open for the text,
    // and WriteRTFDataEnd closes it, so the two belong together around the content.
    box.WriteRTFData(&w, &alias, u"", false);
    w.WriteString(std::string_view("text"));
    box.WriteRTFDataEnd(&w, &alias, false);
  });
  EXPECT_EQ(out,
            "{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright1100\\shpbottom700"
            "\\shpbxpage\\shpbypage\\shpwr2\\shpwrk1\\shpfblwtxt0\\zqshppos2\\zqshpflg1"
            "\\zqframeparam2{\\*\\zqpicsource{src}}"
            "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}"
            "{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dxTextBottom}{\\sv 0}}"
            "{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn shapeType}{\\sv 1}}"
            "{\\sp{\\sn fillColor}{\\sv 65280}}}{\\shptxt text}}");
}

// ======================================================== data container

class DataContainer : public container_test::Document {
protected:
  DataContainer() {
    // The process number keeps test programs that run at the same time out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("zq_data_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  ~DataContainer() override { std::filesystem::remove_all(dir); }
  UnicodeString File(const std::string& name, const std::string& contents) {
    const std::filesystem::path p = dir / name;
    // The temporary stream is closed at the end of this statement, so the contents are on disk
    // before the path is returned.
    std::ofstream(p, std::ios::binary) << contents;
    return Utf8Decode(p.string());
  }
  static std::string Mime(TMemoryStream* s) {
    return std::string(reinterpret_cast<const char*>(s->Memory() + 12));
  }
  static int32_t At(TMemoryStream* s, size_t offset) {
    int32_t v;
    // Copied byte by byte because the offset need not be aligned for an int32_t.
    std::memcpy(&v, s->Memory() + offset, 4);
    return v;
  }
  std::filesystem::path dir;
};

TEST_F(DataContainer, EmbedsFilesWithTheirMimeTypes) {
  // An unknown extension is kept with its dot, as in "application-.dat", and upper case is matched
  // too. The flag at offset 72 is 1 for the PNG and the ZIP and 0 for the others.
  struct Case {
    const char* file;
    const char* mime;
    int32_t compressed;
  } cases[] = {{"a.png", "image-png", 1},
               {"b.eps", "application-postscript", 0},
               {"c.dat", "application-.dat", 0},
               {"d.ZIP", "application-zip", 1},
               {"e.cpp", "text-plain", 0}};
  for (const Case& c : cases) {
    TZqODataContainer data(&doc);
    AnsiString name;
    data.AddDataFile(File(c.file, "0123456789"), 7, name);
    // The stream name follows the number passed in, 7, and not the file name; the same number is
    // stored at offset 8.
    EXPECT_EQ(name, "OSTREVOVESKEM.F");
    TMemoryStream* s = data.GetOLEData(name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Size(), 78 + 10);
    EXPECT_EQ(Mime(s), c.mime) << c.file;
    EXPECT_EQ(At(s, 72), c.compressed) << c.file;
    EXPECT_EQ(At(s, 8), 7);
    EXPECT_EQ(At(s, 0), 0);
    EXPECT_EQ(data.FileName(), Utf8Decode(c.file));
  }
  TZqODataContainer data(&doc);
  AnsiString name;
  data.AddDataFile(File("x.xml", "first"), 2, name);
  // The same number means the same stream: the second file replaces the first. Its ten bytes give
  // 78 + 10, where "first" would give 78 + 5.
  data.AddDataFile(File("y.xml", "second one"), 2, name);
  EXPECT_EQ(name, "OSTREVOVESKEM.XML");
  EXPECT_EQ(data.OLEStreamCount(), 1);
  EXPECT_EQ(data.GetOLEData(name)->Size(), 78 + 10);
  // "z" is a regular file, so no path below it can exist and opening must fail.
  EXPECT_THROW(data.AddDataFile(File("z", "") + u"/missing.txt", 3, name), Exception);
}

TEST_F(DataContainer, ExportsAttachmentsAndRoundTripsThroughRtf) {
  TZqODataContainer data(&doc);
  data.SetFileExtension(u"PNG");
  TMemoryStream png;
  embedded_test::Fill(png, embedded_test::PngBytes(4, 4));
  ASSERT_TRUE(data.LoadFromStream(png));
  TMemoryStream payload;
  const std::string bytes(200, 'p');
  payload.WriteBuffer(bytes.data(), 200);
  AnsiString name;
  data.AddDataStream(&payload, 3, name, u"invoice.pdf", 0);
  data.AddParam(u"Title", u"\u00C4rger");
  data.SetUniFileName(u"Invoice.pdf");

  for (TPDFEmbeddedFileElementIcon icon : {zqemNone, zqemPaperClip}) {
    data.SetIcon(icon);
    const auto records = embedded_test::CommentsOf([&](TCanvas& c) {
      data.Paint(&c, RECT{0, 0, 40, 40}, nullptr, TZqTextObjectPaintModes{zqPaintObjDestIsPDF});
    });
    // Guards the size() - 2 below, which would wrap around with fewer than two records.
    ASSERT_GE(records.size(), 2u);
    const TZqMetaRecord& file = records[records.size() - 2];
    const TZqMetaRecord& attach = records.back();
    EXPECT_EQ(file.command, 3009);
    // The name has 11 characters, 22 bytes in UTF-16. The explicit length is needed because the
    // literal contains zero bytes.
    EXPECT_EQ(file.data, std::string("I\0n\0v\0o\0i\0c\0e\0.\0p\0d\0f\0", 22));
    EXPECT_EQ(attach.command, 3011);
    const std::string params = "\"Title=\xC3\x84rger\",";
    // The record is a head of 116 bytes, the parameters as UTF-8 and the stream. The parameters
    // take 15 bytes, as the umlaut needs two, and the stream 78 + 200 = 278, together 409.
    ASSERT_EQ(attach.data.size(), 116 + params.size() + 278);
    EXPECT_EQ(attach.data.substr(0, 12), std::string("Invoice.pdf\0", 12));
    int32_t count, plen, length, number;
    std::memcpy(&plen, attach.data.data() + 104, 4);
    std::memcpy(&count, attach.data.data() + 108, 4);
    // The stream starts right behind the parameters. Its first number is the stream length, 278
    // here, while the stored stream in the test above has 0 in that place.
    std::memcpy(&length, attach.data.data() + 116 + params.size(), 4);
    std::memcpy(&number, attach.data.data() + 120 + params.size(), 4);
    EXPECT_EQ(plen, static_cast<int32_t>(params.size()));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(length, 278);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(attach.data.substr(116, params.size()), params);
  }
  // The files travel in a private RTF destination in hexadecimal text,
  // which the reader decodes, and read back.
  const std::string rtf =
      Capture([&](CaptureWriter& w) { data.WriteRTFData(&w, nullptr, u"", false); });
  const size_t start = rtf.find("{\\*\\zqextradata{");
  ASSERT_NE(start, std::string::npos);
  const size_t end = rtf.find("}}", start);
  TZqReadPictData pict;
  pict.Clear();
  pict.zqextradata = std::make_unique<TMemoryStream>();
  // 16 is the length of the opening text searched for above, so the piece starts with the first
  // digit.
  const std::string hex = rtf.substr(start + 16, end - start - 16);
  std::string decoded;
  int high = -1;
  for (const char c : hex) {
    // Characters that are no hex digits are skipped. Digits are joined in pairs, the first as the
    // high half: "4" and "f" give 0x4f. A leftover digit would keep high at 0 or more and fail the
    // check below.
    if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
    const int v = std::stoi(std::string(1, c), nullptr, 16);
    if (high < 0) {
      high = v;
    } else {
      decoded += static_cast<char>(high << 4 | v);
      high = -1;
    }
  }
  EXPECT_EQ(high, -1) << "whole bytes";
  pict.zqextradata->WriteBuffer(decoded.data(), static_cast<int64_t>(decoded.size()));
  pict.pType = zqreadPictPNG;
  const std::vector<uint8_t> pngBytes = embedded_test::PngBytes(4, 4);
  pict.pData->WriteBuffer(pngBytes.data(), static_cast<int64_t>(pngBytes.size()));
  TZqODataContainer back(&doc);
  EXPECT_TRUE(back.ReadRTFData(nullptr, &pict));
  ASSERT_EQ(back.OLEStreamCount(), 1);
  // The size of 278 shows that the header came back along with the 200 bytes.
  EXPECT_EQ(back.GetOLEData("OSTREVOVESKEM.DOS")->Size(), 278);
}

// A container that holds files but no picture shows its icon with the
// file's name under it, on the screen and in print.
TEST_F(DataContainer, WithoutAPictureShowsItsIconAndTheFileName) {
  TZqODataContainer data(&doc);
  TMemoryStream payload;
  payload.WriteBuffer("data", 4);
  AnsiString name;
  data.AddDataStream(&payload, 0, name, u"report.pdf", 0);
  data.SetUniFileName(u"report.pdf");
  for (TPDFEmbeddedFileElementIcon icon : {zqemNone, zqemPushPin, zqemPaperClip}) {
    for (const TZqTextObjectPaintModes modes :
         {TZqTextObjectPaintModes{zqPaintObjInEditor}, TZqTextObjectPaintModes{}}) {
      data.SetIcon(icon);
      auto bmp = embedded_test::Filled(100, 120, 0xFFFFFF);
      data.Paint(&bmp->Canvas(), RECT{0, 0, 100, 120}, nullptr, modes);
      // Something is drawn in the icon's square and in the name's line.
      auto inked = [&](int32_t top, int32_t bottom) {
        int32_t n = 0;
        // Counts the pixels that differ from the white ground in a band of rows, so the test does
        // not depend on the exact shapes drawn.
        for (int32_t y = top; y < bottom; ++y) {
          for (int32_t x = 0; x < 100; ++x) n += bmp->Canvas().Pixels(x, y) != 0xFFFFFF ? 1 : 0;
        }
        return n;
      };
      EXPECT_GT(inked(0, 96), 100) << "no icon " << icon;
      EXPECT_GT(inked(96, 120), 20) << "no file name " << icon;
    }
  }
}

// A file beyond what a document keeps of one object is refused with a
// message when it is added, and the container stays as it was.
TEST_F(DataContainer, RefusesAFileBeyondTheLimitWithAMessage) {
  const std::filesystem::path big = dir / "big.bin";
  std::ofstream(big, std::ios::binary).put('x');
  // The file has exactly the limit's size, so reaching the limit is already too much.
  std::filesystem::resize_file(big, static_cast<uintmax_t>(ZqMaxObjectDataBytes));  // sparse
  TZqODataContainer data(&doc);
  AnsiString name;
  try {
    data.AddDataFile(Utf8Decode(big.string()), 0, name);
    // Unlike FAIL this does not leave the function, so the stream count at the end is still
    // checked.
    ADD_FAILURE() << "a file beyond the limit was taken";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(u"too large"), UnicodeString::npos) << Utf8Encode(e.Message());
    EXPECT_NE(e.Message().find(u"big.bin"), UnicodeString::npos);
  }
  EXPECT_EQ(data.OLEStreamCount(), 0);
}

// The binary form of earlier versions (the files as text, one byte a
// character) still reads; lengths that claim more than the input holds
// take nothing and allocate nothing for it.
TEST_F(DataContainer, ReadsTheFormOfEarlierVersionsAndRefusesFalseLengths) {
  // Lowest byte first: 3601 in two bytes is 0x11, 0x0E.
  auto le = [](std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  const std::string file = "old file";
  // The block is a 4-byte mark, the name padded to 32 bytes, the size, 12 zero bytes and the file:
  // 4 + 32 + 4 + 12 + 8 = 60 bytes.
  std::string block;  // one native stream block
  le(block, 1281445, 4);
  std::string streamName = "OSTREVOVESKEM.F";
  streamName.resize(32, '\0');
  block += streamName;
  le(block, file.size(), 4);
  for (int i = 0; i < 3; ++i) le(block, 0, 4);
  block += file;
  // The binary form with one property of the given kind and length field.
  auto form = [&](uint8_t kind, uint32_t length, const std::string& value) {
    std::string props;
    le(props, 1, 2);
    props += static_cast<char>(11);
    props += "DataStreams";
    props += static_cast<char>(kind);
    le(props, length, 4);
    props += value;
    std::string out;
    le(out, 3601, 2);
    const std::string cls = "TZqODataContainer";
    le(out, cls.size() + 1, 2);
    out += cls;
    out += '\0';
    le(out, props.size(), 4);
    out += props;
    le(out, 0, 4);  // no picture data
    return out;
  };
  std::string asText;
  // Each byte becomes a two-byte character with a zero high byte. For this kind the length field
  // counts characters, so 60 stands for 120 bytes.
  for (char c : block) {
    asText += c;
    asText += '\0';
  }
  struct Case {
    const char* what;
    std::string bytes;
    bool files;
  } cases[] = {
      {"text of earlier versions", form(2, static_cast<uint32_t>(block.size()), asText), true},
      {"bytes", form(4, static_cast<uint32_t>(block.size()), block), true},
      {"bytes claiming 4 GB", form(4, 0xFFFFFFFFu, block), false},
      {"text claiming 4 GB", form(2, 0xFFFFFFFFu, asText), false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream in;
    in.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    TZqODataContainer back(&doc);
    back.LoadVCL(&in, false);
    TMemoryStream* s = back.GetOLEData("OSTREVOVESKEM.F");
    if (!c.files) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    // The old block has no 78-byte header in front of the file, and none is added on reading.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->Memory()), static_cast<size_t>(s->Size())),
              file);
  }
  // Also when the whole form claims more than the input holds.
  std::string whole = form(4, static_cast<uint32_t>(block.size()), block);
  // The first two fields take 4 bytes and the class name 18. The fourth byte of the property
  // length is its highest, so the claim grows from 79 to 0xFF00004F bytes.
  whole[4 + 18 + 3] = '\xFF';  // the length of the property block
  TMemoryStream in;
  in.WriteBuffer(whole.data(), static_cast<int64_t>(whole.size()));
  TZqODataContainer back(&doc);
  back.LoadVCL(&in, false);
  EXPECT_EQ(back.OLEStreamCount(), 0);
}

TEST_F(DataContainer, AnnotationPaintsAndTakesItsCaption) {
  TZqOAnnotation note(&doc);
  EXPECT_EQ(note.WidthTW(), 300);
  EXPECT_EQ(note.HeightTW(), 200);
  // The ground is black, so neither the white box nor the coloured parts can be mistaken for
  // unpainted canvas.
  auto bmp = embedded_test::Filled(50, 50, 0x000000);
  note.Paint(&bmp->Canvas(), RECT{0, 0, 50, 50}, nullptr, {});
  EXPECT_EQ(bmp->Canvas().Pixels(0, 25), 0x0000FF);   // red frame
  EXPECT_EQ(bmp->Canvas().Pixels(5, 25), 0xFFFFFF);   // white box
  EXPECT_EQ(bmp->Canvas().Pixels(25, 25), 0x00FFFF);  // yellow note
  note.SetCaption(u"old");
  // Stands in for the input dialog that Select opens. The value arrives filled with the present
  // caption, and returning true accepts what the hook leaves in it.
  ZqInputQueryHook = [](const UnicodeString& caption, const UnicodeString& prompt,
                        UnicodeString& value) {
    EXPECT_EQ(caption, u"Annotation");
    EXPECT_EQ(prompt, u"Text:");
    EXPECT_EQ(value, u"old");
    value = u"new";
    return true;
  };
  note.Select(true);
  EXPECT_EQ(note.Caption(), u"new");
  ZqInputQueryHook = [](const UnicodeString&, const UnicodeString&, UnicodeString& value) {
    // The value is changed although false is returned, which shows that a cancelled dialog does
    // not touch the caption.
    value = u"cancelled";
    return false;
  };
  note.Select(true);
  EXPECT_EQ(note.Caption(), u"new");
  // The hook is global and would otherwise answer the dialogs of later tests.
  ZqInputQueryHook = nullptr;
}

}  // namespace
