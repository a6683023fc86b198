// A data container that holds only files (no picture of its own, as the
// main window's Insert Embedded Data makes it) saved and loaded again in
// RTF and in the native format: the container comes back with its files'
// bytes, name, parameters and icon, and the picture after it is kept.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "source/formats/qvx/ZqIOQuorvex.h"
#include "source/model/ZqODataContainer.h"
#include "tests/formats/rtf_roundtrip_support.h"
#include "tests/model/embedded_test_support.h"

namespace {

class DataContainerRoundTrip : public rtf_roundtrip::RtfDocument,
                               public ::testing::WithParamInterface<const char16_t*> {
protected:
  // Every byte value, so that nothing is taken for text on the way.
  static std::string Payload(size_t size = 600) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3 + i / 251) & 0xFF);
    return bytes;
  }

  void Build(size_t payloadSize = 600) {
    TParagraph* par = Par(u"before ");
    auto container = std::make_unique<TZqODataContainer>(&doc);
    TMemoryStream file;
    const std::string payload = Payload(payloadSize);
    file.WriteBuffer(payload.data(), static_cast<int64_t>(payload.size()));
    AnsiString streamName;
    container->AddDataStream(&file, 0, streamName, u"archive.zip", 0);
    container->SetIcon(zqemPushPin);
    container->AddParam(u"Contents", u"archive.zip");
    container->SetUniFileName(u"archive.zip");
    TZqTextObj* holder = par->AppendNewObject(zqobjImage, 0);
    holder->SetWidth(1440);
    holder->SetHeight(1440);
    holder->SetObjRef(container.release());
    par->Insert(par->CharCount, u" after", 0);
    // A picture behind it: reading the container must not take it away.
    TParagraph* next = Par(u"pic ");
    TZqTextObj* image = next->AppendNewObject(zqobjImage, 0);
    TMemoryStream png;
    embedded_test::Fill(png, embedded_test::PngBytes());
    ASSERT_TRUE(image->LoadObjFromStream(u"PNG", &png, &doc));
    image->SetWidth(720);
    image->SetHeight(540);
  }

  // The objects of the body, in text order.
  std::vector<TZqTextObj*> Objects() {
    std::vector<TZqTextObj*> found;
    for (TParagraph* p = Body()->FirstPar(); p != nullptr; p = p->Next()) {
      for (int32_t i = 0; i < p->CharCount; ++i) {
        if (p->IsCharObject(i)) found.push_back(p->GetObjectRef(i));
      }
    }
    return found;
  }
};

TEST_P(DataContainerRoundTrip, KeepsTheFilesTheirNameAndThePictureAfter) {
  Build();
  if (HasFatalFailure()) return;
  const std::string saved = Save(GetParam());
  ASSERT_TRUE(Load(saved, GetParam()));

  const std::vector<TZqTextObj*> objects = Objects();
  ASSERT_EQ(objects.size(), 2u) << saved;
  auto* container = dynamic_cast<TZqODataContainer*>(objects[0]->ObjRef());
  ASSERT_NE(container, nullptr) << "no data container came back\n" << saved;
  EXPECT_EQ(objects[0]->Width(), 1440);
  EXPECT_EQ(objects[0]->Height(), 1440);
  EXPECT_EQ(container->UniFileName(), u"archive.zip");
  EXPECT_EQ(container->Icon(), zqemPushPin);
  EXPECT_EQ(container->Params().Text(), u"Contents=archive.zip\r\n");
  TMemoryStream* stream = container->GetOLEData(TZqODataContainer::StreamNameForMode(0));
  ASSERT_NE(stream, nullptr);
  const std::string bytes = formats_test::StreamBytes(*stream);
  ASSERT_GT(bytes.size(), static_cast<size_t>(ZqDataElementHeaderSize));
  EXPECT_EQ(bytes.substr(ZqDataElementHeaderSize), Payload());
  EXPECT_EQ(bytes.substr(12, 15), "application-zip");

  // The picture after the container is still a picture.
  ASSERT_NE(objects[1]->ObjRef(), nullptr) << saved;
  EXPECT_EQ(dynamic_cast<TZqODataContainer*>(objects[1]->ObjRef()), nullptr);
  EXPECT_EQ(objects[1]->Width(), 720);
  EXPECT_NE(container_test::Texts(Body()).front().find(u"after"), UnicodeString::npos);
}

// A file larger than a property of the object's form could once hold
// (16 MB) is saved, read back and copied into another document whole.
TEST_P(DataContainerRoundTrip, KeepsAFileOfSeventeenMegabytesThroughSaveLoadAndCopy) {
  constexpr size_t kSize = size_t{17} << 20;
  Build(kSize);
  if (HasFatalFailure()) return;
  const std::string payload = Payload(kSize);
  auto heldBytes = [&](TZqODataContainer& c) {
    TMemoryStream* s = c.GetOLEData(TZqODataContainer::StreamNameForMode(0));
    if (s == nullptr || s->Size() < ZqDataElementHeaderSize) return false;
    return static_cast<size_t>(s->Size()) == ZqDataElementHeaderSize + kSize &&
           std::memcmp(s->Memory() + ZqDataElementHeaderSize, payload.data(), kSize) == 0;
  };
  const std::string saved = Save(GetParam());
  // The file is written once, as bytes: nothing near two bytes a byte
  // (in hexadecimal text, two and the line ends).
  const bool hex = UnicodeString(GetParam()).find(u"nobinary") != UnicodeString::npos;
  EXPECT_LT(saved.size(), hex ? kSize * 5 / 2 : kSize * 3 / 2);
  ASSERT_TRUE(Load(saved, GetParam()));
  const std::vector<TZqTextObj*> objects = Objects();
  ASSERT_EQ(objects.size(), 2u);
  auto* container = dynamic_cast<TZqODataContainer*>(objects[0]->ObjRef());
  ASSERT_NE(container, nullptr);
  EXPECT_TRUE(heldBytes(*container)) << "the file did not come back whole";
  EXPECT_EQ(container->UniFileName(), u"archive.zip");

  // A copy into another document holds the file too.
  TZqRTFProps otherProps;
  TZqRTFDataCollectionBase other(&otherProps);
  std::unique_ptr<TZqObject> copy = container->CreateCopy(&other);
  auto* copied = dynamic_cast<TZqODataContainer*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(heldBytes(*copied)) << "the copy lost the file";
}

// A container with a picture carries its files once: in its own group,
// in binary, and not again beside the picture.
class DataContainerRtf : public rtf_roundtrip::RtfDocument {};

TEST_F(DataContainerRtf, WritesTheFilesOfAContainerWithAPictureOnce) {
  TParagraph* par = Body()->AppendNewPar(true);
  auto container = std::make_unique<TZqODataContainer>(&doc);
  container->SetFileExtension(u"PNG");
  TMemoryStream png;
  embedded_test::Fill(png, embedded_test::PngBytes());
  ASSERT_TRUE(container->LoadFromStream(png));
  const std::string payload = "<<attached file: one copy only>>";
  TMemoryStream file;
  file.WriteBuffer(payload.data(), static_cast<int64_t>(payload.size()));
  AnsiString streamName;
  container->AddDataStream(&file, 0, streamName, u"notes.txt", 0);
  TZqTextObj* holder = par->AppendNewObject(zqobjImage, 0);
  holder->SetWidth(720);
  holder->SetHeight(720);
  holder->SetObjRef(container.release());
  const std::string rtf = SaveRtf();
  EXPECT_EQ(rtf_roundtrip::CountOf(rtf, payload), 1u) << rtf;
  EXPECT_EQ(rtf.find("zqextradata"), std::string::npos);
  EXPECT_NE(rtf.find("\\pngblip"), std::string::npos) << "the picture is still there for others";
}

// RTF with binary data turned off carries the object in hexadecimal text.
INSTANTIATE_TEST_SUITE_P(Formats, DataContainerRoundTrip,
                         ::testing::Values(u"RTF", u"RTF-nobinary,", u"QVX"),
                         [](const ::testing::TestParamInfo<const char16_t*>& info) {
                           std::string name = Utf8Encode(info.param);
                           return name.substr(0, name.find('-')) +
                                  (name.find("nobinary") != std::string::npos ? "Hex" : "");
                         });

}  // namespace
