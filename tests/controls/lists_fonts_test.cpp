// The TrueType rule of the font lists, on copies of an installed font that
// the test renames and changes: one usable, one whose licence forbids
// embedding, one grown past 800,000 bytes; and an installed CJK font.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "controls/ZqTBCombo.h"
#include "controls/ZqTBFonts.h"
#include "tests/controls/lists_support.h"

namespace lists_fonts_test {

namespace fs = std::filesystem;

// Both fonts have to be installed for these tests. The copies are made from this one; the CJK font
// is only looked up by name.
constexpr const char* kSource = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char16_t* kCjkName = u"WenQuanYi Micro Hei";

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Font files store numbers with the highest byte first. Each char goes through uint8_t because a
// signed one such as 0x80 would be sign-extended and spoil the higher bytes. The caller ensures
// that four bytes follow at.
uint32_t Be32(const std::vector<char>& b, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3]));
}

// Replaces every occurrence of from (same length as to) as 8-bit and as
// UTF-16BE text: the family in all name records.
void Rename(std::vector<char>& font, const std::string& from, const std::string& to) {
  // Overwrites in place and never moves a byte, which is why both texts must have the same length:
  // the offsets stored in the font's tables stay valid.
  auto replace = [&font](const std::string& a, const std::string& b) {
    for (size_t i = 0; i + a.size() <= font.size(); ++i) {
      if (std::equal(a.begin(), a.end(), font.begin() + static_cast<std::ptrdiff_t>(i))) {
        std::copy(b.begin(), b.end(), font.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  };
  // Puts a zero byte before each character, which is UTF-16BE for plain ASCII names only.
  auto wide = [](const std::string& s) {
    std::string w;
    for (char c : s) {
      w += '\0';
      w += c;
    }
    return w;
  };
  replace(from, to);
  replace(wide(from), wide(to));
}

// Sets the embedding flags (fsType) of the OS/2 table.
void SetFsType(std::vector<char>& font, uint16_t fsType) {
  const uint16_t tables = static_cast<uint16_t>((static_cast<uint8_t>(font[4]) << 8) |
                                                static_cast<uint8_t>(font[5]));
  for (uint16_t t = 0; t < tables; ++t) {
    // A 12-byte header is followed by records of 16 bytes, so record 1 starts at 28. A record
    // begins with the four-letter tag and holds the table's offset in the file at its byte 8;
    // fsType in turn is at byte 8 of the OS/2 table.
    const size_t record = 12 + 16u * t;
    if (std::string(font.data() + record, 4) == "OS/2") {
      const size_t at = Be32(font, record + 8) + 8;
      font[at] = static_cast<char>(fsType >> 8);
      font[at + 1] = static_cast<char>(fsType & 0xFF);
      return;
    }
  }
  FAIL() << "no OS/2 table";
}

class ListsFonts : public ::testing::Test {
protected:
  // Runs once for the whole suite, as the fonts are registered for the process. The process id in
  // the folder name keeps test programs running at the same time apart.
  static void SetUpTestSuite() {
    ASSERT_TRUE(fs::exists(kSource));
    Folder = fs::temp_directory_path() / ("zq-lists-fonts-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
    struct Copy {
      const char* family;  // as long as "DejaVu Sans"
      uint16_t fsType;
      size_t padTo;
    };
    // Each copy differs from the usable one in a single respect: fsType 2 forbids embedding, and
    // 900,000 bytes exceed the size limit. The names have 11 characters, like "DejaVu Sans".
    for (const Copy& c : {Copy{"ZqEmbed Ok1", 0, 0}, Copy{"ZqEmbed No2", 2, 0},
                          Copy{"ZqLargeFnt3", 0, 900000}}) {
      std::vector<char> font = ReadAll(kSource);
      ASSERT_LT(font.size(), 800000u);
      Rename(font, "DejaVu Sans", c.family);
      // The name without a space has 10 characters, so the new name is cut to that length, for
      // example "ZqEmbed Ok".
      Rename(font, "DejaVuSans", std::string(c.family).substr(0, 10));
      SetFsType(font, c.fsType);
      // The zeros go after the last table, so the existing offsets still hold and only the file
      // size changes.
      if (c.padTo > font.size()) font.resize(c.padTo, '\0');
      const fs::path file = Folder / (std::string(c.family).substr(0, 7) +
                                      std::to_string(c.fsType) + std::to_string(c.padTo) + ".ttf");
      // The stream is a temporary and is closed at the end of this statement, so the file is
      // complete before it is registered.
      std::ofstream(file, std::ios::binary).write(font.data(), static_cast<std::streamsize>(font.size()));
      ASSERT_TRUE(ZqAddFontFile(file.string()));
    }
  }
  static void TearDownTestSuite() {
    // The lists are released before the files they were built from are deleted.
    ZqReleaseFontLists();
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  static inline fs::path Folder;
};

TEST_F(ListsFonts, TheCheckMaskTellsEachReason) {
  struct Case {
    const char16_t* name;
    int32_t mask;
    bool usable;
  };
  // The two rejected copies each lack exactly one bit, the one for their own defect, so a mask
  // shows why a font was refused.
  const std::vector<Case> cases = {
      {u"ZqEmbed Ok1", ZqTTFaceMatched | ZqTTEmbeddable | ZqTTSmallFile, true},
      {u"zqembed ok1", ZqTTUsable, true},  // names ignore case
      {u"ZqEmbed No2", ZqTTFaceMatched | ZqTTSmallFile, false},
      {u"ZqLargeFnt3", ZqTTFaceMatched | ZqTTEmbeddable, false},
      {u"WenQuanYi Micro Hei", 0, false},  // CJK clears the mask
      {u"DejaVu Sans", ZqTTUsable, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZqTrueTypeMask(c.name), c.mask) << rich_test::Narrow(c.name);
    EXPECT_EQ(IsTrueTypeFont(c.name), c.usable) << rich_test::Narrow(c.name);
  }
  TStringList usable;
  CheckTrueTypeFonts(&usable, false);
  EXPECT_GE(usable.IndexOf(u"ZqEmbed Ok1"), 0);
  EXPECT_LT(usable.IndexOf(u"ZqEmbed No2"), 0);
  EXPECT_LT(usable.IndexOf(u"ZqLargeFnt3"), 0);
  EXPECT_LT(usable.IndexOf(kCjkName), 0);
  // A name that no font enumerated is tested once by the font it resolves
  // to and then remembered.
  EXPECT_EQ(ZqTrueTypeMask(u"Zq No Such Family"), -1);
  // The order matters: this call does the test and stores its result, so the mask is -1 before it
  // and ZqTTUsable after it.
  EXPECT_TRUE(IsTrueTypeFont(u"Zq No Such Family"));
  EXPECT_EQ(ZqTrueTypeMask(u"Zq No Such Family"), ZqTTUsable);
}

TEST_F(ListsFonts, TrueTypeOnlyKeepsOnlyUsableFontsInTheToolbarList) {
  for (bool trueTypeOnly : {false, true}) {
    lists_support::TListHost host;
    host.TrueTypeOnly = trueTypeOnly;
    TZqTBCombo* fonts = ZqCreateToolbarList(host, zqlkFontName, nullptr);
    TStrings& items = fonts->Items();
    EXPECT_GE(items.IndexOf(u"ZqEmbed Ok1"), 0);
    // With the option off the unsuitable fonts must be listed, with it on they must not, so one
    // expression covers both passes.
    EXPECT_EQ(items.IndexOf(u"ZqEmbed No2") >= 0, !trueTypeOnly);
    EXPECT_EQ(items.IndexOf(u"ZqLargeFnt3") >= 0, !trueTypeOnly);
    EXPECT_EQ(items.IndexOf(kCjkName) >= 0, !trueTypeOnly);
    EXPECT_EQ(fonts->iFontNameLocked, items.Count());
  }
}

}  // namespace lists_fonts_test
