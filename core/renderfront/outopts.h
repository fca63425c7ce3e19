// The record that describes a render to a file or a memory image.
#pragma once

#include <cstdint>

struct View;

struct RenderOutputOptions {
    View* view;
    int32_t width, height;
    uint16_t file;  // atom of the output file name
    uint16_t frameRange;
    int32_t firstFrame, lastFrame;
    int32_t frameStep;
    int32_t currentFrame;
    uint16_t framesPerSecond;
    uint16_t frameStep16;
    uint16_t antiAlias;
    uint16_t lastPass;
    uint16_t fields;
    uint16_t secondField;
    void* memoryTable;  // output type 4: the table; type 3: the AVI writer
    uint16_t outputType;
    uint16_t outputOpen;
    float pixelAspect;
    void* cubeCentre;
    int16_t cubeFace;
    int32_t pixelDepth;
    void* accumulation;
    int32_t jpegQuality;
    int32_t startTime;
    int32_t renderCount;
    int32_t rendersDone;
    int32_t framesDone;
    int32_t showAverage;
    uint16_t pass;
    uint16_t passCount;
    uint16_t targaFlags;
    int16_t* cropRect;  // x0, y0, x1, y1, or null
};

// A zero-filled record with the defaults (30 frames/s, step 2, aspect 1.0,
// 32 bits, the start time in seconds); null without memory.
[[nodiscard]] RenderOutputOptions* renderOptionsCreate();
void renderOptionsFree(RenderOutputOptions* options);
// Opens the output the file's extension names ("tga", "bmp"/"dib", "avi",
// "flc"/"fli", "jpg", "tim", in any case), with the accumulation buffer of
// motion blur or depth of field first: 0, -8 when a settings dialog is
// cancelled, -170 for another extension, -10 for an AVI failure already
// reported, else the failing step's code.
[[nodiscard]] int32_t renderOutputOpen(RenderOutputOptions* options);
// Ends the AVI or FLC file and frees the accumulation buffer: 0 or the AVI
// writer's code.
int32_t renderOutputClose(RenderOutputOptions* options);
// The file name with the number in four digits before its extension
// (shot.tga, 7: shot0007.tga), as a new atom.
[[nodiscard]] uint16_t renderFrameName(uint16_t fileAtom, int32_t number);
// One frame (pass) into the output; image sequences write their numbered
// file. An error code.
[[nodiscard]] int32_t renderFrameToFile(RenderOutputOptions* options, void* subject,
                                        int32_t frameIndex, int32_t frameNumber);
// Renders firstFrame..lastFrame every frameStep16 frames, with the passes of
// motion blur and the two fields of each frame; a failed frame or an abort
// ends the loop with the frames before it written. 0.
int32_t renderAnimation(RenderOutputOptions* options);
