// A paragraph that starts with a drop cap: its first letters stand large,
// dropped over the first lines of the paragraph, beside the text or in the
// margin before it. The letters are the start of the paragraph's own text
// (with their own font and size as character attributes); the paragraph
// keeps how many letters, over how many lines and of which kind as one
// attribute (ZqAT_DropCap), so that it is compared, copied, undone and
// saved like any other paragraph attribute. Writers of formats that keep a
// drop cap as a paragraph of its own before its paragraph write the
// letters that way.
#pragma once

#include <cstdint>

class TParagraph;
class TZqTextStyle;

enum TZqDropCapKind : uint8_t {
  zqdcNone,
  zqdcInText,    // the letters stand in the text, the lines run beside them
  zqdcInMargin,  // the letters stand in the margin before the text
};

struct TZqDropCap {
  TZqDropCapKind Kind = zqdcNone;
  int32_t Lines = 0;    // 1 to kZqDropCapMaxLines
  int32_t Letters = 0;  // characters of the text, 1 to kZqDropCapMaxLetters
};

constexpr int32_t kZqDropCapMaxLines = 10;
constexpr int32_t kZqDropCapMaxLetters = 255;

// The attribute value: lines in bits 0-7, kind in bits 8-11, letters in
// bits 12-19. Values out of range are clamped; no kind gives 0.
int32_t ZqDropCapValue(const TZqDropCap& dropCap);
// The drop cap of a value; an invalid one is none.
TZqDropCap ZqDropCapOf(int32_t value);

// The drop cap the store holds itself (never a base style's); none without.
TZqDropCap ZqGetDropCap(TZqTextStyle* style);
// Stores the drop cap; none (or no letters) deletes the attribute.
void ZqSetDropCap(TZqTextStyle* style, const TZqDropCap& dropCap);

// The letters a writer sets apart as a drop cap: those of the paragraph's
// drop cap when text follows them in the paragraph, else 0.
int32_t ZqDropCapLettersToWrite(TParagraph* par);

// Editing keeps the drop cap with its letters: characters inserted before
// or among them join them, and when all of them are deleted the drop cap
// ends (the next letter does not become one).
void ZqDropCapCharsInserted(TParagraph* par, int32_t index, int32_t count);
void ZqDropCapCharsDeleted(TParagraph* par, int32_t index, int32_t count);
