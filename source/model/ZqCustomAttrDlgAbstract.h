// The base of every attribute dialog component: what a dialog collection
// needs to run a dialog without knowing its kind.
#pragma once

#include <cstdint>

#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"

class TZqCustomAttrDlgAbstract : public TComponent {
public:
  explicit TZqCustomAttrDlgAbstract(TComponent* aOwner = nullptr) : TComponent(aOwner) {}

  virtual bool Execute() = 0;
  // Runs the dialog for an editor with a parameter text.
  virtual bool ExecuteFor(TObject* editor, const UnicodeString& param) = 0;
  virtual bool Show() = 0;
  // True when the component implements the dialog kind id; any other id
  // is a programming error and raises.
  virtual bool Implements(int32_t id);

  int32_t ImplementsID() const { return FImplementsID; }

protected:
  int32_t FImplementsID = 0;
};
