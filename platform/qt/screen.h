// The screen: the cursor shown over the whole program, the slots of
// cursor shapes the program adds, and the installed fonts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/qt/controls.h"
#include "platform/rtl/stringlist.h"

// A cursor image the program made (or a stock shape).
struct TCursorImage;
using HCURSOR = TCursorImage*;
// A cursor from PNG bytes with its hot spot; null when the bytes are no
// picture or no GUI application runs.
HCURSOR CreateCursorFromPng(const uint8_t* bytes, size_t size, int hotX, int hotY);
// A stock shape (crArrow ... crSizeAll).
HCURSOR LoadStockCursor(TCursor shape);
bool DestroyCursor(HCURSOR cursor);

class TScreen {
public:
  TScreen();
  ~TScreen();
  // crDefault lets each control show its own cursor; any other value is
  // shown everywhere.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor cursor);
  // Slots: stock shapes for the stock values, the program's cursors for the
  // positive numbers it filled (the screen then owns the cursor); an empty
  // slot shows the arrow.
  HCURSOR Cursors(TCursor index);
  void SetCursors(TCursor index, HCURSOR cursor);
  // The family names of the installed fonts, sorted.
  TStrings& Fonts();
  int Width() const;
  int Height() const;
  int PixelsPerInch() const { return 96; }

private:
  TCursor FCursor = crDefault;
  bool FOverride = false;
  std::map<TCursor, HCURSOR> FCursors;
  std::unique_ptr<TStringList> FFonts;
};

TScreen& Screen();
