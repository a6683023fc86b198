// Form fields of the extended PDF device: the field state, check boxes,
// text fields, combo boxes and signature fields with their appearance
// streams, button and form elements, and annotations kept in the form.
#include <algorithm>
#include <climits>
#include <string>

#include "pdf/ZqPDFDevEX.h"
#include "pdf/ZqPDFDevFonts.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"

namespace {

// Converts through the process's ANSI code page, so the bytes of an option or element text depend
// on the system setting. The standard-font appearance text does not come this way: it is converted
// with page 1252.
std::string Ansi(std::u16string_view s) { return UnicodeToCodePage(GetACP(), s); }

std::string Num(int64_t v) { return std::to_string(v); }

// Black is 0 and counts as a colour; the marker value alone means that none was set.
bool HasColor(TColor c) { return c != kZqNoFieldColor; }

// The three components of a colour, 0 to 1, separated by blanks.
std::string Components(TColor c) { return ColorToPDFRGB(c); }

constexpr std::u16string_view kHint = u"@@HINT@@";

// Splits "text@@HINT@@hint".
void SplitHint(const std::u16string& s, std::u16string& text, std::u16string& hint) {
  // The first marker splits the text, so a second one stays inside the hint. "Agree=1@@HINT@@Tick
  // here" gives the text "Agree=1" and the hint "Tick here".
  const size_t at = s.find(kHint);
  if (at == std::u16string::npos) {
    text = s;
    hint.clear();
  } else {
    text = s.substr(0, at);
    hint = s.substr(at + kHint.size());
  }
}

// The face whose widths stand for a field font.
const char16_t* FieldFace(const std::string& font) {
  if (font == "Times") return u"Times New Roman";
  if (font == "Cour") return u"Courier New";
  // Names other than the two above are measured as Arial. This affects widths alone; the PDF still
  // shows the text in the field font itself.
  return u"Arial";
}

// The break character stays at the end of the upper line, because BreakLines records the length
// after adding it.
bool BreakAfter(char16_t c) {
  return c == u' ' || c == u'.' || c == u'-' || c == u',' || c == u'!' || c == u'?';
}

// Character widths of a face at a size, in points.
class TFieldMeasure {
public:
  TFieldMeasure(const std::u16string& face, int32_t charset, int32_t size) : FSize(size) {
    LOGFONTW lf{};
    // A negative height asks GDI for the character height without internal leading, which matches
    // a PDF font size. Size 11 is requested as -220.
    lf.lfHeight = -size * kScale;
    lf.lfWeight = 400;
    lf.lfCharSet = static_cast<uint8_t>(charset > 1 ? charset : 1);
    // The face name array holds 32 units. Copying at most 31 into the zeroed structure leaves room
    // for the terminating zero.
    std::copy_n(face.begin(), std::min<size_t>(face.size(), 31), lf.lfFaceName);
    FFont = CreateFontIndirectW(&lf);
  }
  ~TFieldMeasure() {
    if (FFont != nullptr) DeleteObject(FFont);
  }
  // The object owns its font handle; a copy would delete the same handle a second time.
  TFieldMeasure(const TFieldMeasure&) = delete;
  TFieldMeasure& operator=(const TFieldMeasure&) = delete;

  double Width(char16_t ch) const {
    int32_t cw = 0;
    // Integer widths read at the larger scale keep fractions of a point: a width of 133 becomes
    // 6.65.
    if (FFont != nullptr && GetCharWidth32(*FFont, ch, ch, &cw)) return double(cw) / kScale;
    // Without a font or a width the character counts as half the size, so wrapping and alignment
    // still get a usable number.
    return FSize * 0.5;
  }
  double Width(const std::u16string& s) const {
    double sum = 0;
    for (char16_t c : s) sum += Width(c);
    return sum;
  }

private:
  // Widths are read at twenty times the size.
  static constexpr int32_t kScale = 20;
  HFONT FFont = nullptr;
  int32_t FSize = 0;
};

// The literal strings of a dictionary text encrypted with the key of the
// object that holds it; the text unchanged when the object is not
// encrypted. An unclosed string is kept as it stands.
std::string EncryptLiterals(TZqCustomPDFType& obj, const std::string& text) {
  // Called after the object exists, since the key depends on the object that holds the strings.
  if (!obj.Encrypting()) return text;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // Names, numbers and operators outside round brackets are copied byte by byte.
    if (text[i] != '(') {
      out += text[i++];
      continue;
    }
    std::string bytes;
    // Balanced inner brackets belong to the string: "(a(b)c)" yields the bytes a(b)c, and the last
    // bracket brings the depth to 0.
    int depth = 1;
    size_t j = i + 1;
    for (; j < text.size() && depth > 0; ++j) {
      const char c = text[j];
      if (c == '\\' && j + 1 < text.size()) {
        const char e = text[++j];
        // Escapes are resolved first because encryption works on the bytes of the string, not on
        // its written form.
        switch (e) {
          case 'n': bytes += '\n'; break;
          case 'r': bytes += '\r'; break;
          case 't': bytes += '\t'; break;
          case 'b': bytes += '\b'; break;
          case 'f': bytes += '\f'; break;
          case '\r':
          case '\n': break;  // a line continued
          default:
            // An octal escape takes up to three digits. "\101" runs through 1, 8 and 65, which is
            // the letter A; larger values keep their low eight bits.
            if (e >= '0' && e <= '7') {
              int v = e - '0';
              for (int k = 0; k < 2 && j + 1 < text.size() && text[j + 1] >= '0' && text[j + 1] <= '7'; ++k)
                v = v * 8 + (text[++j] - '0');
              bytes += static_cast<char>(v & 0xFF);
            } else {
              bytes += e;
            }
        }
        continue;
      }
      if (c == '(') ++depth;
      // Leaving the loop here keeps j on the closing bracket, so the scan resumes right after it.
      if (c == ')' && --depth == 0) break;
      bytes += c;
    }
    if (depth != 0) {
      out.append(text, i, std::string::npos);
      break;
    }
    // Encrypted bytes can include brackets and backslashes, so they pass through CleanString
    // before new brackets go around them.
    out += "(" + TZqGenericPSDevice::CleanString(std::string_view(obj.EncryptStr(bytes))) + ")";
    i = j + 1;
  }
  return out;
}

// Rectangle sides are subtracted in 64 bits and limited here, so extreme coordinates give the
// largest 32-bit size instead of wrapping round.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- The field state ----

void TZqPDFDeviceEX::SetFieldOption(const std::u16string& s) {
  // An option is "NAME=value", split at the first equals sign, so the value may contain more of
  // them. The name is matched without regard to case; text without the sign and unknown names
  // change nothing. Settings stay for later fields, except FIELDFLAGS, which AddTextField clears
  // after use.
  const size_t eq = s.find(u'=');
  if (eq == std::u16string::npos) return;
  const std::string option = UpperCase(std::string_view(Ansi(s.substr(0, eq))));
  const std::u16string value = s.substr(eq + 1);
  // FONTEX and ITEMS take the untrimmed value, so blanks in a face name or a list item survive.
  const std::u16string trimmed = Trim(value);
  if (option == "RESET") {
    ResetFieldState();
  } else if (option == "MULTI") {
    fFieldMulti = trimmed == u"1";
  } else if (option == "SIZE") {
    fFieldFontSize = Ansi(trimmed);
  } else if (option == "CODEPAGE") {
    fFieldFontCP = StrToIntDef(trimmed, 0);
  } else if (option == "FONT") {
    fFieldFont = Ansi(trimmed);
  } else if (option == "FONTEX") {
    fFieldFontEx = value;
  } else if (option == "CHARSET") {
    fFieldCharSet = StrToIntDef(trimmed, 0);
  } else if (option == "FIELDFLAGS") {
    fInitialFfValue = StrToIntDef(trimmed, 0);
  } else if (option == "BORDER") {
    // Bit 0 of the mode bits gives a text field black edges in AddEditWidget when no border colour
    // is set.
    if (trimmed == u"1")
      fFieldModeBits |= 1;
    else
      fFieldModeBits &= ~1;
  } else if (option == "BGCOLOR") {
    // An unreadable number counts as no colour, not as black. The other three colours follow the
    // same rule.
    fFieldBGColor = StrToIntDef(trimmed, kZqNoFieldColor);
  } else if (option == "FONTCOLOR") {
    fFieldFontColor = StrToIntDef(trimmed, kZqNoFieldColor);
  } else if (option == "BORDERCOLOR") {
    fFieldBorderColor = StrToIntDef(trimmed, kZqNoFieldColor);
  } else if (option == "LINECOLOR") {
    fFieldLineColor = StrToIntDef(trimmed, kZqNoFieldColor);
  } else if (option == "ITEMS") {
    // Giving a list also turns the fields that follow into combo boxes, in the same way as SIG
    // selects signature fields.
    fFieldType = zqftCombobox;
    fFieldItems = value;
  } else if (option == "SIG") {
    fFieldType = zqftSignature;
  }
}

// ---- Check boxes ----

void TZqPDFDeviceEX::AddCheckBoxField(const TZqRect& r, const std::u16string& s) {
  // The text is "name=value@@HINT@@hint". Both the value and the hint may be missing; a missing
  // name is replaced by one built from the field number.
  std::u16string text, hint, name, value;
  SplitHint(s, text, hint);
  const size_t eq = text.find(u'=');
  if (eq == std::u16string::npos) {
    name = text;
  } else {
    name = text.substr(0, eq);
    value = text.substr(eq + 1);
  }
  if (name.empty()) name = u"Field" + Utf8Decode(std::to_string(FieldNo));
  const std::u16string v = Trim(value);
  // Just "1" and "true", in upper or lower case, tick the box; an empty or different value leaves
  // it off.
  const bool ticked = v == u"1" || SameText(std::u16string_view(v), std::u16string_view(u"true"));
  // The leading 003 sets both element flags, which gives the box a framed ticked stream and a
  // separate unticked one. /V and /AS must use the state names /Yes and /Off that AddFormElement
  // writes into its appearance dictionary.
  TZqPDFLink* link =
      AddFormElement(ticked ? "003/Ff 0/FT/Btn/V/Yes/AS/Yes" : "003/Ff 0/FT/Btn/V/Off/AS/Off", r,
                     fFieldLineColor, fFieldBorderColor, fFieldBGColor, 1);
  if (link == nullptr) return;
  // AddFormElement has already encrypted the literals of its own text. Strings appended from here
  // on are encrypted one by one, so none is encrypted twice.
  std::string& d = link->FValueStr;
  if (HasColor(fFieldBorderColor)) d += "/BC [" + Components(fFieldBorderColor) + "]";
  if (HasColor(fFieldBGColor)) d += "/BG [" + Components(fFieldBGColor) + "]";
  if (!hint.empty()) d += "/TU(" + link->EncryptClean(hint, false, true) + ")";
  d += "/T(" + link->EncryptClean(name, false, true) + ")\r";
}

// ---- Text fields, combo boxes and signature fields ----

void TZqPDFDeviceEX::AddTextField(const TZqRect& r, const std::u16string& s) {
  std::u16string text, hint;
  SplitHint(s, text, hint);
  std::u16string name = u"Field" + Utf8Decode(std::to_string(FieldNo));
  std::u16string value = text;
  const size_t eq = text.find(u'=');
  // The name is taken from the text only after a leading "@". "@City=Rome" names the field City
  // with the value Rome, while "City=Rome" is wholly a value and the field gets a numbered name.
  if (!text.empty() && text[0] == u'@' && eq != std::u16string::npos) {
    name = text.substr(1, eq - 1);
    value = text.substr(eq + 1);
  }
  const bool combo = fFieldType == zqftCombobox, sig = fFieldType == zqftSignature;
  std::string f;
  if (combo)
    f = "/FT/Ch";
  else if (sig)
    f = "/FT/Sig";
  else
    f = "/FT/Tx/DR " + FieldResource()->AsReferenceString();
  // The sum is kept in 64 bits because the caller's flags can already be near the 32-bit limit.
  int64_t flags = fInitialFfValue;
  if (combo || sig) flags += 131072;
  int32_t mode = fFieldModeBits;
  if (fFieldMulti) {
    // The wish for several lines is passed on twice: bit 10 of the mode makes the appearance code
    // wrap the text, and 4096 is the PDF flag that makes the viewer accept several lines.
    mode |= 1 << 10;
    flags |= 4096;
  }
  f += "/Ff " + Num(flags);
  // AppendAppearanceText reads the same setting, so the drawn text and the text a viewer lays out
  // later share their alignment.
  if (!fFieldAlign.empty()) f += "/Q " + fFieldAlign;

  // A copy, because AddEditWidget replaces it with the size it really used when there is a value.
  // The /DA string below needs that size, while the option itself must stay as set for the next
  // field.
  std::string size = fFieldFontSize;
  TZqPDFLink* link = AddEditWidget(f, value, fFieldFontColor, fFieldBorderColor, fFieldBGColor,
                                   size, mode, r);
  // The flags given by FIELDFLAGS serve one field and are cleared even when no widget comes back.
  fInitialFfValue = 0;
  if (link == nullptr) return;
  std::string& d = link->FValueStr;
  // The field writes its own characteristics below: the widget's black
  // edges join them, so the dictionary holds one /MK.
  static const std::string kBlackEdges = " /MK <</BC [0 0 0]>>";
  bool blackEdges = false;
  // The search needs the exact text that AddEditWidget appends, including its leading blank; a
  // change there must be made in both places.
  if (const size_t at = d.find(kBlackEdges); at != std::string::npos) {
    d.erase(at, kBlackEdges.size());
    blackEdges = true;
  }
  if (!combo && !sig && !hint.empty()) d += "/TU" + link->EncryptHex(hint);
  if (combo) {
    std::vector<std::u16string> items;
    size_t at = 0;
    while (at <= fFieldItems.size()) {
      size_t end = fFieldItems.find(u',', at);
      if (end == std::u16string::npos) end = fFieldItems.size();
      // An empty item between commas is kept, but an empty rest after the last comma is not:
      // "A,,B" gives three items, "A," gives one, and an empty list gives none.
      if (end > at || end < fFieldItems.size()) items.push_back(fFieldItems.substr(at, end - at));
      at = end + 1;
    }
    // A value outside the list is added at its end, so the current choice is among the options
    // offered.
    if (!value.empty() && std::find(items.begin(), items.end(), value) == items.end())
      items.push_back(value);
    d += "/Opt [";
    for (const auto& item : items) d += "(" + link->EncryptClean(item, false, true) + ") ";
    d += "]";
  }
  std::string mk;
  // The number of components selects the colour space: one is grey, three are RGB. Black is
  // therefore written as a single 0, and the default background below as a single 1. A set border
  // colour takes precedence over the black edges.
  if (fFieldBorderColor == 0)
    mk += "/BC [0]";
  else if (HasColor(fFieldBorderColor))
    mk += "/BC [" + Components(fFieldBorderColor) + "]";
  else if (blackEdges)
    mk += "/BC [0 0 0]";
  mk += HasColor(fFieldBGColor) ? "/BG [" + Components(fFieldBGColor) + "]" : "/BG [1]";
  // In a signature field /V is the place of the signature dictionary, so the caption must not go
  // there. For the others /DV repeats the value, which is what a form reset brings back.
  if (!value.empty() && !sig) {
    d += "/V" + link->EncryptHex(value) + "\r";
    d += "/DV" + link->EncryptHex(value) + "\r";
  }
  d += "/MK <<" + mk + ">>";
  d += "/T" + link->EncryptHex(name) + "\r";
  // The default appearance a viewer uses when the user edits the field, such as "/Helv 11 Tf 0 g".
  // The finished string is encrypted as a whole, then escaped.
  std::string da = "/" + fFieldFont + " " + size;
  if (HasColor(fFieldFontColor))
    da += " Tf " + Components(fFieldFontColor) + " rg";
  else
    da += " Tf 0 g";
  d += "/DA(" + CleanString(std::string_view(link->EncryptStr(da))) + ")";
}

// Builds the widget and, when there is a caption, its appearance stream. An empty caption yields
// the dictionary alone and leaves FontSize untouched; otherwise FontSize returns the size in use.
// Bits 0 and 10 of the mode steer the drawing and are removed from the annotation mode.
TZqPDFLink* TZqPDFDeviceEX::AddEditWidget(const std::string& s, const std::u16string& caption,
                                          TColor FontColor, TColor BorderColor,
                                          TColor FieldBGColor, std::string& FontSize,
                                          int32_t mode, const TZqRect& r) {
  TVESKAcroForm& form = Form();
  if (CurrentPage == nullptr) throw EZqPDFError("Page not started");
  std::string text = s;
  if (!caption.empty()) {
    const int32_t w = Clamp32(int64_t{r.Right} - r.Left);
    const int32_t h = Clamp32(int64_t{r.Bottom} - r.Top);
    std::string c;
    const bool bg = HasColor(FieldBGColor);
    const bool border = HasColor(BorderColor) || (mode & 1) != 0;
    if (bg) c += Components(FieldBGColor) + " rg ";
    if (HasColor(BorderColor))
      c += Components(BorderColor) + " RG ";
    else if ((mode & 1) != 0)
      c += "0 0 0 RG ";
    // The box lies one unit inside the edges, so a stroked border is not cut off by /BBox. A field
    // of 100 by 20 gives "1 1 98 18 re".
    const std::string box = "1 1 " + Num(int64_t{w} - 2) + " " + Num(int64_t{h} - 2) + " re ";
    // Painting uses up the path: the clip takes the box again.
    if (bg || border) c += box + (bg && border ? "B " : bg ? "f " : "S ");
    c += box + "W n";
    // The /Tx marked content encloses the variable text that a viewer replaces after editing;
    // background and border stay outside it.
    c += "\r\n/Tx BMC\r\nq ";
    c += HasColor(FontColor) ? Components(FontColor) + " rg " : "0 g ";

    int32_t size = 0;
    if (!FontSize.empty() && FontSize != "0") {
      size = StrToIntDef(Utf8Decode(FontSize), 11);
    } else {
      // Automatic size is two thirds of the height, rounded: 20 gives 13. With several lines it is
      // held to 11, because the height then says little about one line.
      size = MulDiv(h, 4, 6);
      if ((mode & (1 << 10)) != 0) size = std::min(size, 11);
    }
    if (size < 1) size = 1;
    FontSize = Num(size);
    const bool real = AppendAppearanceText(c, caption, w, h, size, mode);
    c += "Q\r\nEMC\r\n";
    auto ap = std::make_unique<TZqPDFStream>(this, 0);
    ap->WriteStart();
    // The resources: the page's, where the real font is registered, or the
    // form's with the standard fonts.
    const std::string resources =
        real ? Resource->AsReferenceString() : FieldResource()->AsReferenceString();
    ap->AnyStreamParams = "/Type/XObject/Subtype/Form/FormType 1/BBox [0 0 " + Num(w) + " " +
                          Num(h) + "]/Resources " + resources + "\r\n";
    ap->RawWrite(std::string_view(c));
    ap->WriteEnd();
    text += "\r/AP <</N " + ap->AsReferenceString() + " >>";
    if ((mode & 1) != 0) text += "\r/BS <</W 1/Type/Border>> /MK <</BC [0 0 0]>>";
  }
  TZqPDFLink* link = CurrentPage->AddWidget(r, text);
  link->FAnnotMode = static_cast<uint32_t>(mode & ~(1 << 10) & ~1);
  form.FFields.push_back(link);
  return link;
}

// Fills each line with characters until the next would pass the width, then goes back to the last
// break character. With room for five equal characters, "one two" first collects "one t", emits
// "one " and carries "t" over. A word without a break is cut where it stops fitting.
std::vector<std::u16string> TZqPDFDeviceEX::BreakLines(const std::u16string& caption,
                                                       double width, int32_t size) {
  std::vector<std::u16string> lines;
  const TFieldMeasure m(!fFieldFontEx.empty() ? fFieldFontEx : FieldFace(fFieldFont),
                        fFieldCharSet, size);
  std::u16string line;
  double sum = 0;
  size_t lastBreak = std::u16string::npos;  // characters of line up to the break
  for (size_t i = 0; i < caption.size(); ++i) {
    const char16_t ch = caption[i];
    // The carriage return of a pair is skipped and its line feed ends the line, so a pair counts
    // once; either character alone also ends a line.
    if (ch == u'\r' && i + 1 < caption.size() && caption[i + 1] == u'\n') continue;
    if (ch == u'\n' || ch == u'\r') {
      lines.push_back(line);
      line.clear();
      sum = 0;
      lastBreak = std::u16string::npos;
      continue;
    }
    const double cw = m.Width(ch);
    // An empty line accepts a character wider than the field, otherwise the loop would emit empty
    // lines for it.
    if (sum + cw > width && !line.empty()) {
      std::u16string rest;
      if (lastBreak != std::u16string::npos && lastBreak < line.size()) {
        rest = line.substr(lastBreak);
        line.resize(lastBreak);
      }
      lines.push_back(line);
      line = rest;
      sum = m.Width(line);
      // The carried rest begins after the last break character, so it contains no earlier place to
      // break.
      lastBreak = std::u16string::npos;
    }
    line += ch;
    sum += cw;
    if (BreakAfter(ch)) lastBreak = line.size();
  }
  // The last line is added even when empty, so the result has at least one entry.
  lines.push_back(line);
  return lines;
}

// Gets the encoded strings by sending the lines through the device's own text output, which also
// selects and registers the font, then rewinds the page buffer. A false result can leave Encoded
// partly filled, so the caller discards it.
bool TZqPDFDeviceEX::RealFontText(const std::u16string&, int32_t size, std::string& FontName,
                                  std::vector<std::string>& Encoded,
                                  const std::vector<std::u16string>& Lines) {
  if (!Resource || CurrentPage == nullptr || !PSCheckOutput() || FBuffer == nullptr) return false;
  // The open text block is ended before the position and mode are noted, so the rewind does not
  // take its end away again.
  if (FPSMode == zqsText) PSEndText();
  const int32_t start = FBuffer->Pos();
  const TVESKPSMode psMode = FPSMode;
  SaveDC();
  LOGFONTW lf{};
  lf.lfHeight = -std::max(size, 1);
  lf.lfWeight = 400;
  if (fFieldCharSet > 1) lf.lfCharSet = static_cast<uint8_t>(fFieldCharSet);
  std::copy_n(fFieldFontEx.begin(), std::min<size_t>(fFieldFontEx.size(), 31), lf.lfFaceName);
  const int32_t handle = CreateFontIndirect(&lf);
  bool ok = true;
  try {
    SelectObject(handle);
    for (const std::u16string& line : Lines) {
      if (line.empty()) {
        // An empty line still gets an entry, because the caller matches strings and lines by
        // index.
        Encoded.emplace_back("()Tj");
        continue;
      }
      // Cleared first, so a filled value afterwards must come from this line.
      FBuffer->_LastTJ.clear();
      const int32_t before = FBuffer->Pos();
      TZqRect rect{};
      ExtTextOut(0, 0, 0, rect, line.data(), nullptr, static_cast<int32_t>(line.size()), nullptr);
      if (!FBuffer->_LastTJ.empty()) {
        Encoded.push_back("(" + CleanString(std::string_view(FBuffer->_LastTJ)) + ")Tj");
        continue;
      }
      // Other text forms: the first string shown by the run.
      const std::string_view run = FBuffer->View().substr(static_cast<size_t>(before));
      size_t end = run.find(">Tj");
      if (end == std::string_view::npos) {
        ok = false;
        break;
      }
      // From the first ">Tj" the search goes back to the nearest "<", which cuts out one complete
      // hexadecimal string with its operator.
      const size_t open = run.rfind('<', end);
      if (open == std::string_view::npos) {
        ok = false;
        break;
      }
      Encoded.emplace_back(std::string(run.substr(open, end + 3 - open)));
    }
    FontName = "F" + Num(FCurrFontNr);
    if (FCurrFontNr <= 0 || Resource == nullptr ||
        static_cast<size_t>(FCurrFontNr) > Resource->FFont.size()) {
      ok = false;
    } else {
      // The text that used this font is about to be dropped from the page, but the appearance
      // stream still names it, so it may no longer count as merely measured.
      Resource->FFont[static_cast<size_t>(FCurrFontNr - 1)]->FMeasuredOnly = false;
    }
  } catch (...) {
    // The same clean-up as after success, so an exception leaves neither a saved state nor trial
    // text behind. The device state goes back first, which deselects the font before it is
    // deleted.
    RestoreDC(-1);
    PSDeleteObject(handle);
    FBuffer->SetPos(start);
    FPSMode = psMode;
    FNextTimeWriteAllTextAttr = true;
    throw;
  }
  RestoreDC(-1);
  PSDeleteObject(handle);
  // What the run wrote into the page is dropped.
  FBuffer->SetPos(start);
  FPSMode = psMode;
  // Text attributes written during the trial vanished with it, so the next page text must write
  // them all again.
  FNextTimeWriteAllTextAttr = true;
  return ok;
}

// Appends one complete text block and returns whether the real font was used, which tells the
// caller whose resources the stream must name.
bool TZqPDFDeviceEX::AppendAppearanceText(std::string& out, const std::u16string& caption,
                                          int32_t w, int32_t h, int32_t size, int32_t mode) {
  const bool multi = (mode & (1 << 10)) != 0;
  std::vector<std::u16string> lines;
  if (multi) {
    // Two units are kept free on each side, so a field 100 wide wraps at 96.
    lines = BreakLines(caption, std::max(1.0, double(w) - 4), size);
  } else {
    std::u16string one;
    for (size_t i = 0; i < caption.size(); ++i) {
      if (caption[i] == u'\r' && i + 1 < caption.size() && caption[i + 1] == u'\n') {
        one += u'\r';
        ++i;
      } else {
        one += caption[i];
      }
    }
    lines.push_back(one);
  }
  std::string font = fFieldFont;
  std::vector<std::string> shows;
  bool real = false;
  if (!fFieldFontEx.empty()) real = RealFontText(caption, size, font, shows, lines);
  // A failed attempt may have changed the font name and added strings; both are reset before the
  // standard font is used.
  if (!real) {
    font = fFieldFont;
    shows.clear();
    for (const auto& line : lines) {
      // The standard fonts read WinAnsi codes.
      shows.push_back("(" + CleanString(std::string_view(UnicodeToCodePage(1252, line))) + ")Tj");
    }
  }
  out += " BT /" + font + " " + Num(size) + " Tf 0 g ";
  // Right and centred fields place each line by its width.
  const int32_t q = fFieldAlign == "2" ? 2 : fFieldAlign == "1" ? 1 : 0;
  if (q != 0) {
    const TFieldMeasure m(!fFieldFontEx.empty() ? fFieldFontEx : FieldFace(fFieldFont),
                          fFieldCharSet, size);
    for (size_t i = 0; i < shows.size(); ++i) {
      const double lw = m.Width(lines[i]);
      const double x = std::max(2.0, q == 2 ? w - 2 - lw : (w - lw) / 2);
      // Lines step down by the font size: height 50 and size 10 give 39, then 29. A single line is
      // placed at half the free height.
      const int64_t y = multi ? int64_t{h} - size - 1 - static_cast<int64_t>(i) * size
                              : (int64_t{h} - size) / 2;
      TZqPDFDeviceWorkBuffer num(64);
      num.AppendFloat(x, 2, true);
      // Tm sets an absolute position, so one line's offset does not add to that of the line
      // before.
      out += " 1 0 0 1 " + num.Contents() + " " + Num(y) + " Tm " + shows[i];
    }
  } else if (multi) {
    // TL sets the line distance once, and T* after each string moves down by it.
    out += " 1 " + Num(int64_t{h} - size - 1) + " Td " + Num(size) + " TL ";
    for (const auto& show : shows) out += show + " T* ";
  } else {
    out += " 2 " + Num((int64_t{h} - size) / 2) + " Td " + (shows.empty() ? "()Tj" : shows[0]);
  }
  out += " ET\r\n";
  return real;
}

// ---- Button and form elements ----

void TZqPDFDeviceEX::AddFormElementText(const TZqRect& r, const std::u16string& s,
                                        bool numbered) {
  std::string text = Ansi(s);
  // The name is added as a plain literal; AddFormElement encrypts it together with the rest of the
  // text.
  if (numbered) text += "/T(Field" + Num(FieldNo) + ")";
  AddFormElement(text, r, fFieldLineColor, fFieldBorderColor, fFieldBGColor, 0);
}

// The three digits are read as flags and the rest is dictionary text. Bit 0 makes a button with a
// cross for its ticked state, and bit 1 adds a frame and an unticked state. Without bit 0, a
// literal /V value gets a one-line text appearance.
TZqPDFLink* TZqPDFDeviceEX::AddFormElement(const std::string& PDFText, const TZqRect& r,
                                           TColor LineColor, TColor BorderColor, TColor BGColor,
                                           int32_t mode) {
  // Three flag digits come first; a shorter text is no element.
  if (PDFText.size() < 3 || !std::all_of(PDFText.begin(), PDFText.begin() + 3,
                                         [](char c) { return c >= '0' && c <= '9'; }))
    return nullptr;
  TVESKAcroForm& form = Form();
  if (CurrentPage == nullptr) throw EZqPDFError("Page not started");
  const int32_t flags = std::stoi(PDFText.substr(0, 3));
  std::string text = PDFText.substr(3) + "\r/H /I";
  const int64_t w = int64_t{r.Right} - r.Left, h = int64_t{r.Bottom} - r.Top;
  const std::string bbox = "[0 0 " + Num(w) + " " + Num(h) + "]";
  if ((flags & 1) != 0) {
    std::string background;
    if (HasColor(BGColor))
      background = Components(BGColor) + " rg 0 0 " + Num(w) + " " + Num(h) + " re f";
    const std::string frame = HasColor(BorderColor)
                                  ? " " + Components(BorderColor) + " RG 0 0 m " + Num(w) +
                                        " 0 l " + Num(w) + " " + Num(h) + " l 0 " + Num(h) +
                                        " l 0 0 l S"
                                  : " 0 0 0 RG 0 0 m " + Num(w) + " 0 l " + Num(w) + " " +
                                        Num(h) + " l 0 " + Num(h) + " l 0 0 l S";
    auto on = std::make_unique<TZqPDFStream>(this, 0);
    on->WriteStart();
    on->AnyStreamParams = "/Type/XObject/Subtype/Form/BBox " + bbox + "\r\n";
    std::string c = "q " + background + " 2 w ";
    c += HasColor(LineColor) ? Components(LineColor) + " RG " : "0 0 0 RG ";
    // The two strokes of the cross stay three units inside the edges: in a box of 20 by 20 they
    // run from 3 3 to 17 17 and from 3 17 to 17 3.
    c += "3 3 m " + Num(w - 3) + " " + Num(h - 3) + " l S 3 " + Num(h - 3) + " m " + Num(w - 3) +
         " 3 l S\r";
    std::unique_ptr<TZqPDFStream> off;
    if ((flags & 2) != 0) {
      c += frame;
      off = std::make_unique<TZqPDFStream>(this, 0);
      off->WriteStart();
      off->AnyStreamParams = on->AnyStreamParams;
      off->RawWrite(std::string_view("q " + background + " 1 w" + frame + " Q\r"));
      off->WriteEnd();
    }
    c += " Q\r";
    on->RawWrite(std::string_view(c));
    on->WriteEnd();
    text += "/AP << /N << /Yes " + on->AsReferenceString();
    if (off) text += " /Off " + off->AsReferenceString();
    text += ">> >>\r";
  } else {
    const size_t v = text.find("/V(");
    if (v != std::string::npos) {
      const size_t start = v + 3;
      size_t end = start;
      // The value ends at the first ")" that no backslash escapes.
      while (end < text.size() && text[end] != ')') end += text[end] == '\\' ? 2 : 1;
      // A backslash at the very end makes the scan step past the text, so the end is pulled back.
      // The value keeps its escapes and can be put between brackets again as it is.
      end = std::min(end, text.size());
      const std::string value = text.substr(start, end - start);
      const int32_t size = std::max<int32_t>(1, std::min<int32_t>(MulDiv(Clamp32(h), 4, 6), 11));
      auto ap = std::make_unique<TZqPDFStream>(this, 0);
      ap->WriteStart();
      ap->AnyStreamParams = "/Type/XObject/Subtype/Form/BBox " + bbox + " /Resources " +
                            FieldResource()->AsReferenceString() + "\r\n";
      ap->RawWrite(std::string_view("/Tx BMC BT /Helv " + Num(size) + " Tf 2 " +
                                    Num(std::max<int64_t>(0, (h - size) / 2)) + " Td (" + value +
                                    ")Tj ET EMC"));
      ap->WriteEnd();
      text += "/AP <</N " + ap->AsReferenceString() + " >>";
    }
  }
  TZqPDFLink* link = CurrentPage->AddWidget(r, text);
  // The strings of the caller's text are encrypted with the widget's key.
  const size_t own = link->FValueStr.size() - text.size();
  link->FValueStr = link->FValueStr.substr(0, own) + EncryptLiterals(*link, text);
  // Bit 0 of the mode asks for the button's frame; the annotation mode
  // keeps the other bits.
  link->FAnnotMode = static_cast<uint32_t>(mode & ~1);
  form.FFields.push_back(link);
  return link;
}

// ---- Annotations ----

namespace {

// Finds the popup by its number among the entries already in the form, so the popup must be added
// before the annotation that names it. A number of 0 or less means no popup, and an unknown one
// changes nothing.
void LinkPopup(TVESKAcroForm& form, TZqPDFLink* link, int32_t PopupID) {
  if (PopupID <= 0) return;
  for (TZqPDFLink* f : form.FFields) {
    if (f != nullptr && f != link && f->FAnnotID == static_cast<uint32_t>(PopupID)) {
      link->FPopup = f;
      // The popup names the annotation it belongs to.
      if (f->FValueStr.find("/Parent") == std::string::npos)
        f->FValueStr += "/Parent " + link->AsReferenceString() + "\r\n";
      return;
    }
  }
}

}  // namespace

// The returned number can serve as PopupID in a later call; 0 reports that no annotation was made.
int32_t TZqPDFDeviceEX::AddAnnotation(const std::string& Typ, int32_t PopupID,
                                      const std::vector<TZqPoint>& pts, int32_t mode,
                                      std::u16string_view Params) {
  TVESKAcroForm& form = Form();
  TZqPDFLink* link = AddAnnot(pts, Typ, mode, Params);
  if (link == nullptr) return 0;
  LinkPopup(form, link, PopupID);
  form.FFields.push_back(link);
  return static_cast<int32_t>(link->FAnnotID);
}

TZqPDFLink* TZqPDFDeviceEX::AddSigAnnotation(const std::string& Typ, int32_t PopupID,
                                             const TZqRect& r, int32_t mode,
                                             std::u16string_view Params) {
  TVESKAcroForm& form = Form();
  TZqPDFLink* link = nullptr;
  if ((mode & 1) != 0) {
    // A signature field comes with the update of its signature.
    link = AddSigAnnot(r, Typ, mode);
  } else {
    // The rectangle is passed as two opposite corners, since AddAnnot takes a list of points.
    const std::vector<TZqPoint> pts{TZqPoint{r.Left, r.Top}, TZqPoint{r.Right, r.Bottom}};
    link = AddAnnot(pts, Typ, mode, Params);
  }
  if (link == nullptr) return nullptr;
  LinkPopup(form, link, PopupID);
  form.FFields.push_back(link);
  return link;
}
