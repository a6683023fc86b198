// The steps of a page painting whose drawing belongs to the neighbouring
// painters of the paint layer. The page painter calls each at its place;
// until its painter is present a step draws nothing, so a page shows its
// text, backgrounds, selection and decorations without them.
#include "source/paint/ZqPagePainter.h"

namespace ZqPaintSteps {

// Report band labels and the table structure records of the PDF export.
void PaintBandLabel(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void WriteTableTags(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
// Dynamic objects of a line, and their output after the text.
void PrepareDynamicObjects(TZqPagePainter& p, int32_t LineIndex) { (void)p, (void)LineIndex; }
void PrintDynamicObjects(TZqPagePainter& p) { (void)p; }
// Numbers and bullets; tab fill characters, arrows and tab marks.
void PaintNumber(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void PaintTabFill(TZqPagePainter& p, TParagraph* par, int32_t pos) {
  (void)p, (void)par, (void)pos;
}
// Inline objects and the rectangles a line registers for hit tests and
// links.
void PaintInlineObject(TZqPagePainter& p, TParagraph* par, int32_t pos) {
  (void)p, (void)par, (void)pos;
}
void RegisterPopupRects(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void RegisterContinuedHyperlink(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
// Show-codes, markers and labels.
void PaintSectionMarker(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void PaintColumnBreakMarker(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void PaintXMLTagLabel(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void PaintTableCaption(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void PaintShowCodes(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void PaintRowIndicator(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void PaintDebugRects(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void PaintParLabels(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }

}  // namespace ZqPaintSteps
