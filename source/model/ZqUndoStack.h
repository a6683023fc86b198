// A general undo manager, independent of documents: an undo list and a redo
// list of records, grouped into levels so that one user action is undone as
// one step, with named checkpoints, a maximum number of steps, per-source
// locks and per-source callbacks around applying records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/object.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/types.h"

class TStrings;

enum TZqUndoObjectBaseOperations : uint8_t {
  undoCustom,
  undoCheckpoint,
  undoSnapshot,
  undoCharInput,
  undoCharDelete,
  undoReplaceString,
  undoReplaceInteger,
  undoReplaceStream,
  undoCustomSkip
};

class TZqUndoStack;
class TZqUndoObject;

using TZqUndoActionEvent =
    std::function<void(TZqUndoStack* Stack, TObject* Source, TZqUndoObject*& UndoObj)>;
using TZqUndoManagerNotifyEvent = std::function<void(TObject* Sender, TObject* Source)>;
using TZqApplyStringUndoEvent =
    std::function<void(TZqUndoStack* Stack, TObject* Source, TZqUndoObject*& UndoObj, int32_t ID,
                       const UnicodeString& Value)>;
using TZqApplyIntegerUndoEvent = std::function<void(
    TZqUndoStack* Stack, TObject* Source, TZqUndoObject*& UndoObj, int32_t ID, int32_t Value)>;
using TZqApplyStreamUndoEvent =
    std::function<void(TZqUndoStack* Stack, TObject* Source, TZqUndoObject*& UndoObj, int32_t ID,
                       TMemoryStream* Value)>;
// Asked first when a record is applied; clearing CurrentObject stops the
// record's own handling.
using TZqUndoApplyEvent =
    std::function<void(TZqUndoStack* Stack, TZqUndoObject* Record, TZqUndoObject*& CurrentObject)>;

// One record. The stack that holds it owns it; records leave their stack
// only through the stack (DeleteRecord, Undo, Redo, Clear).
class TZqUndoObject : public TObject {
public:
  TZqUndoObject() = default;
  ~TZqUndoObject() override;
  TZqUndoObject(const TZqUndoObject&) = delete;
  TZqUndoObject& operator=(const TZqUndoObject&) = delete;

  virtual UnicodeString GetDescription() const;
  virtual void Apply();
  virtual bool CanCombine(const TZqUndoObject* NewUndoObject) const;
  // Whether what the record stored is what its target holds now, so that
  // applying it would change nothing. Records that cannot tell answer
  // false: their step counts as a change.
  virtual bool MatchesPresent() const { return false; }

  // The stack's shared object of this record (nil: none). Set with an
  // owner, the stack keeps the object; set before the record is saved, the
  // stack takes it on when saving.
  TObject* StackObject() const { return FStackObject; }
  void SetStackObject(TObject* obj);
  TObject* OwnedObject() const { return FOwnedObject.get(); }
  void SetOwnedObject(std::unique_ptr<TObject> obj) { FOwnedObject = std::move(obj); }
  // Made on first use.
  TMemoryStream* Data();
  bool HasData() const { return FData != nullptr; }

  TZqUndoStack* FOwner = nullptr;
  int32_t FLevel = 0;
  bool FIsRedo = false;
  TObject* FSource = nullptr;
  int32_t FSourceState = 0;
  TObject* FElement = nullptr;
  int32_t ID = 0;
  int32_t FPos = 0;
  int32_t FLen = 0;
  TZqUndoObjectBaseOperations FOperation = undoCustom;
  UnicodeString FText;
  int32_t FValue = 0;
  bool FModified = false;
  // The change count of the record's source when the record was filed
  // (-1: the source keeps none): the state that applying the record's
  // step gives back.
  int64_t FChangeCount = -1;
  TZqUndoApplyEvent FOnApply;

private:
  friend class TZqUndoStack;
  TObject* FStackObject = nullptr;
  std::unique_ptr<TObject> FPendingStackObject;
  std::unique_ptr<TObject> FOwnedObject;
  std::unique_ptr<TMemoryStream> FData;
};

// The callbacks of one source.
class TZqUndoManagerLink : public TObject {
public:
  TObject* FSource = nullptr;
  TZqUndoActionEvent FOnTakeSnapshot;
  TZqUndoManagerNotifyEvent FBeforeApply;
  TZqUndoManagerNotifyEvent FAfterApply;
  bool FApplied = false;
};

class TZqUndoStack : public TComponent {
public:
  explicit TZqUndoStack(TComponent* AOwner = nullptr);
  ~TZqUndoStack() override;

  // ---------------------------------------------------------- recording
  virtual bool InternSave(bool RedoStack, std::unique_ptr<TZqUndoObject> NewUndoObject);
  // False (and the record freed) when the newest record takes it in.
  bool Save(bool RedoStack, std::unique_ptr<TZqUndoObject> NewUndoObject);
  // Appends without levels, trimming, clearing the redo list or notifying.
  void SaveObjectDirectly(bool RedoStack, std::unique_ptr<TZqUndoObject> Obj);
  // The newest record of a list; nil while a break is pending.
  TZqUndoObject* Saved(bool RedoStack) const;
  // The value savers decide themselves whether the newest record takes the
  // change in; a record they make is filed as it is.
  void SaveTextInput(bool RedoStack, TObject* Source, TObject* Element, int32_t Pos, char16_t Key,
                     bool Modified);
  void SaveTextDelete(bool RedoStack, TObject* Source, TObject* Element, int32_t Pos, int32_t Count,
                      bool Modified);
  void SaveString(bool RedoStack, TObject* Source, TObject* Element, const UnicodeString& Value,
                  int32_t ID, int32_t Pos, int32_t Len, bool Modified);
  void SaveInt(bool RedoStack, TObject* Source, TObject* Element, int32_t Value, int32_t ID,
               bool Modified);
  TMemoryStream* SaveStream(bool RedoStack, TObject* Source, TObject* Element, TStream* Stream,
                            int32_t ID, bool Modified);
  void SaveSnapShot(bool RedoStack, TObject* Source);
  int32_t SaveCheckpoint(const UnicodeString& Title);

  // ---------------------------------------------------- levels, breaks
  void StartUndoLevel();
  bool EndUndoLevel();
  bool InGroup() const { return FLevelsDepth > 0; }
  void NewUndoBreak() { FUndoBreak = true; }
  void NewUndoBreakTopLevel() {
    if (FLevelsDepth == 0) FUndoBreak = true;
  }

  // ----------------------------------------------------------- applying
  virtual bool Undo();
  virtual bool Redo();
  bool UndoSource(TObject* Source);
  bool UndoToCheckpoint(int32_t CheckpointNr);
  bool CanUndo() const;
  bool CanRedo() const { return !FRedoList.empty(); }
  TZqUndoObject* LastUndoObj() const;
  TZqUndoObject* RecentAction() const { return Newest(false); }
  TZqUndoObject* RecentRedoAction() const { return Newest(true); }
  void GetCheckpoints(TStrings* List) const;
  void EnumStackObjects(TObject* Source, bool UndoObjects, bool RedoObjects,
                        const std::function<void(TZqUndoStack*, TZqUndoObject*)>& EnumCallback);
  // Steps in the undo list.
  int32_t Count() const;
  int32_t UndoCount() const { return static_cast<int32_t>(FUndoList.size()); }
  int32_t RedoCount() const { return static_cast<int32_t>(FRedoList.size()); }
  TZqUndoObject* UndoItem(int32_t index) const { return FUndoList.at(index).get(); }
  TZqUndoObject* RedoItem(int32_t index) const { return FRedoList.at(index).get(); }
  // Takes a record out of its list and frees it; a record its list does not
  // hold is a consistency failure ("Error - Redostack", "Error - Undostack").
  void DeleteRecord(TZqUndoObject* Obj);
  // Frees every record of the redo list.
  void ClearRedo();
  // While set, records saved to the undo list leave the redo list as it
  // is: their step may yet turn out to change nothing.
  void SetKeepRedo(bool value) { FKeepRedo = value; }
  bool KeepRedo() const { return FKeepRedo; }
  // Frees the records of the newest step of the undo list that belong to
  // Source: a step that turned out to change nothing.
  void DropNewestStep(TObject* Source);

  // ----------------------------------------------------- locks, links
  void LockSaving(TObject* Source, bool TakeSnapShot);
  void UnlockSaving(TObject* Source);
  bool Locked(const TObject* Source) const;
  TZqUndoManagerLink* AddUndoLink(TObject* Source);
  void DeleteUndoLink(TObject* Source);
  int32_t MaxCount() const { return FMaxCount; }
  void SetMaxCount(int32_t value);
  void Clear();
  void ClearSource(TObject* Source);
  int32_t Level() const { return FLevel; }
  bool UseLevel() const { return FUseLevel; }
  bool WhileUndo() const { return FWhileUndo; }
  bool WhileRedo() const { return FWhileRedo; }
  int32_t CheckCount() const { return FCheckCount; }
  bool OwnsObject(const TObject* obj) const;

  TZqUndoActionEvent FOnTakeSnapshot;
  TZqUndoActionEvent FOnApplyUndoAction;
  std::function<void(TObject* Sender)> FOnChange;
  TZqApplyStringUndoEvent FOnUndoStringAction;
  TZqApplyIntegerUndoEvent FOnUndoIntegerAction;
  TZqApplyStreamUndoEvent FOnUndoStreamAction;
  TZqUndoManagerNotifyEvent FBeforeApply;
  TZqUndoManagerNotifyEvent FAfterApply;

protected:
  virtual void Change();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;

private:
  using TRecordList = std::vector<std::unique_ptr<TZqUndoObject>>;
  friend class TZqUndoObject;

  TZqUndoObject* Newest(bool RedoStack) const;
  TRecordList& ListOf(bool RedoStack) { return RedoStack ? FRedoList : FUndoList; }
  // Frees the record at an index of a list, with what its going entails.
  void FreeAt(TRecordList& list, size_t index);
  // Drops a stack object no record refers to any more.
  void ReleaseStackObject(TObject* obj, const TZqUndoObject* except);
  bool Referenced(const TObject* obj, const TZqUndoObject* except) const;
  void AdoptStackObject(TZqUndoObject* obj);
  void CallBeforeApply(TZqUndoObject* obj);
  void FinishApply();
  // Runs body with the list's applying flag set and a new level; the
  // after-apply callbacks run in any case.
  void Applying(bool redo, bool resetLinks, const std::function<void()>& body);
  // Applies and frees the newest step of a list.
  void ApplyNewestStep(bool RedoStack, bool applyCheckpoints);

  TRecordList FUndoList;
  TRecordList FRedoList;
  std::vector<std::unique_ptr<TZqUndoManagerLink>> FUndoLinks;
  std::vector<std::unique_ptr<TObject>> FOwnedObjects;
  bool FUndoBreak = false;
  int32_t FLevel = 1;
  bool FUseLevel = false;
  int32_t FCheckIDs = 0;
  int32_t FCheckCount = 0;
  int32_t FLevelsDepth = 0;
  bool FWhileUndo = false;
  bool FWhileRedo = false;
  std::vector<const TObject*> FLockList;
  int32_t FLockCount = 0;
  int32_t FMaxCount = -1;
  bool FKeepRedo = false;
};
