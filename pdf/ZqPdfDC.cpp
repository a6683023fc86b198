// The content device: creation, the content stream's output, the text and
// graphic sections, the graphics-state levels kept in step with the
// device-context stack, the world and text matrices, and the font check.
#include "pdf/ZqPdfDC.h"

#include <cmath>
#include <cstring>
#include <ostream>

#include "platform/gdi/font_enum.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"

namespace {

// A determinant within 1e-12 of zero counts as singular, because InverseXForm divides by it.
bool SingularXForm(const TZqXFORM& m) {
  const double det = double{m.eM11} * m.eM22 - double{m.eM12} * m.eM21;
  return det > -0.000000000001 && det < 0.000000000001;
}

// The inverse by the adjugate over the determinant; the caller has made
// sure the matrix is not singular.
TZqXFORM InverseXForm(const TZqXFORM& m) {
  // Scale 2 with eDx 10 has the determinant 4 and gives scale 0.5 with eDx = -20 / 4 = -5.
  const double det = double{m.eM11} * m.eM22 - double{m.eM12} * m.eM21;
  TZqXFORM r;
  r.eM11 = static_cast<float>(m.eM22 / det);
  r.eM12 = static_cast<float>(-m.eM12 / det);
  r.eM21 = static_cast<float>(-m.eM21 / det);
  r.eM22 = static_cast<float>(m.eM11 / det);
  r.eDx = static_cast<float>((double{m.eM21} * m.eDy - double{m.eM22} * m.eDx) / det);
  r.eDy = static_cast<float>((double{m.eM12} * m.eDx - double{m.eM11} * m.eDy) / det);
  return r;
}

// Writes the six numbers in the order the cm and Tm operators expect; the caller adds the
// operator.
void AppendMatrix(TZqPDFDeviceWorkBuffer& b, const TZqXFORM& m, int32_t digits) {
  b.AppendFloats({m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy}, digits);
}

}  // namespace

// ---- Creation ----

TZqGenericPSDevice::TZqGenericPSDevice() {
  FWorkDC = GetDC(nullptr);
  FBuffer = new TZqPDFDeviceWorkBuffer(2000);
  FBuffer->FParentDevice = this;
  FCurrentFontMult = 1.0;
  InitDC();
}

TZqGenericPSDevice::~TZqGenericPSDevice() {
  if (FWorkDC != nullptr) {
    ::SelectObject(FWorkDC, ::GetStockObject(SYSTEM_FONT));
    // GDI does not delete a font that is still selected into a device context, so the stock font
    // has to be selected before this loop.
    for (auto& [hash, entry] : FWorkFonts) {
      if (entry->font != nullptr) ::DeleteObject(entry->font);
    }
    ReleaseDC(nullptr, FWorkDC);
  }
  delete FBuffer;
}

void TZqGenericPSDevice::EnsureOutput() {
  if (!FOutputIsOpen) PSCheckOutput();
  ZQ_ASSERT(FOutputIsOpen, "Output is not open!");
}

// ---- Output of one content stream ----

bool TZqGenericPSDevice::PSStartOutput(std::ostream* OutputStream) {
  if (FOutputIsOpen) throw Exception("Output is already open!");
  ZQ_ASSERT(OutputStream != nullptr, "OutputStream must not be nil!");
  // Kept as a plain pointer and used until PSEndOutput, so the stream has to live that long.
  FCurrMemStream = OutputStream;
  FOutputIsOpen = true;
  FBuffer->Clear();
  FPathStartPos = -1;
  FBuffer->QuickZoomLevel = QuickZoomLevel;
  FPSMode = zqsUndefined;
  FNeedTextWorld = true;
  FNeedWorld = true;
  FFigureMode = zqsNoFigure;
  FInBeginGraphic = 0;
  FWasText = false;
  // Each "q" in the buffer is matched by one record of written state. The end of output writes one
  // "Q" per record popped, so the two must be added and removed together.
  PushWrittenData();
  FBuffer->Append("q ");
  return true;
}

void TZqGenericPSDevice::PSEndOutput() {
  if (!FOutputIsOpen) throw Exception("Output is not open!");
  // The open section ends first: "ET" has to come before the closing "Q", and a pending figure
  // must still be painted under its own state.
  PSPlayFinish();
  while (PopWrittenData()) FBuffer->Append("Q ");
  FBuffer->Write(*FCurrMemStream);
  FCurrMemStream = nullptr;
  FBuffer->Clear();
  FPathStartPos = -1;
  FOutputIsOpen = false;
}

bool TZqGenericPSDevice::PSCheckOutput() { return FOutputIsOpen; }

void TZqGenericPSDevice::InitDC() {
  // With a stream open, what was drawn so far is closed and written out before the state is reset.
  // The constructor comes here too, with no output open.
  if (FOutputIsOpen) {
    if (FPSMode == zqsGraphic) PSEndGraphic();
    if (FPSMode == zqsText) PSEndText();
    while (PopWrittenData()) FBuffer->Append("Q ");
    FBuffer->Write(*FCurrMemStream);
    FBuffer->Clear();
    FPathStartPos = -1;
    FBuffer->QuickZoomLevel = QuickZoomLevel;
  }
  fUsedDashMode = false;
  FontWidthMult = 0;
  FHasToPos = false;
  FCurrentFontMult = 1.0;
  FUseTextRotation = false;
  FImageCloneName.clear();
  FTextForNonAsianElements = u"Arial Narrow";
  fPathLevel = 0;
  FIsQuorvexData = false;
  FFontColor = FPenColor = FFillColor = TVeskColorCommand{};
  if (FOptions.Contains(zqCMYKFontMode)) FFontColor.mode = FPenColor.mode = FFillColor.mode = -2;
  FUseType3Fonts = 0;
  FPSMode = zqsUndefined;
  TZqGenericDevice::InitDC();
  // The levels were all popped above, so the stream gets a new base level, as in PSStartOutput.
  if (FOutputIsOpen) {
    PushWrittenData();
    FBuffer->Append("q ");
    FNeedWorld = true;
  }
}

void TZqGenericPSDevice::PSPlayFinish() {
  if (FOutputIsOpen) {
    if (FPSMode == zqsGraphic) PSEndGraphic();
    if (FPSMode == zqsText) PSEndText();
  }
  FNeedWorld = true;
}

// ---- Sections ----

void TZqGenericPSDevice::PSStartGraphic(bool new_clip) {
  EnsureOutput();
  // PSWriteWorld may write a "cm", which is not allowed between "BT" and "ET".
  if (FPSMode == zqsText) PSEndText();
  if (FPSMode == zqsUndefined) FPSMode = zqsGraphic;
  PSWriteWorld(new_clip);
}

void TZqGenericPSDevice::PSEndGraphic() {
  if (FPSMode != zqsGraphic) return;
  PSPaintFigure();
  FPSMode = zqsUndefined;
}

void TZqGenericPSDevice::PSEndText() {
  if (FPSMode != zqsText) return;
  FBuffer->Append("ET ");
  FPSMode = zqsUndefined;
  FNeedMoveTo = true;
  FNeedWorld = true;
  TZqWriterStackVar& w = *WrittenData();
  // Makes the next section write font, brush and pen again instead of relying on what was set
  // before the text.
  w.fFontIsNew = w.fBrushIsNew = w.fPenIsNew = true;
  w.fPenStyle = zqps_Solid;
  FPathHasAttr = false;
}

// x and y go in and out: when the position is written into the text matrix, both come back as 0,
// so the caller must go on with the returned values or the offset would count twice.
void TZqGenericPSDevice::PSStartText(int32_t& x, int32_t& y, int32_t dx, int32_t dy) {
  EnsureOutput();
  if (FPSMode == zqsGraphic) PSEndGraphic();
  TZqDCStack& st = *FStack;
  // A new world matrix cannot be written inside a text object, so the object is closed here and
  // opened again below.
  if (FPSMode == zqsText && (FNeedWorld || FUseTextRotation || st.FontScale != 1)) PSEndText();
  FPathHasAttr = false;
  if (FPSMode == zqsUndefined) {
    // A path must be finished before "BT"; "n" ends it unpainted. The flag is cleared before
    // PSWriteWorld, which would otherwise paint it.
    if (FNeedStrokeFill) {
      FBuffer->Append("h n ");
      FNeedStrokeFill = false;
    }
    PSWriteWorld(false);
    FBuffer->Append("\nBT ");
    FNeedTextWorld = true;
    FPSMode = zqsText;
    FNeedMoveTo = true;
    FCurrentTextXPos = FCurrentTextYPos = 0;
    WrittenData()->fFontIsNew = true;
  }
  const TZqXFORM world = *st.World();
  // The text matrix in force still fits, so nothing is written, and x and y stay as they are for
  // the caller to position with.
  if (!FNeedTextWorld && !FUseTextRotation && !st.WorldUpsideDown && st.FontScale == 1 &&
      (world.eM12 == 0 || world.eM21 == 0)) {
    return;
  }
  const TZqXFORM t = *st.TextWorld();
  const double s = st.WorldUpsideDown ? -1 : 1;
  double px = 0, py = 0;
  if (FUseTextRotation || FInItalicSimulation || (world.eM12 != 0 && world.eM21 != 0)) {
    const int32_t z = QuickZoomLevel;
    px = static_cast<double>(dx) + x;
    py = static_cast<double>(dy) + y;
    if (z > 1) {
      px /= z;
      py /= z;
    }
    // Turns a downward y into an upward one unless fBottomUpY is set: with CoordinateYOff 842, a
    // py of 100 becomes 742.
    py = st.fBottomUpY ? CoordinateYOff + py : CoordinateYOff - py;
    x = y = 0;
  }
  const double fx = static_cast<double>(FontXScale());
  if (FInItalicSimulation) {
    // The 0.15 added to the third number slants the glyphs. An identity matrix becomes 0.85 0 0.15
    // 1, which moves a point 1000 units above the baseline 150 units to the right.
    FBuffer->AppendFloats({fx * t.eM11 - 0.15, t.eM12, t.eM21 + 0.15, s * t.eM22, px + t.eDx,
                           py + t.eDy},
                          4);
  } else {
    FBuffer->AppendFloats({fx * t.eM11, t.eM12, t.eM21, s * t.eM22, px + t.eDx, py + t.eDy}, 4);
  }
  FBuffer->Append(" Tm\n");
  FNeedTextWorld = false;
  FCurrentTextXPos = FCurrentTextYPos = 0;
  FNeedStrokeFill = false;
}

// ---- Graphics state ----

int32_t TZqGenericPSDevice::SaveDC() {
  const int32_t r = TZqGenericDevice::SaveDC();
  PSSaveState();
  return r;
}

void TZqGenericPSDevice::RestoreDC(int32_t rel) {
  // Every level the restore takes off the stack closes one "q" level, so a
  // restore of two levels drops both levels' clips.
  const int32_t before = FStack->Depth();
  TZqGenericDevice::RestoreDC(rel);
  int32_t removed = before - FStack->Depth();
  if (removed < 1) removed = 1;
  for (int32_t i = 0; i < removed; ++i) PSRestoreState();
}

void TZqGenericPSDevice::PSSaveState() {
  EnsureOutput();
  if (FPSMode == zqsText) PSEndText();
  if (FPSMode == zqsUndefined) FPSMode = zqsGraphic;
  // "q" may not stand between the building and the painting of a path, so a pending figure is
  // painted first. With fPathLevel at 1 or more it stays pending.
  if (FNeedStrokeFill && fPathLevel < 1) PSPaintFigure();
  FBuffer->Append("q ");
  PushWrittenData();
}

void TZqGenericPSDevice::PSRestoreState() {
  if (FPSMode == zqsText) PSEndText();
  // Keep the base level of the open stream: its "q" pairs with the "Q"
  // that the end of output writes.
  if (FWrittenData != nullptr && FWrittenData->fNext != nullptr) {
    if (FNeedStrokeFill && fPathLevel < 1) PSPaintFigure();
    PopWrittenData();
    FBuffer->Append("Q ");
  }
  // "Q" brings back an earlier matrix, so the next section has to compare it with the world again.
  FNeedWorld = true;
}

TZqPoint TZqGenericPSDevice::PSWorldToPage(int32_t x, int32_t y) {
  const TZqXFORM& m = *FStack->World();
  const double px = x * double{m.eM11} + y * double{m.eM21} + m.eDx;
  const double py = x * double{m.eM12} + y * double{m.eM22} + m.eDy + PDFCoordinateYOff;
  // Rounds to a whole number and clamps to the 32-bit range. The tests are negated so that a NaN
  // fails the first one and gives INT32_MIN, where a plain cast would be undefined.
  auto round = [](double v) {
    v = std::rint(v);
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
  };
  return TZqPoint{round(px), round(py)};
}

long double TZqGenericPSDevice::FontXScale() const {
  if (FDeviceModesEx.Contains(zqDontDetectHorizontalDistortion)) return 1;
  return FStack->FontScale;
}

// ---- The world matrix ----

void TZqGenericPSDevice::WriteClipRects(const TZqWriterStackClipRec& clip) {
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  // Limits the stored count to 0 to 10, so the loop does not run past the tenth entry.
  const int32_t n = std::min<int32_t>(std::max<int32_t>(clip.fActiveCount, 0), 10);
  for (int32_t i = 0; i < n; ++i) {
    const float* c = clip.fPoints[i];
    const double x1 = c[0], y1 = c[1], x2 = c[2], y2 = c[3];
    if (x2 - x1 == 0 || y2 - y1 == 0) continue;
    if (c[4] != 0) {
      b.AppendFloats({x1, y1}, 3);
      b.Append(" m ");
      b.AppendFloats({x2, y1}, 3);
      b.Append(" l ");
      b.AppendFloats({x2, y2}, 3);
      b.Append(" l ");
      b.AppendFloats({x1, y2}, 3);
      b.Append(" l h W n ");
    } else {
      b.AppendFloats({x1, y1, x2 - x1, y2 - y1}, 3);
      b.Append(" re W n ");
    }
  }
}

// Brings the matrix in the stream in line with the world by the first way that fits: nothing, a
// plain shift, a rebuild of all levels, or a relative matrix. Does nothing until FNeedWorld is
// set.
void TZqGenericPSDevice::PSWriteWorld(bool new_clip) {
  if (!FNeedWorld) return;
  // The pending path belongs to the old matrix, and "cm" is not allowed inside a path, so it is
  // painted first.
  if (FNeedStrokeFill) PSPaintFigure();
  TZqPDFDeviceWorkBuffer& b = *FBuffer;
  const int32_t z = QuickZoomDivisor();
  b.QuickZoomLevel = QuickZoomLevel;
  // Both the incoming and the outgoing y are negated for the page. That changes the sign of eM12,
  // eM21 and eDy, while eM22 keeps its own.
  const TZqXFORM w = *FStack->World();
  // Adding 0 turns a negative zero into zero, so equal matrices compare
  // equal byte for byte.
  TZqXFORM target{z * w.eM11 + 0.0f, -w.eM12 + 0.0f, -w.eM21 + 0.0f, z * w.eM22 + 0.0f,
                  static_cast<float>(FStack->DeviceXOff + double{w.eDx}) + 0.0f, -w.eDy + 0.0f};
  const TZqXFORM old = WrittenData()->cmWorld;
  auto near = [](float a, float c) { return std::fabs(double{a} - c) < 0.00001; };
  if (std::memcmp(&target, &old, sizeof target) == 0) {
    // written already
  } else if (near(target.eM11, old.eM11) && near(target.eM12, old.eM12) &&
             near(target.eM21, old.eM21) && near(target.eM22, old.eM22) && old.eM12 == 0 &&
             old.eM21 == 0 && old.eM11 != 0 && old.eM22 != 0) {
    // The shift is read in the units of the old matrix, hence the division: with an old scale of
    // 2, moving eDx from 10 to 30 takes a shift of 20 / 2 = 10.
    b.Append("1 0 0 1 ");
    b.AppendFloats({(double{target.eDx} - old.eDx) / old.eM11,
                    (double{target.eDy} - old.eDy) / old.eM22},
                   5);
    b.Append(" cm ");
    // The stream still has the old scale, so that is what gets recorded. Storing the nearly equal
    // new values would let small differences add up unnoticed.
    target.eM11 = old.eM11;
    target.eM12 = old.eM12;
    target.eM21 = old.eM21;
    target.eM22 = old.eM22;
  } else if (FDeviceModes.Contains(zqDontStackWorldModifications) || SingularXForm(old)) {
    // Back to the base state, then the same number of levels again, each
    // with its own clip list.
    std::vector<TZqWriterStackClipRec> clips;
    while (FWrittenData != nullptr) {
      clips.push_back(FWrittenData->fClip);
      PopWrittenData();
      b.Append("Q ");
    }
    // The list was filled from the innermost level outwards, so it is read backwards to put each
    // clip list back at its own depth.
    for (size_t i = clips.size(); i-- > 0;) {
      PushWrittenData();
      FWrittenData->fClip = clips[i];
      b.Append("q ");
    }
    // Written before the new matrix, so the rectangles count in the coordinates of the base state.
    if (!new_clip && !FDeviceModesEx.Contains(zqDontRecreateClipLevel)) {
      WriteClipRects(WrittenData()->fClip);
    }
    // The re-created levels start from the identity.
    for (TZqWriterStackVar* v = FWrittenData; v != nullptr; v = v->fNext) {
      v->cmWorld = kZqIdentityXForm;
      v->fPenIsNew = v->fBrushIsNew = v->fFontIsNew = true;
    }
    AppendMatrix(b, target, 8);
    b.Append(" cm ");
    // The "Q" operators dropped every attribute set in those levels, so the stack must not take
    // any of them as still in force.
    FStack->NothingIsOK();
  } else {
    TZqXFORM rel;
    // "cm" multiplies its matrix in front of the current one, so the inverse of the old matrix is
    // taken out of the target. An old scale of 2 and a target of 3 give 1.5.
    CombineXForm(target, InverseXForm(old), rel);
    AppendMatrix(b, rel, 8);
    b.Append(" cm ");
    // Records the product the stream now has, including the rounding of rel, so the next relative
    // matrix starts from it.
    CombineXForm(rel, old, target);
  }
  WrittenData()->cmWorld = target;
  FNeedMoveTo = true;
  FNeedWorld = false;
}

// ---- Fonts ----

namespace {

// Gathers the styles of all faces reported for one name into the bits: 1 for an italic face, 2 for
// one heavier than 400, and 4 as long as no TrueType or device font was seen. From 4, a regular
// and a bold italic TrueType face lead to 0 and then 3. Answering 1 keeps the enumeration going.
int CheckFontProc(const LOGFONTW*, const TEXTMETRICW* tm, uint32_t fontType, intptr_t lParam) {
  auto& bits = *reinterpret_cast<int32_t*>(lParam);
  if ((fontType & (TRUETYPE_FONTTYPE | DEVICE_FONTTYPE)) != 0) {
    bits &= ~4;
    if (tm != nullptr && tm->tmWeight > 400) bits |= 2;
    if (tm != nullptr && tm->tmItalic != 0) bits |= 1;
  }
  return 1;
}

}  // namespace

// Finds out which styles the current font has. The answer is kept twice: in the stack entry
// through bCheckedFont, and per lower-case name in FTTFCanItalicAndBold, so a name is enumerated
// only once per device.
void TZqGenericPSDevice::CheckFont() {
  TZqDCStackVar& s = *DCData();
  if (s.bCheckedFont) return;
  s.bCheckedFont = true;
  const std::u16string name = LowerCase(std::u16string_view(s.fFontName()));
  // These two names are taken to have both styles without asking the system.
  if (name == u"david" || name == u"ms sans serif") {
    s.bIsItalicFont = s.bIsBoldFont = true;
    s.bIsUnknownFont = false;
    return;
  }
  // Stored results lie between 0 and 7, so -1 can stand for a name not yet in the list.
  int32_t bits = -1;
  for (const auto& [face, found] : FTTFCanItalicAndBold) {
    if (face == name) {
      bits = found;
      break;
    }
  }
  if (bits < 0) {
    bits = 4;
    LOGFONTW lf{};
    const std::u16string& face = s.fFontName();
    // Leaves room for the closing zero, which the cleared structure already holds; longer names
    // are cut to 31 characters.
    const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
    for (size_t i = 0; i < n; ++i) lf.lfFaceName[i] = face[i];
    // An empty face name would enumerate every font, so it is skipped and the font stays unknown
    // with bits at 4.
    if (n > 0) EnumFontFamiliesExW(FWorkDC, &lf, CheckFontProc, reinterpret_cast<intptr_t>(&bits), 0);
    FTTFCanItalicAndBold.emplace_back(name, bits);
  }
  s.bIsItalicFont = (bits & 1) != 0;
  s.bIsBoldFont = (bits & 2) != 0;
  s.bIsUnknownFont = (bits & 4) != 0;
}
