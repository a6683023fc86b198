/*
 * Keeps menu items as a tree and, on Popup, clicks the item chosen from it. Without a responder,
 * the choice comes from a temporary QMenu that Fill builds, along with a map from toolkit actions
 * back to items. FItems and FParent change together, so both directions of a link agree.
 */
#include "platform/qt/menus.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <map>

namespace {

TMenuResponder& Responder() {
  static TMenuResponder responder;
  return responder;
}

QString ToQString(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// Recurses into submenus. A hidden item is skipped with everything under it, and only items
// without children enter the map.
void Fill(QMenu& menu, TMenuItem& parent, std::map<QAction*, TMenuItem*>& items) {
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* item = parent.Items(i);
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      menu.addSeparator();
      continue;
    }
    if (item->Count() > 0) {
      QMenu* sub = menu.addMenu(ToQString(item->Caption()));
      sub->setEnabled(item->Enabled());
      Fill(*sub, *item, items);
      continue;
    }
    QAction* action = menu.addAction(ToQString(item->Caption()));
    action->setEnabled(item->Enabled());
    action->setCheckable(item->Checked());
    action->setChecked(item->Checked());
    items[action] = item;
  }
}

}  // namespace

void SetMenuResponder(TMenuResponder responder) { Responder() = std::move(responder); }

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  // Leaves the parent first, so its list keeps no pointer to a destroyed item.
  if (FParent) FParent->Remove(this);
  Clear();
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (item == nullptr || item == this) return;
  if (item->FParent) item->FParent->Remove(item);
  // Clamped after the removal, which may have shortened this same list: adding the first of three
  // items again asks for index 3, gets 2, and puts it last.
  index = std::clamp(index, 0, Count());
  FItems.insert(FItems.begin() + index, item);
  item->FParent = this;
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  item->FParent = nullptr;
}

void TMenuItem::Clear() {
  while (!FItems.empty()) {
    TMenuItem* item = FItems.back();
    FItems.pop_back();
    // Unlinked before the delete, so the item's destructor does not call back into Remove.
    item->FParent = nullptr;
    // Items without an owner belong to their menu.
    if (item->Owner() == nullptr) delete item;
  }
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TMenuItem::Click() {
  if (FEnabled && OnClick) OnClick(this);
}

// ---- TMenu ----

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {}

TMenu::~TMenu() = default;

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

// Asks the component to report its removal, so that Notification can clear the pointer before it
// dangles.
void TPopupMenu::SetPopupComponent(TComponent* component) {
  if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = component;
  if (component) component->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::Popup(int X, int Y) {
  // Runs first, so the handler can change the items before they are read.
  if (OnPopup) OnPopup(this);
  TMenuItem* chosen = nullptr;
  if (Responder()) {
    chosen = Responder()(*this, X, Y);
  } else {
    QMenu menu;
    std::map<QAction*, TMenuItem*> items;
    Fill(menu, Items(), items);
    if (menu.isEmpty()) return;
    if (QAction* action = menu.exec(QPoint(X, Y))) {
      auto it = items.find(action);
      if (it != items.end()) chosen = it->second;
    }
  }
  // The QMenu is already gone here. A submenu or separator chosen by a responder is ignored, and
  // Click ignores a disabled item.
  if (chosen != nullptr && chosen->Count() == 0 && !chosen->IsLine()) chosen->Click();
}
