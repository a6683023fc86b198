// Affine maps in double precision, the form in which a device context keeps
// its logical-to-device transform.
#pragma once

#include "platform/gdi/dc_types.h"

struct TPointF {
  double x = 0;
  double y = 0;
};

// x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy (the XFORM convention).
struct TAffine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  static TAffine FromXform(const XFORM& x) {
    return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
  }
  XFORM ToXform() const {
    return {static_cast<float>(m11), static_cast<float>(m12), static_cast<float>(m21),
            static_cast<float>(m22), static_cast<float>(dx),  static_cast<float>(dy)};
  }

  TPointF Apply(double x, double y) const {
    return {x * m11 + y * m21 + dx, x * m12 + y * m22 + dy};
  }
  TPointF ApplyLinear(double x, double y) const { return {x * m11 + y * m21, x * m12 + y * m22}; }
  // First this, then next.
  TAffine Then(const TAffine& next) const {
    return {m11 * next.m11 + m12 * next.m21,         m11 * next.m12 + m12 * next.m22,
            m21 * next.m11 + m22 * next.m21,         m21 * next.m12 + m22 * next.m22,
            dx * next.m11 + dy * next.m21 + next.dx, dx * next.m12 + dy * next.m22 + next.dy};
  }
  double Determinant() const { return m11 * m22 - m12 * m21; }
  bool IsInvertible() const { return Determinant() != 0; }
  // Call only when invertible.
  TAffine Inverse() const {
    const double det = Determinant();
    return {m22 / det,
            -m12 / det,
            -m21 / det,
            m11 / det,
            (m21 * dy - m22 * dx) / det,
            (m12 * dx - m11 * dy) / det};
  }
  // Axis-parallel rectangles stay axis-parallel (scales, flips, no rotation).
  bool IsAxisAligned() const { return m12 == 0 && m21 == 0; }
  bool IsIdentity() const {
    return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0;
  }
};
