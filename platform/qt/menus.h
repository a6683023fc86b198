// Menus: items with captions, check marks and submenus, shown as the
// toolkit's menus. A responder set for tests chooses instead of the user.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/classes.h"

class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  // "-" makes a separator; '&' marks the access key ("&&" is an '&').
  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& caption) { FCaption = caption; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool value) { FChecked = value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value) { FVisible = value; }
  bool IsLine() const { return FCaption == u"-"; }

  // Submenu items; the item owns the items added to it.
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int index) const { return FItems.at(static_cast<size_t>(index)); }
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  void Remove(TMenuItem* item);
  void Clear();
  int IndexOf(const TMenuItem* item) const;
  TMenuItem* Parent() const { return FParent; }

  // Fires OnClick of an enabled item.
  virtual void Click();
  TNotifyEvent OnClick;

private:
  UnicodeString FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
};

class TMenu : public TComponent {
public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  // The root item; its items are the menu's.
  TMenuItem& Items() { return *FItems; }

private:
  std::unique_ptr<TMenuItem> FItems;
};

class TPopupMenu : public TMenu {
public:
  explicit TPopupMenu(TComponent* AOwner);
  // Shows the menu at a screen point and runs the chosen item's OnClick.
  virtual void Popup(int X, int Y);
  // The control the menu popped up for.
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* component);
  // Whether a control's context request shows it by itself.
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool value) { FAutoPopup = value; }
  TNotifyEvent OnPopup;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TComponent* FPopupComponent = nullptr;
  bool FAutoPopup = true;
};

// Chooses an item of a shown menu in place of the user (null: the menu is
// dismissed). An empty responder lets the user choose.
using TMenuResponder = std::function<TMenuItem*(TPopupMenu& menu, int X, int Y)>;
void SetMenuResponder(TMenuResponder responder);
