// The 3D-R library over OpenGL (see r3d.h). Primitives are gathered into
// one vertex batch per context and drawn when the drawing state changes or
// the frame is cleared, copied into or shown. Coordinates arrive already
// projected: x and y in pixels, z the eye depth, mapped to the depth
// buffer by z / (|z| + 1) so that nearer is smaller at every distance.
//
// The device work runs on one thread of the layer's own, in the order of
// the calls: the caller gathers its messages' primitives into batches and
// goes on while the batches before are decoded and drawn, and waits only
// where it needs what the
// device gives (a context or texture made, a frame shown) or hands it
// memory it keeps (texels, pixel blocks).
#include "platform/r3d/r3d.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <pthread.h>

#include "platform/gl/glframe.h"

namespace {

constexpr uint32_t kFeatureSmooth = 0x1;
constexpr uint32_t kFeatureTexture = 0x2;
constexpr uint32_t kFeatureDepth = 0x8;
constexpr uint32_t kFeatureClip = 0x100;
constexpr uint32_t kFeatureBlend = 0x400;
constexpr int32_t kLargestTexture = 2048;
constexpr int32_t kLargestFrame = 8192;
constexpr size_t kBatchVertices = 3 * 4096;
constexpr uint32_t kBatchesBeforeFlush = 4;
// The entries of a batch of kBatchVertices textured vertices in triangles
// (a batch of longer entries grows beyond it).
constexpr size_t kBatchBytes = kBatchVertices * 32 + (kBatchVertices / 3) * 8;

struct Vertex {
    float x, y, z;
    float s, t;
    uint16_t rgba[4];
};

// The drawing state a batch was gathered under.
struct DrawState {
    int32_t width, height;
    uint32_t features;
    uint32_t clip[4];  // states 0x38-0x3B
    uint32_t texture;  // 0: untextured
};

// The primitive entries of a batch as the messages had them (code, format,
// count, vertex size, the vertices), and the vertices they make: polygons'
// own and those of line pairs.
struct Batch {
    std::vector<uint8_t> entries;
    size_t polygonVertices = 0, lineVertices = 0, polygons = 0;
    bool empty() const { return entries.empty(); }
};

// Device thread: a batch decoded. Polygons as indexed triangles (fans of
// each polygon's own vertices); lines as vertex pairs.
struct Decoded {
    std::vector<Vertex> vertices, lines;
    std::vector<uint32_t> indices;
};

// The layer's device thread: tasks run one after the other in the order
// they were posted. Made on first use and never ended (it waits for work
// while the program runs; an exit handler waits until it is idle).
class DeviceThread {
public:
    static DeviceThread& get() {
        static DeviceThread* d = new DeviceThread;
        return *d;
    }
    void post(std::function<void()> task) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            tasks_.push_back(std::move(task));
            ++pending_;
        }
        wake_.notify_one();
    }
    // Waits until every task posted so far has run.
    void sync() {
        std::unique_lock<std::mutex> hold(lock_);
        idle_.wait(hold, [this] { return pending_ == 0; });
    }
    // Runs the task on the device thread and waits for it.
    void call(std::function<void()> task) {
        post(std::move(task));
        sync();
    }
    // A batch to fill (its vectors keep their room from earlier frames).
    std::unique_ptr<Batch> batch() {
        std::lock_guard<std::mutex> hold(lock_);
        if (spare_.empty()) {
            // Room for a full batch from the start: entries are not moved
            // as the batch grows.
            auto b = std::make_unique<Batch>();
            b->entries.reserve(kBatchBytes);
            return b;
        }
        std::unique_ptr<Batch> b = std::move(spare_.back());
        spare_.pop_back();
        return b;
    }
    void giveBack(std::unique_ptr<Batch> b) {
        b->entries.clear();
        b->polygonVertices = b->lineVertices = b->polygons = 0;
        std::lock_guard<std::mutex> hold(lock_);
        spare_.push_back(std::move(b));
    }

private:
    DeviceThread() : thread_([this] { run(); }) { thread_.detach(); }
    void run() {
        // Named, so that its share of the work can be told apart.
        pthread_setname_np(pthread_self(), "r3d device");
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> hold(lock_);
                wake_.wait(hold, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
            {
                std::lock_guard<std::mutex> hold(lock_);
                --pending_;
            }
            idle_.notify_all();
        }
    }
    std::mutex lock_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> tasks_;
    size_t pending_ = 0;
    std::vector<std::unique_ptr<Batch>> spare_;
    std::thread thread_;
};

DeviceThread& device() {
    return DeviceThread::get();
}

struct Context {
    HDC dc = nullptr;
    GlFrame* frame = nullptr;  // used on the device thread only
    int32_t width = 0, height = 0;
    uint32_t features = 0;
    uint32_t states[0x40] = {};
    uint32_t palette[256] = {};
    std::unique_ptr<Batch> batch = std::make_unique<Batch>();
    std::map<uint32_t, std::pair<int32_t, int32_t>> textures;  // GL name -> size
    std::vector<uint32_t> shown;
    int32_t shownWidth = 0, shownHeight = 0;
    bool applied = false;  // the device's state matches features and states
};

std::map<uint32_t, std::unique_ptr<Context>> gContexts;
uint32_t gNextHandle = 1;
bool gLogOn = false;
std::vector<R3dLogEntry> gLog;
R3dCounters gCounters = {};

void log(const char* call, uint32_t rc, const void* bytes = nullptr, size_t n = 0) {
    if (!gLogOn) return;
    R3dLogEntry e{call, rc, {}};
    if (bytes && n) {
        const auto* b = static_cast<const uint8_t*>(bytes);
        e.bytes.assign(b, b + n);
    }
    gLog.push_back(std::move(e));
}

Context* find(uint32_t rc) {
    auto it = gContexts.find(rc);
    return it == gContexts.end() ? nullptr : it->second.get();
}

uint16_t rd16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
           (uint32_t(p[3]) << 24);
}

// The size of the window behind the device context.
bool dcSize(HDC dc, int32_t* w, int32_t* h) {
    RECT r{};
    if (HWND wnd = WindowFromDC(dc); wnd && GetClientRect(wnd, &r) && r.right > 0) {
        *w = r.right - r.left;
        *h = r.bottom - r.top;
        return *w > 0 && *h > 0;
    }
    if (GetClipBox(dc, &r) == 0) return false;
    *w = r.right - r.left;
    *h = r.bottom - r.top;
    return *w > 0 && *h > 0;
}

// Whether the frame can be bound at the context's size (the device thread
// binds it before each piece of work).
bool bindable(const Context* c) {
    return c->frame && c->width <= kLargestFrame && c->height <= kLargestFrame;
}

// Device thread: the frame bound at the size.
bool bindFrame(GlFrame* frame, int32_t width, int32_t height) {
    return frame && glFrameBind(frame, width, height) == 0;
}

DrawState drawState(const Context* c) {
    DrawState d{c->width, c->height, c->features, {}, 0};
    for (int k = 0; k < 4; ++k) d.clip[k] = c->states[0x38 + k];
    if ((c->features & kFeatureTexture) && c->textures.count(c->states[0x37]))
        d.texture = c->states[0x37];
    return d;
}

// Device thread: GL state for the drawing state.
void applyGl(const DrawState& s) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, s.width, s.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0);
    glShadeModel((s.features & kFeatureSmooth) ? GL_SMOOTH : GL_FLAT);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    if (s.features & kFeatureDepth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    if (s.features & kFeatureBlend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    if (s.features & kFeatureClip) {
        const int32_t x0 = int32_t(s.clip[0]), y0 = int32_t(s.clip[1]);
        const int32_t x1 = int32_t(s.clip[2]), y1 = int32_t(s.clip[3]);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, s.height - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    if (s.texture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

// Device thread: the arrays of a batch's vertices.
void pointArrays(const std::vector<Vertex>& v, bool textured) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v[0].x);
    glColorPointer(4, GL_UNSIGNED_SHORT, sizeof(Vertex), v[0].rgba);
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v[0].s);
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

float depthOf(int32_t z) {
    const float e = float(z) / 65536.0f;
    return -(e / (std::fabs(e) + 1.0f));
}

Vertex readVertex(const uint8_t* p, uint16_t format) {
    Vertex v{};
    v.x = float(int32_t(rd32(p))) / 65536.0f;
    v.y = float(int32_t(rd32(p + 4))) / 65536.0f;
    v.z = depthOf(int32_t(rd32(p + 8)));
    const uint8_t* colour = p + 12;
    if (format == 6) {
        v.s = float(int32_t(rd32(p + 16))) / 65536.0f;
        v.t = float(int32_t(rd32(p + 20))) / 65536.0f;
        colour = p + 24;
    }
    for (int k = 0; k < 4; ++k) v.rgba[k] = rd16(colour + 2 * k);
    return v;
}

// Device thread: one primitive's vertices into the decoded batch.
void decode(Decoded& d, uint16_t code, uint16_t format, const uint8_t* p, uint16_t count,
            uint16_t size) {
    auto at = [&](uint16_t i) { return readVertex(p + size_t(i) * size, format); };
    if (code == 5 || code == 6) {
        std::vector<Vertex>& out = d.lines;
        if (count == 1) {
            const Vertex v = at(0);
            out.push_back(v);
            out.push_back(v);
        } else if (count > 1) {
            size_t k = out.size();
            out.resize(k + 2 * (size_t(count) - 1));
            Vertex prev = at(0);
            for (uint16_t i = 1; i < count; ++i) {
                const Vertex v = at(i);
                out[k++] = prev;
                out[k++] = v;
                prev = v;
            }
        }
    } else if (count >= 3) {
        // Polygons are fans from the first vertex, which also gives the
        // colour of flat shading.
        const auto base = uint32_t(d.vertices.size());
        d.vertices.resize(base + count);
        Vertex* v = d.vertices.data() + base;
        for (uint16_t i = 0; i < count; ++i) v[i] = at(i);
        size_t k = d.indices.size();
        d.indices.resize(k + 3 * (size_t(count) - 2));
        uint32_t* out = d.indices.data() + k;
        for (uint32_t i = 2; i < count; ++i) {
            *out++ = base;
            *out++ = base + i - 1;
            *out++ = base + i;
        }
    }
}

// Device thread: a batch decoded and drawn, its state applied first when
// asked.
void drawBatch(GlFrame* frame, const DrawState& s, bool apply, const Batch& b) {
    if (!bindFrame(frame, s.width, s.height)) return;
    if (apply) applyGl(s);
    static Decoded d;  // the device thread's, kept for its room
    d.vertices.clear();
    d.lines.clear();
    d.indices.clear();
    for (size_t at = 0; at + 8 <= b.entries.size();) {
        const uint8_t* e = b.entries.data() + at;
        const uint16_t count = rd16(e + 4), size = rd16(e + 6);
        decode(d, rd16(e), rd16(e + 2), e + 8, count, size);
        at += 8 + size_t(count) * size;
    }
    if (!d.indices.empty()) {
        pointArrays(d.vertices, s.texture != 0);
        glDrawRangeElements(GL_TRIANGLES, 0, GLuint(d.vertices.size() - 1),
                            GLsizei(d.indices.size()), GL_UNSIGNED_INT, d.indices.data());
    }
    if (!d.lines.empty()) {
        pointArrays(d.lines, s.texture != 0);
        glDrawArrays(GL_LINES, 0, GLsizei(d.lines.size()));
    }
    // Every few batches the device starts on what it has been given, so
    // that its rasteriser works while later batches are set up.
    static uint32_t drawn = 0;
    if (++drawn % kBatchesBeforeFlush == 0) glFlush();
}

// The state is applied on the device with the next work that draws.
void applyState(Context* c) {
    const DrawState s = drawState(c);
    GlFrame* frame = c->frame;
    device().post([frame, s] {
        if (bindFrame(frame, s.width, s.height)) applyGl(s);
    });
    c->applied = true;
}

// Hands what the batch holds to the device, drawn with the state it was
// gathered under.
void flush(Context* c) {
    if (c->batch->empty()) return;
    const bool apply = !c->applied;
    c->applied = true;
    const DrawState s = drawState(c);
    // What the device is handed: the vertices and the polygons' indices.
    gCounters.geometryBytes += (c->batch->polygonVertices + c->batch->lineVertices) *
                                   sizeof(Vertex) +
                               (c->batch->polygonVertices - c->batch->polygons * 2) * 3 *
                                   sizeof(uint32_t);
    GlFrame* frame = c->frame;
    std::shared_ptr<Batch> b(c->batch.release());
    c->batch = device().batch();
    device().post([frame, s, apply, b]() mutable {
        drawBatch(frame, s, apply, *b);
        device().giveBack(std::unique_ptr<Batch>(new Batch(std::move(*b))));
    });
}

// A state change: the batch so far is drawn first.
void changed(Context* c) {
    flush(c);
    c->applied = false;
}

// Gathers a primitive entry (its header at p - 8) into the batch.
void primitive(Context* c, uint16_t code, const uint8_t* p, uint16_t count, uint16_t size) {
    if (!c->applied) applyState(c);
    Batch& b = *c->batch;
    // Copied onto the end as they stand (a resize would clear the bytes
    // first, every entry of every frame).
    b.entries.insert(b.entries.end(), p - 8, p + size_t(count) * size);
    if (code == 5 || code == 6) {
        b.lineVertices += count == 1 ? 2 : count > 1 ? 2 * (size_t(count) - 1) : 0;
    } else if (count >= 3) {
        b.polygonVertices += count;
        ++b.polygons;
    }
    if (b.polygonVertices > kBatchVertices || b.lineVertices > kBatchVertices) flush(c);
}

void setState(Context* c, uint16_t state, uint32_t value) {
    switch (state) {
        case 1:
            if ((c->features | value) != c->features) changed(c);
            c->features |= value;
            return;
        case 2:
            if ((c->features & ~value) != c->features) changed(c);
            c->features &= ~value;
            return;
        default:
            if (state < 0x40) {
                if (c->states[state] != value) changed(c);
                c->states[state] = value;
            }
            return;
    }
}

void clearFrame(Context* c) {
    flush(c);
    int32_t w = c->width, h = c->height;
    if (c->dc && dcSize(c->dc, &w, &h) && (w != c->width || h != c->height)) {
        c->width = w;
        c->height = h;
        c->applied = false;
    }
    if (!bindable(c)) return;
    const bool apply = !c->applied;
    c->applied = true;
    const DrawState s = drawState(c);
    const uint32_t k = c->states[0x33];
    GlFrame* frame = c->frame;
    device().post([frame, s, apply, k] {
        if (!bindFrame(frame, s.width, s.height)) return;
        if (apply) applyGl(s);
        glClearColor(float(k & 0xFF) / 255.0f, float((k >> 8) & 0xFF) / 255.0f,
                     float((k >> 16) & 0xFF) / 255.0f, 1.0f);
        glClearDepth(1.0);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    });
}

void showFrame(Context* c) {
    flush(c);
    const auto start = std::chrono::steady_clock::now();
    c->shown.resize(size_t(c->width) * size_t(c->height));
    GlFrame* frame = c->frame;
    uint32_t* out = c->shown.data();
    device().call([frame, out] { glFrameRead(frame, out); });
    c->shownWidth = c->width;
    c->shownHeight = c->height;
    gCounters.readbackNanos += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count());
    ++gCounters.frames;
    if (!c->dc) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = c->width;
    info.bmiHeader.biHeight = c->height;  // bottom-up, as read back
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    (void)SetDIBitsToDevice(c->dc, 0, 0, DWORD(c->width), DWORD(c->height), 0, 0, 0,
                            UINT(c->height), c->shown.data(), &info, DIB_RGB_COLORS);
}

// At exit the device thread is left idle, with nothing half drawn.
void syncAtExit() {
    device().sync();
}

}  // namespace

uint32_t R3dCreateRC(HDC dc, int32_t mode) {
    log("R3dCreateRC", 0);
    (void)mode;
    int32_t w = 0, h = 0;
    if (!dc || !dcSize(dc, &w, &h)) return 0;
    GlFrame* frame = nullptr;
    device().call([&] {
        frame = glFrameCreate(w, h);
        if (frame) w = glFrameWidth(frame), h = glFrameHeight(frame);
    });
    if (!frame) return 0;
    static const bool kExitHandler = std::atexit(syncAtExit) == 0;
    (void)kExitHandler;
    auto c = std::make_unique<Context>();
    c->dc = dc;
    c->frame = frame;
    c->width = w;
    c->height = h;
    c->states[0x33] = 0xFF000000;
    // The clip rectangle starts as the whole frame.
    c->states[0x3A] = uint32_t(c->width);
    c->states[0x3B] = uint32_t(c->height);
    const uint32_t handle = gNextHandle++;
    gContexts[handle] = std::move(c);
    if (gLogOn) gLog.back().rc = handle;
    return handle;
}

void R3dDeleteRC(uint32_t rc) {
    log("R3dDeleteRC", rc);
    Context* c = find(rc);
    if (!c) return;
    std::vector<GLuint> names;
    for (auto& [name, size] : c->textures) names.push_back(name);
    GlFrame* frame = c->frame;
    const int32_t w = c->width, h = c->height;
    const bool bound = bindable(c);
    device().call([&] {
        if (bound && bindFrame(frame, w, h) && !names.empty())
            glDeleteTextures(GLsizei(names.size()), names.data());
        glFrameFree(frame);
    });
    gContexts.erase(rc);
}

void R3dSetPaletteEntry(uint32_t rc, uint32_t entry, int32_t) {
    log("R3dSetPaletteEntry", rc, &entry, sizeof entry);
    if (Context* c = find(rc)) c->palette[entry >> 24] = entry & 0xFFFFFF;
}

void R3dApplyNewPalette(uint32_t rc) {
    log("R3dApplyNewPalette", rc);
}

int32_t R3dMessage(uint32_t rc, uint32_t length, const void* message, int32_t, const void*) {
    const auto* m = static_cast<const uint8_t*>(message);
    log("R3dMessage", rc, m, m ? length : 0);
    Context* c = find(rc);
    if (!c || !m || length < 16 || rd32(m + 4) > length) return -1;
    if (!bindable(c)) return -1;
    const uint32_t end = rd32(m + 4);
    uint32_t at = 12;
    int32_t done = 0;
    while (at + 4 <= end) {
        const uint16_t code = rd16(m + at), arg = rd16(m + at + 2);
        if (code == 0) break;
        switch (code) {
            case 1:
                if (at + 8 > end) return -1;
                setState(c, arg, rd32(m + at + 4));
                at += 8;
                break;
            case 2:
                clearFrame(c);
                at += 4;
                break;
            case 3:
                showFrame(c);
                at += 4;
                break;
            case 5:
            case 6:
            case 7:
            case 9:
            case 10: {
                if (at + 8 > end) return -1;
                const uint16_t count = rd16(m + at + 4), size = rd16(m + at + 6);
                const bool known = (arg == 2 && size == 20) || (arg == 6 && size == 32);
                if (!known || at + 8 + uint32_t(count) * size > end) return -1;
                primitive(c, code, m + at + 8, count, size);
                at += 8 + uint32_t(count) * size;
                break;
            }
            default:
                return -1;
        }
        ++done;
    }
    return done;
}

uint32_t R3dGetState(uint32_t rc, uint32_t state) {
    log("R3dGetState", rc, &state, sizeof state);
    Context* c = find(rc);
    if (!c) return 0;
    if (state == 1) return c->features;
    return state < 0x40 ? c->states[state] : 0;
}

uint32_t R3dNewTexture(uint32_t rc, int32_t, int32_t bits, uint16_t width, uint16_t height) {
    log("R3dNewTexture", rc);
    Context* c = find(rc);
    if (!c || bits != 32 || width == 0 || height == 0 || width > kLargestTexture ||
        height > kLargestTexture || !bindable(c))
        return 0;
    changed(c);
    GLuint name = 0;
    GlFrame* frame = c->frame;
    const int32_t w = c->width, h = c->height;
    device().call([&] {
        if (!bindFrame(frame, w, h)) return;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    });
    if (name == 0) return 0;
    c->textures[name] = {width, height};
    return name;
}

int32_t R3dLoadTexture(uint32_t rc, int32_t, int32_t bits, int32_t, int32_t width, int32_t height,
                       int32_t rowBytes, uint32_t texture, int32_t, const void* pixels) {
    log("R3dLoadTexture", rc);
    Context* c = find(rc);
    if (!c || !pixels || bits != 32 || width <= 0 || height <= 0 || width > 65535 ||
        height > 65535 || rowBytes < width * 4)
        return -1;
    auto it = c->textures.find(texture);
    if (it == c->textures.end() || !bindable(c)) return -1;
    changed(c);
    const auto [tw, th] = it->second;
    const auto* src = static_cast<const uint8_t*>(pixels);
    // The texels the device loads, in a block of its own (rows of width).
    auto texels = std::make_shared<std::vector<uint8_t>>();
    if (width > tw || height > th) {
        // Larger than the texture: nearest texels of the image.
        texels->resize(size_t(tw) * size_t(th) * 4);
        for (int32_t y = 0; y < th; ++y)
            for (int32_t x = 0; x < tw; ++x)
                std::memcpy(&(*texels)[(size_t(y) * tw + x) * 4],
                            src + size_t(int64_t(y) * height / th) * rowBytes +
                                size_t(int64_t(x) * width / tw) * 4,
                            4);
        width = tw;
        height = th;
    } else {
        texels->resize(size_t(width) * size_t(height) * 4);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(texels->data() + size_t(y) * width * 4,
                        src + size_t(y) * size_t(rowBytes / 4) * 4, size_t(width) * 4);
    }
    GlFrame* frame = c->frame;
    const int32_t w = c->width, h = c->height;
    device().post([frame, w, h, texture, width, height, texels] {
        if (!bindFrame(frame, w, h)) return;
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                        texels->data());
    });
    gCounters.textureBytes += uint64_t(width) * uint64_t(height) * 4;
    return 0;
}

void R3dFreeTexture(uint32_t rc, uint32_t texture) {
    log("R3dFreeTexture", rc, &texture, sizeof texture);
    Context* c = find(rc);
    if (!c || !c->textures.count(texture) || !bindable(c)) return;
    changed(c);
    GlFrame* frame = c->frame;
    const int32_t w = c->width, h = c->height;
    device().post([frame, w, h, texture] {
        if (!bindFrame(frame, w, h)) return;
        GLuint name = texture;
        glDeleteTextures(1, &name);
    });
    c->textures.erase(texture);
}

int32_t R3dBitmap(uint32_t rc, int32_t, int32_t bits, int32_t width, int32_t rows,
                  int32_t rowBytes, int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t,
                  const void* pixels) {
    log("R3dBitmap", rc);
    Context* c = find(rc);
    if (!c || !pixels || bits != 32 || width <= 0 || rows <= 0 || rowBytes < 4 || sx < 0 ||
        sy < 0 || !bindable(c))
        return -1;
    flush(c);
    // Only the part inside the frame is copied.
    if (tx < 0) {
        sx -= tx;
        width += tx;
        tx = 0;
    }
    if (ty < 0) {
        sy -= ty;
        rows += ty;
        ty = 0;
    }
    width = std::min(width, c->width - tx);
    rows = std::min(rows, c->height - ty);
    if (width <= 0 || rows <= 0) return 0;
    if (!c->applied) applyState(c);
    // The rows copied, in a block of their own (the caller keeps its pixels).
    auto block = std::make_shared<std::vector<uint8_t>>(size_t(rows) * size_t(width) * 4);
    const auto* src = static_cast<const uint8_t*>(pixels) + size_t(sy) * size_t(rowBytes / 4) * 4 +
                      size_t(sx) * 4;
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(block->data() + size_t(y) * width * 4, src + size_t(y) * size_t(rowBytes / 4) * 4,
                    size_t(width) * 4);
    GlFrame* frame = c->frame;
    const int32_t w = c->width, h = c->height;
    device().post([frame, w, h, tx, ty, width, rows, block] {
        if (!bindFrame(frame, w, h)) return;
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glWindowPos2i(tx, h - ty);
        glPixelZoom(1.0f, -1.0f);
        glDrawPixels(width, rows, GL_RGBA, GL_UNSIGNED_BYTE, block->data());
        glPixelZoom(1.0f, 1.0f);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    });
    gCounters.textureBytes += uint64_t(width) * uint64_t(rows) * 4;
    c->applied = false;
    return 0;
}

void r3dLogEnable(bool on) {
    gLogOn = on;
}

void r3dLogClear() {
    gLog.clear();
}

const std::vector<R3dLogEntry>& r3dLog() {
    return gLog;
}

R3dCounters r3dCounters() {
    return gCounters;
}

void r3dCountersReset() {
    gCounters = {};
}

const std::vector<uint32_t>& r3dShownPixels(uint32_t rc, int32_t* width, int32_t* height) {
    static const std::vector<uint32_t> none;
    Context* c = find(rc);
    if (!c) {
        *width = *height = 0;
        return none;
    }
    *width = c->shownWidth;
    *height = c->shownHeight;
    return c->shown;
}
