// The HTML and XHTML writer: options, the document frame, the style
// sheet, text output and character runs. Paragraphs, tables and lists are
// in ZqIOHTMLWriterPars.cpp, objects in ZqIOHTMLWriterObjects.cpp.
#include "source/formats/html/ZqIOHTMLWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/html/ZqIOHTML.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqInheritedMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

// Both strings are shared by the whole program and are emptied again in ZqIOHTMLWriterShutdown.
UnicodeString ZqHTMLCircleImage;
UnicodeString ZqHTMLBulletImage;

namespace {

// One bit per style, together 0x3F; UpdateCharAttrEx masks the stored ZqAT_CharStyleON value with
// that number, so the bits here must stay equal to the stored ones.
constexpr uint32_t kBold = 1, kItalic = 2, kUnderline = 4, kStrike = 8, kSuper = 16, kSub = 32;

// Closing order; opening goes the other way round.
struct TStyleTag {
  uint32_t bit;
  const char* close;
  const char* open;
};
// With bold, italic and underline on (bits 7) the table read backwards opens <u><i><b>, and read
// forwards it closes </b></i></u>. A new style needs its bit here, or neither OpenStyleTags nor
// CloseStyleTags writes a tag for it.
constexpr TStyleTag kCloseOrder[] = {{kSub, "</sub>", "<sub>"},   {kSuper, "</sup>", "<sup>"},
                                     {kBold, "</b>", "<b>"},       {kItalic, "</i>", "<i>"},
                                     {kStrike, "</s>", "<s>"},     {kUnderline, "</u>", "<u>"}};

// Holds the character range of XML 1.0: of the control characters below 32 only tab, line feed and
// carriage return pass, and surrogate halves never do. WriteCodePoint swaps a lone surrogate for
// U+FFFD before asking, so only WriteChar has to treat surrogates apart.
bool XmlAllowed(uint32_t c) {
  if (c < 0x20) return c == 9 || c == 10 || c == 13;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

}  // namespace

TZqHTMLWriter::TZqHTMLWriter(TZqRTFDataCollectionBase* Owner)
    : TZqCustomTextWriter(Owner), FCharAttr(std::make_unique<TZqStoredCharAttrInterface>(Owner)) {
  FDontSeparateTables = true;
  FNeedEndParInSelections = true;
  WriterModes = zqzqUpdateCharAttrAtParEnd;
  FHyperlinkNoATTR = true;
}

// Each PopList call must take one entry off FNumStack, or the loop would not end.
TZqHTMLWriter::~TZqHTMLWriter() {
  while (FNumStack != nullptr) PopList();
}

bool TZqHTMLWriter::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"HTML") || SameText(Name, u"XHTML") || SameText(Name, u"HTM") ||
         SameText(Name, ClassNameOfClass());
}

// Reads a string such as "XHTML -pageinfo,-writenumbers": the format name stands before the first
// dash, the options behind it. When PreparedOptions yields text, every option listed below is set
// anew, so one that is absent is switched off; when it yields none, those flags keep their values
// except for the two set at the top.
void TZqHTMLWriter::SetOptions(const UnicodeString& optstr) {
  FHyperlinkNoATTR = true;
  FOptWriteSPAN = true;
  const UnicodeString text = PreparedOptions(optstr);
  if (!text.empty()) {
    // The search text includes the dash and the comma, so an option cannot match as the beginning
    // of a longer one. It also means that the last option is found only if PreparedOptions leaves
    // a comma behind it.
    auto has = [&text](std::u16string_view option) {
      return text.find(option) != UnicodeString::npos;
    };
    FOptWriteBaseFont = has(u"-writebasefont,");
    FOptUseDefaultFont = has(u"-usedefaultfont,");
    FOptWriteAllFontNames = has(u"-writeallfontnames,");
    FOptPageInfo = has(u"-pageinfo,");
    FOptDontEmbedImages = has(u"-dontembedimages,");
    FOptPrependCID = has(u"-prependcid,");
    FOptWriteSPAN = !has(u"-writefont,");
    FOptDontWriteStyleParam = has(u"-dontwritestyleparam,");
    FOptWriteAllColWidths = has(u"-writeallcolwidths,");
    FOptUseSTDWidthHeight = has(u"-usestdwidthheight,");
    FOptDontWriteFontParams = has(u"-dontwritefontparams,");
    FOptNoAutoNBSP = has(u"-noautonbsp,");
    FOptIgnoreHeaderFooter = has(u"-ignoreheaderfooter,");
    fOptDontWriteListType = has(u"-dontwritelisttype,");
    FOptWriteNumbers = has(u"-writenumbers,");
    FSPANnoATTR = !FOptDontWriteStyleParam;
  }
  // Without a dash find returns npos and substr takes the whole string, so a bare "xhtml" works as
  // well. The loop below it strips the blanks and commas left between name and options.
  const size_t dash = optstr.find(u'-');
  UnicodeString name = optstr.substr(0, dash);
  while (!name.empty() && (name.back() == u' ' || name.back() == u',')) name.pop_back();
  // Has to come after the option list, because it overrules -writefont and -usestdwidthheight. The
  // blank becomes numeric since XML predefines only five named entities and &nbsp; is not one of
  // them.
  if (SameText(name, u"xhtml")) {
    FXHTMLMode = true;
    nbsp = "&#160;";
    FOptWriteSPAN = true;
    FOptUseSTDWidthHeight = false;
  }
  TZqCustomTextWriter::SetOptions(optstr);
}

// ================================================================= output

bool TZqHTMLWriter::WriteReference(std::string_view reference) {
  FAfterReference = true;
  return WriteString(reference);
}

// Writes one full code point, not a UTF-16 half, in the first form that fits: a reference for
// markup characters, plain ASCII, a wide character, UTF-8 bytes, and last a named or numeric
// reference. A character with no form at all is dropped and still counts as success.
bool TZqHTMLWriter::WriteCodePoint(uint32_t c) {
  switch (c) {
    case '<': return WriteReference("&lt;");
    case '>': return WriteReference("&gt;");
    case '&': return WriteReference("&amp;");
    case '"': return WriteReference("&quot;");
    case '\'': return WriteReference("&#39;");
    // Readers take a ';' right behind a reference in text as part of it.
    case ';':
      // The text "&;" therefore comes out as &amp;&#59; while inside a parameter value the ';'
      // stays plain.
      if (FAfterReference && !FInParam) return WriteReference("&#59;");
      break;
    default: break;
  }
  // A surrogate arriving here has lost its partner, since WriteChar and WriteHTMLText join pairs
  // before they call. The swap must precede the XmlAllowed test, which would drop it without a
  // trace.
  if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  // Control characters and non-characters have no form in either markup:
  // a reference to one is an error for every reader.
  if (!XmlAllowed(c)) return true;
  FAfterReference = false;
  if (c >= 32 && c < 127) return WriteString(static_cast<char>(c));
  // Only code points of up to 0xFFFF fit one wide character; those above go on to UTF-8 if that is
  // set, or else to a numeric reference.
  if (FOptUnicode && c <= 0xFFFF) return WriteWideChar(static_cast<char16_t>(c));
  if (FOptUTF8 && c > 127) {
    // The lead byte carries the length and the top bits, each following byte six more bits. U+20AC
    // takes the middle branch: 0xE0|2, 0x80|2 and, from the shared last step, 0x80|0x2C, giving E2
    // 82 AC.
    char bytes[4];
    int n = 0;
    if (c < 0x800) {
      bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    return WriteString(std::string_view(bytes, static_cast<size_t>(n)));
  }
  if (!FXHTMLMode && c == 163) return WriteReference("&pound;");
  if (!FXHTMLMode && c == 160) return WriteReference("&nbsp;");
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "&#%u;", c);
  return WriteReference(std::string_view(buffer, static_cast<size_t>(n)));
}

// Escapes a whole string, such as a title or a parameter value. Unlike WriteChar it keeps no state
// between calls for surrogates, so a pair has to lie within one string; a half left alone ends as
// U+FFFD.
bool TZqHTMLWriter::WriteHTMLText(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Joins the two halves, ten bits from each: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The extra step of i keeps the low half from being written a second time.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
      ++i;
    }
    if (c == '%') {
      if (!WriteReference("&#37;")) return false;
      continue;
    }
    if (!WriteCodePoint(c)) return false;
  }
  return true;
}

// Writes a blank, the name and the quoted value. Only the value is escaped, so the name must
// already be valid markup. Both flags are reset even after a failed write, otherwise later text
// would be treated as parameter text or its first ';' be escaped needlessly.
bool TZqHTMLWriter::Param(std::string_view name, std::u16string_view value) {
  // Parameter values keep their ';' as written ("font-family:&#39;A&#39;;").
  FInParam = true;
  const bool ok = WriteString(' ') && WriteString(name) && WriteString(std::string_view("=\"")) &&
                  WriteHTMLText(value) && WriteString('"');
  FInParam = false;
  FAfterReference = false;
  return ok;
}

// Takes the value as UTF-8 and decodes it, so that the escaping works on characters and not on
// single bytes.
bool TZqHTMLWriter::Param(std::string_view name, std::string_view value) {
  return Param(name, std::u16string_view(Utf8Decode(std::string(value))));
}

bool TZqHTMLWriter::ParamInt(std::string_view name, int64_t value) {
  return Param(name, std::string_view(std::to_string(value)));
}

// The value goes out unescaped, and in HTML mode unquoted too, so it has to be a simple word or
// number without blanks, quotes or markup characters. XHTML mode adds the quotes because XML
// requires them.
bool TZqHTMLWriter::Literal(std::string_view name, std::string_view value) {
  if (FXHTMLMode) {
    return WriteString(' ') && WriteString(name) && WriteString(std::string_view("=\"")) &&
           WriteString(value) && WriteString('"');
  }
  return WriteString(' ') && WriteString(name) && WriteString('=') && WriteString(value);
}

// Replaces character for character, so the length stays the same: "My Style:1" becomes
// "My_Style_1". The '.' and '#' are kept because WriteClassOrID and WriteStyleSheet read them as
// the marks of a class and an id.
UnicodeString ZqHTMLClassText(const UnicodeString& styleName) {
  // Blanks become '_'; characters that would end a selector or a rule of
  // the style sheet too, so the sheet and the class parameters agree.
  UnicodeString out;
  out.reserve(styleName.size());
  for (const char16_t c : styleName) {
    const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                      (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.' ||
                      c == u'#';
    out.push_back(keep ? c : u'_');
  }
  return out;
}

// Turns a style name into one parameter: "p#intro" gives id="intro", ".note" gives class="note"
// and "Heading 1" gives class="Heading_1". An empty name writes nothing and succeeds, which lets a
// caller pass the result of StyleNameOf unchecked.
bool TZqHTMLWriter::WriteClassOrID(const UnicodeString& styleName) {
  if (styleName.empty()) return true;
  const UnicodeString name = ZqHTMLClassText(styleName);
  const size_t hash = name.find(u'#');
  if (hash != UnicodeString::npos) {
    // An id names one element of a page: a span going on over several
    // paragraphs (each written as a piece of its own) and paragraphs of
    // one style carry it on the first only.
    const UnicodeString id = name.substr(hash + 1);
    // The insert both tests and records the id. WriteHeader empties the set, so the rule holds per
    // document.
    if (!FWrittenIds.insert(id).second) return true;
    return Param("id", id);
  }
  if (name[0] == u'.') return Param("class", std::u16string_view(name).substr(1));
  return Param("class", name);
}

bool TZqHTMLWriter::StyleParam(const UnicodeString& css) {
  if (css.empty() || FOptDontWriteStyleParam) return true;
  return Param("style", css);
}

// An inch has 1440 twips, so 720 gives "0.50in".
std::string TZqHTMLWriter::Inches(int32_t twips) {
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, "%.2fin", twips / 1440.0);
  return std::string(buffer, static_cast<size_t>(n));
}

// Number 0 stands for no style. That, a missing style collection and an unknown number all yield
// an empty name.
UnicodeString TZqHTMLWriter::StyleNameOf(int32_t styleNr) {
  if (styleNr == 0 || FRTFProps == nullptr || FRTFProps->ParStyles() == nullptr) return {};
  TZqRTFStyleElement* style = FRTFProps->ParStyles()->GetStyle(styleNr);
  return style != nullptr ? style->Name() : UnicodeString();
}

// Starts from Arial at 11 points (sizes are in hundredths of a point) and lets the document's own
// text attributes replace either value separately. An unknown font or a size of zero or less
// leaves the preset, so the callers always get a usable pair.
void TZqHTMLWriter::DefaultFont(UnicodeString& name, int32_t& hundredths) {
  name = u"Arial";
  hundredths = 1100;
  TZqOwnedCharAttrInterface* attr = FRTFDataCollection->ANSITextAttr();
  int32_t value = 0;
  if (attr != nullptr && attr->ReadValue(ZqAT_CharFont, value)) {
    const UnicodeString font = FRTFProps->GetFontName(value);
    if (!font.empty()) name = font;
  }
  if (attr != nullptr && attr->ReadValue(ZqAT_CharFontSize, value) && value > 0) {
    hundredths = value;
  }
}

// ================================================================= frame

bool TZqHTMLWriter::WriteHeader() {
  // The state of a previous document is dropped first: ids already written, open elements, lists
  // and half a surrogate pair would otherwise leak into the new page.
  FInheritedMemo.Clear();
  FNumberedBlocks.clear();
  LastChar = 0;
  FAfterReference = false;
  FPendingHigh = 0;
  FStyleBits = 0;
  FStyleStack.clear();
  FCharAttrOpen = FFontOpen = FSpanOpen = false;
  FOpenSPANStyle = nullptr;
  FOpenElements.clear();
  FCarriedElements.clear();
  FBookmarkNames.clear();
  FWrittenIds.clear();
  FListFloors.clear();
  FOpenCellItems.clear();
  FParTags.clear();
  FListStartDue = false;
  FFootnoteCount = 0;
  if (!FBeforeHeader.empty()) {
    WriteString(std::u16string_view(FBeforeHeader));
    WriteString(std::string_view("\r\n"));
  }
  // FOptOnlyBody leaves out the html element as well as head and body, whereas soOnlyHTMLBody,
  // tested further down, leaves out just head and body. WriteFooter makes the same two tests, and
  // they have to change together to keep the tags paired.
  if (!FOptOnlyBody) {
    if (FXHTMLMode) {
      WriteString(std::string_view("<!DOCTYPE html>\r\n<html"));
      Param("xmlns", std::string_view("http://www.w3.org/1999/xhtml"));
      WriteString(std::string_view(">\r\n"));
    } else {
      WriteString(std::string_view("<html>\r\n"));
    }
  }
  FTableStack.clear();
  FTableStackPos = -1;
  UnicodeString defFont;
  int32_t defSize = 0;
  DefaultFont(defFont, defSize);
  // The default font is stated in one place: in a basefont tag if that is asked for, otherwise in
  // the style of the body element. Without FOptUseDefaultFont neither is written and
  // UpdateCharAttrEx puts the font on each run instead.
  const bool basefont = FOptUseDefaultFont && (FOptWriteBaseFont ||
                                               (FHTMLStoreOptions & soWriteBasefontTag) != 0);
  if ((FHTMLStoreOptions & soOnlyHTMLBody) == 0 && !FOptOnlyBody) {
    WriteString(std::string_view("<head>"));
    // The reader knows its own pages by this: their spans that carry only
    // a style are runs of formatting, not span objects.
    WriteString(std::string_view("<meta"));
    Param("name", std::string_view("generator"));
    Param("content", std::string_view(kZqHTMLGenerator));
    WriteString(std::string_view("/>"));
    if (FXHTMLMode) {
      WriteString(std::string_view("<meta"));
      Param("charset", std::string_view("utf-8"));
      WriteString(std::string_view("/>\r\n"));
    }
    UnicodeString title;
    if (TZqRTFExtraDataCollection* vars = FRTFDataCollection->RTFVariables()) {
      title = vars->GetString(u"Title");
      if (title.empty()) title = vars->GetString(u"Subject");
    }
    if (!title.empty()) {
      WriteString(std::string_view("<title>"));
      WriteHTMLText(title);
      WriteString(std::string_view("</title>"));
    } else if (FXHTMLMode) {
      // XHTML demands a title element, so an empty one is written when the document names neither
      // a title nor a subject.
      WriteString(std::string_view("<title></title>\r\n"));
    }
    // A linked style sheet takes the place of the embedded one; the two are never written
    // together.
    if (!FCssPath.empty()) {
      WriteString(std::string_view("<link"));
      Param("rel", std::string_view("stylesheet"));
      Param("href", FCssPath);
      WriteString(std::string_view("/>"));
    } else if ((FHTMLStoreOptions & soDontWriteStyleSheet) == 0 && HasStyleSheet()) {
      WriteString(std::string_view("\r\n<style><!--\r\n"));
      WriteStyleSheet();
      WriteString(std::string_view("\r\n--></style>"));
    }
    WriteString(std::string_view("</head>"));
    // The extra text is put into the tag as it is, unescaped, and replaces the style built below:
    // with it set, neither page margins nor the default font reach the body element.
    if (!FBodyExtra.empty()) {
      WriteString(std::string_view("<body "));
      WriteString(std::u16string_view(FBodyExtra));
      WriteString(std::string_view(">\r\n"));
    } else {
      std::string css;
      if (FOptPageInfo) {
        const TTextHeader& page = FRTFDataCollection->Header();
        css = "margin-left:" + Inches(page.LeftMargin()) + ";margin-right:" +
              Inches(page.RightMargin()) + ";margin-top:" + Inches(page.TopMargin()) +
              ";margin-bottom:" + Inches(page.BottomMargin());
      }
      if (FOptUseDefaultFont && !basefont) {
        char size[32];
        std::snprintf(size, sizeof size, "%.2f", defSize / 100.0);
        // The margins end without a ';', so one is added only if they were written.
        if (!css.empty()) css += ";";
        css += "font-family:" + Utf8Encode(defFont) + ";font-size:" + size + "pt";
      }
      WriteString(std::string_view("<body"));
      if (!css.empty()) Param("style", std::string_view(css));
      WriteString(std::string_view(">\r\n"));
    }
  }
  if (basefont) {
    char size[32];
    std::snprintf(size, sizeof size, "%.2f", defSize / 100.0);
    WriteString(std::string_view("<basefont"));
    Param("style", u"font-family:'" + defFont + u"';font-size:" + Utf8Decode(size) + u"pt;");
    WriteString(std::string_view("/>"));
  }
  // The single writes above go unchecked; FError gathers their failures.
  return !FError;
}

// Besides asking whether there are styles, the test covers FRTFProps being null, which
// WriteStyleSheet does not check itself.
bool TZqHTMLWriter::HasStyleSheet() {
  return FRTFProps != nullptr && FRTFProps->ParStyles() != nullptr &&
         FRTFProps->ParStyles()->Count() > 0;
}

// Builds the sheet as one string and filters it at the end, so that the filter sees style names,
// fonts and CSS alike. The selectors come from ZqHTMLClassText, the function WriteClassOrID uses,
// and this is what makes rules and parameters match.
void TZqHTMLWriter::WriteStyleSheet() {
  TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
  bool haveDiv = false;
  std::string sheet;
  for (int32_t i = 0; styles != nullptr && i < styles->Count(); ++i) {
    TZqRTFStyleElement* style = styles->Items(i);
    if (style == nullptr) continue;
    // A name made of blanks alone gets no rule.
    UnicodeString bare = style->Name();
    bare.erase(std::remove(bare.begin(), bare.end(), u' '), bare.end());
    if (bare.empty()) continue;
    if (SameText(style->Name(), u"div")) haveDiv = true;
    const UnicodeString name = ZqHTMLClassText(style->Name());
    // A name with its own '.' or '#' is already a selector and stays as it is; any other becomes a
    // class, so "Heading 1" starts the rule .Heading_1{.
    if (name.find(u'.') == UnicodeString::npos && name.find(u'#') == UnicodeString::npos) {
      sheet += '.';
    }
    sheet += Utf8Encode(name);
    sheet += '{';
    TZqTextStyle* store = style->GetTextStyle();
    if (store != nullptr) {
      sheet += Utf8Encode(store->AGet_CSS(true, false, false, true, false, false, 0));
    }
    sheet += "}\r\n";
  }
  // With no style named div, the default font is given to the div element, for example
  // div{font-family:'Arial';font-size:11.00pt;}.
  if (!haveDiv) {
    UnicodeString font;
    int32_t size = 0;
    DefaultFont(font, size);
    char points[32];
    std::snprintf(points, sizeof points, "%.2f", size / 100.0);
    sheet += "div{font-family:'" + Utf8Encode(font) + "';font-size:" + points + "pt;}\r\n";
  }
  // The sheet stands in a comment: no "--" and nothing that ends the
  // element; characters beyond ASCII are dropped from it.
  std::string safe;
  safe.reserve(sheet.size());
  for (const char c : sheet) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 128 || c == '<' || c == '>' || c == '&') continue;
    // Compares with the last character kept, not the last one read, so two dashes with a dropped
    // character between them do not meet either. "a---b" shrinks to "a-b".
    if (c == '-' && !safe.empty() && safe.back() == '-') continue;
    safe.push_back(c);
  }
  WriteString(std::string_view(safe));
}

// ================================================================ blocks

bool TZqHTMLWriter::WriteElementStart(TZqRTFDataBlock* Block) {
  if (Block == nullptr) return false;
  const TZqPagePropertyKind kind = Block->Kind();
  if (!FWrittenBody && kind != zqIsHeader) return false;
  if (Block->_FFirstPar() == nullptr || FOptIgnoreHeaderFooter) return false;
  if (kind == zqIsLoadedBody || kind == zqIsOwnerSelected) return false;
  if (kind == zqIsFootnote) {
    WriteString(std::string_view("<a"));
    Param("name", u"#FNT_" + Block->Name());
    WriteString(std::string_view("></a>"));
  }
  FDefParStyleNr = Block->StyleNr();
  return true;
}

bool TZqHTMLWriter::WriteElementEnd(TZqRTFDataBlock*) {
  CloseLists(nullptr);
  FCarriedElements.clear();
  FDefParStyleNr = 0;
  return !FError;
}

// Closes from the inside out: run tags, then open elements, then lists, and the body and html
// elements last. Any other order would cross the tags.
bool TZqHTMLWriter::WriteFooter() {
  FInheritedMemo.Clear();
  CloseAllRunTags();
  CloseOpenElements();
  FCarriedElements.clear();
  CloseLists(nullptr);
  if ((FHTMLStoreOptions & soOnlyHTMLBody) == 0 && !FOptOnlyBody) {
    WriteString(std::string_view("</body>\r\n"));
  }
  if (!FOptOnlyBody) WriteString(std::string_view("</html>\r\n"));
  return !FError;
}

// ============================================================ characters

bool TZqHTMLWriter::WriteChar(char16_t aChar) {
  if (FPendingHigh != 0) {
    const char16_t high = FPendingHigh;
    FPendingHigh = 0;
    if (aChar >= 0xDC00 && aChar <= 0xDFFF) {
      LastChar = aChar;
      return WriteCodePoint(0x10000 + ((static_cast<uint32_t>(high) - 0xD800) << 10) +
                            (static_cast<uint32_t>(aChar) - 0xDC00));
    }
    if (!WriteCodePoint(0xFFFD)) return false;
  }
  if (aChar >= 0xD800 && aChar <= 0xDBFF) {
    FPendingHigh = aChar;
    return true;
  }
  // Characters the markup cannot hold at the paragraph's start are
  // dropped: what follows them is its first character.
  if (!XmlAllowed(aChar) && !(aChar >= 0xD800 && aChar <= 0xDFFF) &&
      WritingPosInPar == FDroppedLead) {
    ++FDroppedLead;
  }
  const char16_t last = LastChar;
  LastChar = aChar;
  if (aChar == 13) return true;
  if (aChar == 10) {
    FAfterReference = false;
    return WriteString(std::string_view("<br/>"));
  }
  // Browsers fold a row of blanks into one. LastChar remains a blank throughout the row, so three
  // blanks become one plain blank and two fixed ones.
  if (aChar == u' ' && last == u' ' && !FOptNoAutoNBSP) return WriteReference(nbsp);
  // A leading tab would be folded away too, so eight fixed blanks stand in for it. Tabs further on
  // go through WriteCodePoint.
  if (aChar == 9 && WritingPosInPar == FDroppedLead && !FOptNoAutoNBSP) {
    for (int i = 0; i < 8; ++i) {
      if (!WriteReference(nbsp)) return false;
    }
    return true;
  }
  return WriteCodePoint(aChar);
}

// Must give the same output as calling WriteChar for every character, only faster. For "a  b" it
// writes "a " in one piece, hands the second blank to WriteChar, and then writes "b". The result
// is the number of characters written; less than Count means that the character at that index
// failed.
int32_t TZqHTMLWriter::WriteCharRun(const char16_t* Chars, int32_t Count) {
  const int32_t start = WritingPosInPar;
  int32_t i = 0;
  std::string run;
  while (i < Count) {
    // Plain characters (no markup, no second blank) go out as one string.
    int32_t j = i;
    // A waiting high surrogate has to be settled by WriteChar before anything else goes out.
    if (FPendingHigh == 0) {
      char16_t last = LastChar;
      while (j < Count) {
        const char16_t c = Chars[j];
        if (c < 32 || c >= 127 || c == u'<' || c == u'>' || c == u'&' || c == u'"' ||
            c == u'\'' || c == u'%' || (c == u' ' && last == u' ') ||
            (c == u';' && j == i && FAfterReference)) {
          break;
        }
        last = c;
        ++j;
      }
    }
    if (j > i) {
      run.assign(static_cast<size_t>(j - i), ' ');
      for (int32_t k = i; k < j; ++k) run[static_cast<size_t>(k - i)] = static_cast<char>(Chars[k]);
      FAfterReference = false;
      if (!WriteString(std::string_view(run))) return i;
      LastChar = Chars[j - 1];
      i = j;
      continue;
    }
    // WriteChar compares the position with FDroppedLead, so it needs that of the very character it
    // gets.
    WritingPosInPar = start + i;
    if (!WriteChar(Chars[i])) {
      WritingPosInPar = start + Count - 1;
      return i;
    }
    ++i;
  }
  // The position is left on the last character of the run, not behind it, and after a failure as
  // well.
  WritingPosInPar = start + Count - 1;
  return Count;
}

// In HTML a soft hyphen, which shows only where a line breaks. XHTML does not know the name &shy;
// without a declaration and gets a visible dash.
bool TZqHTMLWriter::WriteHyphen() {
  if (FXHTMLMode) {
    FAfterReference = false;
    return WriteString(std::string_view("-"));
  }
  return WriteReference("&shy;");
}

// ================================================================== runs

int32_t TZqHTMLWriter::HTMLFontSize(int32_t hundredths) const {
  const int32_t points = hundredths / 100;
  static constexpr int32_t kLimits[7][2] = {{0, 8},   {9, 10},  {11, 12}, {13, 16},
                                            {17, 22}, {23, 28}, {29, 255}};
  for (int32_t i = 0; i < 7; ++i) {
    if (points >= kLimits[i][0] && points <= kLimits[i][1] && hundredths % 100 == 0) return i + 1;
  }
  return 0;
}

// With underline, italic and bold open in that order, closing italic writes </b></i><b> and leaves
// underline and bold on the stack. Bits that are not open write nothing.
bool TZqHTMLWriter::CloseStyleTags(uint32_t bits) {
  // Tags close newest first: one opened after a tag that closes closes
  // with it and opens again, so the elements stay nested.
  size_t from = FStyleStack.size();
  for (size_t i = 0; i < FStyleStack.size(); ++i) {
    if ((FStyleStack[i] & bits) != 0) {
      from = i;
      break;
    }
  }
  std::vector<uint32_t> reopen;
  while (FStyleStack.size() > from) {
    const uint32_t bit = FStyleStack.back();
    FStyleStack.pop_back();
    for (const TStyleTag& tag : kCloseOrder) {
      if (tag.bit == bit && !WriteString(std::string_view(tag.close))) return false;
    }
    // Inserted at the front because the stack is emptied from its top; the tags so reopen in the
    // order they had before.
    if ((bit & bits) == 0) reopen.insert(reopen.begin(), bit);
  }
  for (const uint32_t bit : reopen) {
    for (const TStyleTag& tag : kCloseOrder) {
      if (tag.bit == bit && !WriteString(std::string_view(tag.open))) return false;
    }
    FStyleStack.push_back(bit);
  }
  FStyleBits &= ~bits;
  return true;
}

// Does not look whether a tag is open already, so the caller must pass only bits that are off; a
// bit passed twice would open a second tag and stack entry.
bool TZqHTMLWriter::OpenStyleTags(uint32_t bits) {
  for (auto it = std::rbegin(kCloseOrder); it != std::rend(kCloseOrder); ++it) {
    if ((bits & it->bit) == 0) continue;
    if (!WriteString(std::string_view(it->open))) return false;
    FStyleStack.push_back(it->bit);
  }
  FStyleBits |= bits;
  return true;
}

// Both can be open at once, when a run in font mode has a background colour. The font tag was
// opened last and so closes first.
bool TZqHTMLWriter::CloseCharAttrTags() {
  bool ok = true;
  if (FFontOpen) ok = WriteString(std::string_view("</font>")) && ok;
  if (FSpanOpen) ok = WriteString(std::string_view("</span>")) && ok;
  FFontOpen = FSpanOpen = false;
  return ok;
}

bool TZqHTMLWriter::CloseAllRunTags() {
  bool ok = CloseCharAttrTags();
  if (FCharAttrOpen) ok = CloseStyleTags(FStyleBits) && ok;
  FStyleStack.clear();
  FStyleBits = 0;
  FCharAttrOpen = false;
  return ok;
}

bool TZqHTMLWriter::UpdateCharAttr(int32_t CharAttrIndex) {
  return UpdateCharAttrEx(CharAttrIndex, WritingPar, WritingPosInPar);
}

// Moves the output from the previous run's formatting to that of CharAttrIndex. Style tags lie
// outside and span or font inside, so the inner ones must close before any style tag changes, even
// if the new run needs the same font again.
bool TZqHTMLWriter::UpdateCharAttrEx(int32_t CharAttrIndex, TParagraph* par, int32_t pos_in_par) {
  // 1, 2.
  CloseCharAttrTags();
  const uint32_t old = FCharAttrOpen ? FStyleBits : 0;
  // 3.
  if (CharAttrIndex < 0) return !FError;
  FCharAttr->SetCharAttr(static_cast<uint32_t>(CharAttrIndex));
  if (FOpenSPANStyle != nullptr) {
    for (int32_t code = ZqAT_CharFont; code <= ZqAT_CharStyleSheet; ++code) {
      int32_t value = 0;
      // What the style of the open span already sets need not be repeated on each run inside it.
      if (FOpenSPANStyle->AGet(code, value)) FCharAttr->DeleteValue(code);
    }
  }
  int32_t value = 0;
  UnicodeString defFont;
  int32_t defSize = 0;
  DefaultFont(defFont, defSize);
  // No default font stands in the page in this case, so the run must state its own: first from the
  // paragraph's inherited values, and further down from DefaultFont.
  if (!FOptUseDefaultFont) {
    const TZqInheritedMemoScope memo(FInheritedMemo);
    for (const int32_t code : {ZqAT_CharFont, ZqAT_CharFontSize, ZqAT_CharColor, ZqAT_CharBGColor}) {
      if (FCharAttr->ReadValue(code, value)) continue;
      if (par != nullptr && par->AGetInherited(code, value)) FCharAttr->WriteValue(code, value);
    }
  }
  // 4.
  uint32_t bits = 0;
  if (FCharAttr->ReadValue(ZqAT_CharStyleON, value)) bits = static_cast<uint32_t>(value) & 0x3F;
  // 5. An empty paragraph's stored attributes open at once (pos -1).
  const bool atEnd = par != nullptr && pos_in_par >= par->CharCount && pos_in_par >= 0;
  // Behind the last character no text follows, so everything is closed and nothing opened; it
  // would only produce empty tags.
  if (atEnd) {
    CloseStyleTags(old);
    FStyleBits = 0;
    FCharAttrOpen = false;
    return !FError;
  }
  // From bold to bold and italic, the strict modes write </b><i><b> and always keep the order of
  // the table, while plain HTML just adds <i>.
  if ((FHTMLStoreOptions & soStrictXHTML) != 0 || FXHTMLMode) {
    if (bits != old) {
      CloseStyleTags(old);
      OpenStyleTags(bits);
    }
  } else {
    CloseStyleTags(old & ~bits);
    OpenStyleTags(bits & ~old);
  }
  FStyleBits = bits;
  FCharAttrOpen = bits != 0;
  // 6.
  if (FOptDontWriteFontParams) return !FError;
  const bool span = FOptWriteSPAN || (FHTMLStoreOptions & soSPANInsteadOfFontTag) != 0;
  UnicodeString css;
  auto colour = [this](int32_t index) { return ColorToCSS(FRTFProps->GetColorTable(index)); };
  // Index 0 counts as no background here, whereas a text colour of index 0 is written; for text
  // only -1 means none.
  if (FCharAttr->ReadValue(ZqAT_CharBGColor, value) && value > 0) {
    css += u"background-color:" + colour(value) + u";";
  }
  UnicodeString fontName;
  if (FCharAttr->ReadValue(ZqAT_CharFont, value)) fontName = FRTFProps->GetFontName(value);
  if (fontName.empty() && (FOptWriteAllFontNames || !FOptUseDefaultFont)) fontName = defFont;
  int32_t size = 0;
  if (!FCharAttr->ReadValue(ZqAT_CharFontSize, size) && !FOptUseDefaultFont) size = defSize;
  int32_t colorIndex = -1;
  if (!FCharAttr->ReadValue(ZqAT_CharColor, colorIndex)) colorIndex = -1;
  if (span) {
    if (colorIndex >= 0) css += u"color:" + colour(colorIndex) + u";";
    if (!fontName.empty()) css += u"font-family:'" + fontName + u"';";
    if (size > 0) {
      char points[32];
      std::snprintf(points, sizeof points, "%.2f", size / 100.0);
      css += u"font-size:" + Utf8Decode(points) + u"pt;";
    }
  }
  // Not tied to the span mode: the font tag has no background colour, so in font mode a span
  // carries it around the font tag.
  if (!css.empty()) {
    WriteString(std::string_view("<span"));
    Param("style", css);
    WriteString('>');
    FSpanOpen = true;
  }
  if (!span) {
    const int32_t htmlSize = size > 0 ? HTMLFontSize(size) : 0;
    if (!fontName.empty() || htmlSize > 0 || colorIndex >= 0) {
      WriteString(std::string_view("<font"));
      if (!fontName.empty()) Param("face", fontName);
      if (htmlSize > 0) ParamInt("size", htmlSize);
      if (colorIndex >= 0) Param("color", colour(colorIndex));
      WriteString('>');
      FFontOpen = true;
    }
  }
  return !FError;
}

// ============================================================== start-up

void ZqIOHTMLWriterStartup() {
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterWriter({ZqReaderWriterClassOf<TZqHTMLWriter>()});
  }
}

void ZqIOHTMLWriterShutdown() {
  ZqHTMLCircleImage.clear();
  ZqHTMLBulletImage.clear();
}
