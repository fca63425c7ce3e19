// The context of one drawing pass that every class's draw slot receives,
// the line context of the clipper, and the driver calls the core's draw
// helpers make (each goes through the driver's slot; nothing is drawn
// without a driver).
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "platform/win32/win32.h"

struct DriverInstance;
struct EyeNode;
struct View;

struct LineContext {
    DriverInstance* driver;
    EyeNode* eye;
    uint16_t outcodeUnion;
    uint16_t continued;
    float p0[3];
    float p1[3];
    float s0[2];
    float s1[2];
    int32_t i0[2];
    int32_t i1[2];
    uint16_t code0, code1;
    uint32_t (*clipSegment)(LineContext*);
    uint32_t (*projectPoint)(LineContext*);
};

struct DrawContext {
    DriverInstance* driver;
    uint16_t highlight;  // 0 none, 1-4
    uint16_t status;     // 0x1 drawn; 0x2 refused or outside (also beside 0x1 when selected)
    Mx34 viewMatrix;
    uint16_t displayMode;
    IRect screenRect;  // the driver's changed rectangle is merged into it
    uint16_t selected;
    void* object;  // the object being drawn
    void (*afterDraw)(void* object, const IRect* changed, void* argument);
    void* afterDrawArgument;
    EyeNode* eye;
    float depthLimit;
    LineContext line;
};

inline constexpr uint16_t kRedrawDrawn = 0x1;
inline constexpr uint16_t kRedrawRefused = 0x2;

// The driver's pen for a highlight (its set-pen method).
void drvSetPen(DriverInstance* drv, int32_t pen);
// Begins an object: the driver's changed rectangle becomes empty.
void drvBeginObject(DriverInstance* drv, void* object);
// Draws index-list outlines (driver method 6); non-zero when drawn.
int32_t drvDrawOutlines(DriverInstance* drv, DrawContext* req, const float* vertices, int32_t count,
                        const int16_t* indices, const Mx34* objectXform);
// The driver's changed rectangle, or null without a driver.
[[nodiscard]] IRect* drvChangedRect(DriverInstance* drv);
// The same driver method over a 32-bit index list (mesh vertex indices
// outgrow 16 bits): loops closed by their first vertex, each ended by -2,
// the list by -1.
int32_t drvDrawOutlines(DriverInstance* drv, DrawContext* req, const float* vertices, int32_t count,
                        const int32_t* indices, const Mx34* objectXform);
// One line between two points (the line method).
void drvDrawLine(DriverInstance* drv, const float* a, const float* b);
// A polyhedron's edge strips, clipped at the view's border (driver method
// 7); non-zero when something was drawn.
int32_t drvDrawPolyhedron(DriverInstance* drv, DrawContext* req, const int32_t* edges, void* obj);
// The same for an object wholly inside the view, without clipping (driver
// method 5).
int32_t drvDrawPolyhedronUnclipped(DriverInstance* drv, DrawContext* req, const int32_t* edges,
                                   void* obj);
// The object hook of the box display modes (driver method 14).
void drvDrawBox(DriverInstance* drv, DrawContext* req, void* obj);
// The driver's name ("Wire", "ThreeDR", "D3D"); "" without a driver.
[[nodiscard]] const char* drvName(DriverInstance* drv);
