// Transform records: every move, rotation, scale or general matrix applied
// to objects is built here and handed to each node of a tree through its
// applyXform slot, so that each class applies it in its own way. A record
// keeps the accumulated step S (world space), its inverse, the same step in
// a set of reference axes (Sref), the world-to-reference matrix A, its
// inverse B and the reference axes. Composing a step applies the record's
// steps first and the new one after them. The walks that hand a record to a
// tree are in core/scene/xformtree.h.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

inline constexpr uint16_t kXformTranslate = 0x1;
inline constexpr uint16_t kXformRotate = 0x2;
inline constexpr uint16_t kXformScale = 0x4;
inline constexpr uint16_t kXformRefAxes = 0x8;
inline constexpr uint16_t kXformRefPedit = 0x100;
inline constexpr uint16_t kXformRefDeform = 0x200;
inline constexpr uint16_t kXformGeneral = 0x4000;  // S set; its inverse not computed yet
inline constexpr uint16_t kXformMoves = 0x7;

struct TransformRecord {
    uint16_t kind;
    Mx34 s;
    Mx34 sref;
    Mx34 sInv;
    Mx34 srefInv;
    Mx34 a;  // world to reference axes
    Mx34 b;  // reference axes to world
    float refAxes[12];
};

void xformInit(TransformRecord* r);
void xformInitFromNode(TransformRecord* r, void* node);
void xformTranslate(TransformRecord* r, const float* v, const float* axes);
void xformRotate(TransformRecord* r, const float* centre, const float* axis, float angle);
void xformScale(TransformRecord* r, const float* centre, const float* axes, int16_t bits, float f);
void xformFromAxes(TransformRecord* r, const float* position, const float* dirs, int32_t toOrigin);
void xformSetMatrix(TransformRecord* r, const Mx34* m);
void xformCompose(TransformRecord* r, const TransformRecord* step);
// Computes the pending inverses; the inversion's error leaves r unchanged.
int32_t xformUpdateDerived(TransformRecord* r);
int32_t xformMakeInverse(TransformRecord* r);  // r now undoes what it did
int32_t xformInverse(TransformRecord* r, TransformRecord* out);
int32_t xformComposeInverse(TransformRecord* r, TransformRecord* other);
// out = B'' x Sref x A'' for the given axes.
void xformConjugateByAxes(const TransformRecord* r, const float* position, const float* dirs,
                          Mx34* out);
