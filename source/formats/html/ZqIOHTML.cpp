#include "source/formats/html/ZqIOHTML.h"

#include <algorithm>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/css/ZqIOCSS.h"
#include "source/formats/html/ZqIOHTMLParams.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextStyle.h"

int32_t ZqHTMLPixelDensity = 96;

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsLetter(int32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "#" and decimal digits, or "#x" and hexadecimal digits.
bool IsNumericReference(const std::string& name) {
  if (name.size() < 2 || name[0] != '#') return false;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const size_t from = hex ? 2 : 1;
  if (name.size() <= from) return false;
  for (size_t i = from; i < name.size(); ++i) {
    const char ch = name[i];
    const bool digit = ch >= '0' && ch <= '9';
    const bool hexDigit = (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    if (!digit && !(hex && hexDigit)) return false;
  }
  return true;
}

// A character as UTF-16: a pair above U+FFFF; a unit of UTF-16 input as
// it stands.
void AppendUnits(UnicodeString& text, int32_t c) {
  if (c > 0xFFFF) {
    const int32_t v = c - 0x10000;
    text += static_cast<char16_t>(0xD800 + (v >> 10));
    text += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
  } else {
    text += static_cast<char16_t>(c);
  }
}

// Whether a byte is plain text: printable ASCII but for the characters
// that start markup, entities and BBCode.
bool IsPlainTextByte(uint8_t b) { return b >= 32 && b < 127 && b != '<' && b != '&' && b != '['; }

// The number of plain text bytes at the start of bytes; sixteen at a time
// where the processor compares that many at once.
size_t PlainTextLength(std::string_view bytes) {
  size_t n = 0;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(32);
  const __m128i tilde = _mm_set1_epi8(126);
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i bracket = _mm_set1_epi8('[');
  while (n + 16 <= bytes.size()) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + n));
    // Signed: bytes from 128 up are below the blank as well.
    __m128i stop = _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpgt_epi8(v, tilde));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, lt));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, amp));
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, bracket));
    const int mask = _mm_movemask_epi8(stop);
    if (mask != 0) return n + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    n += 16;
  }
#endif
  while (n < bytes.size() && IsPlainTextByte(static_cast<uint8_t>(bytes[n]))) ++n;
  return n;
}

// Object marks that leave a paragraph "empty" for the pending blank.
TZqTextObjTypes BlankIgnoredObjects() {
  TZqTextObjTypes types;
  for (int t = 1; t <= 6; ++t) types.Include(static_cast<TZqTextObjType>(t));
  return types;
}

}  // namespace

UnicodeString zqhtml::DecodeReferences(const UnicodeString& value) {
  UnicodeString out;
  out.reserve(value.size());
  size_t i = 0;
  while (i < value.size()) {
    const char16_t ch = value[i];
    if (ch == u'&') {
      // A name of letters and digits, or "#" and a number, then ";".
      std::string name;
      size_t k = i + 1;
      while (k < value.size() && name.size() <= TZqHTMLReader::kMaxEntityName) {
        const char16_t c = value[k];
        const bool digit = c >= u'0' && c <= u'9';
        if (!(IsLetter(c) || digit || (c == u'#' && k == i + 1))) break;
        name.push_back(static_cast<char>(c));
        ++k;
      }
      if (k < value.size() && value[k] == u';' && !name.empty()) {
        int32_t code = EntityNameToCode(name);
        if (code <= 0 && IsNumericReference(name)) code = kReplacement;
        if (code > 0) {
          AppendEntityChar(out, code);
          i = k + 1;
          continue;
        }
      }
    }
    out.push_back(ch);
    ++i;
  }
  return out;
}

namespace {

// A name of up to twelve small letters as a number, five bits a letter
// (each one non-zero, so that no two names share a number); 0 for any
// other name.
constexpr uint64_t NameKey(std::u16string_view n) {
  if (n.empty() || n.size() > 12) return 0;
  uint64_t key = 0;
  for (const char16_t c : n) {
    if (c < u'a' || c > u'z') return 0;
    key = key << 5 | static_cast<uint64_t>(c - u'a' + 1);
  }
  return key;
}

}  // namespace

THTMLElement ZqHTMLElementOf(std::u16string_view n) {
  using E = THTMLElement;
  if (n.size() == 2 && n[0] == u'h' && n[1] >= u'1' && n[1] <= u'6') return E::Heading;
  switch (NameKey(n)) {
    case NameKey(u"a"): return E::A;
    case NameKey(u"b"): return E::B;
    case NameKey(u"blockquote"): return E::Blockquote;
    case NameKey(u"body"): return E::Body;
    case NameKey(u"br"): return E::Br;
    case NameKey(u"caption"): return E::Caption;
    case NameKey(u"center"): return E::Center;
    case NameKey(u"code"): return E::Code;
    case NameKey(u"div"): return E::Div;
    case NameKey(u"em"): return E::Em;
    case NameKey(u"font"): return E::Font;
    case NameKey(u"head"): return E::Head;
    case NameKey(u"hr"): return E::Hr;
    case NameKey(u"html"): return E::Html;
    case NameKey(u"i"): return E::I;
    case NameKey(u"img"): return E::Img;
    case NameKey(u"input"): return E::Input;
    case NameKey(u"li"): return E::Li;
    case NameKey(u"link"): return E::Link;
    case NameKey(u"mergefield"): return E::Mergefield;
    case NameKey(u"meta"): return E::Meta;
    case NameKey(u"noframes"): return E::Noframes;
    case NameKey(u"ol"): return E::Ol;
    case NameKey(u"p"): return E::P;
    case NameKey(u"page"): return E::Page;
    case NameKey(u"pagebreak"): return E::Pagebreak;
    case NameKey(u"pagecount"): return E::Pagecount;
    case NameKey(u"pagenr"): return E::Pagenr;
    case NameKey(u"pageref"): return E::Pageref;
    case NameKey(u"pre"): return E::Pre;
    case NameKey(u"s"): return E::S;
    case NameKey(u"script"): return E::Script;
    case NameKey(u"section"): return E::Section;
    case NameKey(u"select"): return E::Select;
    case NameKey(u"span"): return E::Span;
    case NameKey(u"strike"): return E::Strike;
    case NameKey(u"strong"): return E::Strong;
    case NameKey(u"style"): return E::Style;
    case NameKey(u"sub"): return E::Sub;
    case NameKey(u"sup"): return E::Sup;
    case NameKey(u"super"): return E::Super;
    case NameKey(u"tab"): return E::Tab;
    case NameKey(u"table"): return E::Table;
    case NameKey(u"tbody"): return E::Tbody;
    case NameKey(u"td"): return E::Td;
    case NameKey(u"tdx"): return E::Tdx;
    case NameKey(u"textbox"): return E::Textbox;
    case NameKey(u"textboxcode"): return E::Textboxcode;
    case NameKey(u"textcode"): return E::Textcode;
    case NameKey(u"textobj"): return E::Textobj;
    case NameKey(u"th"): return E::Th;
    case NameKey(u"title"): return E::Title;
    case NameKey(u"tr"): return E::Tr;
    case NameKey(u"u"): return E::U;
    case NameKey(u"ul"): return E::Ul;
    default: return E::Other;
  }
}

TZqHTMLReader::TZqHTMLReader(TZqRTFDataCollectionBase* Owner) : TZqCustomTextReader(Owner) {}

TZqHTMLReader::~TZqHTMLReader() { ReleaseParseState(); }

// ======================================================= class operations

bool TZqHTMLReader::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"HTML") || SameText(Name, u"HTM") || SameText(Name, ClassNameOfClass());
}

bool TZqHTMLReader::AcceptsContent(const AnsiString& Sample) {
  if (Sample.compare(0, 5, "{\\rtf") == 0 || Sample.compare(0, 5, "%PDF-") == 0) return false;
  if (Sample.find("<!Quorvex_Format") != AnsiString::npos) return false;
  bool inTag = false;
  int32_t counted = 0;
  int32_t others = 0;
  for (const char ch : Sample) {
    if (ch == '<') {
      if (inTag) return false;
      inTag = true;
      counted = 0;
      others = 0;
      continue;
    }
    if (ch == '>') {
      if (!inTag) return false;
      inTag = false;
      if (counted < 20 && others == 0) return true;
      continue;
    }
    if (!inTag) continue;
    ++counted;
    if (ch != ' ' && ch != '/' && !IsLetter(static_cast<unsigned char>(ch))) ++others;
  }
  return false;
}

void TZqHTMLReader::SetOptions(const UnicodeString& optstr) {
  const UnicodeString options = PreparedOptions(optstr);
  if (options.empty()) {
    FOptuseBBCodes = false;
    FOptuseCR = false;
    FOptIgnoreSTDHTML = false;
  } else {
    auto has = [&options](const char16_t* word) {
      return options.find(word) != UnicodeString::npos;
    };
    FOptuseBBCodes = has(u"-usebbcodes,");
    FOptuseCR = has(u"-usecr,");
    FOptIgnoreSTDHTML = has(u"-ignorehtml,");
    FOptNoSpanObjects = has(u"-nospanobjects,");
    FOptIgnoreSpan = has(u"-ignorespan,");
    FOptIgnoreEmptySpan = has(u"-ignoreemptyspan,");
    FOptOnlyInBodyTag = has(u"-onlyinbodytag,");
  }
  FLoadDIVTree =
      FRTFDataCollection != nullptr && (FRTFDataCollection->FormatOptionsEx2() & zqUseDIVTree) != 0;
  TZqCustomTextReader::SetOptions(optstr);
}

// ============================================================ shared helpers

bool TZqHTMLReader::TextAllowed() const {
  const TParagraph* par = FCurrentParagraph;
  if (par == nullptr) return true;
  if (par->ParagraphType() == zqIsTable) return FTableIsClosed;
  return par->ParagraphType() != zqIsTableRow;
}

void TZqHTMLReader::FlushSpace() {
  if (!FHasSPC) return;
  FHasSPC = false;
  if (FCurrentParagraph == nullptr) return;
  // A blank before the start of a new paragraph (one that a block's text
  // will make) belongs to neither: the paragraph before must not end in it.
  if (LevelParNeeded) return;
  // Tables and rows hold no characters of their own.
  if (FCurrentParagraph->IsTable()) return;
  if (FCurrentParagraph->Empty(BlankIgnoredObjects(), true, false)) return;
  // Blanks next to each other show as one, also across tags.
  const int32_t last = FCurrentParagraph->CharCount - 1;
  if (last >= 0 && !FCurrentParagraph->IsCharObject(last) &&
      FCurrentParagraph->CharItem[static_cast<size_t>(last)] == 32) {
    return;
  }
  AppendAnsiChar(32, 1252);
}

void TZqHTMLReader::FlushSpaceBeforeFormat() {
  TParagraph* const par = FCurrentParagraph;
  if (!FHasSPC || par == nullptr) {
    FlushSpace();
    return;
  }
  const int32_t before = par->CharCount;
  FlushSpace();
  if (FCurrentParagraph == par && par->CharCount == before + 1) {
    FFormatBlankPar = par;
    FFormatBlankAt = before;
  }
}

void TZqHTMLReader::DropTrailingFormatBlank() {
  TParagraph* const par = FFormatBlankPar;
  FFormatBlankPar = nullptr;
  // Only while its paragraph is the current one: the record is not kept
  // past it.
  if (par == nullptr || par != FCurrentParagraph) return;
  const int32_t at = FFormatBlankAt;
  if (par->CharCount != at + 1 || par->IsCharObject(at) ||
      par->CharItem[static_cast<size_t>(at)] != 32) {
    return;
  }
  par->DeleteChar(at);
}

namespace {

// Paragraphs the reader makes carry the mark of their origin.
TParagraph* MarkedAsFromHTML(TParagraph* par) {
  if (par != nullptr) {
    TParOneParStates state = par->State();
    state.Include(zqstLoadedFromHTML);
    par->SetState(state);
  }
  return par;
}

}  // namespace

// Paragraphs are made without room for text: many stay empty (tables,
// rows, the paragraph made ahead), and the first run of text gives the
// others their size.
TParagraph* TZqHTMLReader::NewParagraph() {
  FLevelParagraph = nullptr;
  DropTrailingFormatBlank();
  return MarkedAsFromHTML(AppendParagraph(0));
}

TParagraph* TZqHTMLReader::NewChildParagraph(const TParagraph* knownLast) {
  FLevelParagraph = nullptr;
  DropTrailingFormatBlank();
  return MarkedAsFromHTML(AppendChildParagraph(0, knownLast));
}

TParagraph* TZqHTMLReader::NewFillerCell() {
  DropTrailingFormatBlank();
  const TParagraph* last = FCurrentTable != nullptr ? FCurrentTable->LastCell : nullptr;
  return MarkedAsFromHTML(AppendChildParagraph(0, last));
}

void TZqHTMLReader::ResetCharAttr() {
  if (FAttrInterface) FAttrInterface->Clear();
}

void TZqHTMLReader::NeedParagraph() {
  if (FNeedAutoPar) {
    FNeedAutoPar = false;
    // It is due in the cell that holds the table, nowhere else.
    if (FCurrentParagraph != nullptr && FCurrentParagraph->prop.Contains(paprIsTable) &&
        !FCurrentParagraph->IsTable()) {
      DropTrailingFormatBlank();
      AppendChildParagraph(0);
    }
  }
  if (!LevelParNeeded && FCurrentParagraph != nullptr) return;
  LevelParNeeded = false;
  TParagraph* par = FCurrentParagraph != nullptr && FCurrentParagraph->prop.Contains(paprIsTable)
                        ? NewChildParagraph()
                        : NewParagraph();
  if (par == nullptr) return;
  for (const auto& style : LevelStyles) par->Assign(style.get());
  if (!LevelStyles.empty() && LevelStyles.back()->BaseStyleNr() != 0) {
    par->ASetBaseStyle(LevelStyles.back()->BaseStyleNr());
  }
}

void TZqHTMLReader::PushTableDef() {
  auto* def = new TZqHTMLReaderTableDef();
  def->FPrevious = FCurrentTable;
  FCurrentTable = def;
}

void TZqHTMLReader::PopTableDef() {
  if (FCurrentTable == nullptr) return;
  TZqHTMLReaderTableDef* previous = FCurrentTable->FPrevious;
  delete FCurrentTable;
  FCurrentTable = previous;
}

TZqCSSParserStyleZq* TZqHTMLReader::StyleRule(const UnicodeString& style) {
  auto it = FStyleRules.find(style);
  if (it == FStyleRules.end()) {
    if (FStyleRules.size() >= kMaxStyleRules) FStyleRules.clear();
    auto rule = std::make_unique<TZqCSSParserStyleZq>(this);
    rule->SetAsString(style);
    it = FStyleRules.emplace(style, std::move(rule)).first;
  }
  return it->second.get();
}

void TZqHTMLReader::StartRawText(const UnicodeString& collectName, const UnicodeString& tagName,
                                 const std::string& endMarker) {
  CollectingText = true;
  CollectName = collectName;
  CollectTag = tagName;
  FTextBuffer.clear();
  FTextBuffer.reserve(500);
  RawText = !endMarker.empty();
  RawEndMarker = endMarker;
}

// =================================================================== parsing

void TZqHTMLReader::ResetParseState() {
  ReleaseParseState();
  FOwnPage = false;
  FParLevel = 0;
  FFontStack.clear();
  FFontStackCount = 0;
  FCSSParser = std::make_unique<TZqCSSParser>(ZqCSSStyleClassOf<TZqCSSParserStyleZq>(), this);
  FReadingHead = false;
  CollectingText = false;
  RawText = false;
  InPre = false;
  PreStart = false;
  PreAfterCR = false;
  PreLineEnds = 0;
  InEntity = false;
  FEntityBuffer.clear();
  SkippingTags = false;
  InNoFrames = false;
  LevelParNeeded = false;
  CellJustOpened = false;
  FHasSPC = false;
  FFormatBlankPar = nullptr;
  FFormatBlankAt = -1;
  FNLIsNotSPC = false;
  FTableIsClosed = false;
  FInBlockQuote = false;
  FTempIgnoreOptuseCR = false;
  OLDepth = 0;
  ULDepth = 0;
  FLastElement = THTMLElement::Other;
  FTextBuffer.clear();
}

void TZqHTMLReader::ReleaseParseState() {
  while (FCurrentTable != nullptr) PopTableDef();
  FStyleTemplates.clear();
  LevelStyles.clear();
  FOpenTags.clear();
  FSpareTags.clear();
  FOpenTagNames.clear();
  FOpenElements.fill(0);
  FOpenParagraphTags = 0;
  OpenAnchors.clear();
  OpenSpans.clear();
  FBodyRuleStyle.reset();
  FCSSParser.reset();
  FFontStack.clear();
  FFontStackCount = 0;
  ListStack.clear();
  FListStarts.clear();
  FOpenMergeField = TOpenObject{};
  FOpenTextObject = nullptr;
  FInPageRef = false;
  FLevelParagraph = nullptr;
  FTagStyle = nullptr;
  FStyleRules.clear();
  FInertTags.clear();
  FLevelTags.clear();
  FOpenBlocks.clear();
  FBlocksInLine.clear();
  FQuoteBlocks.clear();
  FListLevels.clear();
  FMergedCells = 0;
  FSpanActsAsFont.clear();
  FStyleMemo = TStyleMemo{};
}

TZqRTFDataBlock* TZqHTMLReader::Parse(TStream& Stream) {
  TZqRTFDataBlock* result = TZqCustomTextReader::Parse(Stream);
  try {
    if (ZqScreenResolution > 0) ZqHTMLPixelDensity = ZqScreenResolution;
    ResetParseState();
    IgnoringText =
        (LoadHTMLOptions() & (loIgnoreTextOutsideOfHTMLTag | loIgnoreTextOutsideOfBodyTag)) != 0;
    WaitingForFragment = FOptWaitForFragment && LookAheadContains("STARTFRAGMENT", 500);
    // The printed page keeps its own margins: a body's margin is a
    // browser's on the screen, not the paper's.
    if (!FLoadBodyOnly) ResetCharAttr();
    DetectEncoding();
    SelectWorkBlock(zqIsBody, zqraOnAllPages, u"");
    NewParagraph();
    ParIsFresh = true;
    FAutoCreatedParagraph = FCurrentParagraph;
    ReadLoop();
    FinishReading();
    while (FCurrentTable != nullptr) PopTableDef();
    // An entity cut off by the end of the input is text.
    if (InEntity) EndEntityAsText();
    // White space at the end of the page ends the last block: a browser
    // shows no blank there, and what we write would grow by one at every
    // save.
    FHasSPC = false;
    DropTrailingFormatBlank();
    // The paragraph made ahead goes when nothing came into it, unless it is
    // all the block holds.
    DropUnusedFreshParagraph();
    ReleaseParseState();
  } catch (...) {
    FReadingError = true;
    ReleaseParseState();
    throw;
  }
  return result;
}

bool TZqHTMLReader::IsUnusedFreshParagraph(const TParagraph* par) const {
  return ParIsFresh && par != nullptr && par->ParagraphType() == zqIsSTDPar &&
         par->CharCount == 0 && !par->prop.Contains(paprIsTable) && par->ChildPar() == nullptr &&
         !IsOpenBlock(par);
}

bool TZqHTMLReader::IsOpenBlock(const TParagraph* par) const {
  if (par == nullptr) return false;
  for (const auto& [tag, block] : FOpenBlocks) {
    if (block == par) return true;
  }
  return false;
}

void TZqHTMLReader::DropUnusedFreshParagraph() {
  TParagraph* par = FCurrentParagraph;
  if (!IsUnusedFreshParagraph(par) ||
      (par->PrevPar() == nullptr && par->NextPar() == nullptr && par->ParentPar() == nullptr)) {
    return;
  }
  if (FFirstLoadedFirstPar == par) FFirstLoadedFirstPar = nullptr;
  if (FAutoCreatedParagraph == par) FAutoCreatedParagraph = nullptr;
  ForgetParagraph(par);
  SetCurrent(par->DeleteParagraph());
  ParIsFresh = false;
}

void TZqHTMLReader::DetectEncoding() {
  FEncodingSettled = false;
  if (FOptUnicode) {
    FEncodingSettled = true;
    return;
  }
  if (SkipUTF8BOM()) {
    FOptUTF8 = true;
    FEncodingSettled = true;
    return;
  }
  // The caller's encoding.
  if (FOptUTF8 || HasOptCodePage) {
    FEncodingSettled = true;
    return;
  }
  const std::string_view bytes = AvailableBytes();
  // Everything is at hand when the input is in memory; else the first
  // buffer of it.
  // Clipboard HTML keeps the clipboard's encoding (UTF-8) whatever the
  // fragment's markup declares; older clipboard data in the 8-bit page
  // is not valid UTF-8 and stays in it.
  if (!FClipboardOperation) {
    const int32_t declared = ZqHTMLDeclaredEncoding(bytes);
    if (declared == kZqHTMLUTF8) {
      FOptUTF8 = true;
      FEncodingSettled = true;
      return;
    }
    if (declared != 0) {
      FOptCodePage = declared;
      FEncodingSettled = true;
      return;
    }
  } else {
    FEncodingSettled = true;
  }
  // A sequence cut off by the end of the input still looks like UTF-8.
  if (ZqHTMLLooksUTF8(bytes, true)) FOptUTF8 = true;
}

void TZqHTMLReader::ReadLoop() {
  FTextRun.clear();
  for (;;) {
    // Runs of such characters are taken from the input buffer at once.
    if (!FOptUnicode && !InEntity && !RawText && !CollectingText) {
      const std::string_view bytes = AvailableBytes();
      const size_t n = PlainTextLength(bytes);
      if (n > 0) {
        FTextRun.append(bytes.data(), n);
        SkipAvailable(n);
        continue;
      }
    }
    int32_t c = NextChar();
    if (c < 0) break;
    // Printable ASCII outside markup, entities and raw text only becomes
    // text: it gathers until something else comes.
    if (c >= 32 && c < 127 && c != '<' && c != '&' && c != '[' && !InEntity && !RawText &&
        !CollectingText) {
      FTextRun.push_back(static_cast<char>(c));
      continue;
    }
    FlushTextRun();
    bool wide = false;
    if (FOptUnicode) {
      wide = c > 127;
    } else if (FOptUTF8 && c > 127) {
      c = DecodeUTF8(c);
      wide = true;
    }
    ProcessChar(c, wide);
  }
  FlushTextRun();
}

bool TZqHTMLReader::TextGoesOn() const {
  return !CollectingText && !FReadingHead && !IgnoringText && !WaitingForFragment &&
         !LevelParNeeded && !FNeedAutoPar && !FHasSPC && FCurrentParagraph != nullptr &&
         !FCurrentParagraph->IsTable() && !FAlwaysDBCS && !LastWasLead &&
         !FCurrentParagraph->Empty(BlankIgnoredObjects(), true, false);
}

void TZqHTMLReader::FlushTextRun() {
  if (FTextRun.empty()) return;
  // Leading spaces and the first character settle the paragraph and the
  // pending space; the others then only append, unless the reader is not
  // taking text.
  std::string_view rest(FTextRun);
  // Where the paragraph goes on with text already in it, a run that starts
  // with a character settles nothing and goes in whole.
  const bool goesOn = rest.front() != ' ' && !InPre && TextGoesOn();
  if (goesOn) {
    FNLIsNotSPC = false;
    ParIsFresh = false;
  } else {
    while (!rest.empty() && rest.front() == ' ') {
      TextChar(' ', false);
      rest.remove_prefix(1);
    }
    if (!rest.empty()) {
      TextChar(static_cast<uint8_t>(rest.front()), false);
      rest.remove_prefix(1);
    }
  }
  const bool plain = !rest.empty() && (goesOn || TextGoesOn());
  if (!plain) {
    for (const char b : rest) TextChar(static_cast<uint8_t>(b), false);
    FTextRun.clear();
    return;
  }
  if (InPre) {
    AppendAnsiRun(rest, FOptCodePage);
  } else {
    // Spaces between words shrink to one; spaces at the end wait for what
    // comes next.
    // The words go over in pieces; only a run of several spaces makes a
    // copy necessary.
    if (rest.find("  ") == std::string_view::npos) {
      if (rest.back() == ' ') {
        rest.remove_suffix(1);
        FHasSPC = true;
      }
      AppendAnsiRun(rest, FOptCodePage);
      FTextRun.clear();
      return;
    }
    FRunText.clear();
    size_t i = 0;
    while (i < rest.size()) {
      const size_t space = rest.find(' ', i);
      if (space == std::string_view::npos) {
        FRunText.append(rest.data() + i, rest.size() - i);
        break;
      }
      FRunText.append(rest.data() + i, space - i);
      i = space;
      while (i < rest.size() && rest[i] == ' ') ++i;
      if (i < rest.size()) {
        FRunText.push_back(' ');
      } else {
        FHasSPC = true;
      }
    }
    AppendAnsiRun(FRunText, FOptCodePage);
  }
  FTextRun.clear();
}

int32_t TZqHTMLReader::DecodeUTF8(int32_t lead) {
  int32_t more;
  int32_t value;
  int32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    // A continuation byte or 11111xxx alone keeps its value.
    return lead;
  }
  for (int32_t i = 0; i < more; ++i) {
    const int32_t c = NextChar();
    if (c < 0) return kReplacement;
    if ((c & 0xC0) != 0x80) {
      // The sequence ends early; the byte that ended it is read again.
      StepBack(1);
      return kReplacement;
    }
    value = (value << 6) | (c & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return kReplacement;
  }
  return value;
}

void TZqHTMLReader::AppendToBuffer(int32_t c, bool wide) {
  if (wide || c < 0x80) {
    AppendUnits(FTextBuffer, c);
  } else {
    FTextBuffer += CodePageToWide(1252, std::string(1, static_cast<char>(c)));
  }
}

void TZqHTMLReader::ProcessChar(int32_t c, bool wide) {
  // -usecr: a carriage return starts a paragraph, then counts as white space.
  if (FOptuseCR && !FTempIgnoreOptuseCR && c == 13 && !wide) NewParagraph();
  if (FOptuseBBCodes && c == '[' && !wide && !InEntity && !RawText) {
    ReadBBCode();
    return;
  }
  if (InEntity) {
    bool passOn = false;
    EntityChar(c, wide, passOn);
    if (!passOn) return;
  }
  if (RawText) {
    RawChar(c, wide);
    return;
  }
  if (c == '&' && !wide) {
    // A blank waiting before a reference stays waiting: the reference may
    // be a blank itself, and else goes in as any other text after it.
    if (IgnoringText || WaitingForFragment || FReadingHead || CollectingText ||
        !(LevelParNeeded || TextAllowed())) {
      FHasSPC = false;
    }
    InEntity = true;
    FEntityBuffer.clear();
    return;
  }
  if (c != '<' || wide || FOptIgnoreSTDHTML) {
    TextChar(c, wide);
    return;
  }
  ReadTag();
}

// ------------------------------------------------------------------- text

void TZqHTMLReader::TextChar(int32_t c, bool wide) {
  if (CollectingText) {
    AppendToBuffer(c, wide);
    return;
  }
  if (FReadingHead) {
    if (c <= 32 && !wide) return;
    LeaveHeadForText();
    if (FReadingHead) return;
  }
  if (IgnoringText || WaitingForFragment) return;
  if (!LevelParNeeded && !TextAllowed()) {
    if (c > 32 || wide) {
      TextBeforeTable(c, wide);
    } else if (FCurrentTable != nullptr && !FCurrentTable->FStrayText.empty()) {
      FHasSPC = true;
    }
    return;
  }
  if (InPre && !wide && (c == 13 || c == 10)) {
    // CR, LF and CR LF each end a line; a line end right after the start
    // tag belongs to the markup.
    const bool second = c == 10 && PreAfterCR;
    const bool first = PreStart;
    PreAfterCR = c == 13;
    PreStart = false;
    // The line is ended when more text comes: the last line end before
    // the end tag makes no empty line.
    if (!second && !first) ++PreLineEnds;
    return;
  }
  if (InPre) {
    PreStart = false;
    PreAfterCR = false;
    FlushPreLineEnds(0);
  }
  if (c > 32 || (InPre && c != 10)) {
    FNLIsNotSPC = false;
    ParIsFresh = false;
    NeedParagraph();
    if (FCurrentParagraph != nullptr && FCurrentParagraph->ParagraphType() == zqIsTable) {
      NewParagraph();
    }
    FlushSpace();
    if (wide) {
      UnicodeString text;
      AppendUnits(text, c);
      for (char16_t unit : text) AppendWideChar(unit);
    } else {
      AppendAnsiChar(static_cast<uint8_t>(c), FOptCodePage);
    }
    return;
  }
  if (c == 32 || !FNLIsNotSPC) FHasSPC = true;
}

void TZqHTMLReader::TextBeforeTable(int32_t c, bool wide) {
  if (FCurrentTable == nullptr) return;
  UnicodeString& text = FCurrentTable->FStrayText;
  // No page holds this much text between its cells.
  if (text.size() >= 65536) return;
  if (FHasSPC && !text.empty()) text += u' ';
  FHasSPC = false;
  if (wide) {
    AppendUnits(text, c);
  } else if (c < 0x80) {
    text += static_cast<char16_t>(c);
  } else {
    text += CodePageToWide(FOptCodePage, std::string(1, static_cast<char>(c)));
  }
}

void TZqHTMLReader::PlaceStrayText() {
  if (FCurrentTable == nullptr || FCurrentTable->FStrayText.empty()) return;
  const UnicodeString text = std::move(FCurrentTable->FStrayText);
  FCurrentTable->FStrayText.clear();
  TParagraph* before = ParagraphBeforeTable();
  if (before == nullptr) return;
  TParagraph* saved = FCurrentParagraph;
  const int32_t savedLevel = FParLevel;
  FCurrentParagraph = before;
  if (before->CharCount > 0) AppendWideChar(10);
  AppendWideString(text);
  FCurrentParagraph = saved;
  FParLevel = savedLevel;
}

void TZqHTMLReader::FlushPreLineEnds(int32_t keep) {
  while (PreLineEnds > keep) {
    --PreLineEnds;
    // A line of a cell goes on in a paragraph inside it: one beside it
    // would be a cell of its own, or text in the row outside its cells.
    TParagraph* cur = FCurrentParagraph;
    const bool cell = cur != nullptr && cur->prop.Contains(paprIsTable) &&
                      cur->ParagraphType() != zqIsTable && cur->ParagraphType() != zqIsTableRow &&
                      cur->ParentPar() != nullptr &&
                      cur->ParentPar()->ParagraphType() == zqIsTableRow;
    if (cell) {
      NewChildParagraph();
    } else {
      NewParagraph();
    }
  }
  PreLineEnds = 0;
}

void TZqHTMLReader::LeaveHeadForText() {
  // Pages read "only in the body" keep dropping it.
  if ((LoadHTMLOptions() & loIgnoreTextOutsideOfBodyTag) != 0 || FOptOnlyInBodyTag) return;
  FReadingHead = false;
  IgnoringText = (LoadHTMLOptions() & loIgnoreTextOutsideOfHTMLTag) != 0 && IgnoringText;
}

// --------------------------------------------------------------- entities

bool TZqHTMLReader::StartEntityText() {
  if (FReadingHead) LeaveHeadForText();
  if (IgnoringText || WaitingForFragment || FReadingHead) return false;
  if (!LevelParNeeded && !TextAllowed()) return false;
  FNLIsNotSPC = false;
  ParIsFresh = false;
  if (InPre) {
    PreStart = false;
    PreAfterCR = false;
    FlushPreLineEnds(0);
  }
  NeedParagraph();
  // The blank waiting before it goes in, also at a paragraph's start, but
  // blanks next to each other show as one.
  if (FHasSPC) {
    FHasSPC = false;
    const TParagraph* par = FCurrentParagraph;
    const int32_t last = par != nullptr ? par->CharCount - 1 : -1;
    if (last < 0 || par->IsCharObject(last) || par->CharItem[static_cast<size_t>(last)] != 32) {
      AppendAnsiChar(32, 1252);
    }
  }
  return true;
}

void TZqHTMLReader::AppendEntityCode(int32_t code) {
  if (code <= 0) return;
  if (CollectingText) {
    AppendToBuffer(code, true);
    return;
  }
  // A blank written as a reference is white space as any other blank.
  if (code == 32) {
    TextChar(32, false);
    return;
  }
  if (!StartEntityText()) return;
  UnicodeString text;
  AppendEntityChar(text, code);
  for (char16_t unit : text) AppendWideChar(unit);
}

void TZqHTMLReader::EndEntityAsText() {
  InEntity = false;
  const std::string text = "&" + FEntityBuffer;
  FEntityBuffer.clear();
  if (CollectingText) {
    FTextBuffer += FOptUTF8 ? Utf8Decode(text) : CodePageToWide(1252, text);
    return;
  }
  if (!StartEntityText()) return;
  if (FOptUTF8) {
    AppendWideString(Utf8Decode(text));
  } else {
    for (char ch : text) AppendAnsiChar(static_cast<uint8_t>(ch), 1252);
  }
}

void TZqHTMLReader::EntityChar(int32_t c, bool wide, bool& passOn) {
  passOn = false;
  if (!wide && (c == 13 || c == 10)) return;
  if (c > 32 && (c != '<' || wide)) {
    if (c == ';' && !wide) {
      int32_t code = 0;
      const bool shy = SameText(FEntityBuffer, std::string_view("shy"));
      if (!shy) code = EntityNameToCode(FEntityBuffer);
      // A well-formed number that is no character stands for U+FFFD.
      if (code <= 0 && IsNumericReference(FEntityBuffer)) code = kReplacement;
      if (shy || code > 0) {
        InEntity = false;
        FEntityBuffer.clear();
        if (shy) {
          FLastWasHyphen = true;
        } else {
          AppendEntityCode(code);
        }
        // A second ";" right behind belongs to the entity.
        const int32_t next = NextChar();
        if (next >= 0 && next != ';') StepBack(1);
        return;
      }
      // An unknown name stays as written, ";" included.
      FEntityBuffer += ';';
      EndEntityAsText();
      return;
    }
    if (wide) {
      UnicodeString unit;
      AppendUnits(unit, c);
      FEntityBuffer += Utf8Encode(unit);
    } else {
      FEntityBuffer += static_cast<char>(c);
    }
    // No entity name is this long: what was collected is text.
    if (FEntityBuffer.size() > kMaxEntityName) EndEntityAsText();
    return;
  }
  // A blank, a control character or "<" ends an entity without ";".
  EndEntityAsText();
  passOn = true;
}

// --------------------------------------------------------------- raw text

void TZqHTMLReader::RawChar(int32_t c, bool wide) {
  if (c != '<' || wide) {
    AppendToBuffer(c, wide);
    return;
  }
  // Compare with the end marker from its "/" up to, not including, its
  // last character.
  const size_t last = RawEndMarker.size() >= 1 ? RawEndMarker.size() - 1 : 0;
  std::string matched;
  for (size_t i = 1; i < last; ++i) {
    const int32_t next = NextChar();
    if (next < 0) break;
    const char lower = static_cast<char>(next >= 'A' && next <= 'Z' ? next - 'A' + 'a' : next);
    if (next > 127 || lower != RawEndMarker[i]) {
      StepBack(1);
      break;
    }
    matched += lower;
  }
  if (matched.size() + 1 == last && last > 1) {
    // Back to just after the "<": the end tag is read as a tag.
    StepBack(static_cast<int32_t>(matched.size()));
    RawText = false;
    ReadTag();
    return;
  }
  FTextBuffer += u'<';
  FTextBuffer += UnicodeString(matched.begin(), matched.end());
}

// ------------------------------------------------------------------ BBCode

void TZqHTMLReader::ReadBBCode() {
  const int64_t before = GetReadPosition();
  const AnsiString code = ReadUntilChar(']');
  // Nothing read: no "]" on this line, and the "[" is text.
  if (GetReadPosition() == before) {
    TextChar('[', false);
    return;
  }
  std::unique_ptr<TZqCustomHTMLTag> tag;
  if (!ProcessBBCode(code, tag)) {
    TextChar('[', false);
    const UnicodeString text = CodePageToWide(0, code);
    for (char16_t ch : text) TextChar(ch, ch > 127);
    TextChar(']', false);
    return;
  }
  if (tag) ProcessTag(std::move(tag));
}

bool TZqHTMLReader::ProcessBBCode(const AnsiString& Code, std::unique_ptr<TZqCustomHTMLTag>& tag) {
  const size_t eq = Code.find('=');
  const std::string name = LowerCase(Code.substr(0, eq));
  const UnicodeString value =
      eq == AnsiString::npos ? UnicodeString() : CodePageToWide(0, Code.substr(eq + 1));
  auto make = [&tag](const char16_t* tagName, TZqCustomHTMLTagTyp typ) {
    tag = std::make_unique<TZqCustomHTMLTag>(tagName, typ);
  };
  auto style = [this](TOneWrtStyle element, bool on) {
    if (on) {
      FAttrInterface->IncludeStyle(element);
    } else {
      FAttrInterface->ExcludeStyle(element);
    }
  };
  if (name == "b" || name == "k") {
    style(afsBold, true);
  } else if (name == "/b" || name == "/k") {
    style(afsBold, false);
  } else if (name == "i" || name == "/i") {
    style(afsItalic, name == "i");
  } else if (name == "u" || name == "/u") {
    style(afsUnderline, name == "u");
  } else if (name == "s" || name == "/s") {
    style(afsStrikeOut, name == "s");
  } else if (name == "color") {
    make(u"font", zqXMLOpeningTag);
    tag->AddParam(u"color", value);
  } else if (name == "/color" || name == "/size") {
    make(u"font", zqXMLClosingTag);
  } else if (name == "size") {
    make(u"font", zqXMLOpeningTag);
    tag->AddParam(u"size", value + u"pt");
  } else if (name == "align") {
    make(u"div", zqXMLOpeningTag);
    if (!value.empty()) tag->AddParam(u"align", value);
    FTempIgnoreOptuseCR = true;
  } else if (name == "center" || name == "left" || name == "right" || name == "justify") {
    make(u"div", zqXMLOpeningTag);
    tag->AddParam(u"align", UnicodeString(name.begin(), name.end()));
    FTempIgnoreOptuseCR = true;
  } else if (name == "/align" || name == "/center" || name == "/left" || name == "/right" ||
             name == "/justify") {
    make(u"div", zqXMLClosingTag);
    FTempIgnoreOptuseCR = false;
  } else if (name == "list") {
    make(u"ol", zqXMLOpeningTag);
    if (!value.empty()) tag->AddParam(u"type", value);
    FTempIgnoreOptuseCR = true;
  } else if (name == "/list") {
    make(u"ol", zqXMLClosingTag);
    FTempIgnoreOptuseCR = false;
  } else if (name == "*") {
    make(u"li", zqXMLOpeningTag);
  } else if (name == "url") {
    make(u"a", zqXMLOpeningTag);
    if (!value.empty()) tag->AddParam(u"href", value);
  } else if (name == "email") {
    make(u"a", zqXMLOpeningTag);
    if (!value.empty()) tag->AddParam(u"href", u"mailto:" + value);
    tag->AddParam(u"class", u"maillink");
  } else if (name == "/url" || name == "/email") {
    make(u"a", zqXMLClosingTag);
  } else {
    return false;
  }
  return true;
}

// -------------------------------------------------------------------- tags

void TZqHTMLReader::ReadTag() {
  std::unique_ptr<TZqCustomHTMLTag> tag;
  if (FSpareTags.empty()) {
    tag = std::make_unique<TZqCustomHTMLTag>(*this);
  } else {
    tag = std::move(FSpareTags.back());
    FSpareTags.pop_back();
    tag->ReadCreate(*this);
  }
  if (tag->Typ() == zqXMLUndefined) {
    GiveBackTag(std::move(tag));
    // No tag after all: the "<" is text and the input goes on behind it.
    TextChar('<', false);
    return;
  }
  ProcessTag(std::move(tag));
}

void TZqHTMLReader::GiveBackTag(std::unique_ptr<TZqCustomHTMLTag> tag) {
  if (!tag || FSpareTags.size() >= kSpareTags) return;
  tag->Reset();
  FSpareTags.push_back(std::move(tag));
}

TParagraph* TZqHTMLReader::TableAroundCurrent() const {
  TParagraph* par = FCurrentParagraph;
  while (par != nullptr && par->ParagraphType() != zqIsTable) par = par->ParentPar();
  return par;
}

void TZqHTMLReader::PushOpenTag(std::unique_ptr<TZqCustomHTMLTag> tag) {
  const THTMLElement element = ZqHTMLElementOf(*tag);
  if (HasOwnCount(element)) {
    ++FOpenElements[static_cast<size_t>(element)];
  } else {
    ++FOpenTagNames[tag->LowercaseName()];
  }
  if (ZqHTMLIsParagraphElement(element)) ++FOpenParagraphTags;
  FOpenTags.push_back(std::move(tag));
}

bool TZqHTMLReader::IsOpenName(TZqCustomHTMLTag& tag) const {
  const THTMLElement element = ZqHTMLElementOf(tag);
  if (HasOwnCount(element)) return FOpenElements[static_cast<size_t>(element)] > 0;
  const auto it = FOpenTagNames.find(tag.LowercaseName());
  return it != FOpenTagNames.end() && it->second > 0;
}

void TZqHTMLReader::NameClosed(TZqCustomHTMLTag& tag) {
  const THTMLElement element = ZqHTMLElementOf(tag);
  if (HasOwnCount(element)) {
    int32_t& count = FOpenElements[static_cast<size_t>(element)];
    if (count > 0) --count;
    return;
  }
  auto it = FOpenTagNames.find(tag.LowercaseName());
  if (it == FOpenTagNames.end() || --it->second > 0) return;
  // The names of a page are few: a name keeps its entry at zero for the
  // next element of that name, unless the page has many.
  if (FOpenTagNames.size() > kKeptTagNames) FOpenTagNames.erase(it);
}

bool TZqHTMLReader::SameName(TZqCustomHTMLTag& a, TZqCustomHTMLTag& b) {
  const THTMLElement element = ZqHTMLElementOf(a);
  if (element != ZqHTMLElementOf(b)) return false;
  return HasOwnCount(element) || a.LowercaseName() == b.LowercaseName();
}

void TZqHTMLReader::DropOpenTag(TZqCustomHTMLTag& tag) {
  if (!IsOpenName(tag)) return;
  for (size_t i = FOpenTags.size(); i-- > 0;) {
    if (!SameName(*FOpenTags[i], tag)) continue;
    FInertTags.erase(FOpenTags[i].get());
    FLevelTags.erase(FOpenTags[i].get());
    NameClosed(*FOpenTags[i]);
    std::unique_ptr<TZqCustomHTMLTag> dropped = std::move(FOpenTags[i]);
    FOpenTags.erase(FOpenTags.begin() + static_cast<std::ptrdiff_t>(i));
    GiveBackTag(std::move(dropped));
    return;
  }
}

void TZqHTMLReader::CloseOpenTagsDownTo(size_t index) {
  while (FOpenTags.size() > index) {
    std::unique_ptr<TZqCustomHTMLTag> open = std::move(FOpenTags.back());
    FOpenTags.pop_back();
    NameClosed(*open);
    if (ZqHTMLIsParagraphElement(ZqHTMLElementOf(*open))) --FOpenParagraphTags;
    open->SetTyp(zqXMLClosingTag);
    HandleTag(*open);
    GiveBackTag(std::move(open));
  }
}

void TZqHTMLReader::ProcessTag(std::unique_ptr<TZqCustomHTMLTag> tag) {
  ProcessTagInPlace(tag);
  // A tag that was not kept open serves for the next one.
  GiveBackTag(std::move(tag));
}

void TZqHTMLReader::ProcessTagInPlace(std::unique_ptr<TZqCustomHTMLTag>& tag) {
  using E = THTMLElement;
  TZqCustomHTMLTagTyp kind = tag->Typ();
  const E element = ZqHTMLElementOf(*tag);
  // 1. Clipboard fragments.
  if (FOptWaitForFragment) {
    if (kind == zqXMLStartFragment) {
      WaitingForFragment = false;
      IgnoringText = false;
    } else if (kind == zqXMLEndFragment) {
      WaitingForFragment = true;
    } else if (kind == zqXMLOpeningTag) {
      WaitingForFragment = false;
    }
    if (WaitingForFragment && kind != zqXMLStartFragment && kind != zqXMLEndFragment) return;
  }
  // 2. Elements that never have content.
  if (kind == zqXMLOpeningTag) {
    switch (element) {
      case E::Img:
      case E::Br:
      case E::Meta:
      case E::Input:
      case E::Pagenr:
      case E::Tab:
      case E::Page:
      case E::Pagecount:
      case E::Hr:
        kind = zqXMLClosedTag;
        tag->SetTyp(kind);
        break;
      default: break;
    }
  }
  // 3.
  if (SkippingTags) {
    if (kind == zqXMLClosingTag && SameText(tag->LowercaseName(), SkipUntilTag)) {
      SkippingTags = false;
    }
    return;
  }
  // 4.
  if (element == E::Tbody && (kind == zqXMLOpeningTag || kind == zqXMLClosingTag)) return;
  // 5. A centre directly inside a table or row centres the table.
  if (element == E::Center && !TextAllowed()) {
    if (kind == zqXMLOpeningTag) {
      if (TParagraph* table = TableAroundCurrent()) table->ASet(ZqAT_Box_Align, 8);
    }
    return;
  }
  // 6. End tags close down to their open tag. A font or span end tag acts
  // at once and takes its own opening tag off the stack, so that an
  // enclosing end tag does not close it a second time.
  if (kind == zqXMLClosingTag && (element == E::Font || element == E::Span)) {
    DropOpenTag(*tag);
    HandleTag(*tag);
    return;
  }
  if (kind == zqXMLClosingTag) {
    bool found = false;
    size_t at = 0;
    if (IsOpenName(*tag)) {
      const bool rowOrTable = element == E::Tr || element == E::Table;
      const bool leavesDiv = element == E::Div || element == E::Table || element == E::Td ||
                             element == E::Th || element == E::Tr;
      for (size_t i = FOpenTags.size(); i-- > 0;) {
        TZqCustomHTMLTag& open = *FOpenTags[i];
        if (SameName(open, *tag)) {
          found = true;
          at = i;
          break;
        }
        const E openElement = ZqHTMLElementOf(open);
        if (openElement == E::Tr && !rowOrTable) break;
        if (openElement == E::Table && element != E::Table) break;
        if (openElement == E::Div && !leavesDiv) break;
      }
    }
    if (!found || at + 1 != FOpenTags.size()) FEntityBuffer.clear();
    if (found) CloseOpenTagsDownTo(at);
    return;
  }
  // 7. Opening tags are kept; a block closes an open paragraph element.
  if (kind == zqXMLOpeningTag) {
    if (FOpenParagraphTags > 0 && (element == E::Div || ZqHTMLIsParagraphElement(element))) {
      // A list item holds paragraphs: a paragraph inside one leaves it open,
      // and the next item closes the paragraph and the item before it.
      std::optional<size_t> closeAt;
      for (size_t i = FOpenTags.size(); i-- > 0;) {
        const E open = ZqHTMLElementOf(*FOpenTags[i]);
        if (open == E::Tr || open == E::Ul || open == E::Ol || open == E::Div ||
            open == E::Table || open == E::Td || open == E::Th) {
          break;
        }
        if (open == E::Li && element != E::Li) break;
        if (ZqHTMLIsParagraphElement(open)) {
          closeAt = i;
          if (element != E::Li || open == E::Li) break;
        }
      }
      if (closeAt) CloseOpenTagsDownTo(*closeAt);
    }
    if (FOpenTags.size() < kMaxOpenTags) {
      TZqCustomHTMLTag& kept = *tag;
      PushOpenTag(std::move(tag));
      HandleTag(kept);
    } else {
      HandleTag(*tag);
    }
    return;
  }
  // 8. Everything else is handled at once.
  HandleTag(*tag);
}

// ================================================================= start-up

namespace {
int gHTMLStarted = 0;
}

void ZqIOHTMLStartup() {
  if (gHTMLStarted++ != 0) return;
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterReader({ZqReaderWriterClassOf<TZqHTMLReader>()});
  }
}

void ZqIOHTMLShutdown() {
  if (gHTMLStarted == 0 || --gHTMLStarted != 0) return;
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->UnRegisterReader({ZqReaderWriterClassOf<TZqHTMLReader>()});
  }
}
