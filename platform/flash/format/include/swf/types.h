#pragma once
// Value types of the SWF file format shared by the loader, the player and the
// renderer. Lengths are in twips (1/20 pixel) unless a name says otherwise.

#include <QColor>
#include <QRectF>
#include <QTransform>

#include <cstdint>

namespace swf {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    QColor toQColor() const { return QColor(r, g, b, a); }
    bool operator==(const Rgba&) const = default;
};

// A 2-D affine matrix as stored in MATRIX records: x' = a*x + c*y + tx,
// y' = b*x + d*y + ty, with tx/ty in twips.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1;
    double tx = 0, ty = 0;

    QTransform toQTransform() const { return QTransform(a, b, c, d, tx, ty); }
    // this * child: the child's matrix applied first, then this one.
    Matrix operator*(const Matrix& child) const {
        return {a * child.a + c * child.b, b * child.a + d * child.b,        a * child.c + c * child.d,
                b * child.c + d * child.d, a * child.tx + c * child.ty + tx, b * child.tx + d * child.ty + ty};
    }
    bool operator==(const Matrix&) const = default;
};

// A colour transform: channel' = channel * mult + add, multipliers as
// fractions (256/256 = 1.0), additions in 0..255 units, alpha included.
struct ColorTransform {
    double rMult = 1, gMult = 1, bMult = 1, aMult = 1;
    double rAdd = 0, gAdd = 0, bAdd = 0, aAdd = 0;

    bool isIdentity() const {
        return rMult == 1 && gMult == 1 && bMult == 1 && aMult == 1 && rAdd == 0 && gAdd == 0 && bAdd == 0 && aAdd == 0;
    }
    // parent * child: the child's transform applied first.
    ColorTransform operator*(const ColorTransform& child) const {
        return {rMult * child.rMult,       gMult * child.gMult,       bMult * child.bMult,
                aMult * child.aMult,       rMult * child.rAdd + rAdd, gMult * child.gAdd + gAdd,
                bMult * child.bAdd + bAdd, aMult * child.aAdd + aAdd};
    }
    Rgba apply(Rgba c) const;
    bool operator==(const ColorTransform&) const = default;
};

// A rectangle in twips.
struct Rect {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    QRectF toQRectF() const { return QRectF(xMin, yMin, xMax - xMin, yMax - yMin); }
    bool isEmpty() const { return xMax <= xMin || yMax <= yMin; }
};

}  // namespace swf
