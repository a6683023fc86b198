/*
 * Tests embedded objects from both sides: the objects themselves, with their stored forms,
 * properties and painting, and the text objects that place them in a paragraph. Most tests use one
 * document fixture, build an image from generated PNG bytes and hand it to a text object, which
 * registers it with the document. From then on the document, or the shared properties if an option
 * says so, owns the object, and the text object only refers to it. Stored forms are written, read
 * back and then damaged byte by byte to check that reading stops cleanly. Paint hooks, document
 * handlers and registered classes outlive a single call, so tests remove theirs before ending.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "embedded_test_support.h"
#include "platform/graphics/graphic.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqOImage.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/model/container_test_support.h"

namespace {

using container_test::Document;
using embedded_test::Fill;
using embedded_test::PngBytes;

class EmbeddedObject : public Document {
protected:
  // An image of the document holding PNG data, owned by the caller.
  std::unique_ptr<TZqOImage> Png(int32_t w = 8, int32_t h = 6) {
    auto img = std::make_unique<TZqOImage>(&doc);
    TMemoryStream s;
    Fill(s, PngBytes(w, h));
    // The extension is set first because LoadFromStream gets only the bytes and no file name.
    img->SetFileExtension(u"PNG");
    EXPECT_TRUE(img->LoadFromStream(s));
    return img;
  }
  // A paragraph of the body with one object character.
  TZqTextObj* ObjectInBody() {
    TParagraph* par = doc.Get(zqIsBody, zqraOnAllPages, u"")->AppendNewPar(true);
    return par->AppendNewObject(zqobjCustom, 0);
  }
};

// Copies the whole stream whatever its position, so callers need not rewind it.
std::vector<uint8_t> Bytes(TMemoryStream& s) {
  return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

// ============================================================ binary form

TEST_F(EmbeddedObject, BinaryFormRoundTripsPropertiesAndData) {
  auto img = Png(8, 6);
  img->Setobjname(u"pic \u00E9");
  img->SetObjTag(42);
  img->SetWidthTW(1200);
  img->SetHeightTW(900);
  img->SetExtra(u"extra");
  img->SetUsePageWidth(true);
  img->SetWriteRTFMode(wobOnlyRTF);
  img->SetTransparentColor(0x123456);
  TMemoryStream out;
  img->SaveVCL(out, nullptr);
  const std::vector<uint8_t> bytes = Bytes(out);
  ASSERT_GT(bytes.size(), 14u);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 3601);
  // The form starts with two 16-bit words, low byte first: a marker and the length of the class
  // name. Nine letters and the zero make 10, so the properties start at 2 + 2 + 10 = 14.
  EXPECT_EQ(bytes[2] | bytes[3] << 8, 10);  // "TZqOImage" and its zero
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), "TZqOImage");

  int32_t tag = 0, w = 0, h = 0;
  UnicodeString name;
  // Height comes before width in this call. The stream is not rewound here or before LoadVCL
  // below, so both have to cope with the position the previous call left.
  std::unique_ptr<TZqObject> read = ZqReadObjectFromStream(&doc, out, tag, h, w, name);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->ClassName(), u"TZqOImage");
  EXPECT_EQ(tag, 42);
  EXPECT_EQ(name, u"pic \u00E9");
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 900);
  auto* image = dynamic_cast<TZqOImage*>(read.get());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Extra(), u"extra");
  EXPECT_TRUE(image->UsePageWidth());
  EXPECT_EQ(image->WriteRTFMode(), wobOnlyRTF);
  EXPECT_EQ(image->TransparentColor(), 0x123456);
  EXPECT_EQ(image->FileExtension(), u"PNG");
  ASSERT_NE(image->Graphic(), nullptr);
  EXPECT_EQ(image->Graphic()->Width(), 8);
  EXPECT_EQ(image->DataLen(), static_cast<int64_t>(PngBytes(8, 6).size()));

  // The same bytes through LoadVCL of an object of that class.
  TZqOImage again(&doc);
  again.LoadVCL(&out, false);
  EXPECT_EQ(again.objname(), u"pic \u00E9");
  EXPECT_TRUE(again.LoadStreamDone());
  ASSERT_NE(again.Graphic(), nullptr);
  EXPECT_EQ(again.Graphic()->Height(), 6);
}

TEST_F(EmbeddedObject, BinaryFormOfOtherClassIsPlainData) {
  // An object of another class takes the whole stream as its data.
  TMemoryStream s;
  // These bytes begin with the PNG header and not with the marker word of the binary form, so
  // LoadVCL has to treat them as the picture itself.
  Fill(s, PngBytes(3, 2));
  TZqOImage img(&doc);
  img.SetFileExtension(u"PNG");
  img.LoadVCL(&s, false);
  ASSERT_NE(img.Graphic(), nullptr);
  EXPECT_EQ(img.Graphic()->Width(), 3);
}

TEST_F(EmbeddedObject, DamagedBinaryFormsGiveNoObject) {
  auto img = Png();
  img->Setobjname(u"x");
  TMemoryStream out;
  img->SaveVCL(out, nullptr);
  const std::vector<uint8_t> good = Bytes(out);
  // A class-name length of 100 counts as no class name.
  std::vector<uint8_t> longName = good;
  // Only the length word changes; the class name behind it is still intact. The reader must judge
  // by the length and give up.
  longName[2] = 100;
  longName[3] = 0;
  TMemoryStream s;
  Fill(s, longName);
  int32_t tag, w, h;
  UnicodeString name;
  EXPECT_EQ(ZqReadObjectFromStream(&doc, s, tag, h, w, name), nullptr);
  // Every truncation reads cleanly (the sanitizers watch the reads).
  for (size_t n = 0; n < good.size(); n += 7) {
    Fill(s, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
    std::unique_ptr<TZqObject> obj = ZqReadObjectFromStream(&doc, s, tag, h, w, name);
    if (obj) {
      EXPECT_EQ(obj->ClassName(), u"TZqOImage");
    }
  }
  // A property block whose length runs past the end.
  std::vector<uint8_t> bad = good;
  // Offset 14 follows the marker, the length and the ten name bytes. Three bytes of 0xFF make the
  // block length far larger than the stream.
  bad[14] = 0xFF;
  bad[15] = 0xFF;
  bad[16] = 0xFF;
  Fill(s, bad);
  std::unique_ptr<TZqObject> obj = ZqReadObjectFromStream(&doc, s, tag, h, w, name);
  if (obj) {
    // If an object is made after all, the bad block must be skipped as a whole: the saved name "x"
    // may not appear.
    EXPECT_EQ(obj->objname(), u"");
  }
}

TEST_F(EmbeddedObject, LinkedObjectAsksTheDocumentForItsData) {
  TZqOImage img(&doc);
  // The image gets a stream name but no picture, so all that can be saved of its contents is the
  // link.
  img.SetStreamName(u"linked.png");
  TMemoryStream out;
  img.SaveVCL(out, nullptr);
  std::vector<UnicodeString> asked;
  doc.FOnTextObjectLoadStream = [&](TZqObject*, const UnicodeString& name, bool& done) {
    asked.push_back(name);
    // Setting done tells the object that the handler took care of the data, and LoadStreamDone
    // reports it afterwards.
    done = true;
  };
  TZqOImage back(&doc);
  back.LoadVCL(&out, false);
  EXPECT_EQ(asked, std::vector<UnicodeString>{u"linked.png"});
  EXPECT_TRUE(back.LoadStreamDone());
  back.LoadVCL(&out, false);  // loaded once: not asked again
  EXPECT_EQ(asked.size(), 1u);
  // The handler refers to the local vector, so it has to go before that vector does.
  doc.FOnTextObjectLoadStream = nullptr;
}

// =========================================================== OLE streams

TEST_F(EmbeddedObject, OleRecordsRoundTripAndRefuseDamage) {
  TZqObject obj(&doc);
  auto add = [&](const AnsiString& name, const std::string& data, uint32_t a) {
    auto s = std::make_unique<TZqObjectDataStream>();
    s->val_a = a;
    s->val_b = 7;
    s->WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    // AddOLEStream takes the base-class pointer by reference and empties it. The stream is
    // therefore moved into such a pointer first, and the null check shows that the object took
    // ownership.
    std::unique_ptr<TMemoryStream> owned(s.release());
    obj.AddOLEStream(name, owned);
    EXPECT_EQ(owned, nullptr);
  };
  add("Package", "first data", 2);
  add("A.Much.Longer.Class.Name.1", "second", 3);
  TZqReadOleData holder;
  ASSERT_TRUE(obj.SaveRTFOLE(*holder.objdata, false));
  TZqObject back(&doc);
  ASSERT_TRUE(back.ReadRTFOLE(nullptr, &holder));
  ASSERT_EQ(back.OLEStreamCount(), 2);
  EXPECT_EQ(back.OLEStreamName(1), "A.Much.Longer.Class.Name.1");
  // The lookup ignores case: the name was stored with capitals.
  auto* second = dynamic_cast<TZqObjectDataStream*>(back.GetOLEData("a.much.longer.class.name.1"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->val_a, 3u);
  EXPECT_EQ(second->val_b, 7u);
  EXPECT_EQ(embedded_test::StringOf(*second), "second");

  // A wrong version word stops at once; a size past the end is not taken.
  std::vector<uint8_t> raw(holder.objdata->Memory(),
                           holder.objdata->Memory() + holder.objdata->Size());
  std::vector<uint8_t> wrong = raw;
  wrong[0] = 0x02;
  Fill(*holder.objdata, wrong);
  EXPECT_FALSE(back.ReadRTFOLE(nullptr, &holder));
  // A failed read also removes the streams of the earlier successful one, so no old data is
  // mistaken for new.
  EXPECT_EQ(back.OLEStreamCount(), 0);
  std::vector<uint8_t> oversize = raw;
  // Twelve bytes for version, kind and name length, eight for the name with its zero and eight
  // more come before the size. Changing its highest byte raises it to at least 0x7F000000, far
  // past the end.
  const size_t sizeAt = 12 + 8 + 8;  // after "Package\0"
  oversize[sizeAt + 3] = 0x7F;
  Fill(*holder.objdata, oversize);
  EXPECT_FALSE(back.ReadRTFOLE(nullptr, &holder));
  std::vector<uint8_t> hugeName = raw;
  // The name length is at offset 8, low byte first. Changing its outer bytes gives 0xFF0000FF,
  // which is negative when read as a signed number.
  hugeName[8] = 0xFF;
  hugeName[11] = 0xFF;
  Fill(*holder.objdata, hugeName);
  EXPECT_FALSE(back.ReadRTFOLE(nullptr, &holder));

  // The hex form: words low byte first, one per line; the name with its
  // zero; data in lines of 78 digits.
  TMemoryStream hex;
  TZqObject one(&doc);
  auto s = std::make_unique<TMemoryStream>();
  const std::string data(40, 'x');
  s->WriteBuffer(data.data(), 40);
  one.AddOLEStream("AB", s);
  ASSERT_TRUE(one.SaveRTFOLE(hex, true));
  const std::string text = embedded_test::StringOf(hex);
  // The third word is 3 because the zero after "AB" counts as part of the name. Three lines of 10
  // characters and one of 8 make 38.
  EXPECT_EQ(text.substr(0, 38), "01050000\r\n02000000\r\n03000000\r\n414200\r\n");
  std::string line;
  // 78 digits hold 39 bytes. The data has 40, so the last one stands alone on a second line.
  for (int i = 0; i < 39; ++i) line += "78";
  EXPECT_NE(text.find(line + "\r\n78\r\n"), std::string::npos);
}

TEST_F(EmbeddedObject, NativeStreamBlocksRoundTripAndStopAtDamage) {
  TZqObject obj(&doc);
  for (const char* name : {"OSTREVOVESKEM.F", "Second"}) {
    auto s = std::make_unique<TMemoryStream>();
    s->WriteBuffer(name, static_cast<int64_t>(std::strlen(name)));
    obj.AddOLEStream(name, s);
  }
  TMemoryStream blocks;
  obj.SaveOLEBinaryToStream(blocks);
  const std::vector<uint8_t> raw = Bytes(blocks);
  // Each block is a header of 52 bytes followed by its data, here 15 and 6 bytes.
  ASSERT_EQ(raw.size(), 2 * 52 + 15 + 6);
  TZqObject back(&doc);
  blocks.SetPosition(0);
  EXPECT_TRUE(back.LoadOLEBinary(blocks));
  EXPECT_EQ(back.OLEStreamCount(), 2);
  EXPECT_EQ(blocks.Position(), blocks.Size());
  // A length past the end ends the reading after the first block.
  std::vector<uint8_t> cut = raw;
  // The second block starts at 52 + 15 = 67 and has its length at offset 36. Changing the third
  // byte adds 0x100000 to it, about a million bytes that are not there.
  cut[52 + 15 + 36 + 2] = 0x10;
  Fill(blocks, cut);
  EXPECT_TRUE(back.LoadOLEBinary(blocks));
  EXPECT_EQ(back.OLEStreamCount(), 1);
  // The position stays behind the last complete block, so a caller can tell how much was used.
  EXPECT_EQ(blocks.Position(), 52 + 15);
  // A wrong magic reads nothing and leaves the stream where it was.
  std::vector<uint8_t> wrong = raw;
  wrong[0] ^= 1;
  Fill(blocks, wrong);
  EXPECT_FALSE(back.LoadOLEBinary(blocks));
  EXPECT_EQ(blocks.Position(), 0);
}

// ============================================================ properties

TEST_F(EmbeddedObject, ShapeParametersRotationAndNames) {
  TZqObject obj(&doc);
  // An entry without "=" is no name and value pair. It must not disturb the lookups that follow.
  obj.ShapeParam()->Add(u"no equals sign");
  obj.ShapeParam()->Add(u"fLine=1");
  EXPECT_EQ(obj.GetShapeParamValue(u"FLINE", u"d"), u"1");
  EXPECT_EQ(obj.GetShapeParamValue(u"shapeType", u"d"), u"d");
  // An empty value removes the entry, so the next read returns the default.
  obj.SetShapeParamValue(u"fline", u"");
  EXPECT_EQ(obj.GetShapeParamValue(u"fLine", u"gone"), u"gone");

  // Codes from building the document are dropped, so that only the rotations are counted.
  engine.Reset();
  obj.SetRotation(-90);
  EXPECT_EQ(obj.Rotation(), 270);
  // 630 degrees is 270 again after taking off a full turn. Nothing changes, and so only the first
  // call asks for a repaint.
  obj.SetRotation(270 + 360);
  EXPECT_EQ(engine.Codes(), std::vector<int32_t>{zqnRepaint});

  doc.Append(zqIsOwnerSelected, zqraNamed, u"_AUTO_1");
  doc.Append(zqIsOwnerSelected, zqraNamed, u"_AUTO_2");
  // Names of text blocks count as taken too: with _AUTO_1 and _AUTO_2 in use, the next free number
  // is 3.
  obj.MakeUniqueName();
  EXPECT_EQ(obj.objname(), u"_AUTO_3");
}

TEST_F(EmbeddedObject, NaturalSizeFitsTheTextArea) {
  doc.Header().SetPageWH(12240, 15840, 1440, 1440, 1440, 1440, 0);  // 6.5 x 9 in of text
  TZqOImage img(&doc);
  auto bmp = embedded_test::Filled(20 * 96, 30 * 96, 0xFFFFFF);
  img.AssignBitmap(bmp.get());
  int32_t w = 0, h = 0;
  img.GetContentsWH(w, h, true);
  EXPECT_EQ(w, 20 * 1440);
  // The picture is 20 x 30 inches. It needs a factor of 6.5 / 20 = 0.325 for the width and 9 / 30
  // = 0.3 for the height. The smaller one wins, so both sides are scaled by 0.3 and the
  // proportions stay.
  img.GetContentsWH(w, h, false);
  EXPECT_EQ(w, 20 * 1440 * 3 / 10);
  EXPECT_EQ(h, 30 * 1440 * 3 / 10);
  img.SetWidthTW(1000);
  img.SetHeightTW(500);
  // 1000 x 500 has to fit into 500 x 500 with its proportions kept, so the width decides and the
  // height becomes 250.
  img.ScaleWH(500, 500, false);
  EXPECT_EQ(img.WidthTW(), 500);
  EXPECT_EQ(img.HeightTW(), 250);
  // An object made with a graphic holds a copy of it.
  std::unique_ptr<TZqObject> made = TZqObject::CreateImage(&doc, bmp.get());
  ASSERT_NE(made->Graphic(), nullptr);
  EXPECT_NE(made->Graphic(), bmp.get());
  EXPECT_EQ(made->Graphic()->Width(), 20 * 96);
}

TEST(EmbeddedHelpers, CheckboxBase64AndUnits) {
  TZqTextObj box;
  box._SetObjType(zqobjTextObject);
  box.SetName(u"FORMCHECKBOX");
  struct Case {
    const char16_t* params;
    bool value;
    const char16_t* set;  // after setting the opposite
  } cases[] = {{u"ON", true, u"off"},     {u"yes", true, u"no"}, {u"T", true, u"F"},
               {u"1", true, u"0"},        {u"0", false, u"1"},   {u"nein", false, u"true"},
               {u"false", false, u"true"}};
  for (const Case& c : cases) {
    box.SetParams(c.params);
    EXPECT_EQ(ZqGetCheckboxValue(&box, false), c.value) << Utf8Encode(c.params);
    // The new value is written in the style of the old one: "yes" becomes "no" and "T" becomes
    // "F". A word that is not known, such as "nein", reads as false and is replaced by "true".
    ZqSetCheckboxValue(&box, !c.value);
    EXPECT_EQ(box.Params(), c.set) << Utf8Encode(c.params);
  }
  TZqTextObj other;
  // An object that is not a checkbox reads as false even with true as the second argument, while
  // setting it throws.
  EXPECT_FALSE(ZqGetCheckboxValue(&other, true));
  try {
    ZqSetCheckboxValue(&other, true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Object is not FORMCHECKBOX!");
  }

  TMemoryStream in, out;
  // The line break and the "!" are skipped, which leaves TWFu and TWE. The first group gives
  // "Man"; the second lacks its padding but still gives the two bytes "Ma".
  const std::string text = "TW\r\nFu!TWE";
  in.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  EXPECT_EQ(ZqBase64DecodeStream(in, out), 5);
  EXPECT_EQ(embedded_test::StringOf(out), "ManMa");

  // An inch is 1440 twips or 914400 EMU, so one twip is 635 EMU and whole twips convert without
  // loss.
  EXPECT_EQ(ZqTwipsToEMU(1440), 914400);
  EXPECT_EQ(ZqEMUToTwips(914400), 1440);
  EXPECT_EQ(ZqFloatToText(1.005e3), u"1005.00");
  EXPECT_EQ(ZqTwipsToInchText(2160), u"1.50in");
  EXPECT_DOUBLE_EQ(ZqTextToFloat(u"2.25"), 2.25);
}

// ====================================================== the text object

TEST_F(EmbeddedObject, TextObjectRegistersItsObjectWhereItBelongs) {
  TZqTextObj* txt = ObjectInBody();
  auto img = Png();
  TZqOImage* raw = img.get();
  // The raw pointer passes to the text object, which registers it with the document. The pointer
  // kept in raw stays usable because the document holds the object from here on.
  txt->SetObjRef(img.release());
  EXPECT_EQ(txt->ObjType(), zqobjImage);
  EXPECT_EQ(doc.ReferencedObjects(), std::vector<TZqObject*>{raw});
  EXPECT_EQ(raw->OwnedBy(), &doc);
  EXPECT_TRUE(txt->IsImage());
  EXPECT_TRUE(txt->IsBitmap());
  EXPECT_TRUE(doc.VerifyZqObject(raw));
  raw->SetFileName(u"Pic.PNG");
  TZqObject* found = nullptr;
  EXPECT_TRUE(doc.LocateZqObject(found, u"pic.png"));
  EXPECT_EQ(found, raw);

  // An object that left the document's list is no longer reported.
  doc.ReferencedObjects().clear();
  EXPECT_EQ(txt->ObjRef(), nullptr);
  doc.ReferencedObjects().push_back(raw);

  // With the option the shared properties own the objects.
  doc.SetFormatOptionsEx(doc.FormatOptionsEx() | zqfStoreZqObjectsInRTFDataProps);
  TZqTextObj* second = ObjectInBody();
  auto box = std::make_unique<TZqORTFTextBox>(&doc);
  TZqORTFTextBox* boxRaw = box.get();
  second->SetObjRef(box.release());
  EXPECT_EQ(boxRaw->OwnedBy(), &props);
  EXPECT_TRUE(props.VerifyWPObject(boxRaw));
  // A text box is no picture. It counts as one only if the caller passes true to include such
  // objects.
  EXPECT_FALSE(second->IsImage(false));
  EXPECT_TRUE(second->IsImage(true));
  props.ReferencedObjects().clear();
  // Here a lost object raises an exception, whereas in the document's own list above it just read
  // as null.
  EXPECT_THROW(second->ObjRef(), Exception);
  props.ReferencedObjects().push_back(boxRaw);
  doc.SetFormatOptionsEx(doc.FormatOptionsEx() & ~zqfStoreZqObjectsInRTFDataProps);

  // A detached text object without a document refuses; the caller keeps
  // the object.
  TZqTextObj detached;
  auto keep = std::make_unique<TZqObject>(&doc);
  // The pointer is passed with get and not release: when the call throws, keep still owns the
  // object and frees it.
  EXPECT_THROW(detached.SetObjRef(keep.get()), Exception);
  EXPECT_EQ(detached.ObjRefRaw(), nullptr);
}

TEST_F(EmbeddedObject, CopiesShareWithinADocumentAndCopyAcross) {
  TZqTextObj* txt = ObjectInBody();
  txt->SetObjRef(Png(5, 4).release());
  TParagraph* here = doc.Get(zqIsBody, zqraOnAllPages, u"")->AppendNewPar(true);
  std::unique_ptr<TZqTextObj> same = txt->CreateCopy(here);
  // Inside one document both text objects refer to the same object, so its data is not doubled.
  EXPECT_EQ(same->ObjRefRaw(), txt->ObjRefRaw());

  TZqRTFProps otherProps;
  TZqRTFDataCollectionBase other(&otherProps);
  TParagraph* there = other.Get(zqIsBody, zqraOnAllPages, u"")->AppendNewPar(true);
  std::unique_ptr<TZqTextObj> copy = txt->CreateCopy(there);
  ASSERT_NE(copy->ObjRefRaw(), nullptr);
  EXPECT_NE(copy->ObjRefRaw(), txt->ObjRefRaw());
  // The new object is listed in the other document as soon as the copy is made, before the copy is
  // appended to a paragraph.
  EXPECT_EQ(other.ReferencedObjects(), std::vector<TZqObject*>{copy->ObjRefRaw()});
  ASSERT_NE(copy->ObjRefRaw()->Graphic(), nullptr);
  EXPECT_EQ(copy->ObjRefRaw()->Graphic()->Width(), 5);
  there->Append(std::move(copy), 0);
  EXPECT_TRUE(there->GetObjectRef(0)->IsImage());
}

TEST_F(EmbeddedObject, LoadingIntoATextObject) {
  TZqTextObj* txt = ObjectInBody();
  TMemoryStream s;
  Fill(s, PngBytes(96, 48));
  // The extension is taken from the path, though the bytes come from the stream and no such file
  // is opened.
  ASSERT_TRUE(txt->LoadObjFromStream(u"c:/pictures/photo.png", &s, nullptr));
  EXPECT_EQ(txt->ObjType(), zqobjImage);
  // At 96 pixels per inch a pixel is 15 twips, so 96 x 48 pixels become 1440 x 720.
  EXPECT_EQ(txt->Width(), 1440);
  EXPECT_EQ(txt->Height(), 720);
  EXPECT_EQ(txt->ObjRef()->FileExtension(), u"PNG");
  // Within 5 twips of the contents nothing changes.
  txt->SetWidth(1443);
  EXPECT_FALSE(txt->GetWHFromContents());
  EXPECT_TRUE(txt->GetWHFromContents(2.0));
  EXPECT_EQ(txt->Width(), 2880);
  // 48 pixels at 96 per inch are 720 twips. The height is given as 0, so it follows the
  // proportions and becomes 360.
  EXPECT_TRUE(txt->ScaleWHScreen(48, 0, 96));
  EXPECT_EQ(txt->Width(), 720);
  EXPECT_EQ(txt->Height(), 360);
  // No class for the extension, an unknown file, no stream.
  EXPECT_FALSE(txt->LoadObjFromStream(u"xyz", &s, nullptr));
  EXPECT_FALSE(txt->LoadObjFromFile(u"/nonexistent/file.png", nullptr));
  EXPECT_FALSE(txt->LoadObjFromStream(u"png", nullptr, nullptr));
  TZqTextObj loose;
  EXPECT_THROW(loose.LoadObjFromStream(u"png", &s, nullptr), Exception);

  auto bmp = embedded_test::Filled(10, 20, 0xFF0000);
  TZqTextObj* second = ObjectInBody();
  ASSERT_TRUE(second->LoadObjFromGraphic(bmp.get(), nullptr));
  EXPECT_EQ(second->Height(), 300);
  // Two objects, the photo and this bitmap: the failed loads in between left none behind.
  EXPECT_EQ(doc.ReferencedObjects().size(), 2u);

  // The binary form in Base64, under an old class name.
  auto img = Png(4, 4);
  TMemoryStream vcl;
  img->SaveVCL(vcl, nullptr);
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  const uint8_t* p = vcl.Memory();
  // Three bytes make four digits of six bits each. When the last group is short, "=" takes the
  // place of the missing digits.
  for (int64_t i = 0; i < vcl.Size(); i += 3) {
    uint32_t v = p[i] << 16;
    if (i + 1 < vcl.Size()) v |= p[i + 1] << 8;
    if (i + 2 < vcl.Size()) v |= p[i + 2];
    b64 += kAlphabet[v >> 18 & 63];
    b64 += kAlphabet[v >> 12 & 63];
    b64 += i + 1 < vcl.Size() ? kAlphabet[v >> 6 & 63] : '=';
    b64 += i + 2 < vcl.Size() ? kAlphabet[v & 63] : '=';
  }
  TZqTextObj* third = ObjectInBody();
  // The mode has to be set before loading, because the name is given while the object is loaded.
  // The saved image had none.
  third->SetMode(TZqTextObjModes{zqobjCreateAutoName});
  TZqObject* loaded = third->LoadVCLBase64(u"TZqOImage", b64);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->objname().rfind(u"_AUTO_", 0), 0u);
  ASSERT_NE(loaded->Graphic(), nullptr);
  EXPECT_EQ(loaded->Graphic()->Width(), 4);
  EXPECT_EQ(third->LoadVCLBinary(u"NoSuchClass", &vcl), nullptr);
}

// An object whose natural size cannot be taken.
class TBrokenObject : public TZqObject {
public:
  static constexpr const char16_t* kClassName = u"TBrokenObject";
  using TZqObject::TZqObject;
  UnicodeString ClassName() const override { return kClassName; }
  static bool UseForExtension(const UnicodeString& ext) { return SameText(ext, u"BROKEN"); }
  bool LoadFromStream(TStream&) override { return true; }
  void GetContentsWH(int32_t&, int32_t&, bool) override { throw Exception("no size"); }
};

TEST_F(EmbeddedObject, FailedLoadAfterLinkingLeavesNoTrace) {
  ZqGlobalEnviroment()->RegisterZqObject({ZqObjectClassOf<TBrokenObject>()});
  TZqTextObj* txt = ObjectInBody();
  TMemoryStream s;
  Fill(s, {1, 2, 3, 4, 5, 6});
  // The exception from GetContentsWH does not reach the caller; it comes back as false, and both
  // the document and the text object drop their references.
  EXPECT_FALSE(txt->LoadObjFromStream(u"broken", &s, nullptr));
  EXPECT_TRUE(doc.ReferencedObjects().empty());
  EXPECT_EQ(txt->ObjRefRaw(), nullptr);
  // The registration is global, so it is taken back to keep other tests from finding this class.
  ZqGlobalEnviroment()->UnRegisterZqObject({ZqObjectClassOf<TBrokenObject>()});
}

// Records the draw rectangles an engine is told to forget.
class DrawingEngine : public container_test::RecordingEngine {
public:
  void RemoveDrawRect(TObject* obj) override { removed.push_back(obj); }
  std::vector<TObject*> removed;
};

TEST_F(EmbeddedObject, UnlinkAndClearReleaseObjects) {
  DrawingEngine drawing;
  TZqTextObj* txt = ObjectInBody();
  txt->SetObjRef(Png().release());
  TZqObject* obj = txt->ObjRef();
  obj->SetUsedInMemo(&drawing);
  TParagraph* par = txt->ParentPar();
  // Unlink returns a bare pointer that the caller has to own. The embedded object is not freed
  // with it, as it belongs to the document, so obj can still be read below.
  std::unique_ptr<TZqTextObj> owned(txt->Unlink());
  // An engine keeps the place where it drew the object. Unlinking has to tell it to forget that
  // place and then clear the object's link to it.
  EXPECT_EQ(drawing.removed, std::vector<TObject*>{obj});
  EXPECT_EQ(obj->UsedInMemo(), nullptr);
  (void)par;
  // The document frees its objects when it is cleared.
  doc.Clear(false, false);
  EXPECT_TRUE(doc.ReferencedObjects().empty());
}

TEST_F(EmbeddedObject, UpdateObjWidthsAndTextBoxBlocks) {
  TZqTextObj* txt = ObjectInBody();
  txt->SetObjRef(Png(48, 24).release());
  txt->SetMode(TZqTextObjModes{zqobjImageNotLoaded});
  TZqTextObj* untouched = ObjectInBody();
  untouched->SetObjRef(txt->ObjRef());
  // The second argument is a mask of modes. Only text objects that carry one of them are resized:
  // txt has the bit and becomes 720 x 360 twips, while the other one shares the image but keeps
  // its width of 0.
  doc.UpdateObjWidths(txt->ObjRef(), 1u << zqobjImageNotLoaded);
  EXPECT_EQ(txt->Width(), 720);
  EXPECT_EQ(txt->Height(), 360);
  EXPECT_FALSE(txt->Mode().Contains(zqobjImageNotLoaded));
  EXPECT_EQ(untouched->Width(), 0);
  EXPECT_TRUE(txt->ParentPar()->prop.Contains(paprMustReformat));

  TZqTextObj* boxObj = ObjectInBody();
  auto box = std::make_unique<TZqORTFTextBox>(&doc);
  box->Setobjname(u"box1");
  TZqORTFTextBox* raw = box.get();
  boxObj->SetObjRef(box.release());
  TZqRTFDataBlock* block = nullptr;
  // No block has the name of the box yet, so the call fails and leaves block null.
  EXPECT_FALSE(GetTextObjBlock(boxObj, block));
  EXPECT_EQ(block, nullptr);
  // Box and text belong together only by name: a named block called "box1" is enough to connect
  // them.
  TZqRTFDataBlock* made = doc.Append(zqIsOwnerSelected, zqraNamed, u"box1");
  EXPECT_TRUE(GetTextObjBlock(boxObj, block));
  EXPECT_EQ(block, made);
  EXPECT_TRUE(IsTextObjInBlock(boxObj, made));
  EXPECT_FALSE(IsTextObjInBlock(txt, made));
  EXPECT_FALSE(IsTextObjInBlock(nullptr, made));
  EXPECT_EQ(raw->GetRTFDataBlock(), made);
}

TEST_F(EmbeddedObject, PaintGoesThroughTheInstalledPainter) {
  auto img = Png();
  TCanvas* seenCanvas = nullptr;
  int32_t seenX = 0, seenY = 0;
  RECT seenRect{};
  // The hook receives the vertical resolution before the horizontal one, the reverse of PaintEx
  // below. The two different values, 300 and 200, would reveal a swap.
  ZqPaintObjectHook = [&](TZqObject* obj, TCanvas* canvas, const RECT& r, IZqRTFEngine*,
                          int32_t yres, int32_t xres, const TZqTextObjectPaintModes& modes,
                          TZqTextObj*) {
    EXPECT_EQ(obj, img.get());
    EXPECT_TRUE(modes.Contains(zqPaintObjInEditor));
    seenCanvas = canvas;
    seenX = xres;
    seenY = yres;
    seenRect = r;
  };
  auto bmp = embedded_test::Filled(40, 40, 0xFFFFFF);
  img->PaintEx(&bmp->Canvas(), RECT{1, 2, 30, 40}, nullptr,
               TZqTextObjectPaintModes{zqPaintObjInEditor}, 300, 200, nullptr);
  // The hook refers to local variables, so it is removed before they go out of scope. This also
  // sets up the last check, which paints without it.
  ZqPaintObjectHook = nullptr;
  EXPECT_EQ(seenCanvas, &bmp->Canvas());
  EXPECT_EQ(seenX, 300);
  EXPECT_EQ(seenY, 200);
  EXPECT_EQ(seenRect.right, 30);
  EXPECT_EQ(img->CanvasXRes(), 300);
  // Without the painter nothing is drawn.
  img->PaintEx(&bmp->Canvas(), RECT{0, 0, 40, 40}, nullptr, {}, 96, 96, nullptr);
  EXPECT_EQ(bmp->Canvas().Pixels(20, 20), 0xFFFFFF);
}

}  // namespace

namespace {

// Records where it is painted.
class TRecordingObject : public TZqObject {
public:
  using TZqObject::TZqObject;
  // PaintAsBackground works out the rectangles and calls Paint for each one, so overriding it
  // shows the layout without any drawing.
  void Paint(TCanvas*, const RECT& r, TZqTextObj*, const TZqTextObjectPaintModes&) override {
    painted.push_back(r);
  }
  std::vector<RECT> painted;
};

// A class whose objects cannot be made.
class TUnmakeable : public TZqObject {
public:
  static constexpr const char16_t* kClassName = u"TUnmakeable";
  // The constructor always throws, so each attempt to make the object can be noticed from outside.
  explicit TUnmakeable(TZqRTFDataCollectionBase* doc) : TZqObject(doc) {
    throw Exception("cannot be made");
  }
  static bool UseForExtension(const UnicodeString& ext) { return SameText(ext, u"NOPE"); }
};

TEST_F(EmbeddedObject, BackgroundTilesFitsAndCentres) {
  TRecordingObject obj(&doc);
  obj.SetWidthTW(1440);
  obj.SetHeightTW(720);
  auto bmp = embedded_test::Filled(300, 200, 0xFFFFFF);
  // At 96 pixels per inch the object is 96 x 48. Tiles start at the canvas origin, so columns 0,
  // 96 and 192 and rows 0, 48 and 96 are needed to cover the area: nine in all.
  const RECT area{10, 10, 200, 100};
  obj.PaintAsBackground(&bmp->Canvas(), area, 0, 0, nullptr, 1, {}, 96, 96, nullptr, 0, false);
  ASSERT_EQ(obj.painted.size(), 9u);  // 96 x 48 tiles from the origin
  EXPECT_EQ(obj.painted[0].left, 0);
  EXPECT_EQ(obj.painted[8].left, 192);
  EXPECT_EQ(obj.painted[8].top, 96);
  obj.painted.clear();
  // Fitted keeping the aspect ratio, centred both ways.
  obj.PaintAsBackground(&bmp->Canvas(), area, 0, 0, nullptr, 2 | 0x10 | 0x80, {}, 96, 96, nullptr,
                        0, false);
  ASSERT_EQ(obj.painted.size(), 1u);
  // The area is 190 x 90 and the object twice as wide as high, so the height decides: 180 x 90.
  // The 10 spare columns are split, which puts the left edge at 10 + 5 = 15.
  EXPECT_EQ(obj.painted[0].left, 15);
  EXPECT_EQ(obj.painted[0].right, 195);
  EXPECT_EQ(obj.painted[0].top, 10);
  EXPECT_EQ(obj.painted[0].bottom, 100);
  obj.painted.clear();
  // Cell images paint only in cells; a later line of the paragraph paints
  // nothing.
  obj.PaintAsBackground(&bmp->Canvas(), area, 0, 0, nullptr, 0x100, {}, 96, 96, nullptr, 0, false);
  obj.PaintAsBackground(&bmp->Canvas(), area, 0, 0, nullptr, 0x200, {}, 96, 96, nullptr, 2, false);
  EXPECT_TRUE(obj.painted.empty());
}

TEST_F(EmbeddedObject, AnExtensionThatFailedIsNotTriedAgain) {
  ZqGlobalEnviroment()->RegisterZqObject({ZqObjectClassOf<TUnmakeable>()});
  EXPECT_THROW(ZqObjectForExtension(&doc, u"nope"), Exception);
  // The first attempt threw and the extension was noted as failed, without regard to case. The
  // second returns null and does not reach the constructor, which would have thrown again.
  EXPECT_EQ(ZqObjectForExtension(&doc, u"NOPE"), nullptr);
  ZqGlobalEnviroment()->UnRegisterZqObject({ZqObjectClassOf<TUnmakeable>()});
  // The list of failed extensions is shared by all documents, so it is emptied before the test
  // goes on.
  ZqClearFailedObjectExtensions();
  auto obj = ZqObjectForExtension(&doc, u"png");
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->ClassName(), u"TZqOImage");
  EXPECT_EQ(obj->CreatedForClassName(), u"png");
}

}  // namespace
