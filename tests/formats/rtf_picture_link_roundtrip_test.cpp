// Pictures linked by a field, read from a file with the picture beside it
// and saved twice: the link (its name, size, place and the switches kept
// with it) is what it was after the first load, every time, and the
// picture loads each time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rtl/utf.h"
#include "source/model/ZqOImage.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/rtf_test_support.h"

namespace {

namespace fs = std::filesystem;

struct TLink {
  std::string Source;  // UTF-8
  std::string Kept;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t RelX = 0;
  int32_t RelY = 0;
  bool operator==(const TLink&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TLink& l) {
  return out << "\"" << l.Source << "\" kept \"" << l.Kept << "\" " << l.Width << " x "
             << l.Height << " at " << l.RelX << ", " << l.RelY;
}

struct TCase {
  const char* Name;
  std::string RTF;
  const char* Picture;  // the file beside the RTF, UTF-8
  TLink Expected;       // after the first load
};

class RTFPictureLinkRoundTrip : public rtf_test::RTFDocument {
protected:
  void SetUp() override {
    FFolder = fs::path(::testing::TempDir()) / "rtf_picture_link_roundtrip";
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(FFolder, ignored);
  }
  // Loads the RTF from a file in the folder: the link of the first image
  // of the body, and whether its picture loaded.
  TLink LoadLink(const std::string& rtf, bool& loaded) {
    const fs::path file = FFolder / "doc.rtf";
    std::ofstream(file, std::ios::binary) << rtf;
    EXPECT_TRUE(doc.LoadFromFile(Utf8Decode(file.string()), u"RTF", false));
    loaded = false;
    for (TParagraph* par = Par(0); par != nullptr; par = par->NextPar()) {
      for (int32_t i = 0; i < par->CharCount; ++i) {
        if (!par->IsCharObject(i) || par->GetObjectRef(i)->ObjType() != zqobjImage) continue;
        TZqTextObj* image = par->GetObjectRef(i);
        loaded = image->ObjRef() != nullptr && image->ObjRef()->HasPicture();
        return TLink{Utf8Encode(image->Source()),
                     Utf8Encode(image->GetExtraProp(ZqIncludedSwitchesProp)),
                     image->Width(),
                     image->Height(),
                     image->RelX(),
                     image->RelY()};
      }
    }
    ADD_FAILURE() << "no image in " << rtf;
    return TLink{};
  }
  fs::path FFolder;
};

TEST_F(RTFPictureLinkRoundTrip, TwoSavesKeepTheLink) {
  const std::string picture = rtf_test::DataPath("linked/pic.png");
  const TCase cases[] = {
      // A kept switch whose quotation mark never closes is written closed:
      // the size written after it stays the size.
      {"open quote in a kept switch",
       rtf_test::ReadFile(rtf_test::DataPath("linked/include-picture-open-quote.rtf")), "pic.png",
       {"pic.png", "\\c \"x\"", 600, 300, 0, 0}},
      {"open quote with a lone backslash at its end",
       "{\\rtf1 a{\\field{\\*\\fldinst INCLUDEPICTURE \"pic.png\" \\\\w600 \\\\h300 \\\\* \"x\\\\ "
       "}{\\fldrslt }}b\\par}",
       "pic.png",
       {"pic.png", "\\* \"x\\\\\"", 600, 300, 0, 0}},
      // Characters the code page has no byte for, in the name and in a
      // kept switch.
      {"name outside the code page",
       rtf_test::ReadFile(rtf_test::DataPath("linked/include-picture-name-outside-code-page.rtf")),
       "\xE4\xB8\xAD.png",
       {"\xE4\xB8\xAD.png", "\\* MERGEFORMATINET", 1800, 1200, 0, 0}},
      {"kept switch outside the code page",
       "{\\rtf1\\ansi\\ansicpg1252 a{\\field{\\*\\fldinst INCLUDEPICTURE \"pic.png\" "
       "\\\\c \"\\u1046?\\u20013?\\'e9\" \\\\w600 \\\\h300}{\\fldrslt }}b\\par}",
       "pic.png",
       {"pic.png", "\\c \"\xD0\x96\xE4\xB8\xAD\xC3\xA9\"", 600, 300, 0, 0}},
      {"braces in the name",
       "{\\rtf1 a{\\field{\\*\\fldinst INCLUDEPICTURE \"p\\{x\\}.png\" \\\\w600 \\\\h300}"
       "{\\fldrslt }}b\\par}",
       "p{x}.png",
       {"p{x}.png", "", 600, 300, 0, 0}},
      // A signed number is the value of the size or place switch before
      // it, not the name; a place left of and above the paragraph reads
      // back.
      {"signed number before the name",
       rtf_test::ReadFile(
           rtf_test::DataPath("linked/include-picture-signed-number-before-name.rtf")),
       "pic.png",
       {"pic.png", "", 1800, 1200, 0, 0}},
      {"negative place",
       "{\\rtf1 a{\\field{\\*\\fldinst INCLUDEPICTURE \\\\pm1 \\\\px -100 \\\\py -50 "
       "\\\\w600 \\\\h300 \"pic.png\"}{\\fldrslt }}b\\par}",
       "pic.png",
       {"pic.png", "", 600, 300, -100, -50}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    fs::copy_file(picture, FFolder / fs::u8path(c.Picture), fs::copy_options::overwrite_existing);
    bool loaded = false;
    const TLink first = LoadLink(c.RTF, loaded);
    EXPECT_EQ(first, c.Expected);
    EXPECT_TRUE(loaded);
    for (int save = 1; save <= 2; ++save) {
      const std::string saved = Save(u"RTF");
      SCOPED_TRACE("save " + std::to_string(save) + ":\n" + saved);
      EXPECT_EQ(LoadLink(saved, loaded), first);
      EXPECT_TRUE(loaded);
    }
  }
}

}  // namespace
