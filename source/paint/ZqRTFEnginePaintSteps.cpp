// The steps of a page painting whose drawing belongs to the neighbouring
// painters of the paint layer. The page painter calls each at its place;
// until its painter is present a step draws nothing, so a page shows its
// text, backgrounds, selection and decorations without them.
#include "source/paint/ZqPagePainter.h"

namespace ZqPaintSteps {

// Frames (header, footer, footnotes, text boxes) and positioned objects of
// one layer.
void PaintLayerObjects(TZqPagePainter& p, TZqLayer layer) { (void)p, (void)layer; }
void PaintLayerFrames(TZqPagePainter& p, TZqLayer layer) { (void)p, (void)layer; }
// Positioned objects taken out of the clip area before the text.
void ExcludePositionedObjects(TZqPagePainter& p) { (void)p; }
// Paragraph borders of a line and the borders of table rows.
void DrawParagraphBorders(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void DrawRowBorders(TZqPagePainter& p) { (void)p; }
// Report band labels and the table structure records of the PDF export.
void PaintBandLabel(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void WriteTableTags(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
// Dynamic objects of a line, and their output after the text.
void PrepareDynamicObjects(TZqPagePainter& p, int32_t LineIndex) { (void)p, (void)LineIndex; }
void PrintDynamicObjects(TZqPagePainter& p) { (void)p; }

}  // namespace ZqPaintSteps
