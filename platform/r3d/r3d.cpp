// The 3D-R library over OpenGL (see r3d.h). Primitives are gathered into
// one vertex batch per context and drawn when the drawing state or the
// vertex format changes or the frame is cleared, copied into or shown.
// Coordinates arrive already projected: x and y in pixels, z the eye
// depth, mapped to the depth buffer by z / (|z| + 1) so that nearer is
// smaller at every distance. The device reads the vertex records as they
// came (16.16 integers and 16-bit colours): a small vertex program
// converts them, the rest of the pipeline is the fixed one.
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
#include <cstdio>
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
// The records of a batch of kBatchVertices textured vertices (a batch of
// longer entries grows beyond it).
constexpr size_t kBatchBytes = kBatchVertices * 32;

// The drawing state a batch was gathered under.
struct DrawState {
    int32_t width, height;
    uint32_t features;
    uint32_t clip[4];  // states 0x38-0x3B
    uint32_t texture;  // 0: untextured
};

// Bytes appended as they stand (a vector's resize would clear them first,
// and its insert costs more than the copy of a short entry).
class Bytes {
public:
    void reserve(size_t n) {
        if (n > room_) grow(n);
    }
    void append(const uint8_t* p, size_t n) {
        if (n > room_ - size_) grow(std::max(2 * room_, size_ + n));
        std::memcpy(data_.get() + size_, p, n);
        size_ += n;
    }
    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    const uint8_t* data() const { return data_.get(); }

private:
    void grow(size_t n) {
        auto more = std::make_unique_for_overwrite<uint8_t[]>(n);
        if (size_) std::memcpy(more.get(), data_.get(), size_);
        data_ = std::move(more);
        room_ = n;
    }
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0, room_ = 0;
};

// A primitive entry of a batch: its code and vertex count.
struct Run {
    uint16_t code, count;
};

// The primitives of a batch, all of one vertex format: their vertex
// records back to back as the messages had them, and the entries they
// came in. Counts: the records, and the index pairs of lines and corners of
// triangles they make.
struct Batch {
    uint16_t format = 0, size = 0;  // 0 while empty
    Bytes records;
    std::vector<Run> runs;
    size_t vertices = 0, lineIndices = 0, triangleIndices = 0;
    bool empty() const { return runs.empty(); }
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
            b->records.reserve(kBatchBytes);
            return b;
        }
        std::unique_ptr<Batch> b = std::move(spare_.back());
        spare_.pop_back();
        return b;
    }
    void giveBack(std::unique_ptr<Batch> b) {
        b->records.clear();
        b->runs.clear();
        b->format = b->size = 0;
        b->vertices = b->lineIndices = b->triangleIndices = 0;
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

// Device thread: the program that reads the vertex records, made on first
// use; 0 when the device cannot make it (nothing is drawn then, and the
// trace output says so once). The
// records' integers arrive as floats: positions and uv are 16.16, depth
// goes through z / (|z| + 1), colours are 16-bit fractions. Flat shading,
// texturing and the rest stay with the fixed pipeline.
struct Program {
    bool tried = false;
    GLuint program = 0, buffer = 0;
    GLint colour = -1, uv = -1;
};

GLuint compile(GLenum kind, const char* text) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

const Program& recordProgram() {
    static Program p;
    if (p.tried) return p;
    p.tried = true;
    struct Said {
        ~Said() {
            if (!p.program)
                std::fprintf(stderr, "3D-R: the device cannot make the vertex program\n");
        }
    } said;
    static const char* const kText =
        "#version 120\n"
        "attribute vec3 position;\n"
        "attribute vec4 colour;\n"
        "attribute vec2 uv;\n"
        "void main() {\n"
        "    vec3 p = position * (1.0 / 65536.0);\n"
        "    gl_Position = gl_ModelViewProjectionMatrix *\n"
        "                  vec4(p.xy, -(p.z / (abs(p.z) + 1.0)), 1.0);\n"
        "    gl_FrontColor = colour;\n"
        "    gl_TexCoord[0] = vec4(uv * (1.0 / 65536.0), 0.0, 1.0);\n"
        "}\n";
    const GLuint shader = compile(GL_VERTEX_SHADER, kText);
    if (!shader) return p;
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    glDeleteShader(shader);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return p;
    }
    p.program = program;
    p.colour = glGetAttribLocation(program, "colour");
    p.uv = glGetAttribLocation(program, "uv");
    glGenBuffers(1, &p.buffer);
    return p;
}

// Device thread: the index lists of a batch's runs. Polygons are fans from
// their first vertex, which also gives the colour of flat shading; a
// polyline is its vertex pairs, a single point a pair of itself.
template <typename Index>
void indexRuns(const Batch& b, std::vector<Index>& triangles, std::vector<Index>& lines) {
    triangles.resize(b.triangleIndices);
    lines.resize(b.lineIndices);
    Index* t = triangles.data();
    Index* l = lines.data();
    Index base = 0;
    for (const Run& r : b.runs) {
        if (r.code == 5 || r.code == 6) {
            if (r.count == 1) {
                *l++ = base;
                *l++ = base;
            }
            for (Index i = 1; i < r.count; ++i) {
                *l++ = Index(base + i - 1);
                *l++ = Index(base + i);
            }
        } else {
            for (Index i = 2; i < r.count; ++i) {
                *t++ = base;
                *t++ = Index(base + i - 1);
                *t++ = Index(base + i);
            }
        }
        base = Index(base + r.count);
    }
}

template <typename Index>
void drawRuns(const Batch& b, GLenum type) {
    static std::vector<Index> triangles, lines;  // the device thread's, kept for their room
    indexRuns(b, triangles, lines);
    const auto last = GLuint(b.vertices - 1);
    if (!triangles.empty())
        glDrawRangeElements(GL_TRIANGLES, 0, last, GLsizei(triangles.size()), type,
                            triangles.data());
    if (!lines.empty())
        glDrawRangeElements(GL_LINES, 0, last, GLsizei(lines.size()), type, lines.data());
}

// Device thread: a batch drawn, its state applied first when asked.
void drawBatch(GlFrame* frame, const DrawState& s, bool apply, const Batch& b) {
    if (!bindFrame(frame, s.width, s.height)) return;
    if (apply) applyGl(s);
    const Program& p = recordProgram();
    if (!p.program || b.vertices == 0) return;
    glUseProgram(p.program);
    glBindBuffer(GL_ARRAY_BUFFER, p.buffer);
    // A fresh store each batch: the device may still be reading the last.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.records.size()), b.records.data(), GL_STREAM_DRAW);
    const auto stride = GLsizei(b.size);
    const uint8_t* const at = nullptr;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_INT, GL_FALSE, stride, at);
    if (p.colour >= 0) {
        glEnableVertexAttribArray(GLuint(p.colour));
        glVertexAttribPointer(GLuint(p.colour), 4, GL_UNSIGNED_SHORT, GL_TRUE, stride,
                              at + (b.format == 6 ? 24 : 12));
    }
    if (p.uv >= 0) {
        if (b.format == 6) {
            glEnableVertexAttribArray(GLuint(p.uv));
            glVertexAttribPointer(GLuint(p.uv), 2, GL_INT, GL_FALSE, stride, at + 16);
        } else {
            glDisableVertexAttribArray(GLuint(p.uv));
            glVertexAttrib2f(GLuint(p.uv), 0, 0);
        }
    }
    if (b.vertices <= 0x10000)
        drawRuns<uint16_t>(b, GL_UNSIGNED_SHORT);
    else
        drawRuns<uint32_t>(b, GL_UNSIGNED_INT);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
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
    // What the device is handed: the vertex records and the indices.
    const Batch& gathered = *c->batch;
    gCounters.geometryBytes +=
        gathered.records.size() +
        (gathered.lineIndices + gathered.triangleIndices) * (gathered.vertices <= 0x10000 ? 2 : 4);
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

// Gathers a primitive entry's vertex records into the batch (a batch of
// another format is drawn first). Entries that draw nothing are left out.
void primitive(Context* c, uint16_t code, uint16_t format, const uint8_t* p, uint16_t count,
               uint16_t size) {
    const bool line = code == 5 || code == 6;
    if (count == 0 || (!line && count < 3)) return;
    if (!c->applied) applyState(c);
    if (c->batch->format != format) flush(c);
    Batch& b = *c->batch;
    b.format = format;
    b.size = size;
    // A quad of the plain format, the usual entry, copied as one block of
    // known size.
    if (count == 4 && size == 20)
        b.records.append(p, 4 * 20);
    else
        b.records.append(p, size_t(count) * size);
    b.runs.push_back(Run{code, count});
    b.vertices += count;
    if (line)
        b.lineIndices += count == 1 ? 2 : 2 * (size_t(count) - 1);
    else
        b.triangleIndices += 3 * (size_t(count) - 2);
    if (b.vertices > kBatchVertices) flush(c);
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
                primitive(c, code, arg, m + at + 8, count, size);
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
        glUseProgram(0);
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
