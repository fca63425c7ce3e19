// The state of one render, reached by every renderer callback: the walk
// context lives on renderScene's stack, zero-filled at the start, and the
// renderer's user-data word points at it. Output callbacks receive one of
// its image descriptions, whose user word leads back to it (renderWalkOf).
// The description pools and the cluster list are owned by it and freed by
// renderScene on every path.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"
#include "core/render/image_desc.h"

struct View;
struct ImageSession;
struct RenderOutputOptions;
struct RenderWalkContext;
namespace vlr {
struct Table;
struct RenderCamera;
}  // namespace vlr

// An image description as the front end keeps it: the library's record
// first (the library sees only that), then the user word.
struct RenderImageDesc {
    vlr::ImageDesc desc;
    RenderWalkContext* walk;
};

// The walk context of the description an output callback was given.
inline RenderWalkContext* renderWalkOf(vlr::ImageDesc* desc) {
    return reinterpret_cast<RenderImageDesc*>(desc)->walk;
}

struct ClusterMember {
    void* object;
    uint32_t firstSlot;  // the member's first surface slot in the cluster's list
};

// Polyhedra whose world boxes overlap, handed to the renderer as one
// application object when ray tracing is on.
struct ObjectCluster {
    ObjectCluster* next;
    float box[6];  // min x, y, z, max x, y, z, modeller axes
    int32_t count;
    int32_t blocks;  // capacity in blocks of ten members
    ClusterMember* members;
};

struct RenderWalkContext {
    ImageSession* session;
    void* subject;  // scene, group, polyhedron, metaball group or PlastiForm object
    View* view;
    void* sceneRoot;
    RenderImageDesc outDesc;       // the image the renderer produces
    RenderImageDesc viewDesc;      // the view's driver size
    RenderImageDesc draftDesc;     // half resolution, draft renders only
    RenderOutputOptions* options;  // null for renders into a view
    vlr::RenderCamera* camera;

    // Masked object renders: a byte per face of the subject, non-zero = render.
    uint16_t maskMode;
    const uint8_t* faceMask;
    // Selection-mask render: its mode and the object named for the mask.
    uint16_t selMaskMode;
    void* maskObject;

    uint16_t clusterOn;    // ray tracing: one application object per cluster
    uint16_t shadowPass;   // set only in the shadow pass
    uint16_t lightShadow;  // light flag for the light descriptions (1 in the shadow pass)
    uint16_t sceneRegion;  // a region of the whole scene is rendered
    uint16_t draft;        // half-resolution render
    float cameraScale;
    void* excluded;  // the object at the centre of a cube face render

    // Background and fog.
    vlr::Table* background;
    int32_t backgroundWidth, backgroundHeight;
    uint8_t backgroundColor[4];  // R, G, B, A; blended with the fog colour
    uint8_t fogColor[3];
    float fogFraction;

    // Description pools, kept for the whole render.
    char* textPool;
    int32_t textCapacity;  // bytes
    int32_t textUsed;      // the next write position
    char** descs;
    int32_t descCapacity;
    int16_t* slots;
    int32_t slotCapacity;

    // Output state.
    IRect drawn;         // starts at 32767, 32767, -32768, -32768
    void* rowCell;       // the cell the descriptions' row pointer names
    uint8_t* rowBuffer;  // 4 bytes a pixel, output width
    uint8_t* halfRows[2];
    uint8_t* filterRgb;    // width x (height + 1) x 3
    uint8_t* filterAlpha;  // width x (height + 1)
    void* accumulation;
    uint16_t fieldFlags;  // bit 0 fields on, bit 1 second field
    uint16_t jpegQuality;
    uint16_t lensSample, lensSamples;
    uint16_t targaFlags;
    int32_t startTime, frameStartTime;  // seconds since start-up
    int32_t renderCount, rendersDone, framesDone, showAverage;
    uint16_t outputType;
    void* output;  // table, stream, writer or frame of the output type
    void* spool;   // field spool stream
    int32_t viewRow, viewRowAccumulator, rowCount;
    int32_t result;  // the callbacks' result: negative ends the render with it
};
