/*
 * Measures and draws text in a rectangle, and draws a dotted focus frame. DrawTextW has LayOut
 * split the text into lines, strip the prefix characters and shorten lines that are too wide; it
 * then either reports the size through the rectangle or places each line and underlines its marked
 * character. Widths come from the font selected in the device context, so that font has to be in
 * place before the call.
 */
#include "platform/graphics/ui_drawing.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::u16string_view kEllipsis = u"...";

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// One line as drawn: its characters, the one to underline (-1: none) and
// its width.
struct TTextLine {
  std::u16string Text;
  // Index into Text, counted after the ampersands were removed.
  int Underlined = -1;
  int Width = 0;
};

// Empty text and a failed measurement both give 0.
int TextWidthOf(HDC dc, std::u16string_view text) {
  SIZE size;
  if (text.empty() || !GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size))
    return 0;
  return size.cx;
}

// With prefixes on, "&Save && exit" becomes "Save & exit" with character 0 underlined. If several
// characters are marked, the last one wins.
TTextLine MakeLine(std::u16string_view source, bool prefixes) {
  TTextLine line;
  line.Text.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    if (prefixes && source[i] == u'&') {
      // A single ampersand at the very end marks nothing and is dropped.
      if (++i == source.size()) break;
      if (source[i] != u'&') line.Underlined = static_cast<int>(line.Text.size());
    }
    line.Text += source[i];
  }
  return line;
}

// Cuts the line to what fits in width together with the ellipsis.
void Abbreviate(HDC dc, TTextLine& line, int width) {
  // When even the dots do not fit, room is not positive, fit stays 0 and the line becomes the bare
  // ellipsis.
  const int room = width - TextWidthOf(dc, kEllipsis);
  int fit = 0;
  SIZE size;
  if (room > 0 && !line.Text.empty()) {
    GetTextExtentExPointW(dc, line.Text.data(), static_cast<int>(line.Text.size()), room, &fit,
                          nullptr, &size);
  }
  // Cutting after a high surrogate would leave half a character, so that half goes too.
  if (fit > 0 && IsHighSurrogate(line.Text[static_cast<size_t>(fit) - 1])) --fit;
  line.Text.resize(static_cast<size_t>(std::max(fit, 0)));
  // The marked character was cut off, and its index would now point into the dots.
  if (line.Underlined >= fit) line.Underlined = -1;
  line.Text += kEllipsis;
  line.Width = TextWidthOf(dc, line.Text);
}

std::vector<TTextLine> LayOut(HDC dc, std::u16string_view text, const RECT& rect, UINT format) {
  std::vector<std::u16string_view> pieces;
  if (format & DT_SINGLELINE) {
    pieces.push_back(text);
  } else {
    size_t start = 0;
    // Runs one step past the end so that the last piece is stored as well. Empty text gives one
    // empty line, and "a\n" gives two.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
      pieces.push_back(text.substr(start, i - start));
      // A carriage return with a line feed counts as one break.
      if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  std::vector<TTextLine> lines;
  lines.reserve(pieces.size());
  const int width = rect.right - rect.left;
  for (std::u16string_view piece : pieces) {
    TTextLine line = MakeLine(piece, !(format & DT_NOPREFIX));
    line.Width = TextWidthOf(dc, line.Text);
    if ((format & DT_END_ELLIPSIS) && line.Width > width) Abbreviate(dc, line, width);
    lines.push_back(std::move(line));
  }
  return lines;
}

// The underline of a prefixed character: a line one unit high below the
// baseline in the text colour.
void Underline(HDC dc, const TTextLine& line, int x, int y, const TEXTMETRICW& metrics,
               const RECT* clip) {
  const auto at = static_cast<size_t>(line.Underlined);
  // A character outside the basic plane takes two units, which must be measured together.
  const size_t length = at + 1 < line.Text.size() && IsHighSurrogate(line.Text[at]) ? 2 : 1;
  const int left = x + TextWidthOf(dc, std::u16string_view(line.Text).substr(0, at));
  RECT bar{left, y + metrics.tmAscent + 1,
           left + TextWidthOf(dc, std::u16string_view(line.Text).substr(at, length)),
           y + metrics.tmAscent + 2};
  // The bar is trimmed at the sides, but being one unit high it is dropped entirely if it lies
  // above or below the rectangle.
  if (clip != nullptr) {
    bar.left = std::max(bar.left, clip->left);
    bar.right = std::min(bar.right, clip->right);
    if (bar.top < clip->top || bar.bottom > clip->bottom || bar.left >= bar.right) return;
  }
  const HBRUSH brush = CreateSolidBrush(GetTextColor(dc));
  FillRect(dc, &bar, brush);
  DeleteObject(brush);
}

}  // namespace

int DrawTextW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format) {
  if (dc == nullptr || rect == nullptr || (text == nullptr && count != 0)) return 0;
  // A negative count means the text ends at its null character.
  const std::u16string_view source = text == nullptr ? std::u16string_view()
                                     : count < 0
                                         ? std::u16string_view(text)
                                         : std::u16string_view(text, static_cast<size_t>(count));
  TEXTMETRICW metrics;
  if (!GetTextMetricsW(dc, &metrics)) return 0;
  const std::vector<TTextLine> lines = LayOut(dc, source, *rect, format);
  const int lineHeight = metrics.tmHeight;
  const int height = lineHeight * static_cast<int>(lines.size());

  // Nothing is drawn; left and top stay, and the widths used are those after any shortening.
  if (format & DT_CALCRECT) {
    int width = 0;
    for (const TTextLine& line : lines) width = std::max(width, line.Width);
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return height;
  }

  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      y += (rect->bottom - rect->top - lineHeight) / 2;
    } else if (format & DT_BOTTOM) {
      y = rect->bottom - lineHeight;
    }
  }
  const RECT* clip = (format & DT_NOCLIP) ? nullptr : rect;
  // The positions below are top-left corners, so the alignment is set to match and the caller's is
  // restored at the end.
  const UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP);
  for (const TTextLine& line : lines) {
    int x = rect->left;
    if (format & DT_CENTER) {
      x += (rect->right - rect->left - line.Width) / 2;
    } else if (format & DT_RIGHT) {
      x = rect->right - line.Width;
    }
    ExtTextOutW(dc, x, y, clip != nullptr ? UINT{ETO_CLIPPED} : 0u, clip, line.Text.data(),
                static_cast<UINT>(line.Text.size()), nullptr);
    if (line.Underlined >= 0) Underline(dc, line, x, y, metrics, clip);
    y += lineHeight;
  }
  SetTextAlign(dc, align);
  // With these flags the result is the distance from the top of the rectangle to the end of the
  // text: a 16-unit line centred in 40 starts at 12 and returns 28.
  return (format & (DT_VCENTER | DT_BOTTOM)) ? y - rect->top : height;
}

// Works by inverting, so a second call with the same rectangle removes the frame. An empty
// rectangle succeeds without drawing.
BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (dc == nullptr || rect == nullptr) return false;
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  if (width <= 0 || height <= 0) return true;
  // Every other pixel white: inverting through it leaves the others alone.
  TGdiBitmap checker(8, 8, 24);
  uint8_t* bits = checker.Bits();
  for (int y = 0; y < 8; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits + y * checker.Stride());
    for (int x = 0; x < 8; ++x) row[x] = (x + y) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u;
  }
  checker.MarkDirty();
  const HBRUSH brush = CreatePatternBrush(&checker);
  const HGDIOBJ old = SelectObject(dc, brush);
  PatBlt(dc, rect->left, rect->top, width, 1, PATINVERT);
  if (height > 1) PatBlt(dc, rect->left, rect->bottom - 1, width, 1, PATINVERT);
  // The sides skip the top and bottom rows, and a second edge is left out when it would fall on
  // the first. A pixel inverted twice would return to its old colour and leave a gap.
  if (height > 2) {
    PatBlt(dc, rect->left, rect->top + 1, 1, height - 2, PATINVERT);
    if (width > 1) PatBlt(dc, rect->right - 1, rect->top + 1, 1, height - 2, PATINVERT);
  }
  // The brush must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(brush);
  return true;
}
