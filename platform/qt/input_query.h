// The input query box: one line of text under a caption and a prompt, with
// OK and Cancel. A responder set for tests answers in place of the user.
#pragma once

#include <functional>

#include "platform/qt/dialogs.h"
#include "platform/rtl/types.h"

// Answers OK (true) with the text in value, or Cancel (false). The request
// carries the value the box starts with as its Default.
using TInputQueryResponder =
    std::function<bool(const TInputBoxRequest& request, UnicodeString& value)>;
void SetInputQueryResponder(TInputQueryResponder responder);

// Shows value for editing; OK stores the text entered in value and answers
// true; Cancel or closing the box leaves value and answers false.
bool InputQuery(const UnicodeString& caption, const UnicodeString& prompt, UnicodeString& value);
