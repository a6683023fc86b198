// A data container that holds only files (no picture of its own, as the
// main window's Insert Embedded Data makes it) saved and loaded again in
// RTF and in the native format: the container comes back with its files'
// bytes, name, parameters and icon, and the picture after it is kept.
#include <gtest/gtest.h>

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
  static std::string Payload() {
    std::string bytes;
    for (int i = 0; i < 600; ++i) bytes.push_back(static_cast<char>((i * 7 + 3) & 0xFF));
    return bytes;
  }

  void Build() {
    TParagraph* par = Par(u"before ");
    auto container = std::make_unique<TZqODataContainer>(&doc);
    TMemoryStream file;
    const std::string payload = Payload();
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

INSTANTIATE_TEST_SUITE_P(Formats, DataContainerRoundTrip, ::testing::Values(u"RTF", u"QVX"),
                         [](const ::testing::TestParamInfo<const char16_t*>& info) {
                           return Utf8Encode(info.param);
                         });

}  // namespace
