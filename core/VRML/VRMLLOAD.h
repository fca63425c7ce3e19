// The world browser's entry points: module start and stop, loading a world
// as the scene, opening a URL, going home, stopping a load, and the work
// done when a world has been read (the scene replaced, its settings and
// camera installed, the main view pointed at it).
#pragma once

#include <cstdint>

struct View;
struct VRMLParseState;

inline constexpr int32_t kVRMLUrlBufferSize = 1024;

// What the reader, the loader, the network and the browser link share.
struct VRMLBrowseState {
    uint16_t loading;  // a top-level load (and its inlines) runs
    uint16_t stop;     // VRMLStopLoading asked; the next network message abandons
    char currentUrl[kVRMLUrlBufferSize];  // the top-level document under way
    int32_t progressMark;                 // last multiple of 500 lines reported
    uint16_t redrawPending;  // the camera of an installed world is set, not yet drawn
};
[[nodiscard]] VRMLBrowseState* VRMLBrowse();

// State variable 502: 1 Immediately, 2 On Demand, 4 In Background.
[[nodiscard]] uint16_t VRMLLoadMode();

[[nodiscard]] int32_t VRMLInit();
void VRMLShutdown();

// 0 or a negative code; a load that waits for the network gives 0 and goes
// on in VRMLAsyncFinishToplevel.
[[nodiscard]] int32_t VRMLLoadWorld(const char* url, const char* localFile, VRMLParseState* owner,
                                    int32_t install);
[[nodiscard]] int32_t VRMLLoadWorldAndRecord(const char* path);
// 1 when the world was shown or is still arriving, 0 otherwise.
int32_t VRMLOpenURL(const char* url);
// All views redraw, which also draws what the camera set-up of an
// installed world left to the end of its load; VRMLRedrawIfPending only
// when that is still to be drawn.
void VRMLRedrawViews();
void VRMLRedrawIfPending();
int32_t VRMLFollowAnchor(void* object);
int32_t VRMLStopLoading();
int32_t VRMLGoHome();

[[nodiscard]] int32_t VRMLSceneReplace();
int32_t VRMLSceneApplyInfo(VRMLParseState* s);
[[nodiscard]] int32_t VRMLSetupCamera(VRMLParseState* s);
[[nodiscard]] int32_t VRMLMoveRootToScene(VRMLParseState* s, void* root);
void VRMLSceneBounds(float eye[3], float centre[3]);
void VRMLFitMainEye(View* view);

// The texture name a Texture2 leaves when its image cannot be had.
inline constexpr const char* kVRMLNoTexture = "tmptmp.tmp";
