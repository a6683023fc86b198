// The root of the class hierarchy: a virtual destructor and the class name
// that messages and class registries show.
#pragma once

#include <functional>
#include <typeinfo>

#include "platform/rtl/types.h"

class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject();

  // The name of the most derived class ("TZqTextStyle"). Taken from the
  // run-time type, so a class gets its own name without writing it down; a
  // class may override it to answer another name.
  virtual UnicodeString ClassName() const;
};

// The unqualified name of a C++ type: namespaces are dropped, template
// arguments are kept ("TObjectList<TZqFont>").
UnicodeString ClassNameOf(const std::type_info& type);

// The plain event: the object that raised it.
using TNotifyEvent = std::function<void(TObject* Sender)>;
