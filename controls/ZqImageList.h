// The icon strips of the toolbars: each strip is one picture (a bitmap, or
// a PNG image with alpha) cut into equal icon cells. A toolbar picks the
// strip that fits its buttons and paints an icon of it over the button's
// background: normal, selected (darker), disabled (grey) or with black
// recoloured. The list also carries the colours behind the icons and the
// entries of the zoom menu.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/colors.h"
#include "platform/graphics/graphic.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"

class TCanvas;

class TZqImageListItem : public TCollectionItem {
public:
  explicit TZqImageListItem(TCollection* Collection);
  ~TZqImageListItem() override;

  // The strip; writing copies the given picture.
  TPicture& Image() { return *FImage; }
  const TPicture& Image() const { return *FImage; }
  void SetImage(const TPicture& Value) { FImage->Assign(Value); }
  // The icon cell (pixels).
  int32_t Width = 24;
  int32_t Height = 24;
  // Kept with the item; the drawing does not read them.
  bool FHot = false;
  bool FDisabled = false;
  bool FSelected = false;

  void Assign(const TPersistent* Source) override;
  // No picture, or one that is neither a bitmap nor a PNG image.
  bool Empty() const;
  // Paints icon ItemIndex into (x, y, x + w, y + h) of Dest over what Dest
  // shows there. ChangeBlackTo (not 0) recolours black pixels.
  void Draw(TCanvas& Dest, int32_t x, int32_t y, int32_t w, int32_t h, int32_t ItemIndex,
            bool PaintDisabled, bool PaintSelected, TColor ChangeBlackTo) const;

protected:
  UnicodeString GetDisplayName() const override;

private:
  std::unique_ptr<TPicture> FImage;
};

class TZqImageListCollection : public TCollection {
public:
  explicit TZqImageListCollection(TPersistent* AOwner);
  TZqImageListItem* Items(int32_t index) const {
    return static_cast<TZqImageListItem*>(TCollection::Items(index));
  }
  // Assigns Value into the item at that position.
  void SetItems(int32_t index, const TZqImageListItem* Value) { TCollection::SetItems(index, Value); }
  TZqImageListItem* Add() { return static_cast<TZqImageListItem*>(TCollection::Add()); }
};

class TZqImageList : public TComponent {
public:
  explicit TZqImageList(TComponent* AOwner = nullptr);
  ~TZqImageList() override;

  TZqImageListCollection& Images() { return *FImages; }
  // Copies the strips of another collection.
  void SetImages(const TZqImageListCollection& Value) { FImages->Assign(&Value); }
  TColor ImageBackgroundColor = 0xFBFBFB;
  TColor ImageBackgroundTextColor = 0;
  TColor ImageBackgroundColorHot = 0xFCE38B;
  TColor ImageBackgroundColorDown = 0xFFD96C;
  // "caption=value": a zoom percent, or a negative zoom code.
  TStringList& ZoommenuItems() { return *FZoommenuItems; }
  void SetZoommenuItems(const TStrings& Value) { FZoommenuItems->Assign(&Value); }

  // The last strip, in collection order, that is not empty and whose
  // icons fit w x h; nil when none. The states do not count.
  TZqImageListItem* GetImage(int32_t w, int32_t h, bool Hot, bool Disabled, bool Selected) const;

private:
  std::unique_ptr<TZqImageListCollection> FImages;
  std::unique_ptr<TStringList> FZoommenuItems;
};
