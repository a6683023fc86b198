// The quick line breaker: re-breaks the lines of one paragraph that the
// page formatter has laid out before, in place, after a small change such
// as a typed character.
//
// It keeps the number of lines and each line's RectWidth from the last full
// layout and works only on the sizes already in CharPos: it measures
// nothing, allocates nothing and never changes the capacity of Lines or
// CharPos. When a change cannot be absorbed that way it declines, and the
// caller lays the whole text block out again.
#pragma once

#include <cstdint>

class TParagraph;

// Off at start. While set, paragraphs that the quick path would not trust
// (justified, tab stops, graphics, hyphenation, multi-line right aligned)
// are re-broken as if every caller passed Always.
extern bool ZqAlwaysQuickReformat;

// The Options bit that lays a justified paragraph out left-aligned and
// lets characters taller than their line through.
constexpr int32_t ZqReformatNoJustify = 2;

// Re-breaks Par. 0 when the lines were rebuilt, 1 when it declined (the
// block must be laid out again). A decline before the scan changes
// nothing; one during the scan leaves the lines and positions before that
// point rewritten, and a paragraph that now needs fewer lines is left
// with an empty Lines array. Installed behind TParagraph::Reformat.
//   Always  re-break also the paragraphs the quick path would not trust;
//   maxw    when positive, the width that alignment fills instead of each
//           line's RectWidth;
//   Options 0 or ZqReformatNoJustify; other bits are ignored.
int32_t ZqQuickReformatParagraph(TParagraph* Par, bool Always, int32_t maxw, int32_t Options);

// Unit start-up and shut-down: install the breaker behind
// TParagraph::Reformat, and remove it again while it is still the one
// installed.
void ZqParagraphBreakerStartup();
void ZqParagraphBreakerShutdown();
