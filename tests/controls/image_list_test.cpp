// The icon strips: choosing a strip, finding an icon in it, and every
// pixel of an icon composed over a background, normal, selected, disabled
// and recoloured, from PNG and bitmap strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "controls/ZqImageList.h"

namespace image_list_test {

// The channels are plain ints so that the blend sums and products below can be computed without
// casts; PngStrip narrows them to bytes when it writes the rows.
struct Rgba {
  int r, g, b, a;
};

// Builds an opaque pixel with red in the high colour byte and blue in the low one: Px(50, 70, 90)
// is 0xFF32465A. A TColor has the opposite order, so the two must not be mixed.
uint32_t Px(int r, int g, int b) {
  return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// An RGBA strip w x h whose pixel (x, y) is f(x, y).
std::unique_ptr<TPNGImage> PngStrip(int w, int h, const std::function<Rgba(int, int)>& f) {
  auto png = std::make_unique<TPNGImage>();
  // Colour type 6 with 8 bits is RGB plus alpha in the PNG standard. The image keeps alpha in a
  // row of its own, which is why a pixel is written as three colour bytes and one separate alpha
  // byte.
  png->CreateBlank(6, 8, w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* c = png->Scanline(y);
    uint8_t* a = png->AlphaScanline(y);
    for (int x = 0; x < w; ++x) {
      const Rgba p = f(x, y);
      // Colour rows hold blue, green, red.
      c[3 * x] = static_cast<uint8_t>(p.b);
      c[3 * x + 1] = static_cast<uint8_t>(p.g);
      c[3 * x + 2] = static_cast<uint8_t>(p.r);
      a[x] = static_cast<uint8_t>(p.a);
    }
  }
  return png;
}

std::unique_ptr<TBitmap> BitmapStrip(int w, int h, const std::function<uint32_t(int, int)>& f) {
  auto bmp = std::make_unique<TBitmap>(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = bmp->PixelRow(y);
    for (int x = 0; x < w; ++x) row[x] = f(x, y);
  }
  return bmp;
}

// A target whose every pixel differs, so a misplaced cell shows.
std::unique_ptr<TBitmap> Background(int w, int h) {
  return BitmapStrip(w, h, [](int x, int y) { return Px(x * 5 % 256, y * 7 % 256, 90); });
}

// The top byte is forced to opaque because Px sets it too; comparisons are thus about colour
// alone, whatever the bitmap keeps in that byte.
uint32_t At(const TBitmap& b, int x, int y) { return b.PixelRow(y)[x] | 0xFF000000u; }

// A picture that is neither a PNG nor a bitmap. It has a size and says it is not empty, so when
// the list passes over it or refuses it, the reason is its class.
class TOtherGraphic : public TGraphic {
public:
  const char* ClassName() const override { return "TOtherGraphic"; }
  std::unique_ptr<TGraphic> NewOfSameClass() const override {
    return std::make_unique<TOtherGraphic>();
  }
  int32_t Width() const override { return 24; }
  int32_t Height() const override { return 24; }
  bool Empty() const override { return false; }
  void LoadFromBytes(std::span<const uint8_t>) override {}
  std::vector<uint8_t> SaveToBytes() const override { return {}; }
  const TBitmap* RasterImage() const override { return nullptr; }

protected:
  bool AssignFrom(const TGraphic&) override { return true; }
};

// The size is that of one square icon cell, not of the picture, which may hold many cells. The
// returned item stays usable while further strips are added, as the tests rely on.
TZqImageListItem* AddStrip(TZqImageList& list, const TGraphic& picture, int size) {
  TZqImageListItem* item = list.Images().Add();
  item->Image().SetGraphic(&picture);
  item->Width = size;
  item->Height = size;
  return item;
}

TEST(ImageList, DefaultsOfTheList) {
  TZqImageList list;
  // Colours are TColor values with red in the low byte, so 0xFCE38B is red 0x8B, green 0xE3 and
  // blue 0xFC, a light blue.
  EXPECT_EQ(list.ImageBackgroundColor, 0xFBFBFB);
  EXPECT_EQ(list.ImageBackgroundTextColor, 0);
  EXPECT_EQ(list.ImageBackgroundColorHot, 0xFCE38B);
  EXPECT_EQ(list.ImageBackgroundColorDown, 0xFFD96C);
  ASSERT_EQ(list.ZoommenuItems().Count(), 11);
  EXPECT_EQ(list.ZoommenuItems().Strings(3), u"100%=-12");
  EXPECT_EQ(list.ZoommenuItems().Strings(10), u"Two Pages=-15");
  TZqImageListItem* item = list.Images().Add();
  // A new item already has a cell size but no picture, so it counts as empty and its size alone
  // does not make it a usable strip.
  EXPECT_EQ(item->Width, 24);
  EXPECT_TRUE(item->Empty());
  EXPECT_EQ(item->DisplayName(), u"Invalid or empty");
}

TEST(ImageList, GetImageTakesTheLastStripThatFits) {
  TZqImageList list;
  auto small = PngStrip(16, 160, [](int, int) { return Rgba{1, 2, 3, 255}; });
  auto large = PngStrip(24, 240, [](int, int) { return Rgba{1, 2, 3, 255}; });
  TOtherGraphic other;
  TZqImageListItem* s = AddStrip(list, *small, 16);
  TZqImageListItem* l = AddStrip(list, *large, 24);
  // Pictures of other kinds and empty items are never chosen.
  AddStrip(list, other, 20);
  list.Images().Add()->Width = 8;
  struct Case {
    int size;
    TZqImageListItem* want;
  };
  // At 26 and 24 both strips fit and the later one wins; at 20 and 16 only the small one does; at
  // 12 neither does and the result is null. The 20 wide picture of another kind is added later
  // than both strips, so it would win at 26, 24 and 20 if its kind were not checked.
  for (const Case& c : {Case{26, l}, Case{24, l}, Case{20, s}, Case{16, s}, Case{12, nullptr}}) {
    EXPECT_EQ(list.GetImage(c.size, c.size, true, false, true), c.want) << c.size;
  }
  // Width and height both have to fit.
  EXPECT_EQ(list.GetImage(30, 20, false, false, false), s);
}

TEST(ImageList, DisplayNamesCountTheWholeCells) {
  TZqImageList list;
  // One column of 4608 / 24 = 192 cells. The bitmap below is 50 wide, which gives 3 whole cells of
  // 16 with 2 pixels left over, times 2 rows: 6 icons.
  auto strip = PngStrip(24, 4608, [](int, int) { return Rgba{0, 0, 0, 255}; });
  EXPECT_EQ(AddStrip(list, *strip, 24)->DisplayName(), u"PNGImage: 192 Icons 24x24");
  auto wide = BitmapStrip(50, 32, [](int, int) { return Px(0, 0, 0); });
  EXPECT_EQ(AddStrip(list, *wide, 16)->DisplayName(), u"Bitmap: 6 Icons 16x16");
  TOtherGraphic other;
  EXPECT_EQ(AddStrip(list, other, 24)->DisplayName(), u"Invalid or empty");

  // Assigning copies picture, size and states.
  TZqImageListItem* copy = list.Images().Add();
  TZqImageListItem* source = list.Images().Items(0);
  source->FHot = true;
  // The contents are copied into the item that already stands at this index, so the pointer taken
  // before remains good for the checks.
  list.Images().SetItems(copy->Index(), source);
  EXPECT_TRUE(copy->FHot);
  EXPECT_EQ(copy->Width, 24);
  EXPECT_EQ(copy->Image().Height(), 4608);
}

TEST(ImageList, IconTenOfAStripOf192IsTakenFromRow240) {
  // Each icon has one flat colour derived from its number, so the colour drawn tells which icon
  // was taken: number 10 covers rows 240 to 263 and is (10, 30, 245).
  auto strip = PngStrip(24, 4608, [](int, int y) {
    const int icon = y / 24;
    return Rgba{icon, (icon * 3) % 256, 255 - icon, 255};
  });
  TZqImageList list;
  TZqImageListItem* item = AddStrip(list, *strip, 24);
  auto target = Background(40, 40);
  item->Draw(target->Canvas(), 8, 4, 24, 24, 10, false, false, 0);
  // The whole target is checked and not just the cell, so a single pixel drawn outside the 24 x 24
  // square at (8, 4) is noticed too.
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 8 && x < 32 && y >= 4 && y < 28;
      const uint32_t want = inside ? Px(10, 30, 245) : Px(x * 5 % 256, y * 7 % 256, 90);
      ASSERT_EQ(At(*target, x, y), want) << x << "," << y;
    }
  }
  // Beyond the last icon nothing is drawn and nothing raises.
  auto untouched = Background(40, 40);
  // Valid numbers run from 0 to 191, so 192 is the first one past the end. The pixel checked lies
  // inside the square where an icon would have appeared.
  item->Draw(untouched->Canvas(), 8, 4, 24, 24, 192, false, false, 0);
  EXPECT_EQ(At(*untouched, 10, 10), Px(50, 70, 90));
}

// Every pixel of a PNG icon over the background, against the blend
// computed here.
TEST(ImageList, PngCellsArePixelExact) {
  const int size = 12;
  // Mixes four kinds of pixels along the diagonals, two of them with an alpha that varies over the
  // cell. That way the values fall on both sides of the limit of 100 used for disabled icons.
  auto icon = [](int x, int y) -> Rgba {
    const int a = (x * 23 + y * 11) % 256;
    switch ((x + y) % 4) {
      case 0: return {0, 0, 0, a};             // black
      case 1: return {250, 240, 230, 255};    // light: not drawn when disabled
      case 2: return {200, 30, 90, a};
      default: return {20, 80, 160, 255};
    }
  };
  auto strip = PngStrip(size, size * 2, [&](int x, int y) { return icon(x, y % size); });
  TZqImageList list;
  TZqImageListItem* item = AddStrip(list, *strip, size);

  struct Mode {
    const char* name;
    bool disabled, selected;
    TColor black;
  };
  const Mode modes[] = {
      {"normal", false, false, 0},
      {"selected", false, true, 0},
      {"disabled", true, false, 0},
      {"black to red", false, false, 0x0000FF},
      {"selected, black to blue", false, true, 0xFF0000},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    auto target = Background(20, 20);
    item->Draw(target->Canvas(), 3, 5, size, size, 1, m.disabled, m.selected, m.black);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        Rgba p = icon(x, y);
        const uint32_t bgPx = Px((x + 3) * 5 % 256, (y + 5) * 7 % 256, 90);
        const int br = static_cast<int>((bgPx >> 16) & 0xFF), bg = static_cast<int>((bgPx >> 8) & 0xFF),
                  bb = static_cast<int>(bgPx & 0xFF);
        // Recolouring replaces exact black only, whatever its alpha, and happens before blending.
        // The TColor is unpacked from its low byte, so 0x0000FF gives red 255. A value of 0 means
        // no recolouring.
        if (m.black != 0 && p.r + p.g + p.b == 0) {
          p.r = m.black & 0xFF;
          p.g = (m.black >> 8) & 0xFF;
          p.b = (m.black >> 16) & 0xFF;
        }
        uint32_t want = bgPx;
        if (m.disabled) {
          // Disabled icons are not blended: a pixel is either painted as solid grey or left out.
          // The grey is never darker than 100: (200, 30, 90) sums to 320 and gives 106, while (20,
          // 80, 160) sums to 260, is raised to 300 and gives 100.
          if (p.a > 100 && p.r + p.g + p.b < 600) {
            const int grey = std::max(p.r + p.g + p.b, 300) / 3;
            want = Px(grey, grey, grey);
          }
        } else if (m.selected || p.a < 255) {
          // The larger divisor darkens a selected icon, and the background behind it as well:
          // where alpha is 0, the background's blue of 90 becomes (90 * 255 + 127) / 304 = 75.
          // With 255 the added 127 rounds to the nearest value.
          const int d = m.selected ? 304 : 255;
          want = Px((br * (255 - p.a) + p.r * p.a + 127) / d, (bg * (255 - p.a) + p.g * p.a + 127) / d,
                    (bb * (255 - p.a) + p.b * p.a + 127) / d);
        } else {
          want = Px(p.r, p.g, p.b);
        }
        ASSERT_EQ(At(*target, x + 3, y + 5), want) << x << "," << y;
      }
    }
  }
}

TEST(ImageList, AnOpaqueSelectedIconIsScaledBy255Over304) {
  auto strip = PngStrip(4, 4, [](int, int) { return Rgba{200, 100, 50, 255}; });
  TZqImageList list;
  TZqImageListItem* item = AddStrip(list, *strip, 4);
  auto target = Background(4, 4);
  item->Draw(target->Canvas(), 0, 0, 4, 4, 0, false, true, 0);
  // In numbers, 200, 100 and 50 become 168, 84 and 42.
  EXPECT_EQ(At(*target, 2, 2), Px((200 * 255 + 127) / 304, (100 * 255 + 127) / 304, (50 * 255 + 127) / 304));
  // Black stays black without a recolouring.
  auto dark = PngStrip(4, 4, [](int, int) { return Rgba{0, 0, 0, 255}; });
  TZqImageListItem* darkItem = AddStrip(list, *dark, 4);
  darkItem->Draw(target->Canvas(), 0, 0, 4, 4, 0, false, false, 0);
  EXPECT_EQ(At(*target, 1, 1), Px(0, 0, 0));
}

// A PNG strip made from a picture keeps its colours: red paints red.
TEST(ImageList, PngStripsKeepRedAndBlueApart) {
  auto source = BitmapStrip(4, 4, [](int x, int) { return x < 2 ? Px(220, 20, 10) : Px(10, 30, 240); });
  // Runs with and without an alpha channel, since a strip of type COLOR_RGB has no alpha row and
  // must still be drawn as opaque.
  for (uint8_t colorType : {uint8_t{COLOR_RGB}, uint8_t{COLOR_RGBALPHA}}) {
    SCOPED_TRACE(static_cast<int>(colorType));
    TPNGImage png;
    png.CreateBlank(colorType, 8, 4, 4);
    png.CopyFromBitmap(*source);
    // Through the file form as well, as a strip loaded from disk comes.
    TPNGImage loaded;
    loaded.LoadFromBytes(png.SaveToBytes());
    for (const TPNGImage* strip : {&png, &loaded}) {
      TZqImageList list;
      TZqImageListItem* item = AddStrip(list, *strip, 4);
      auto target = Background(4, 4);
      item->Draw(target->Canvas(), 0, 0, 4, 4, 0, false, false, 0);
      // One pixel from each half is enough: with red and blue exchanged, the left half would come
      // out as (10, 20, 220).
      EXPECT_EQ(At(*target, 0, 1), Px(220, 20, 10));
      EXPECT_EQ(At(*target, 3, 2), Px(10, 30, 240));
    }
  }
}

TEST(ImageList, BitmapCellsTakeTheTopLeftPixelAsTransparent) {
  // The transparent colour is that of the strip's very first pixel, in icon 0, and it applies to
  // the other icons too. Icon 1 has light grey (230, 230, 230) in its own corner, so taking the
  // key from the drawn cell would give a different picture.
  const uint32_t key = Px(255, 255, 255);
  // Icon 0 holds the key in its corner; icon 1 has pure red (one channel
  // like the key's), black, dark blue, a light grey and the key.
  auto strip = BitmapStrip(8, 16, [&](int x, int y) -> uint32_t {
    if (y < 8) return key;
    switch ((x + y) % 5) {
      case 0: return Px(255, 0, 0);
      case 1: return Px(0, 0, 0);
      case 2: return Px(10, 20, 120);
      case 3: return Px(230, 230, 230);
      default: return key;
    }
  });
  TZqImageList list;
  TZqImageListItem* item = AddStrip(list, *strip, 8);
  struct Mode {
    const char* name;
    bool disabled;
    TColor black;
  };
  for (const Mode& m : {Mode{"normal", false, 0}, Mode{"disabled", true, 0},
                        Mode{"black to green", false, 0x00FF00}}) {
    SCOPED_TRACE(m.name);
    auto target = Background(12, 12);
    item->Draw(target->Canvas(), 2, 2, 8, 8, 1, m.disabled, false, m.black);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        uint32_t p = strip->PixelRow(y + 8)[x] | 0xFF000000u;
        const uint32_t bgPx = Px((x + 2) * 5 % 256, (y + 2) * 7 % 256, 90);
        uint32_t want = bgPx;
        if (p != key) {
          if (m.black != 0 && p == Px(0, 0, 0)) p = Px(0, 255, 0);
          // Disabled bitmap icons use one flat grey of 160 for each pixel whose channels sum to
          // less than 600. Black, red (255) and dark blue (150) all turn into it, while the light
          // grey sums to 690 and leaves the background as it is.
          const int sum = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
          if (!m.disabled) want = p;
          else if (sum < 600) want = Px(160, 160, 160);
        }
        ASSERT_EQ(At(*target, x + 2, y + 2), want) << x << "," << y;
      }
    }
  }
}

TEST(ImageList, OtherPicturesAreRefused) {
  TZqImageList list;
  TOtherGraphic other;
  // Adding such a picture to the list is accepted; the error comes only when it is drawn, and its
  // message starts with the class name of the picture.
  TZqImageListItem* item = AddStrip(list, other, 24);
  auto target = Background(30, 30);
  try {
    item->Draw(target->Canvas(), 0, 0, 24, 24, 0, false, false, 0);
    FAIL() << "drawn";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"TOtherGraphic\nNeed TBitmap or TPNGImage");
  }
}

TEST(ImageList, SeveralIconsPerRowAndStretching) {
  // Two icons per row: icon 3 is the right cell of the second row.
  auto strip = PngStrip(8, 8, [](int x, int y) {
    // Icons are numbered from left to right and then downwards. With two cells of 4 per row, icon
    // 3 is row 1, column 1, and its red is 3 * 60 = 180.
    const int icon = (y / 4) * 2 + x / 4;
    return Rgba{icon * 60, 0, 0, 255};
  });
  TZqImageList list;
  TZqImageListItem* item = AddStrip(list, *strip, 4);
  auto target = Background(16, 16);
  item->Draw(target->Canvas(), 0, 0, 4, 4, 3, false, false, 0);
  EXPECT_EQ(At(*target, 1, 1), Px(180, 0, 0));
  // A larger target stretches the composed cell over it.
  item->Draw(target->Canvas(), 4, 4, 8, 8, 2, false, false, 0);
  // Icon 2 now covers 4 to 11 in both directions, so points near both corners must have its red of
  // 120, while (13, 13) is outside and keeps the background. The cell has a single colour, so the
  // check does not depend on how stretching picks its pixels.
  EXPECT_EQ(At(*target, 5, 5), Px(120, 0, 0));
  EXPECT_EQ(At(*target, 10, 10), Px(120, 0, 0));
  EXPECT_EQ(At(*target, 13, 13), Px(13 * 5, 13 * 7, 90));
}

}  // namespace image_list_test
