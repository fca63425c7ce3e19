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
