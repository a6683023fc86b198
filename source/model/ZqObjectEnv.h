// The object environment of a document: finds, moves, sizes and inserts
// text objects and the embedded objects they refer to, at the cursor or at
// a given paragraph. Widths and heights are in twips.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "source/model/ZqTextObjTypes.h"

class TGraphic;
class TParagraph;
class TZqObject;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqTextObj;


class TZqObjectEnv : public TObject {
public:
  explicit TZqObjectEnv(TZqRTFDataCollectionBase* RTFData);

  // Refill the lists with every embedded / text object of all blocks.
  int32_t Count();
  int32_t ObjCount();
  TZqObject* GetObjectList(int32_t Index) const;
  TZqTextObj* GetTextObjectList(int32_t Index) const;

  // Innermost pair of a kind in MatchTypes around a position.
  TZqTextObj* LocateInner(TParagraph* par, int32_t posinpar, const TZqTextObjTypes& MatchTypes,
                          TParagraph*& StartPar, TParagraph*& EndPar, int32_t& StartPosInPar,
                          int32_t& EndPosInPar);
  // The next enclosing pair outwards from a previous result.
  TZqTextObj* LocateNext(const TZqTextObjTypes& MatchTypes, TParagraph*& StartPar,
                         TParagraph*& EndPar, int32_t& StartPosInPar, int32_t& EndPosInPar);
  // From an opening object to its closing partner or back.
  bool FindSibling(TParagraph*& par, int32_t& posinpar);
  TZqTextObj* TextObjectGet(intptr_t Tag, bool LocateInAlltexts);
  TZqTextObj* TextObjectAtXY(int32_t RTFPageNr, int32_t x, int32_t y);
  void TextObjectBounds(TZqTextObj* textobj, int32_t w, int32_t h);
  bool MoveCharObjectTo(TZqTextObj* textobj, TParagraph* DestPar, int32_t DestPosInPar);
  bool MoveParObjectTo(TZqTextObj* textobj, TParagraph* DestPar, int32_t RTFPageNr, int32_t RtfX,
                       int32_t RtfY, TTextObjWrap NewWrapMode);
  void ChangePositionMode(TZqTextObj* textobj, TTextObjType NewPositionMode,
                          TTextObjWrap NewWrapMode);
  bool GotoNext();
  bool GotoPrior();
  bool GotoObject(TZqTextObj* obj);
  bool GotoObject(TZqObject* obj);

  TZqTextObj* InsertClass(const UnicodeString& ClassName, int32_t w, int32_t h,
                          TZqTextObjPairMode Mode, TParagraph* par = nullptr, int32_t posinpar = 0);
  TZqTextObj* InsertTextBox(int32_t w, int32_t h, TParagraph* par = nullptr);
  TZqTextObj* InsertTextBox(int32_t w, int32_t h, TParagraph* par, TZqRTFDataBlock*& TextBoxBlock);
  TZqTextObj* InsertNewObject(TZqTextObjType ObjType);
  TZqTextObj* InsertNewObject(TZqTextObjType ObjType, const UnicodeString& ParamSource);
  TZqTextObj* InsertNewObject(TZqTextObjType ObjType, bool HasClosing, bool IsClosing);
  // Inserts a field object, an embedded object or a control (which the
  // environment takes over) at the cursor.
  TZqTextObj* Insert(TObject* data, int32_t w, int32_t h, const UnicodeString& objname = {},
                     const UnicodeString& StreamName = {});
  // Inserts a graphic (taken over unless CopyGraphic is set).
  TZqTextObj* Insert(TGraphic* data, int32_t w, int32_t h, const UnicodeString& objname = {},
                     const UnicodeString& StreamName = {});
  TZqTextObj* InsertCopy(TGraphic* data, int32_t w, int32_t h, const UnicodeString& objname = {},
                         const UnicodeString& StreamName = {});
  TZqTextObj* InsertMovableImage(TZqObject* zqobj);
  TZqTextObj* InsertFromHTTP(const UnicodeString& url, bool threaded);
  bool NewZqObjectFromData(bool DontFreeData, TGraphic*& data, int32_t& width, int32_t& height,
                           TZqObject*& newobj);
  bool NewZqObjectFromData(TObject* control, TZqObject*& newobj);
  // Raises EZqIOClassError when no embedded object can be made.
  TZqObject* MakeEmbeddableObject(TGraphic* graphic);
  TZqObject* MakeEmbeddableObject(TObject* object);

  // ------------------------------------------------------- properties
  TZqTextObj* AtCP() const;
  void SetAtCP(TZqTextObj* obj) { GotoObject(obj); }
  TZqObject* Selected() const;
  void SetSelected(TZqObject* obj);
  TZqTextObj* SelectedObj() const;
  void SetSelectedObj(TZqTextObj* obj);

  TTextObjWrap DefaultWrapMode = zqwrAutomatic;
  TTextObjType DefaultPositionMode = zqotChar;
  int32_t DefaultRelX = 0;
  int32_t DefaultRelY = 0;
  bool FCopyGraphic = false;

private:
  bool ActivateUndo() const;
  TZqTextObj* InsertObject(TZqObject* obj, bool isField, const UnicodeString& fieldName,
                           const UnicodeString& fieldMask, int32_t w, int32_t h,
                           const UnicodeString& objname, const UnicodeString& StreamName);
  void AfterInsert(TParagraph* par);

  TZqRTFDataCollectionBase* FRTFData;
  std::vector<TZqTextObj*> FTxtObjLst;
  std::vector<TZqObject*> FObjLst;
};

// An object that cannot be embedded.
class EZqIOClassError : public Exception {
public:
  using Exception::Exception;
};
