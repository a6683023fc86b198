// The editor actions: entries of an application's action lists (menus,
// buttons) that each stand for one editor command. A style fixes an
// action's command code, caption, hint and picture; executing it sends the
// code to the linked editor exactly as a toolbar button does. An edit
// control action also binds a list control to the editor.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "source/editor/ZqCTRRich.h"
#include "controls/ZqActnStr.h"
#include "controls/ZqTBCombo.h"

class TQuorvexCustomAction;
using TQuorvexCustomActionEvent = std::function<void(TQuorvexCustomAction* Action, bool& Ignore)>;

class TQuorvexCustomAction : public TQuorvexBasicCustomAction {
public:
  // The plain constructor (as the form loader makes actions): style 0 and
  // the command (0, 0) until the application sets them.
  explicit TQuorvexCustomAction(TComponent* AOwner);
  // CreateStyled: joins the process-wide action list and takes the style's
  // command, texts and default picture.
  TQuorvexCustomAction(TComponent* AOwner, TQuorvexActionStyle aStyle);
  // Leaves the process-wide action list.
  ~TQuorvexCustomAction() override;

  TQuorvexActionStyle Style() const { return FStyle; }
  // Takes the style's command and texts; the picture too unless
  // UseOwnImageIndex.
  void SetActionStyle(TQuorvexActionStyle aStyle);
  bool UseOwnImageIndex = false;
  bool UseOwnCaption = false;
  bool UseDefaultImageIndex() const { return FUseDefaultImageIndex; }
  // True sets ImageIndex to the style's default picture.
  void SetUseDefaultImageIndex(bool Value);

  TQuorvexCustomActionEvent BeforeExecute;
  TNotifyEvent AfterExecute;

  // LinkEditor: the editor links itself, without a removal notice.
  void AttachControl(TZqCustomRichText* Editor) override;
  // Caption and hint become the style's current texts unless
  // UseOwnCaption.
  void UpdateCaption() override;
  // The target as a high-level editor; raises EInvalidCast when it is none.
  virtual TZqCustomRichText* EditorOf(TObject* Target);
  // The text sent with the command (empty here).
  virtual UnicodeString GetCommandText();
  // True when the target has the focus and is Control, or, without
  // Control, is a high-level editor.
  virtual bool HandlesTarget(TObject* Target);
  virtual void UpdateTarget(TObject* Target) { (void)Target; }

  // Sends the command to the editor: BeforeExecute may stop it; a command
  // that raises shows the caption and the message in a message box and
  // answers false; otherwise AfterExecute fires.
  bool Execute() override;

protected:
  TQuorvexActionStyle FStyle = zqaZoomIn;
  bool FUseDefaultImageIndex = false;

private:
  bool FListed = false;
};

// An action that binds a list control (a TZqComboBox or any control that
// answers message 47105) to the editor it is linked to.
class TQuorvexCustomEditContolAction : public TQuorvexCustomAction {
public:
  using TQuorvexCustomAction::TQuorvexCustomAction;
  ~TQuorvexCustomEditContolAction() override;

  TComponent* AttachedControl() const { return FAttachedControl; }
  void SetAttachedControl(TComponent* Value);
  TZqComboBoxStyle AttachedControlStyle() const { return FAttachedControlStyle; }
  // A font style enumerates the installed fonts first.
  void SetAttachedControlStyle(TZqComboBoxStyle Value);

  // Only answers true: the editor's command states are not read.
  bool Update() override { return true; }
  // Links the editor and sends it to the attached control at once.
  void AttachControl(TZqCustomRichText* Editor) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // Every click of an attached toolbar list gives the list this action's
  // editor.
  void AttachComboEditor(TObject* Sender);
  TComponent* FAttachedControl = nullptr;
  TZqComboBoxStyle FAttachedControlStyle = cbsStandard;
};

// Every action made with a style, in the order made (not owned).
const std::vector<TQuorvexCustomAction*>& ZqStyledActions();
// The actions' link in the re-localize chain: every styled action takes
// its current texts.
void RelocalizeActions();

// The unit's start-up and shut-down: the action list and the chain link.
void ZqActionStartup();
void ZqActionShutdown();
