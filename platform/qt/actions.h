// Actions: named commands with a caption, a hint, a shortcut and an enabled
// and a checked state, which buttons and menu items share. An action list
// groups them and runs their update cycle. Each action is mirrored by a
// toolkit action that follows its state; triggering the toolkit action
// runs Execute.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/classes.h"

class QAction;
class TCustomActionList;

// A key with its modifiers: the virtual-key code in the low byte plus the
// modifier bits below; 0 is no shortcut.
using TShortCut = uint16_t;
constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

class TCustomAction : public TComponent {
public:
  explicit TCustomAction(TComponent* AOwner);
  // Leaves its list.
  ~TCustomAction() override;

  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& value);
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool Checked() const { return FChecked; }
  void SetChecked(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut value);
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t value) { FImageIndex = value; }

  // The list the action belongs to (nil without one); setting it moves the
  // action from its former list to the end of the new one.
  TCustomActionList* ActionList() const { return FActionList; }
  void SetActionList(TCustomActionList* list);
  // The position in its list, -1 without one.
  int32_t Index() const;

  // Runs the command: OnExecute when assigned (true), else false.
  virtual bool Execute();
  // Brings the state up to date: OnUpdate when assigned (true), else false.
  virtual bool Update();

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

  // The toolkit's action that mirrors this one (made on first use):
  // caption, hint, enabled, checked, visible and shortcut follow; its
  // trigger runs Execute. Tests trigger it in place of a click.
  QAction* ToolkitAction();

private:
  friend class TCustomActionList;
  void Sync();

  UnicodeString FCaption;
  UnicodeString FHint;
  bool FEnabled = true;
  bool FChecked = false;
  bool FVisible = true;
  TShortCut FShortCut = scNone;
  int32_t FImageIndex = -1;
  TCustomActionList* FActionList = nullptr;
  std::unique_ptr<QAction> FToolkitAction;
};

class TCustomActionList : public TComponent {
public:
  explicit TCustomActionList(TComponent* AOwner);
  // The actions stay with their owners; they only leave the list.
  ~TCustomActionList() override;

  int32_t ActionCount() const { return static_cast<int32_t>(FActions.size()); }
  TCustomAction* Actions(int32_t index) const { return FActions.at(static_cast<size_t>(index)); }
  void AddAction(TCustomAction* action) { action->SetActionList(this); }
  void RemoveAction(TCustomAction* action);
  int32_t IndexOfAction(const TCustomAction* action) const;

  // The update cycle (what the application runs when it is idle): every
  // visible action's Update.
  void UpdateActions();

private:
  friend class TCustomAction;
  std::vector<TCustomAction*> FActions;
};
