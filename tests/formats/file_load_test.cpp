// Loading a file by name reads it into memory and parses it there; loading
// the open file as a stream reads it through the reader's small buffer.
// Both must build the same document as loading the bytes from memory,
// wherever the buffer's edges fall: inside control words, inside \bin data,
// between the halves of a UTF-16 unit or of a CR LF pair, and at a cut that
// ends the file in the middle of a token.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqReaderWriter.h"
#include "tests/formats/formats_test_support.h"
#include "tests/formats/rtf_test_support.h"

namespace {

constexpr size_t kEdge = TZqCustomTextReader::kReadBufferSize;

// The document as DumpDocument shows it, with the character attributes of
// every run of characters by value.
std::string FullDump(TZqRTFDataCollectionBase& doc) {
  std::string out = formats_test::DumpDocument(doc);
  for (int32_t b = 0; b < doc.Count(); ++b) {
    const TZqRTFDataBlock* block = doc.GetItem(b);
    int32_t n = 0;
    for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next(), ++n) {
      // Attribute arrays without characters are room, not content.
      if (!p->HasAttr() || p->CharCount == 0) continue;
      out += "attrs of " + std::to_string(n);
      uint32_t last = 0xFFFFFFFFu;
      for (int32_t i = 0; i < p->CharCount; ++i) {
        const uint32_t index = p->CharAttr[static_cast<size_t>(i)];
        if (index == last) continue;
        last = index;
        TZqCharAttr ca;
        doc.RTFProps()->Attributes()->GetCharAttr(index & 0xFFFFFF, ca);
        out += " @" + std::to_string(i) + ":" + std::to_string(index >> 24) + "/" +
               std::to_string(ca.Mask());
        for (int32_t code = 1; code <= 16; ++code) {
          if (ca.Has(code)) out += "," + std::to_string(ca.Value(code));
        }
      }
      out += "\n";
    }
  }
  return out;
}

// One way of loading; the dump of what it built, or the error it met.
enum class Way { Memory, FileByName, FileStream };

class FileLoad : public ::testing::Test {
protected:
  void SetUp() override {
    // Of this process alone: other test runs may share the folder.
    dir = ::testing::TempDir() + "file_load_" + std::to_string(getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string LoadDump(Way way, const std::string& bytes, const UnicodeString& format,
                       const std::string& extension) {
    TZqRTFProps props;
    TZqRTFDataCollectionBase doc(&props);
    const std::string path = dir + "/doc" + extension;
    bool loaded = false;
    try {
      switch (way) {
        case Way::Memory: {
          TMemoryStream stream;
          stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
          stream.SetPosition(0);
          loaded = doc.LoadFromStream(stream, format, false);
          break;
        }
        case Way::FileByName:
        case Way::FileStream: {
          {
            TFileStream file(Utf8Decode(path), fmCreate);
            file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
          }
          if (way == Way::FileByName) {
            loaded = doc.LoadFromFile(Utf8Decode(path), format, false);
          } else {
            TFileStream file(Utf8Decode(path), fmOpenRead);
            loaded = doc.LoadFromStream(file, format, false);
          }
          break;
        }
      }
    } catch (const Exception& e) {
      return "error " + Utf8Encode(e.Message());
    }
    return (loaded ? "loaded\n" : "not loaded\n") + FullDump(doc);
  }

  // Loads the bytes the three ways; true when all three built the same.
  void ExpectSameEveryWay(const std::string& bytes, const UnicodeString& format,
                          const std::string& extension, const std::string& what) {
    const std::string memory = LoadDump(Way::Memory, bytes, format, extension);
    const std::string byName = LoadDump(Way::FileByName, bytes, format, extension);
    const std::string stream = LoadDump(Way::FileStream, bytes, format, extension);
    EXPECT_EQ(byName, memory) << what << " (file by name)";
    EXPECT_EQ(stream, memory) << what << " (open file)";
    ++compared;
  }

  std::string dir;
  int compared = 0;
};

// Pads an RTF document behind its "{\rtf1" with an ignored group, so that
// the reader's buffer ends at offset at of the original bytes.
std::string ShiftRTF(const std::string& rtf, size_t at) {
  const std::string head = "{\\rtf1";
  if (rtf.rfind(head, 0) != 0 || at < head.size()) return rtf;
  const std::string open = "{\\*\\zqpad ";
  // Original byte `at` lands on kEdge: head + pad group + rest before it.
  const size_t before = head.size() + open.size() + 1 + (at - head.size());
  if (before >= kEdge) return rtf;
  return head + open + std::string(kEdge - before, 'p') + "}" + rtf.substr(head.size());
}

TEST_F(FileLoad, TheFixturesAreTheSameFromAFileAsFromMemory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(rtf_test::DataPath(""))) {
    if (entry.path().extension() == ".rtf") names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 20u);
  for (const std::string& name : names) {
    const std::string rtf = rtf_test::ReadFile(name);
    // Whole, with the buffer's edge at a dozen places, and cut at those
    // places (mostly inside a word, a number or a group).
    for (size_t k = 0; k <= 12; ++k) {
      const size_t at = 6 + (rtf.size() - 6) * k / 13;
      ExpectSameEveryWay(ShiftRTF(rtf, at), u"AUTO", ".rtf", name + " edge at " + std::to_string(at));
      ExpectSameEveryWay(rtf.substr(0, at), u"AUTO", ".rtf", name + " cut at " + std::to_string(at));
    }
  }
  EXPECT_GE(compared, 20 * 26);
}

TEST_F(FileLoad, BinaryDataIsTheSameAcrossEveryBufferEdge) {
  const std::string png = rtf_test::ReadFile(rtf_test::DataPath("swatch.png"));
  ASSERT_GT(png.size(), 50u);
  // A picture and an ignored destination given as \bin data, the latter
  // holding the bytes that mean most to the reader outside such data.
  const std::string rtf = "{\\rtf1\\ansi start {\\pict\\pngblip\\picw40\\pich20\\bin" +
                          std::to_string(png.size()) + " " + png +
                          "}middle{\\*\\zqdata\\bin9 {}\\}{\\b x}\\'e9after \\par}";
  const size_t picture = rtf.find("\\bin");
  const size_t last = rtf.find("after");
  ASSERT_NE(picture, std::string::npos);
  for (size_t at = picture - 2; at <= last; ++at) {
    ExpectSameEveryWay(ShiftRTF(rtf, at), u"AUTO", ".rtf", "edge at " + std::to_string(at));
  }
  // The data cut short: the file ends inside it.
  for (const size_t at : {picture + 5, picture + 20, picture + 60, last - 12}) {
    ExpectSameEveryWay(ShiftRTF(rtf, 100).substr(0, kEdge + at - 100), u"AUTO", ".rtf",
                       "cut at " + std::to_string(at));
  }
  // The picture really is one: an object in the paragraph.
  const std::string dump = LoadDump(Way::FileByName, rtf, u"AUTO", ".rtf");
  EXPECT_NE(dump.find("start <obj"), std::string::npos) << dump;
  EXPECT_NE(dump.find("middle\xC3\xA9" "after |"), std::string::npos) << dump;
}

TEST_F(FileLoad, PlainTextIsTheSameAcrossEveryBufferEdge) {
  struct Case {
    const char* what;
    UnicodeString format;
    std::string bytes;  // the bytes around the edge
  };
  const std::string utf16 = std::string("a\0\r\0\n\0\xE9\0\x3D\xD8\x00\xDE\\\0b\0\f\0z\0", 20);
  const Case cases[] = {
      {"8-bit", u"ANSI", "ab\r\ncd\\e\xE9\xFC\fx\ny\rz"},
      {"UTF-8", u"ANSI-utf8",
       "ab\r\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\\x\fy\n\nz\xE2\x82\r\xED\xA0\x80\xC3"},
      {"UTF-16", u"UNICODE", utf16},
  };
  for (const Case& c : cases) {
    const bool wide = c.format == u"UNICODE";
    for (size_t shift = 0; shift < c.bytes.size() + 2; ++shift) {
      // Lines up to just before the edge, then the case's bytes across it.
      std::string line = wide ? std::string("l\0i\0n\0e\0\r\0\n\0", 12) : "line\r\n";
      std::string bytes;
      while (bytes.size() + line.size() < kEdge - shift) bytes += line;
      bytes += std::string(kEdge - shift - bytes.size(), wide ? '\0' : 'q');
      if (wide && bytes.size() % 2 == 1) bytes.pop_back();
      bytes += c.bytes + c.bytes;
      ExpectSameEveryWay(bytes, c.format, ".txt",
                         std::string(c.what) + " shifted by " + std::to_string(shift));
      ExpectSameEveryWay(bytes.substr(0, bytes.size() - 1), c.format, ".txt",
                         std::string(c.what) + " cut, shifted by " + std::to_string(shift));
    }
  }
}

TEST_F(FileLoad, AFileTooLargeOrMissingIsAnErrorAndTheDocumentStays) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TMemoryStream first;
  const std::string rtf = "{\\rtf1 kept\\par}";
  first.WriteBuffer(rtf.data(), static_cast<int64_t>(rtf.size()));
  first.SetPosition(0);
  ASSERT_TRUE(doc.LoadFromStream(first, u"RTF", false));
  const std::string before = FullDump(doc);
  const std::string huge = dir + "/huge.rtf";
  {
    TFileStream file(Utf8Decode(huge), fmCreate);
    file.SetSize(int64_t(1) << 40);
  }
  struct Case {
    std::string path;
    const char16_t* message;
  } cases[] = {{huge, u"is too large to be read"}, {dir + "/missing.rtf", u"Cannot open file"}};
  for (const Case& c : cases) {
    try {
      doc.LoadFromFile(Utf8Decode(c.path), u"AUTO", false);
      ADD_FAILURE() << c.path << " loaded";
    } catch (const EStreamError& e) {
      EXPECT_NE(e.Message().find(c.message), UnicodeString::npos) << Utf8Encode(e.Message());
      EXPECT_NE(e.Message().find(Utf8Decode(c.path)), UnicodeString::npos);
    }
    EXPECT_EQ(FullDump(doc), before);
  }
}

// A file no reader claims by name or content opens in the text format its
// extension suggests, or as 8-bit text, only when it may be text: packages
// of other programs, PDF files, pictures and random bytes are refused with
// the loader's message, while text in every encoding the text readers take
// still opens, with or without a byte-order mark.
TEST_F(FileLoad, BinaryFilesAreRefusedAndTextFilesOpen) {
  using namespace std::string_literals;
  std::string noise(512, '\0');
  uint32_t seed = 99;
  for (char& c : noise) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  noise[1] = noise[2] = 0;
  const auto utf16 = [](std::u16string_view text) {
    std::string s = "\xFF\xFE";
    for (char16_t c : text) s += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return s;
  };
  const std::string refused = "error No matching reader class was found for input data!";
  struct Case {
    const char* extension;
    std::string bytes;
    std::string expect;  // the error, or text the document must hold
  } cases[] = {
      {".odt", "PK\x03\x04\x14\0\0\0\0\0mimetypeapplication/vnd.oasis.opendocument.text"s, refused},
      {".pdf", "%PDF-1.7\n%\xB5\xB5\xB5\xB5\n1 0 obj\n<</Type/Catalog>>\nendobj\n", refused},
      {".png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01"s, refused},
      {".doc", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0"s, refused},
      {"", noise, refused},
      {".dat", noise, refused},
      // Without a mark, bytes that are UTF-8 read as UTF-8; others in the
      // 8-bit code page.
      {".txt", "caf\xC3\xA9 \xE2\x80\x93 M\xC3\xA9xico\n", "caf\xC3\xA9 \xE2\x80\x93 M\xC3\xA9xico"},
      {".txt", "caf\xE9 M\xE9xico \x80\n", "caf\xC3\xA9 M\xC3\xA9xico \xE2\x82\xAC"},
      {".txt", "caf\xC3\xA9 then \xE9\n", "caf\xC3\x83\xC2\xA9 then \xC3\xA9"},
      {".txt", utf16(u"Gr\u00FC\u00DFe \u4E16\u754C\r\n"), "Gr\xC3\xBC\xC3\x9F" "e \xE4\xB8\x96\xE7\x95\x8C"},
      {"", utf16(u"no extension"), "no extension"},
  };
  for (const Case& c : cases) {
    const std::string got = LoadDump(Way::FileByName, c.bytes, u"AUTO", c.extension);
    if (c.expect == refused) {
      EXPECT_EQ(got, refused) << c.extension;
    } else {
      EXPECT_EQ(got.rfind("loaded\n", 0), 0u) << c.extension << ": " << got;
      EXPECT_NE(got.find(c.expect), std::string::npos) << c.extension << ": " << got;
    }
  }
}

TEST_F(FileLoad, SavingToAFileWritesWhatSavingToMemoryWrites) {
  // Lines enough for several of the blocks a file's output is gathered in.
  std::string text;
  for (int i = 0; text.size() < 700000; ++i) {
    text += "line " + std::to_string(i) + " \xC3\xA9t\xC3\xA9 \\ {braces}\r\n";
  }
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TMemoryStream source;
  source.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  source.SetPosition(0);
  ASSERT_TRUE(doc.LoadFromStream(source, u"ANSI-utf8", false));
  const std::string path = dir + "/saved";
  for (const char16_t* format : {u"ANSI", u"ANSI-utf8", u"UNI", u"RTF", u"HTML"}) {
    SCOPED_TRACE(Utf8Encode(format));
    TMemoryStream memory;
    ASSERT_TRUE(doc.SaveToStream(memory, format));
    const std::string expected(reinterpret_cast<const char*>(memory.Memory()),
                               static_cast<size_t>(memory.Size()));
    ASSERT_GT(expected.size(), 600000u);
    {
      // Behind bytes the file already holds, from the stream's position.
      TFileStream file(Utf8Decode(path), fmCreate);
      file.WriteBuffer("head", 4);
      ASSERT_TRUE(doc.SaveToStream(file, format));
      EXPECT_EQ(file.Position(), 4 + memory.Size());
    }
    EXPECT_TRUE(rtf_test::ReadFile(path) == "head" + expected);
  }
}

}  // namespace
