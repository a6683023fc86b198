// A text object: an inline element that one character of a paragraph
// stands for (field, hyperlink, bookmark, protected span, footnote, image,
// ...). Fields that enclose text are a pair of objects, an opening and a
// closing one, with the embedded text between them.
//
// A paragraph owns the objects in its object table; a detached object is
// owned by whoever made it. An object never owns its embedded object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqTextObjTypes.h"

class TCanvas;
class TGraphic;
class TStream;
struct RECT;
class TParagraph;
class TStringList;
class TZqObject;
class TZqRTFDataCollectionBase;
class TZqRTFEngineBasis;
class TZqTextObj;
class TZqTextStyle;

// The extra property of a footnote reference that holds the footnote's own
// mark, shown in the text instead of its running number.
inline constexpr const char16_t* ZqFootnoteMarkProp = u"MARK";

using TZqTextObjPaintEvent =
    std::function<void(TZqTextObj* Sender, TCanvas* OutCanvas, int32_t xres, int32_t yres,
                       int32_t x, int32_t Y, int32_t w, int32_t h, int32_t BASE)>;
using TZqTextObjCheckProtectionEvent =
    std::function<bool(TZqRTFEngineBasis* Engine, TZqTextObj* Sender)>;

class TZqTextObj : public TObject {
public:
  TZqTextObj();
  ~TZqTextObj() override;
  TZqTextObj(const TZqTextObj&) = delete;
  TZqTextObj& operator=(const TZqTextObj&) = delete;

  // ------------------------------------------------ virtual operations
  virtual void SetWidth(int32_t value);
  virtual void SetHeight(int32_t value);
  virtual int32_t GetWidth();
  virtual int32_t GetHeight();
  virtual void Initialize() {}
  // Takes over the state of another object (see the source for what).
  virtual void Assign(const TZqTextObj* Source);
  virtual bool BeforeFormat() { return false; }
  virtual bool BeforeFree() { return true; }
  virtual UnicodeString GetText() { return UnicodeString(); }
  // Called before the object is shown in a rectangle of a canvas; the
  // base object prepares nothing.
  void BeforeDisplay(TCanvas* canvas, const RECT& rectangle) {
    (void)canvas;
    (void)rectangle;
  }

  // A detached copy of the same class; with a paragraph, the copy is
  // prepared for that paragraph (own style copied, embedded object shared
  // within one container). The copy is not attached.
  std::unique_ptr<TZqTextObj> CreateCopy(TParagraph* ForParentParagraph = nullptr) const;

  // ------------------------------------------------ binding to a paragraph
  // Enters the object into the paragraph's object table (the table takes
  // ownership) and answers its 1-based index; 0 when the object belongs to
  // another paragraph.
  int32_t Attach(TParagraph* p);
  // Takes the object out of its paragraph's table; the caller owns it then.
  TZqTextObj* Unlink();
  TParagraph* ParentPar() const { return FParentParObj; }
  int32_t ParentPosInPar() const;
  int32_t ParentRTFPage() const { return FParentRTFPage; }
  void SetParentRTFPage(int32_t page) { FParentRTFPage = page; }
  uint32_t RunningNr() const { return FRunningNr; }

  // ------------------------------------------------------ kind and mode
  TZqTextObjType ObjType() const { return FObjType; }
  void _SetObjType(TZqTextObjType x);
  const TZqTextObjModes& Mode() const { return FObjMode; }
  void SetMode(const TZqTextObjModes& mode);
  const TZqTextObjFrames& Frame() const { return FObjFrame; }
  void SetFrame(const TZqTextObjFrames& frame);
  const TZqTextObjTextRenderMode& RenderMode() const { return FRenderMode; }
  void SetRenderMode(const TZqTextObjTextRenderMode& mode) { FRenderMode = mode; }
  static int32_t _ModeToInt(const TZqTextObjModes& mode) { return ZqTextObjModeToInt(mode); }
  static TZqTextObjModes _IntToMode(int32_t value) { return ZqTextObjIntToMode(value); }
  static int32_t _FrameToInt(const TZqTextObjFrames& f) { return ZqTextObjFrameToInt(f); }
  static TZqTextObjFrames _IntToFrame(int32_t value) { return ZqTextObjIntToFrame(value); }
  static int32_t _RenderModeToInt(const TZqTextObjTextRenderMode& m) {
    return ZqTextObjRenderModeToInt(m);
  }
  static TZqTextObjTextRenderMode _IntToRenderMode(int32_t value) {
    return ZqTextObjIntToRenderMode(value);
  }

  // -------------------------------------------------- size and position
  int32_t Width() { return GetWidth(); }
  int32_t Height() { return GetHeight(); }
  TTextObjType PositionMode() const;
  void SetPositionMode(TTextObjType mode);
  int32_t RelX();
  void SetRelX(int32_t value);
  int32_t RelY();
  void SetRelY(int32_t value);
  void _SetRelXUntranslated(int32_t value) { FRelX = value; }
  void _SetRelYUntranslated(int32_t value) { FRelY = value; }
  TTextObjWrap Wrap() const { return FWrap; }
  void SetWrap(TTextObjWrap wrap);
  TTextObjAlign Align();
  void SetAlign(TTextObjAlign align);
  // Fits width and height into dw x dh keeping the aspect ratio; true when
  // the size changed by a factor other than 1.
  bool ScaleWH(int32_t dw, int32_t dh);

  // ---------------------------------------------- names and parameters
  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& name) { FName = name; }
  UnicodeString Name_Spaces() const;
  void SetName_Spaces(const UnicodeString& name);
  bool NameIs(const UnicodeString& aName) const;
  // Case-insensitive match against a pattern with at most one "*", which
  // stands for at least one character.
  bool CompareName(const UnicodeString& pattern) const;
  bool CompareSource(const UnicodeString& pattern) const;
  // The effective source: the embedded text (as a mail address when it
  // looks like one) when the object reads its source from there.
  UnicodeString Source() const;
  void SetSource(const UnicodeString& source);
  const UnicodeString& _StoredSource() const { return FSource; }
  const UnicodeString& StyleName() const { return FStyleName; }
  void SetStyleName(const UnicodeString& name) { FStyleName = name; }
  const UnicodeString& ObjClass() const { return FObjClass; }
  void SetObjClass(const UnicodeString& objClass) { FObjClass = objClass; }
  const UnicodeString& Params() const { return FParams; }
  void SetParams(const UnicodeString& params) { FParams = params; }
  int32_t IParam() const { return FIParam; }
  void SetIParam(int32_t value) { FIParam = value; }
  int32_t CParam() const { return FCParam; }
  // A character kept as an object (a dash or a bullet read from a file):
  // it stands for ObjectCharacter wherever text is asked for.
  bool IsCharacterObject() const {
    return FObjType == zqobjTextObject && FCParam > 0 && FCParam <= 0xFFFF && NameIs(u"UNICODEC");
  }
  char16_t ObjectCharacter() const { return static_cast<char16_t>(FCParam); }
  void SetCParam(int32_t value) { FCParam = value; }
  bool IsFORMCHECKBOX() const;

  // Extra name=value properties and the own attribute store, both made on
  // demand.
  TStringList* Extra() const { return FExtra.get(); }
  UnicodeString GetExtraProp(const UnicodeString& name) const;
  void SetExtraProp(const UnicodeString& name, const UnicodeString& value);
  void MakeExtra(bool create);
  TZqTextStyle* Style() const { return FStyle.get(); }
  void MakeStyle(bool create);

  // --------------------------------------------------------------- pairs
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t tag) { FTag = tag; }
  // Gives the object the next value of the process-wide pair counter.
  intptr_t NewTag();
  bool IsStartTag() const;
  bool IsEndTag() const;
  // The closing partner, searched forward from (HostPar, Index), or from
  // the object itself when HostPar is nil. Answers the paragraph (and the
  // position in Index), nil when none is found.
  TParagraph* GetEndTag(TParagraph* HostPar, int32_t& Index) const;
  TZqTextObj* EndTag() const;
  TParagraph* GetStartTag(TParagraph* HostPar, int32_t& Index) const;
  TZqTextObj* StartTag() const;

  // ------------------------------------------------------ embedded text
  // The text between an opening object and its closing partner, paragraphs
  // separated by a line feed; empty for a single object.
  UnicodeString EmbeddedText() const;
  int32_t EmbeddedTextLength() const;
  // Characters (objects included, one per paragraph boundary) and the sum
  // of their measured widths; false for a single object.
  bool EmbeddedTextWidthAndLength(int32_t& Width, int32_t& Len) const;
  TZqTextObj* GetContainedObject(const TZqTextObjTypes& OfTypes) const;
  // Replaces the embedded text through the document's cursor as one undo
  // step; carriage returns start new paragraphs. Nothing happens for a
  // single object.
  void SetEmbeddedText(const UnicodeString& Value);
  // The embedded text read as a number with the system's decimal separator.
  double EmbeddedTextAsFloat() const;

  // Keeps the special-text kinds up to date while text is walked.
  void UpdateSpecialTextFlags(TZqSpecialCharacterAttrKinds& Flags, bool UseOpening,
                              bool UseClosing) const;

  // ------------------------------------------------------- style string
  // The object as "Key:value;" pairs, UTF-8 encoded.
  AnsiString AGetZqSS(bool NoClassAndStyle) const;
  void ASetZqSS(const AnsiString& text);

  // ---------------------------------------------------- embedded object
  // The embedded object while it is still listed where it belongs: nil
  // when an attached object's document no longer lists it (raises when
  // the shared properties should list it and do not).
  TZqObject* ObjRef() const;
  // The stored link, unchecked.
  TZqObject* ObjRefRaw() const { return FObjRef; }
  // Embeds the object and registers it with the list that owns it (the
  // document's, or the shared properties' when the document says so; a
  // detached text object uses its DataCollection). When an assertion
  // refuses it, the caller still owns the object.
  void SetObjRef(TZqObject* obj);
  TZqRTFDataCollectionBase* DataCollection() const { return FDataCollection; }
  void SetDataCollection(TZqRTFDataCollectionBase* data) { FDataCollection = data; }
  // Loading the embedded object; "clear:" and "add:name=file" address the
  // sub-images of the current one. All answer success.
  bool LoadObjFromFile(const UnicodeString& FileName, TZqRTFDataCollectionBase* DataCollection);
  bool LoadObjFromStream(const UnicodeString& FileExt, TStream* Stream,
                         TZqRTFDataCollectionBase* DataCollection);
  bool LoadObjFromGraphic(const TGraphic* Graphic, TZqRTFDataCollectionBase* DataCollection);
  // An object of a registered class read from its binary form (Base64
  // text for the second); nil when the class is unknown.
  TZqObject* LoadVCLBinary(const UnicodeString& objclassname, TStream* Source);
  TZqObject* LoadVCLBase64(const UnicodeString& objclassname, const AnsiString& Source);
  // The same from data already decoded from Base64 (read from its start).
  TZqObject* LoadVCLDecoded(const UnicodeString& objclassname, TStream* Source);
  bool IsImage(bool OrTextBox = true) const;
  bool IsBitmap() const;
  // Takes the natural size of the image times factor; false when the
  // size is within 5 twips already.
  bool GetWHFromContents(double factor = 1.0);
  // Fits the natural size into dw x dh pixels at res dots per inch.
  bool ScaleWHScreen(int32_t dw, int32_t dh, int32_t res);

  TZqTextObjPaintEvent OnPaint;
  TNotifyEvent OnDestroy;
  TZqTextObjCheckProtectionEvent OnCheckProtection;

protected:
  // A new object of the same class; derived classes answer their own.
  virtual std::unique_ptr<TZqTextObj> NewInstance() const;
  // Marks the paragraph for re-initialisation, when attached.
  void ParMustInit() const;

private:
  // Makes a loaded object the embedded one: with takeContentsSize the
  // object becomes an image of its natural size, else an unset type and
  // size are filled in. False, with nothing left behind, when that fails.
  bool AdoptLoadedObject(std::unique_ptr<TZqObject> obj, TZqRTFDataCollectionBase* doc,
                         bool takeContentsSize);
  friend class TParagraph;

  struct TPairEnds;
  // The paragraph and position of the object itself; false when detached
  // or not found in the paragraph.
  bool OwnPosition(TParagraph*& par, int32_t& pos) const;
  bool FindPair(TPairEnds& ends) const;
  // The partner of a pair, searched forward or backward in text order.
  TParagraph* FindPartner(TParagraph* HostPar, int32_t& Index, bool forward) const;
  // The engine that drew the embedded object forgets where.
  void ForgetEngineDrawRects();
  // Before the object leaves its paragraph: views drop its selection and
  // every holder of the document lets go of it.
  void AnnounceGoing();
  // The margin that RelX and RelY are stored without.
  int32_t MarginOffset(bool horizontal);
  int32_t HeaderPageWidth() const;
  // The copy step shared by CreateCopy and Assign.
  void CopyCommonFields(const TZqTextObj& source);
  void CopyStyleAndExtra(const TZqTextObj& source);
  // Shares the source's embedded object within one document, or embeds a
  // copy made for this object's document.
  void CopyEmbeddedObject(const TZqTextObj& source, TZqRTFDataCollectionBase* target);
  // The document whose list an embedded object of this text object
  // belongs to (the paragraph's, else DataCollection).
  TZqRTFDataCollectionBase* ObjectDocument() const;
  // Registers an object as SetObjRef does and stores the link.
  void RegisterObject(TZqObject* obj);

  uint32_t FRunningNr;
  TZqTextObjType FObjType = zqobjCustom;
  TZqObject* FObjRef = nullptr;
  TZqTextObjModes FObjMode;
  TZqTextObjFrames FObjFrame;
  TParagraph* FParentParObj = nullptr;
  int32_t FParentRTFPage = -1;
  UnicodeString FName;
  UnicodeString FSource;
  UnicodeString FStyleName;
  UnicodeString FObjClass;
  std::unique_ptr<TStringList> FExtra;
  std::unique_ptr<TZqTextStyle> FStyle;
  UnicodeString FParams;
  int32_t FIParam = 0;
  int32_t FCParam = 0;
  intptr_t FTag = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FRelX = 0;
  int32_t FRelY = 0;
  TTextObjWrap FWrap = zqwrAutomatic;
  TZqRTFDataCollectionBase* FDataCollection = nullptr;
  TZqTextObjTextRenderMode FRenderMode;
};
