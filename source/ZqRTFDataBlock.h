// One text block of a document (body, header, footer, footnote, text-box
// text). The block owns its paragraph tree through its first paragraph;
// attribute stores of paragraphs reach their document through it.
#pragma once

#include <cstdint>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "source/ZqRTEDefsTypes.h"

class TParagraph;
class TZqRTFDataCollectionBase;
class TZqRTFProps;

class TZqRTFDataBlock : public TObject {
public:
  // A block made outside the container's items must go before the
  // container: its paragraphs report to the container's cursor.
  explicit TZqRTFDataBlock(TZqRTFDataCollectionBase* rtfData);
  // Frees the paragraph tree.
  ~TZqRTFDataBlock() override;
  TZqRTFDataBlock(const TZqRTFDataBlock&) = delete;
  TZqRTFDataBlock& operator=(const TZqRTFDataBlock&) = delete;

  TZqRTFDataCollectionBase* RTFData() const { return FRTFData; }
  TZqRTFProps* RTFProps() const;

  TZqPagePropertyKind Kind() const { return FKind; }
  void SetKind(TZqPagePropertyKind kind) { FKind = kind; }
  TZqPagePropertyRange Range() const { return FRange; }
  void SetRange(TZqPagePropertyRange range) { FRange = range; }
  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& name) { FName = name; }

  // The first paragraph, made when the block is empty.
  TParagraph* FirstPar();
  // Replaces the tree by a chain of paragraphs, which the block takes over
  // and binds to itself.
  void SetFirstPar(TParagraph* chain);
  // The first-paragraph field itself, without making one.
  TParagraph* _FFirstPar() const { return FFirstPar; }
  // Stores the first paragraph only; for the tree's own linking.
  void _SetFFirstPar(TParagraph* par) { FFirstPar = par; }
  // The last top-level paragraph (nil for an empty block).
  TParagraph* LastPar();
  // Drops the cached last paragraph when it is par.
  void ForgetLastPar(const TParagraph* par);
  bool Empty() const;

  bool ActivateUNDO() const { return FActivateUNDO; }
  void SetActivateUNDO(bool value) { FActivateUNDO = value; }
  bool NeedReformat() const { return FNeedReformat; }
  void SetNeedReformat(bool value) { FNeedReformat = value; }

  // Brackets a change that may touch a text box; the outermost end fires
  // the container's text-box change event.
  void BeginTextBoxChange(TParagraph* Par);
  void EndTextBoxChange(TParagraph* Par);
  int32_t LockTextBoxChangeEventForCount() const { return FLockTextBoxChangeEventForCount; }

  // The linear position of a paragraph position: the characters of all
  // earlier paragraphs in tree order plus one per paragraph end; -1 when
  // the paragraph is not in the block.
  int32_t GetPosition(const TParagraph* Par, int32_t posinpar) const;

private:
  TZqRTFDataCollectionBase* FRTFData;
  bool FNeedReformat = true;
  bool FActivateUNDO = false;
  TParagraph* FLastPar = nullptr;
  UnicodeString FName;
  TZqPagePropertyKind FKind = zqIsBody;
  TZqPagePropertyRange FRange = zqraIgnored;
  TParagraph* FFirstPar = nullptr;
  TParagraph* FLockTextBoxChangeEventFor = nullptr;
  int32_t FLockTextBoxChangeEventForCount = 0;
};
