// The draw slots of joints, nails, effectors and bones: wire figures on
// top of the scene in pens that tell their state. A joint shows its
// connectors (as the connector display and the navigation mode ask), its
// limit shapes and its position; drawing a connector makes its handle
// pickable until the next draw.
#pragma once

#include <cstdint>

struct DrawContext;
struct EyeNode;
struct Joint;

int32_t ikJointDraw(void* joint, DrawContext* req);
int32_t ikNailDraw(void* nail, DrawContext* req);
int32_t ikEffectorDraw(void* effector, DrawContext* req);
int32_t ikBoneDraw(void* bone, DrawContext* req);
// The nail's triangle marker as the eye sees it: apex, then the two base
// corners (the nail pick tests the same triangle).
void ikNailMarker(const Joint* nail, const EyeNode* eye, float out[3][3]);
