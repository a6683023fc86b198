/*
 * Checks the text reader's low-level input and the Base64 code. The reader tests place a number, a
 * word or a double-byte character across the end of the first read buffer, and run on a memory
 * stream and on a file. Attach builds the stream and connects the reader, so it has to come before
 * any read. The Base64 tests encode data, read it back and compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/text/ZqIOANSI.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "tests/formats/formats_test_support.h"

namespace {

// The same bytes in memory (read in place) and in a file (read through the
// 8 KB buffer).
class ReaderInput : public formats_test::FormatDocument,
                    public ::testing::WithParamInterface<bool> {
protected:
  ~ReaderInput() override {
    // Closes the file before it is removed; path stays empty in the memory runs.
    stream.reset();
    if (!path.empty()) std::filesystem::remove(path);
  }
  TZqTextReader& Attach(const std::string& bytes) {
    if (GetParam()) {
      path = ::testing::TempDir() + "reader_input_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
      // The name of a parameterized test contains a slash, which would point to a missing
      // directory. The temp directory's own separators are left alone.
      std::replace(path.begin() + static_cast<std::ptrdiff_t>(::testing::TempDir().size()),
                   path.end(), '/', '_');
      {
        TFileStream file(Utf8Decode(path), fmCreate);
        file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
      }
      stream = std::make_unique<TFileStream>(Utf8Decode(path), fmOpenRead);
    } else {
      auto memory = std::make_unique<TMemoryStream>();
      memory->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
      memory->SetPosition(0);
      stream = std::move(memory);
    }
    reader.AttachInputStream(*stream);
    return reader;
  }
  void Skip(int64_t n) {
    for (int64_t i = 0; i < n; ++i) ASSERT_GE(reader.ReadByte(), 0);
  }

  TZqTextReader reader{&doc};
  std::unique_ptr<TStream> stream;
  std::string path;
};

constexpr int64_t kEdge = TZqCustomTextReader::kReadBufferSize;

TEST_P(ReaderInput, NumbersAcrossTheBufferEdge) {
  // The two minus signs end the first buffer and the digits start the next; together they give
  // plus 12.
  Attach(std::string(kEdge - 2, 'x') + "--12-345x1234567890;");
  Skip(kEdge - 2);
  EXPECT_EQ(reader.ReadNumber(), 12);
  EXPECT_EQ(reader.ReadNumber(), -345);
  EXPECT_EQ(reader.ReadByte(), 'x');
  // Nine digits count. The tenth, 0, is read but dropped, since the next byte is the semicolon.
  EXPECT_EQ(reader.ReadNumber(), 123456789);
  EXPECT_EQ(reader.ReadByte(), ';');
  EXPECT_EQ(reader.ReadByte(), -1);
  EXPECT_EQ(reader.ReadNumber(), 0);
}

TEST_P(ReaderInput, ReadUntilCharAndStepBack) {
  Attach(std::string(kEdge - 3, 'x') + "ab;cd\nef;");
  Skip(kEdge - 3);
  EXPECT_EQ(reader.ReadUntilChar(';'), "ab");
  const int64_t before = reader.GetReadPosition();
  // A line break comes before the next semicolon: the result is empty and the position stays where
  // it was.
  EXPECT_EQ(reader.ReadUntilChar(';'), "");
  EXPECT_EQ(reader.GetReadPosition(), before);
  EXPECT_EQ(reader.ReadByte(), 'c');
  reader.StepBack(3);
  EXPECT_EQ(reader.GetReadPosition(), kEdge - 2);
  EXPECT_EQ(reader.ReadByte(), 'b');
  // The next three bytes are ";cd". Case is ignored, "ef" lies beyond them, and neither call moves
  // the position.
  EXPECT_TRUE(reader.LookAheadContains("CD", 3));
  EXPECT_FALSE(reader.LookAheadContains("EF", 3));
  EXPECT_EQ(reader.ReadByte(), ';');
  uint8_t value = 0;
  EXPECT_TRUE(reader.ReadHexByte(value));
  EXPECT_EQ(value, 0xCD);
  EXPECT_FALSE(reader.ReadHexByte(value));
  EXPECT_EQ(reader.ReadByte(), '\n');
  EXPECT_TRUE(reader.ReadHexByte(value));
  EXPECT_EQ(value, 0xEF);
  EXPECT_FALSE(reader.ReadHexByte(value));
  reader.FinishReading();
  if (GetParam()) {
    // The buffer had already taken in the whole file. FinishReading puts the stream back at the
    // first unread byte, the last semicolon, at kEdge + 5.
    EXPECT_EQ(stream->Position(), kEdge + 5);
  }
}

TEST_P(ReaderInput, DoubleBytePairsSplitAtTheEdge) {
  for (int page : {932, 936, 949, 950}) {
    SCOPED_TRACE(page);
    // The lead byte is the last of the first buffer.
    const std::string pair = page == 932   ? "\x82\xA0"
                             : page == 936 ? "\xC4\xE3"
                             : page == 949 ? "\xB0\xA1"
                                           : "\xA4\x40";
    const char16_t expected = page == 932   ? u'\u3042'
                              : page == 936 ? u'\u4F60'
                              : page == 949 ? u'\uAC00'
                                            : u'\u4E00';
    Attach(std::string(kEdge - 1, 'a') + pair + "z");
    // Attach serves here for its stream only; each code page gets a reader of its own, starting at
    // 0.
    TZqTextReader pageReader(&doc);
    pageReader.SetOptions(u"ANSI-codepage" + IntToStr(page));
    stream->SetPosition(0);
    pageReader.ReadBufferInitPos = 0;
    TZqRTFDataBlock* block = pageReader.Parse(*stream);
    const UnicodeString text = block->_FFirstPar()->WideText();
    ASSERT_EQ(text.size(), static_cast<size_t>(kEdge + 1));
    EXPECT_EQ(text[kEdge - 1], expected);
    EXPECT_EQ(text[kEdge], u'z');
    // The next page writes a file of the same name, so this one is closed and removed first.
    stream.reset();
    if (!path.empty()) std::filesystem::remove(path);
  }
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, ReaderInput, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "File" : "Memory");
                         });

class Base64 : public formats_test::FormatDocument {};

TEST_F(Base64, RoundTripsEveryLengthWithoutPadding) {
  for (int n = 0; n <= 300; ++n) {
    SCOPED_TRACE(n);
    TMemoryStream data;
    for (int i = 0; i < n; ++i) {
      const uint8_t b = static_cast<uint8_t>(i * 37 + n);
      data.WriteBuffer(&b, 1);
    }
    TZqTextWriter writer(&doc);
    TMemoryStream out;
    writer.OpenOutput(out);
    ASSERT_TRUE(writer.WriteBase64Encoded(data));
    writer.CloseOutput(out);
    const std::string encoded = formats_test::StreamBytes(out);
    // Three bytes make four characters, and a rest of one or two bytes makes two or three. Each 30
    // groups, a partial one included, add a two-byte line break: 89 bytes give 116 + 3 + 2 = 121.
    const int groups = n / 3;
    const size_t expected = static_cast<size_t>(groups * 4 + (n % 3 ? n % 3 + 1 : 0)) +
                            static_cast<size_t>((groups + (n % 3 ? 1 : 0)) / 30) * 2;
    EXPECT_EQ(encoded.size(), expected);
    EXPECT_EQ(encoded.find('='), std::string::npos);

    // Read back inside a comment, as the tagged formats store it.
    TZqTextReader reader(&doc);
    TMemoryStream in;
    const std::string framed = "<!-- " + encoded + " -->Z";
    in.WriteBuffer(framed.data(), static_cast<int64_t>(framed.size()));
    in.SetPosition(0);
    reader.AttachInputStream(in);
    TMemoryStream decoded;
    EXPECT_EQ(reader.ReadBase64To(decoded), n);
    EXPECT_EQ(formats_test::StreamBytes(decoded), formats_test::StreamBytes(data));
    // Reading the data also consumes the end of the comment, even when n is 0.
    EXPECT_EQ(reader.ReadByte(), 'Z');
  }
}

TEST_F(Base64, ReadsOldPaddedData) {
  TMemoryStream out;
  EXPECT_EQ(ZqBase64DecodeStream("QQ==", out), 1);
  // Decoding goes on after the padding and the line break: 2 + 3 bytes, appended to the A already
  // in out.
  EXPECT_EQ(ZqBase64DecodeStream("QUI=\r\nQUJD", out), 5);
  EXPECT_EQ(formats_test::StreamBytes(out), "AABABC");
}

}  // namespace
