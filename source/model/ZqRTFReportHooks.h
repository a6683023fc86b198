// The slots through which the report and merge code reaches into a
// document: the band painter it installs, and the kinds of band labels the
// page painter asks it to draw. The document itself only forwards to them.
#pragma once

#include <cstdint>
#include <functional>

class TCanvas;
class TParagraph;
class TZqRTFDataCollectionBase;
class TZqRTFEngineBasis;
struct RECT;

// How the label of a report band line is drawn.
enum TZqPaintBandMode : uint8_t {
  zqBandNormal,
  zqBandEnd,    // the closing line of a band
  zqBandClosed  // a collapsed report group
};

// Paints the label of one band paragraph into r (which it may change).
// PaintModes are the painter's paint flags as a bit mask, bit k for flag k.
using TZqPaintBandEvent = std::function<void(
    TZqRTFDataCollectionBase* Sender, TZqRTFEngineBasis* Memo, TCanvas* toCanvas, TParagraph* Par,
    RECT& r, TZqPaintBandMode PaintBandMode, uint64_t PaintModes)>;

class TCustomParagraphObj;

// The band object of a report paragraph, made from the paragraph's band
// attributes when it has none. Answers nil until the report layer installs
// its lookup in ZqGetParBandHook; writers then take the band texts from
// the paragraph's attributes as they stand.
using TZqGetParBandHook = TCustomParagraphObj* (*)(TParagraph* Par);
extern TZqGetParBandHook ZqGetParBandHook;
TCustomParagraphObj* ZqGetParBand(TParagraph* Par);
