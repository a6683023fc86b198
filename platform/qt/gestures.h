// Touch gestures as controls see them: what kind, which step, where, and
// for a zoom the distance between the fingers. The toolkit's pinch and pan
// gestures are turned into these records; a control answers them in
// DoGesture.
#pragma once

#include <cstdint>

#include "platform/qt/messages.h"
#include "platform/rtl/sets.h"

// The gestures a control takes part in.
enum TInteractiveGesture : uint8_t { igZoom, igPan, igRotate, igTwoFingerTap, igPressAndTap };
using TInteractiveGestures = TSet<TInteractiveGesture, igPressAndTap>;
// How panning is recognised.
enum TInteractiveGestureOption : uint8_t {
  igoPanSingleFingerHorizontal,
  igoPanSingleFingerVertical,
  igoPanInertia,
  igoPanGutter,
  igoParentPassthrough
};
using TInteractiveGestureOptions = TSet<TInteractiveGestureOption, igoParentPassthrough>;
// The touch settings that are written to the form data or left out.
enum TTouchProperty : uint8_t {
  tpInteractiveGestures,
  tpInteractiveGestureOptions,
  tpParentTabletOptions,
  tpTabletOptions
};

enum TGestureID : uint8_t { igiZoom, igiPan, igiRotate, igiTwoFingerTap, igiPressAndTap };
enum TGestureFlag : uint8_t { gfBegin, gfInertia, gfEnd };
using TGestureFlags = TSet<TGestureFlag, gfEnd>;
// One step of a gesture.
struct TGestureEventInfo {
  TGestureID GestureID = igiPan;
  TGestureFlags Flags;
  // Client coordinates.
  POINT Location{0, 0};
  // The distance between the fingers of a zoom (pixels).
  int32_t Distance = 0;
};

// The finger distance a pinch is taken to start with: the toolkit reports
// a pinch as a scale factor, which turns into a distance from this one.
constexpr int32_t ZqPinchStartDistance = 200;
