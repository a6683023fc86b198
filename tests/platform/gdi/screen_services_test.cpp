/*
 * Checks device contexts and font enumeration through GDI-style calls. The context tests pair each
 * GetDC with a ReleaseDC and route window contexts through a global hook, which the test
 * installing it must clear again. The enumeration tests pass an address through lParam to a
 * callback that fills a vector or counts calls. Two of them compare the result with what fc-list
 * prints, so they need that tool and the DejaVu Sans and Liberation Sans fonts on the machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/font_enum.h"
#include "platform/gdi/font_matching.h"
#include "platform/rtl/utf.h"

namespace {

TEST(ScreenContext, GetDCOfNoWindowMeasuresTheScreenAt96Dpi) {
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), kScreenReferenceWidth);
  // Taken while dc is still held; after a release an equal address would prove nothing about
  // sharing.
  HDC other = GetDC(nullptr);
  EXPECT_NE(other, dc);  // each caller gets its own state
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 0);  // released once only
  EXPECT_EQ(ReleaseDC(nullptr, other), 1);
}

// A made-up handle that the hooks only hand out and compare, so it must not reach a call that
// reads a context.
HDC gHookedDC = reinterpret_cast<HDC>(0x1234);
HWND gAskedFor = nullptr;
HDC HookGet(HWND window) {
  gAskedFor = window;
  return gHookedDC;
}
// Answers 1 only for the last window asked for together with the context HookGet gave out, so a
// result of 1 shows that both arguments arrived unchanged.
int HookRelease(HWND window, HDC dc) { return window == gAskedFor && dc == gHookedDC ? 1 : 0; }

TEST(ScreenContext, AWindowsContextComesThroughTheHook) {
  HWND window = reinterpret_cast<HWND>(0x40);
  // Has to run before the hook is set, and relies on no earlier test having left one behind.
  EXPECT_EQ(GetDC(window), nullptr);  // no window layer: no context
  SetWindowDCHook({&HookGet, &HookRelease});
  EXPECT_EQ(GetDC(window), gHookedDC);
  EXPECT_EQ(gAskedFor, window);
  EXPECT_EQ(ReleaseDC(window, gHookedDC), 1);
  // The screen's context stays ours.
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  // The hook is global and would outlive the test. The checks above are EXPECT, not ASSERT, so a
  // failed one still reaches this line.
  SetWindowDCHook({});
}

struct TEnumeratedFont {
  std::string Face, Style, FullName;
  int32_t Weight;
  bool Italic;
  uint32_t Type;
  uint8_t CharSet;
};

int CollectEnumeratedFont(const LOGFONTW* logFont, const TEXTMETRICW* metrics, uint32_t type, intptr_t lParam) {
  auto* out = reinterpret_cast<std::vector<TEnumeratedFont>*>(lParam);
  // LOGFONTW is the first member of ENUMLOGFONTEXW, so the same address also gives the style and
  // full name.
  const auto* entry = reinterpret_cast<const ENUMLOGFONTEXW*>(logFont);
  EXPECT_EQ(metrics->tmWeight, logFont->lfWeight);
  EXPECT_EQ(metrics->tmItalic, logFont->lfItalic);
  EXPECT_GT(metrics->tmHeight, 0);
  out->push_back({Utf8Encode(logFont->lfFaceName), Utf8Encode(entry->elfStyle),
                  Utf8Encode(entry->elfFullName), metrics->tmWeight, metrics->tmItalic != 0,
                  type, logFont->lfCharSet});
  // Any nonzero answer asks for the next font.
  return 1;
}

std::vector<TEnumeratedFont> EnumerateFonts(std::u16string_view face, uint8_t charSet = DEFAULT_CHARSET) {
  LOGFONTW filter{};
  filter.lfCharSet = charSet;
  // The filter starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name stays
  // terminated. An empty face leaves it empty, which asks for families instead of the styles of
  // one.
  face.copy(filter.lfFaceName, LF_FACESIZE - 1);
  std::vector<TEnumeratedFont> out;
  EnumFontFamiliesExW(nullptr, &filter, &CollectEnumeratedFont, reinterpret_cast<intptr_t>(&out), 0);
  return out;
}

// The first style name of each file the font list tool shows for a family.
std::set<std::string> FontListToolStyles(const std::string& family) {
  std::set<std::string> styles;
  const std::string command = "fc-list \"" + family + "\" style";
  FILE* pipe = popen(command.c_str(), "r");
  // A failed start gives an empty set, as does a tool that prints nothing; callers assert that the
  // set is not empty before comparing.
  if (!pipe) return styles;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    std::string s(line);
    const auto at = s.find("style=");
    if (at == std::string::npos) continue;
    // Skips the six characters of "style=" and stops at the first comma or newline:
    // ":style=Bold,Fett" becomes "Bold".
    s = s.substr(at + 6);
    s = s.substr(0, s.find_first_of(",\n"));
    styles.insert(s);
  }
  pclose(pipe);
  return styles;
}

TEST(FontEnumeration, AFamilyReportsEveryStyleTheFontListHas) {
  const auto expected = FontListToolStyles("DejaVu Sans");
  ASSERT_FALSE(expected.empty()) << "fc-list is missing or lists no DejaVu Sans";
  const auto fonts = EnumerateFonts(u"DejaVu Sans");
  std::set<std::string> styles;
  for (const TEnumeratedFont& f : fonts) {
    styles.insert(f.Style);
    EXPECT_EQ(f.Face, "DejaVu Sans");
    EXPECT_EQ(f.Type, TRUETYPE_FONTTYPE);
    EXPECT_EQ(f.CharSet, ANSI_CHARSET);
  }
  EXPECT_EQ(styles, expected);
  // The set swallows duplicates, so equal sizes mean that no style was reported twice.
  EXPECT_EQ(styles.size(), fonts.size());  // each style once
  auto bold = std::find_if(fonts.begin(), fonts.end(),
                           [](const TEnumeratedFont& f) { return f.Style == "Bold Oblique"; });
  ASSERT_NE(bold, fonts.end());
  EXPECT_EQ(bold->Weight, 700);
  EXPECT_TRUE(bold->Italic);
  EXPECT_EQ(bold->FullName, "DejaVu Sans Bold Oblique");
}

TEST(FontEnumeration, AStandInFamilyIsListedUnderTheRequestedName) {
  const auto expected = FontListToolStyles("Liberation Sans");
  ASSERT_FALSE(expected.empty());
  const auto fonts = EnumerateFonts(u"Arial", ANSI_CHARSET);
  std::set<std::string> styles;
  for (const TEnumeratedFont& f : fonts) {
    styles.insert(f.Style);
    EXPECT_EQ(f.Face, "Arial");
  }
  EXPECT_EQ(styles, expected);
  const auto none = EnumerateFonts(u"No Such Family Anywhere");
  EXPECT_TRUE(none.empty());
}

TEST(FontEnumeration, WithoutAFaceEachFamilyComesOnceInTheOrderOfTheFontList) {
  const auto names = InstalledFontNames();
  ASSERT_FALSE(names.empty());
  for (size_t i = 1; i < names.size(); ++i) {
    // Folds ASCII letters only. The strict comparison below also rejects neighbours that differ
    // only in ASCII case.
    auto lower = [](UnicodeString s) {
      for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
      return s;
    };
    EXPECT_LT(lower(names[i - 1]), lower(names[i]));
  }
  EXPECT_NE(std::find(names.begin(), names.end(), u"DejaVu Sans"), names.end());
  for (const UnicodeString& n : names) EXPECT_TRUE(FontFamilyInstalled(n)) << Utf8Encode(n);

  const auto families = EnumerateFonts(u"");
  ASSERT_FALSE(families.empty());
  auto dejavu = std::find_if(families.begin(), families.end(),
                             [](const TEnumeratedFont& f) { return f.Face == "DejaVu Sans"; });
  ASSERT_NE(dejavu, families.end());
  // The family is represented by its regular face: weight 400 and upright.
  EXPECT_EQ(dejavu->Weight, 400);
  EXPECT_FALSE(dejavu->Italic);
}

int StopAtFirstFont(const LOGFONTW*, const TEXTMETRICW*, uint32_t, intptr_t lParam) {
  ++*reinterpret_cast<int*>(lParam);
  return 0;
}

TEST(FontEnumeration, ACallbackAnsweringZeroEndsIt) {
  LOGFONTW filter{};
  filter.lfCharSet = DEFAULT_CHARSET;
  std::u16string_view(u"DejaVu Sans").copy(filter.lfFaceName, LF_FACESIZE - 1);
  int calls = 0;
  // The enumeration returns the callback's last answer. DejaVu Sans has several styles, so a
  // single call shows that the zero stopped it.
  EXPECT_EQ(EnumFontFamiliesExW(nullptr, &filter, &StopAtFirstFont, reinterpret_cast<intptr_t>(&calls), 0),
            0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
