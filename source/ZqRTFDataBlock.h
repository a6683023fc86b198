// One text block of a document (body, header, footer, footnote, text-box
// text). The block owns its paragraph tree through its first paragraph;
// attribute stores of paragraphs reach their document through it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "source/ZqRTEDefsTypes.h"

class TParagraph;
class TZqRTFDataCollectionBase;
class TZqRTFProps;
class TZqStoredCharAttrInterface;
class TZqTextStyle;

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

  // The paragraph style of the block (0: none); paragraphs without a
  // base style of their own inherit from it.
  int32_t StyleNr() const { return FBlockStyleNr; }
  void SetStyleNr(int32_t styleNr) { FBlockStyleNr = styleNr; }
  // Height in pixels of the laid-out text of a block that is not the body.
  int32_t TextHeight() const { return FTextHeight; }
  void SetTextHeight(int32_t height) { FTextHeight = height; }

  // The stored attribute record, bound to the document, in which the
  // character attribute sweeps of the block's paragraphs rewrite records.
  TZqStoredCharAttrInterface& FixCharAttrInterface() { return *FFixCharAttrInterface; }
  // The last translation of a character attribute sweep of the block's
  // paragraphs: the source it removed, the index it read and the index
  // that came out, so that runs of equal indexes are translated once, also
  // across paragraphs. Key holds what the source contributed, so that a
  // changed source or other sweep options never reuse a stale result.
  const TZqTextStyle* FFixCharAttrInterfaceLast_Source = nullptr;
  uint32_t FFixCharAttrInterfaceLast_B = 0;
  uint32_t FFixCharAttrInterfaceLast_new_a = 0;
  std::vector<int32_t> FFixCharAttrInterfaceLast_Key;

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
  int32_t FBlockStyleNr = 0;
  std::unique_ptr<TZqStoredCharAttrInterface> FFixCharAttrInterface;
  int32_t FTextHeight = 0;
};
