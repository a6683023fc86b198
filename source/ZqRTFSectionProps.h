// Page layout of a section and the document's default layout (lengths in
// twips). The page width and margins are what attribute stores need to
// know the width of the text area.
#pragma once

#include <cstdint>

#include "platform/rtl/object.h"

// The raw values of one layout.
struct TZqLayout {
  int32_t paperw = 0;  // paper width as stored, before orientation
  int32_t paperh = 0;
  int32_t margl = 0;
  int32_t margr = 0;
  int32_t margt = 0;
  int32_t margb = 0;
  int32_t deftabstop = 0;
  int32_t marg_header = 0;
  int32_t marg_footer = 0;
  bool landscape = false;
};

class TZqRTFSectionProps : public TObject {
public:
  // The visible page width: the stored height in landscape.
  int32_t PageWidth() const { return FLayout.landscape ? FLayout.paperh : FLayout.paperw; }
  int32_t PageHeight() const { return FLayout.landscape ? FLayout.paperw : FLayout.paperh; }
  void SetPageWidth(int32_t value) {
    (FLayout.landscape ? FLayout.paperh : FLayout.paperw) = value;
  }
  void SetPageHeight(int32_t value) {
    (FLayout.landscape ? FLayout.paperw : FLayout.paperh) = value;
  }
  bool Landscape() const { return FLayout.landscape; }
  void SetLandscape(bool value) { FLayout.landscape = value; }
  int32_t LeftMargin() const { return FLayout.margl; }
  void SetLeftMargin(int32_t value) { FLayout.margl = value; }
  int32_t RightMargin() const { return FLayout.margr; }
  void SetRightMargin(int32_t value) { FLayout.margr = value; }
  const TZqLayout& Layout() const { return FLayout; }
  int32_t SectionID() const { return FSectionID; }
  void SetSectionID(int32_t id) { FSectionID = id; }

protected:
  TZqLayout FLayout;
  int32_t FSectionID = 0;
};

// The default layout that every document owns.
class TTextHeader : public TZqRTFSectionProps {};
