// The style-string form of a text object: "Key:value;" pairs with numbers,
// quoted texts and bracketed texts, UTF-8 encoded.
#include "platform/rtl/codepages.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqStringBuilder.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

constexpr int32_t kInitialCapacity = 500;
constexpr uint32_t kBuilderCodePage = 1252;

// Type 7, for example, becomes "Type:7;".
void AppendNumber(TZqStringBuilder& sb, const char* key, int32_t value) {
  sb.Append(key);
  sb.AppendChar(u':');
  sb.Append(value);
  sb.AppendChar(u';');
}

void AppendQuoted(TZqStringBuilder& sb, const char* key, const UnicodeString& text) {
  sb.Append(key);
  sb.Append(":\"");
  sb.AppendNoQuotes(text);
  sb.Append("\";");
}

// Gives the form "Params:[[text]];", which ASetZqSS receives as a string value just like the
// quoted form.
void AppendBracketed(TZqStringBuilder& sb, const char* key, const UnicodeString& text) {
  sb.Append(key);
  sb.Append(":[[");
  sb.AppendNoBracket(text);
  sb.Append("]];");
}

// With the UTF-8 switch off, the system's ANSI code page is used, and characters missing from it
// are lost. Decode must run under the same setting, or non-ASCII text comes back changed.
AnsiString Encode(const UnicodeString& text) {
  return ZqStyleStringUTF8 ? Utf8Encode(text) : UnicodeToCodePage(GetACP(), text);
}

UnicodeString Decode(const AnsiString& bytes) {
  return ZqStyleStringUTF8 ? Utf8Decode(bytes) : CodePageToUnicode(GetACP(), bytes);
}

// The range test depends on the order of TZqTextObjType: it covers merge fields up to SPAN styles,
// values 1 to 5. A new type placed between them would lose its size in the style string.
bool Ends(const TZqTextObj& obj) {
  // Fields that enclose text have no size of their own.
  return (obj.ObjType() >= zqobjMergeField && obj.ObjType() <= zqobjSPANStyle) ||
         (obj.ObjType() == zqobjTextObject && obj.NameIs(u"UNICODEC"));
}

}  // namespace

// Type is written in every case, and Width, Height and Wrap for each object that has a size. The
// other keys appear only when they differ from zero or empty, so a missing key stands for the
// default.
AnsiString TZqTextObj::AGetZqSS(bool NoClassAndStyle) const {
  TZqStringBuilder sb(kInitialCapacity, kBuilderCodePage);
  AppendNumber(sb, "Type", FObjType);
  // A set holding only flags without a stored bit converts to 0, so the key is left out.
  if (const int32_t mode = _ModeToInt(FObjMode)) AppendNumber(sb, "Mode", mode);
  if (const int32_t render = _RenderModeToInt(FRenderMode)) AppendNumber(sb, "Render", render);
  if (const int32_t frame = _FrameToInt(FObjFrame)) AppendNumber(sb, "Frame", frame);
  if (!FName.empty()) AppendQuoted(sb, "Name", FName);
  if (!FObjClass.empty()) AppendQuoted(sb, "ObjClass", FObjClass);
  if (!FStyleName.empty() && !NoClassAndStyle) AppendQuoted(sb, "Class", FStyleName);
  if (!FSource.empty()) AppendBracketed(sb, "Source", FSource);
  if (FStyle && !NoClassAndStyle) AppendBracketed(sb, "Style", FStyle->StyleString());
  if (FExtra) AppendBracketed(sb, "Extra", FExtra->CommaText());
  if (!FParams.empty()) AppendBracketed(sb, "Params", FParams);
  if (FIParam != 0) AppendNumber(sb, "IParam", FIParam);
  if (FCParam != 0) AppendNumber(sb, "CParam", FCParam);
  if (!Ends(*this)) {
    // The getters for the size are not const, hence the cast.
    AppendNumber(sb, "Width", const_cast<TZqTextObj*>(this)->GetWidth());
    AppendNumber(sb, "Height", const_cast<TZqTextObj*>(this)->GetHeight());
    if (FRelX != 0) AppendNumber(sb, "RelX", FRelX);
    if (FRelY != 0) AppendNumber(sb, "RelY", FRelY);
    AppendNumber(sb, "Wrap", FWrap);
  }
  return Encode(sb.GetString());
}

// Applies the keys in the order of the text, ignoring case in their names and passing over unknown
// ones. Fields whose key is missing keep their value, so an object that should match the text
// exactly has to start from defaults. If InitCSS fails, nothing is changed.
void TZqTextObj::ASetZqSS(const AnsiString& text) {
  TZqStringBuilder sb(static_cast<int32_t>(text.size()) + 1, kBuilderCodePage);
  sb.Append(std::string_view(text));
  if (!sb.InitCSS()) return;
  for (TZqStringBuilderCSSElement kind = sb.NextCSSType(); kind != zqcssNone;
       kind = sb.NextCSSType()) {
    const AnsiString& key = sb.CSSName();
    if (kind == ZqCSSString) {
      // Decoding is done per value, after the parser has split the encoded text.
      const UnicodeString value = Decode(sb.CSSString());
      if (SameText(key, "Name")) {
        FName = value;
      } else if (SameText(key, "ObjClass")) {
        FObjClass = value;
      } else if (SameText(key, "Class")) {
        FStyleName = value;
      } else if (SameText(key, "Source")) {
        SetSource(value);
      } else if (SameText(key, "Style")) {
        // An existing style object is kept and given the new string. A new one needs the
        // document's properties, taken from the paragraph first and from the data collection if
        // there is no paragraph.
        if (!FStyle) {
          TZqRTFProps* props = FParentParObj != nullptr     ? FParentParObj->RTFProps()
                               : FDataCollection != nullptr ? FDataCollection->RTFProps()
                                                            : nullptr;
          if (props == nullptr) MakeStyle(true);  // raises: no document to hold the style
          FStyle = std::make_unique<TZqTextStyle>(props);
        }
        FStyle->SetStyleString(value);
      } else if (SameText(key, "Extra")) {
        MakeExtra(true);
        FExtra->SetCommaText(value);
      } else if (SameText(key, "Params")) {
        FParams = value;
      }
      continue;
    }
    // From here on only numeric values are handled; other kinds of element are skipped.
    if (kind != zqcssValue) continue;
    const int32_t value = sb.CSSValue();
    if (SameText(key, "Type")) {
      // The range is tested before the cast, so a number such as 99 leaves the type as it was
      // instead of producing a value outside the enumeration.
      if (value >= zqobjCustom && value <= zqobjAnnotation) {
        FObjType = static_cast<TZqTextObjType>(value);
      }
    } else if (SameText(key, "Wrap")) {
      // Accepts 0 to 6; other numbers leave the wrap unchanged.
      if (value >= zqwrAutomatic && value <= zqwrUseWholeLine) {
        FWrap = static_cast<TTextObjWrap>(value);
      }
    } else if (SameText(key, "RelY")) {
      FRelY = value;
    } else if (SameText(key, "RelX")) {
      FRelX = value;
    } else if (SameText(key, "Width")) {
      SetWidth(value);
    } else if (SameText(key, "Height")) {
      SetHeight(value);
    } else if (SameText(key, "IParam")) {
      FIParam = value;
    } else if (SameText(key, "CParam")) {
      FCParam = value;
    } else if (SameText(key, "Mode")) {
      // The set passed on is built from stored bits alone, so it cannot contain flags such as
      // zqobjLockEmbeddedText.
      SetMode(_IntToMode(value));
    } else if (SameText(key, "Render")) {
      FRenderMode = _IntToRenderMode(value);
    } else if (SameText(key, "Frame")) {
      SetFrame(_IntToFrame(value));
    }
  }
}
