// The batch. Holds: every triangle belongs to the texture run that was
// open when its vertices were appended; runs in the table are in vertex
// order and two neighbours never share a handle; no vertex lands beyond
// 768 triangle or 1024 line vertices, because every group of vertices is
// reserved first. The seven buffer pairs are used round-robin within a
// frame, from pair 0 after every present, so a redraw that makes the same
// batches as the last one only refills vertices and reuses every stream.
#include "core/view/drivers/d3d/d3dbatch.h"

#include <cstring>

#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "core/view/view.h"

// Collects screen-space vertices in a locked pair of execute buffers, then adds the instruction
// streams and runs them on the device. d3dBatchBegin locks a pair and resets the counters, the put
// and repeat functions append, and d3dBatchExecute closes the texture run, finishes both buffers,
// executes them and can present the frame. All of it works on the single d3dBatch, so only one
// batch is open at a time, for the context it names. After an execute the buffers are unlocked,
// and a new begin must come before more vertices.
D3DBatch d3dBatch;
D3DViewContext d3dViewContexts[kD3dContextCount];

namespace {

constexpr float kDepthScale = 0.01f;
constexpr float kColourScale = 0.003891f;  // 0-65535 to 0-254

// Writes instructions into a locked execute buffer.
struct StreamWriter {
    uint8_t* base;
    uint32_t at;
    void op(BYTE code, BYTE size, WORD count) {
        const D3DINSTRUCTION ins = {code, size, count};
        put(ins);
    }
    template <class T>
    void put(const T& v) {
        // Copied bytewise, since 4-byte headers can leave a later entry off its natural alignment.
        // Nothing checks the end of the buffer, so it must have room for the whole stream.
        std::memcpy(base + at, &v, sizeof v);
        at += sizeof v;
    }
    void state(DWORD which, DWORD value) { put(D3DSTATE{which, value}); }
    void process(int32_t count) {
        // The vertices are already transformed and lit, so they are only copied.
        op(D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
        put(D3DPROCESSVERTICES{D3DPROCESSVERTICES_COPY, 0, 0, static_cast<DWORD>(count), 0});
    }
    // The entries of the next instruction start on an 8-byte boundary.
    void align() {
        // An instruction header takes 4 bytes, so the next one must start 4 past a multiple of 8.
        // At offset 32 an empty triangle instruction fills 32-35, the real header 36-39, and the
        // entries begin at 40.
        if (at % 8 == 0) op(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 0);
    }
};

void openRun(int32_t handle) {
    d3dBatch.runOpen = 1;
    d3dBatch.runHandle = handle;
    d3dBatch.runFirst = d3dBatch.triCount;
}

// Puts the open run into the table: a new entry, or the last one extended
// when it has the same handle.
void closeRun() {
    D3DBatch& b = d3dBatch;
    if (!b.runOpen) return;
    b.runOpen = 0;
    // No vertex since the last close means an empty run, which gets no entry.
    if (b.triCount == b.lastClose) return;
    if (b.runCount == 0 || b.runs[b.runCount - 1].handle != b.runHandle) {
        b.runs[b.runCount++] = {b.runHandle, b.runFirst, b.triCount - b.runFirst};
    } else {
        TextureRun& last = b.runs[b.runCount - 1];
        // Counted from the entry's own start. If a run covers vertices 0-5 and the same handle
        // adds three more after an empty run, the entry becomes 0 with count 9.
        last.count = b.triCount - last.first;
    }
    b.lastClose = b.triCount;
}

// Compares the layout only, not the vertices, because the stream refers to them by index. The
// start of each run follows from the counts before it and needs no test. triBase is included
// because a buffer can be locked at another address.
bool sameAsCache(const BufferSlotCache& c) {
    const D3DBatch& b = d3dBatch;
    if (c.triCount != b.triCount || c.triBase != b.triBase || c.runCount != b.runCount) return false;
    for (int32_t i = 0; i < b.runCount; ++i)
        if (c.runVertices[i] != b.runs[i].count || c.runHandles[i] != b.runs[i].handle) return false;
    return true;
}

// The triangle stream after the vertex area; its length.
uint32_t writeTriangleStream(D3DViewContext* ctx, int32_t present) {
    const D3DBatch& b = d3dBatch;
    StreamWriter w{reinterpret_cast<uint8_t*>(b.triBase), kD3dTriangleStreamOffset};
    w.process(b.triCount);
    for (int32_t i = 0; i < b.runCount; ++i) {
        const TextureRun& r = b.runs[i];
        const bool blended = r.handle == ctx->blendedTexture;
        // Handle -1 draws without a texture. Such runs and the blended texture's runs switch
        // blending on, and it is switched off again after their triangles.
        if (r.handle == -1 || blended) {
            w.op(D3DOP_STATERENDER, sizeof(D3DSTATE), 2);
            w.state(D3DRENDERSTATE_TEXTUREHANDLE, r.handle == -1 ? 0 : static_cast<DWORD>(r.handle));
            w.state(D3DRENDERSTATE_BLENDENABLE, 1);
        } else {
            w.op(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
            w.state(D3DRENDERSTATE_TEXTUREHANDLE, static_cast<DWORD>(r.handle));
        }
        w.align();
        w.op(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), static_cast<WORD>(r.count / 3));
        // Only whole triangles are written: a run of 9 vertices gives 3, and a remainder of one or
        // two would be left out.
        for (int32_t v = r.first; v + 3 <= r.first + r.count; v += 3) {
            const auto i0 = static_cast<WORD>(v);
            w.put(D3DTRIANGLE{i0, static_cast<WORD>(v + 1), static_cast<WORD>(v + 2),
                              D3DTRIFLAG_EDGEENABLETRIANGLE});
        }
        if (r.handle == -1 || blended) {
            w.op(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
            w.state(D3DRENDERSTATE_BLENDENABLE, 0);
        }
        // Writing a presenting batch uses up the mark, so later runs with this handle are drawn
        // unblended until it is set again.
        if (blended && present) ctx->blendedTexture = kD3dNoBlendedTexture;
    }
    w.op(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
    w.state(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    w.op(D3DOP_EXIT, 0, 0);
    return w.at - kD3dTriangleStreamOffset;
}

uint32_t writeLineStream() {
    const D3DBatch& b = d3dBatch;
    // The instructions start directly behind the last line vertex, so their offset moves with the
    // count: 10 vertices of 32 bytes put them at 320. The triangle stream has a fixed offset
    // instead.
    const uint32_t start = static_cast<uint32_t>(b.lineCount) * sizeof(D3DTLVERTEX);
    StreamWriter w{reinterpret_cast<uint8_t*>(b.lineBase), start};
    w.process(b.lineCount);
    w.align();
    w.op(D3DOP_LINE, sizeof(D3DLINE), static_cast<WORD>(b.lineCount / 2));
    for (int32_t k = 0; k < b.lineCount / 2; ++k)
        w.put(D3DLINE{static_cast<WORD>(2 * k), static_cast<WORD>(2 * k + 1)});
    w.op(D3DOP_EXIT, 0, 0);
    return w.at - start;
}

HRESULT setExecuteData(IDirect3DExecuteBuffer* eb, int32_t vertices, uint32_t offset,
                       uint32_t length) {
    D3DEXECUTEDATA ed{};
    ed.dwSize = sizeof ed;
    ed.dwVertexCount = static_cast<DWORD>(vertices);
    ed.dwInstructionOffset = offset;
    ed.dwInstructionLength = length;
    return eb->lpVtbl->SetExecuteData(eb, &ed);
}

// Writes (or keeps) both streams and unlocks both buffers.
int32_t finishBuffers(D3DViewContext* ctx, int32_t present) {
    D3DBatch& b = d3dBatch;
    BufferSlotCache& cache = ctx->slotCaches[ctx->pairIndex];
    IDirect3DExecuteBuffer* tri = ctx->triBuffers[ctx->pairIndex];
    IDirect3DExecuteBuffer* line = ctx->lineBuffers[ctx->pairIndex];
    // A cached count of 0 never matches a batch with triangles, which forces the stream to be
    // written again.
    if (ctx->frameState == 2) cache.triCount = 0;
    // Failures are only noted here, so that both buffers are still unlocked.
    int32_t rc = 0;
    // When the layout matches, the buffer is only unlocked; its old instructions and execute data
    // stay in force for the new vertices.
    if (b.triCount > 0 && !sameAsCache(cache)) {
        cache.triCount = b.triCount;
        cache.triBase = b.triBase;
        cache.runCount = b.runCount;
        for (int32_t i = 0; i < b.runCount; ++i) {
            cache.runVertices[i] = b.runs[i].count;
            cache.runHandles[i] = b.runs[i].handle;
        }
        const uint32_t length = writeTriangleStream(ctx, present);
        if (tri->lpVtbl->Unlock(tri) != D3D_OK ||
            setExecuteData(tri, b.triCount, kD3dTriangleStreamOffset, length) != D3D_OK)
            rc = 1;
    } else if (tri->lpVtbl->Unlock(tri) != D3D_OK) {
        rc = 1;
    }
    // The line stream depends on the count alone, so an equal count keeps it. A different count
    // needs a rewrite, since the stream's place moves and more vertices would overwrite the old
    // one.
    if (b.lineCount > 0 && b.lineCount != cache.lineCount) {
        cache.lineCount = b.lineCount;
        const uint32_t length = writeLineStream();
        if (line->lpVtbl->Unlock(line) != D3D_OK ||
            setExecuteData(line, b.lineCount,
                           static_cast<uint32_t>(b.lineCount) * sizeof(D3DTLVERTEX), length) != D3D_OK)
            rc = 1;
    } else if (line->lpVtbl->Unlock(line) != D3D_OK) {
        rc = 1;
    }
    return rc;
}

int32_t present(D3DViewContext* ctx) {
    D3DBatch& b = d3dBatch;
    ctx->frameState = 0;
    // The next begin adds 1 and so starts at pair 0.
    ctx->pairIndex = -1;
    // Queued surfaces are held until here because batches of the frame may still have drawn with
    // them.
    for (IDirectDrawSurface* s : b.releaseQueue) s->lpVtbl->Release(s);
    b.releaseQueue.clear();
    RECT src = {0, 0, ctx->width, ctx->height};
    // The sub-rectangle serves one present only; the next copies the whole view unless it is set
    // again.
    if (ctx->subRectSet) {
        src = {ctx->subRect[0], ctx->subRect[1], ctx->subRect[2], ctx->subRect[3]};
        ctx->subRectSet = 0;
    }
    // From view to primary surface coordinates: with origin 100, 50 the source 10, 10, 30, 20
    // lands at 110, 60, 130, 70.
    RECT dst = {src.left + ctx->originX, src.top + ctx->originY, src.right + ctx->originX,
                src.bottom + ctx->originY};
    // Counts as success without a copy to the window. The frame state and the sub-rectangle have
    // already been reset by then.
    if (svGet(kStatePaint3dSession) == 2 && svGet(kStateD3dPaintFrame) == 1) return 0;
    IDirectDrawSurface* primary = d3dGlobals.primary;
    if (!primary || !ctx->backBuffer) return 1;
    return primary->lpVtbl->Blt(primary, &dst, ctx->backBuffer, &src, DDBLT_WAIT, nullptr) == DD_OK
               ? 0
               : 1;
}

}  // namespace

int32_t d3dBatchBegin(D3DViewContext* ctx, int32_t useDefaultTexture) {
    D3DBatch& b = d3dBatch;
    // Advances even if the locks below fail. After the last pair the index wraps to 0.
    ctx->pairIndex = (ctx->pairIndex + 1) % kD3dBufferPairs;
    b.clipWidth = viewClipMaxX = static_cast<float>(ctx->width);
    b.clipHeight = viewClipMaxY = static_cast<float>(ctx->height);
    IDirect3DExecuteBuffer* tri = ctx->triBuffers[ctx->pairIndex];
    IDirect3DExecuteBuffer* line = ctx->lineBuffers[ctx->pairIndex];
    if (!tri || !line) return 1;
    D3DEXECUTEBUFFERDESC td{}, ld{};
    td.dwSize = sizeof td;
    ld.dwSize = sizeof ld;
    if (tri->lpVtbl->Lock(tri, &td) != D3D_OK) return 1;
    // If the second lock fails, the first is undone, so no buffer stays locked after a failed
    // begin.
    if (line->lpVtbl->Lock(line, &ld) != D3D_OK) {
        (void)tri->lpVtbl->Unlock(tri);
        return 1;
    }
    b.triBase = b.triWrite = static_cast<D3DTLVERTEX*>(td.lpData);
    b.lineBase = b.lineWrite = static_cast<D3DTLVERTEX*>(ld.lpData);
    ++b.batchNumber;
    b.triCount = b.lineCount = 0;
    b.context = ctx;
    b.runCount = 0;
    b.runOpen = 0;
    b.lastClose = 0;
    // Must follow the resets above: runOpen = 0 keeps the old batch's run out of the new table,
    // and the new run takes its start from triCount. The carried handle lets a split batch go on
    // with the same texture.
    d3dTextureRunBegin(useDefaultTexture ? ctx->defaultTexture : b.carriedHandle);
    return 0;
}

int32_t d3dBatchExecute(D3DViewContext* ctx, int32_t doPresent) {
    D3DBatch& b = d3dBatch;
    IDirectDrawSurface* primary = d3dGlobals.primary;
    if (!primary || primary->lpVtbl->SetClipper(primary, ctx->clipper) != DD_OK) return 1;
    // No batch is open for this context, so there is nothing to draw, but a present asked for
    // still happens.
    if (ctx->pairIndex < 0 || b.context != ctx) return doPresent ? present(ctx) : 0;
    // Puts the last run into the table; without this its triangles would be missing from the
    // stream.
    d3dTextureRunClose(ctx);
    if (finishBuffers(ctx, doPresent) != 0) return 1;
    // Tested only after finishBuffers, because an empty batch has locked buffers to unlock too.
    if (b.triCount == 0 && b.lineCount == 0) return doPresent ? present(ctx) : 0;
    IDirect3DDevice* dev = ctx->device;
    // Several batches share one scene, which stays open until the batch that presents or a
    // failure.
    if (!ctx->inScene) {
        if (dev->lpVtbl->BeginScene(dev) != D3D_OK) return 1;
        ctx->inScene = 1;
    }
    const int32_t pair = ctx->pairIndex;
    // Lines are executed before triangles, whatever order they were added in.
    for (auto [buffer, count] : {std::pair{ctx->lineBuffers[pair], b.lineCount},
                                 std::pair{ctx->triBuffers[pair], b.triCount}}) {
        if (count == 0) continue;
        if (dev->lpVtbl->Execute(dev, buffer, ctx->viewport, D3DEXECUTE_CLIPPED) != D3D_OK) {
            (void)dev->lpVtbl->EndScene(dev);
            ctx->inScene = 0;
            return 1;
        }
    }
    if (!doPresent) return 0;
    // Cleared before EndScene is checked, so a failure there still lets the next batch begin a
    // scene.
    ctx->inScene = 0;
    if (dev->lpVtbl->EndScene(dev) != D3D_OK) return 1;
    return present(ctx);
}

// Returns 1 when n triangles fit, or 0 after executing the batch and starting another. With 762
// vertices one more triangle fits (765 < 768); with 765 it would reach 768 and splits the batch.
// Reserve a whole group at once, copies by d3dRepeatVertices included, because those read earlier
// vertices of the same buffer.
int32_t d3dReserveTriangles(int32_t n) {
    D3DBatch& b = d3dBatch;
    if (b.triCount + 3 * n < kD3dTriangleVertices) return 1;
    // Saved first, because executing opens a run with the default texture and overwrites
    // runHandle.
    b.carriedHandle = b.runHandle;
    (void)d3dBatchExecute(b.context, 0);
    (void)d3dBatchBegin(b.context, 0);
    return 0;
}

int32_t d3dReserveLines(int32_t n) {
    D3DBatch& b = d3dBatch;
    if (b.lineCount + 2 * n < kD3dLineVertices) return 1;
    // Lines and triangles share the batch, so a split caused by lines must also carry the
    // triangles' texture over.
    b.carriedHandle = b.runHandle;
    (void)d3dBatchExecute(b.context, 0);
    (void)d3dBatchBegin(b.context, 0);
    return 0;
}

void d3dPutTriVertex(float x, float y, float z, int32_t red, int32_t green, int32_t blue,
                     int32_t alpha, float u, float v) {
    D3DBatch& b = d3dBatch;
    D3DTLVERTEX* p = b.triWrite;
    p->sx = x;
    p->sy = y;
    p->sz = z * kDepthScale;
    p->rhw = 1.0f;
    // Scaled from 16-bit colour and truncated: 32768 gives 127.
    const auto r = static_cast<uint32_t>(static_cast<float>(red) * kColourScale);
    const auto g = static_cast<uint32_t>(static_cast<float>(green) * kColourScale);
    const auto bl = static_cast<uint32_t>(static_cast<float>(blue) * kColourScale);
    // Alpha is shifted in unscaled and must already be 0-255.
    p->color = static_cast<uint32_t>(alpha) << 24 | r << 16 | g << 8 | bl;
    p->tu = u;
    p->tv = v;
    ++b.triWrite;
    ++b.triCount;
}

void d3dPutLineVertex(float x, float y, float z, int32_t red, int32_t green, int32_t blue) {
    D3DBatch& b = d3dBatch;
    D3DTLVERTEX* p = b.lineWrite;
    p->sx = x;
    p->sy = y;
    p->sz = z * kDepthScale;
    // Line colours are not scaled, unlike those of triangles: each must be 0-255, or it spills
    // into its neighbour.
    p->color = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
               static_cast<uint32_t>(blue);
    ++b.lineWrite;
    ++b.lineCount;
}

// Turns strips, polygons and fans into separate lines and triangles by copying vertices already in
// the buffer. The offsets assume that exactly the expected vertices were just appended to this
// batch.
void d3dRepeatVertices(int32_t code) {
    D3DBatch& b = d3dBatch;
    D3DTLVERTEX* const at = b.triWrite;  // counting back from here
    auto tri = [&](const D3DTLVERTEX& v) {
        *b.triWrite++ = v;
        ++b.triCount;
    };
    switch (code) {
        case 1: {
            // Continues a line strip: after A B, the copy of B starts the next line.
            const D3DTLVERTEX last = b.lineWrite[-1];
            *b.lineWrite++ = last;
            ++b.lineCount;
            break;
        }
        case 4:
            // Four corners A B C D gain A C, giving the triangles ABC and DAC.
            tri(at[-4]);
            tri(at[-2]);
            break;
        case 5:
            // Five corners A B C D E gain C A C E, giving ABC, DEC and ACE.
            tri(at[-3]);
            tri(at[-5]);
            tri(at[-3]);
            tri(at[-1]);
            break;
        case -2:
            // Marks the place of the vertex appended next, so this code comes before the fan's
            // first vertex.
            b.fanAnchor = b.triWrite;
            break;
        case -1:
            // For the fan's fourth vertex: A B C D gains A C, which completes DAC.
            tri(*b.fanAnchor);
            tri(at[-2]);
            break;
        case -3:
            // For each later vertex, when the previous copies lie in between: after A B C D A C E,
            // the offset -4 finds D and completes EAD.
            tri(*b.fanAnchor);
            tri(at[-4]);
            break;
        default:
            break;
    }
}

// Switch textures only between whole triangles, since each run is cut into triangles on its own.
void d3dTextureRunBegin(int32_t handle) {
    closeRun();
    openRun(handle);
}

void d3dTextureRunClose(D3DViewContext* ctx) {
    closeRun();
    // A run is always left open, so triangles appended next without a texture call use the default
    // texture.
    openRun(ctx->defaultTexture);
}

void d3dBatchQueueRelease(IDirectDrawSurface* surface) {
    // The caller hands over its reference: the next present, of whichever context, releases it.
    d3dBatch.releaseQueue.push_back(surface);
}
