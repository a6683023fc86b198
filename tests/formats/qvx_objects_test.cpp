// Objects in the native format: images the document keeps out, images
// saved into a folder, stored block contents and text boxes, which use the
// format as their default.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "source/formats/qvx/ZqIOQuorvex.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqRTFContents.h"
#include "tests/formats/rtf_roundtrip_support.h"
#include "tests/model/embedded_test_support.h"

namespace {

// Image and text box tests share this fixture's in-memory document. Picture puts a PNG object into
// a paragraph, and SaveWith runs a writer built by the test over the body and returns the bytes.
// Results are judged by searching those bytes for tags, by counting files in a temporary folder,
// or by comparing block dumps taken before saving and after reading. The save hooks sit on the
// document rather than on a writer, so they apply to the native and the RTF writer alike and stay
// set from one save to the next.
class QvxObjects : public rtf_roundtrip::RtfDocument {
protected:
  TZqTextObj* Picture(TParagraph* par) {
    TZqTextObj* image = par->AppendNewObject(zqobjImage, 0);
    TMemoryStream png;
    embedded_test::Fill(png, embedded_test::PngBytes());
    EXPECT_TRUE(image->LoadObjFromStream(u"PNG", &png, &doc));
    image->SetWidth(1440);
    image->SetHeight(1080);
    return image;
  }
  // The writer comes from the caller so that its state, such as ProcessedImageCount, can still be
  // read after the save.
  std::string SaveWith(TZqCustomTextWriter& writer, const std::u16string& format) {
    writer.SetOptions(format);
    TMemoryStream stream;
    EXPECT_TRUE(writer.WriteText(stream, Body(), 0, 0, nullptr, nullptr));
    return formats_test::StreamBytes(stream);
  }
};

TEST_F(QvxObjects, AVetoKeepsImagesOutOfBothFormats) {
  Picture(Par(u"pic "));
  int asked = 0;
  int after = 0;
  doc.FOnPrepareImageforSaving = [&](TZqRTFDataCollectionBase*, TZqCustomTextWriter*,
                                     TZqTextObj* obj, bool& DontSave) {
    // One image and two vetoed saves, one per format, bring this to 2.
    ++asked;
    DontSave = obj->ObjType() == zqobjImage;
  };
  doc.FAfterImageSaving = [&](TZqRTFDataCollectionBase*, TZqCustomTextWriter*, TZqTextObj*) {
    ++after;
  };
  TQUORVEXWriter qvx(&doc);
  const std::string vetoed = SaveWith(qvx, u"QVX");
  EXPECT_EQ(vetoed.find("<txtobj"), std::string::npos) << vetoed;
  TZqRTFWriter rtf(&doc);
  const std::string rtfVetoed = SaveWith(rtf, u"RTF");
  EXPECT_EQ(rtfVetoed.find("\\pict"), std::string::npos);
  EXPECT_EQ(rtfVetoed.find("\\quorvex"), std::string::npos);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(after, 0);

  // The internal hook answers first; when it keeps the image the public
  // event is not asked.
  doc.InternOnPrepareImageforSaving = [&](TZqRTFDataCollectionBase*, TZqCustomTextWriter*,
                                          TZqTextObj*, bool& DontSave) { DontSave = true; };
  // This replacement leaves DontSave alone, so a call to it would show up as asked reaching 3 and
  // would not by itself keep the image out.
  doc.FOnPrepareImageforSaving = [&](TZqRTFDataCollectionBase*, TZqCustomTextWriter*,
                                     TZqTextObj*, bool&) { ++asked; };
  TQUORVEXWriter again(&doc);
  EXPECT_EQ(SaveWith(again, u"QVX").find("<txtobj"), std::string::npos);
  EXPECT_EQ(asked, 2);

  // With the internal hook gone only the non-vetoing public event is left, so this save writes the
  // one image and after goes from 0 to 1.
  doc.InternOnPrepareImageforSaving = nullptr;
  TQUORVEXWriter kept(&doc);
  const std::string written = SaveWith(kept, u"QVX");
  EXPECT_NE(written.find("<txtobj"), std::string::npos);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(kept.ProcessedImageCount(), 1);
}

TEST_F(QvxObjects, AnImageFolderGetsNumberedFiles) {
  // The process id keeps parallel runs apart. The folder is emptied first because its files are
  // counted below.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("qvx_images_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  TParagraph* par = Par(u"two ");
  Picture(par);
  Picture(par);
  const std::u16string folder = Utf8Decode(dir.string() + "/");
  UnicodeString first;
  UnicodeString second;
  {
    TQUORVEXWriter writer(&doc);
    writer.SetOptions(u"QVX-imgpath:\"" + folder + u"\"");
    bool dontSave = false;
    // The text "two " fills positions 0 to 3, so the two pictures sit at 4 and 5. One writer saves
    // both and has to give them different names.
    writer.SaveImageObject(par->GetObjectRef(4), dontSave, first);
    writer.SaveImageObject(par->GetObjectRef(5), dontSave, second);
    EXPECT_FALSE(dontSave);
  }
  EXPECT_NE(first, second);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++files;
    EXPECT_NE(entry.path().filename().string().find("_000"), std::string::npos)
        << entry.path();
  }
  EXPECT_EQ(files, 2u);

  // Beside a named document, the images take the document's name.
  const std::filesystem::path beside = dir / "letter";
  std::filesystem::create_directories(beside);
  {
    TQUORVEXWriter writer(&doc);
    // A lone backslash as image folder: the folder of the document.
    writer.SetOptions(u"QVX-imgpath:\"\\\"");
    // The path has to be set before the save, as both the folder and the stem "letter" are taken
    // from it.
    writer.FilenameAndPath = Utf8Decode((beside / "letter.qvx").string());
    bool dontSave = false;
    UnicodeString name;
    writer.SaveImageObject(par->GetObjectRef(4), dontSave, name);
    EXPECT_EQ(Utf8Encode(name).rfind("./letter_0001", 0), 0u) << Utf8Encode(name);
    // The name is relative to the document's folder; dropping the two characters "./" leaves the
    // bare file name to look up there.
    name = name.substr(2);
    EXPECT_TRUE(std::filesystem::exists(beside / Utf8Encode(name)));
  }
  std::filesystem::remove_all(dir);
}

TEST_F(QvxObjects, StoredBlockContentsKeepATableAndAnImage) {
  Par(u"before");
  Table(2, 2);
  Picture(Par(u"pic "));
  const std::string before = formats_test::DumpBlock(Body());
  TZqRTFDataContents contents(Body());
  EXPECT_EQ(contents.FFormat, u"QUORVEX");
  const AnsiString saved = contents.AsString();
  EXPECT_NE(std::string_view(saved).find("<!Quorvex_Format"), std::string_view::npos);
  TZqRTFDataBlock* other = doc.Append(zqIsOwnerSelected, zqraNamed, u"copy");
  TZqRTFDataContents copy(other);
  copy.SetAsString(saved);
  // The two blocks differ in kind and name, yet the dumps can be equal because they show contents
  // only.
  EXPECT_EQ(formats_test::DumpBlock(other), before) << saved;
  // The image came back with its data.
  bool hasData = false;
  // Next also goes down into table cells. A position without an object gives null and is skipped,
  // and one object that holds data is enough.
  for (TParagraph* p = other->FirstPar(); p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (TZqTextObj* obj = p->GetObjectRef(i)) hasData = hasData || obj->ObjRef() != nullptr;
    }
  }
  EXPECT_TRUE(hasData);
}

TEST_F(QvxObjects, ATextBoxSavedAsObjectGivesBackItsBlock) {
  TParagraph* par = Par(u"box ");
  TZqTextObj* holder = par->AppendNewObject(zqobjImage, 0);
  auto box = std::make_unique<TZqORTFTextBox>(&doc);
  box->Setobjname(u"box1");
  // Taken before release, which leaves box empty.
  TZqORTFTextBox* raw = box.get();
  holder->SetObjRef(box.release());
  // The block bears the same name as the box, and the assertion below makes sure that the box
  // finds it.
  TZqRTFDataBlock* block = doc.Append(zqIsOwnerSelected, zqraNamed, u"box1");
  // The angle brackets would read as a tag if they were saved unescaped.
  block->FirstPar()->Insert(0, u"inside <the> box", 0);
  TParagraph* table = TParagraph::CreateTable(block->LastPar());
  TParagraph* row = table->AppendNewRow(true);
  row->AppendNewCell(true)->Insert(0, u"c1", 0);
  row->AppendNewCell(true)->Insert(0, u"c2", 0);
  block->AppendNewPar(true)->Insert(0, u"after", 0);
  ASSERT_EQ(raw->GetRTFDataBlock(), block);
  const std::string inside = formats_test::DumpBlock(block);

  TMemoryStream data;
  raw->SaveVCL(data, nullptr);
  // Reading starts at the current position, which saving has left at the end.
  data.SetPosition(0);
  // Read into another document's text object.
  container_test::Document* self = this;
  (void)self;
  // Declared before the collection that points to it, so that it is destroyed after it.
  TZqRTFProps otherProps;
  TZqRTFDataCollectionBase other(&otherProps);
  TParagraph* target = other.Get(zqIsBody, zqraOnAllPages, u"")->FirstPar();
  TZqTextObj* obj = target->AppendNewObject(zqobjImage, 0);
  TZqObject* loaded = obj->LoadVCLBinary(u"TZqORTFTextBox", &data);
  ASSERT_NE(loaded, nullptr);
  TZqRTFDataBlock* back = loaded->GetRTFDataBlock();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(formats_test::DumpBlock(back), inside);
}

}  // namespace
