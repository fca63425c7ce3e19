// DDEML over Unix-domain sockets. Holds: a registered service is a
// listening socket in a folder only its user can reach, watched by the
// message loop; each request is its own connection carrying one frame and
// getting one answer; a stale socket left by an instance that died is
// replaced, a live one is never taken over; frames are bounded in size and
// a request in the time it may take to arrive, so a peer can neither make
// the server allocate without limit nor hold the message loop.
#include "platform/win32/dde/dde.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/win32/user/user.h"

namespace {

// Counts the payload without its 4-byte length header. readFrame compares the announced length
// with it before reserving memory, and a frame of exactly 1048576 bytes still passes.
constexpr uint32_t kFrameLimit = 1 << 20;
constexpr int kServerWaitMs = 5000;  // a client's wait for its answer
// The server runs on the message loop's thread: a request must arrive
// whole within this total time, however its bytes trickle in, or the
// connection is dropped.
int gRequestLimitMs = kDdeRequestTimeLimitMs;
// The kind is the first number of a request frame. A connect frame goes on with the topic; a
// transaction frame with topic, type, format, item and data. serve reads the fields in the order
// DdeConnect and DdeClientTransaction write them, so both sides must change together.
constexpr uint32_t kKindConnect = 1;
constexpr uint32_t kKindTransaction = 2;

// What an HSZ points to. DdeCreateStringHandle makes it on the heap for the caller to free, but
// serve passes the callback handles to locals of its own, which the callback must neither free nor
// keep.
struct StringHandle {
    std::string text;
};

// What an HDDEDATA points to when it carries data. The same handle type also carries plain
// numbers, such as the 1 that means success or the flags of a poke, and those must not be cast to
// this type.
struct DataHandle {
    std::vector<uint8_t> bytes;
};

// The descriptor and the socket file belong together: both ways of ending a service stop the
// watch, close fd and unlink path.
struct Service {
    std::string name;
    std::string path;
    int fd;
};

// Lives in a std::map, whose elements do not move when others are added, so a pointer from find
// stays good until that instance is erased.
struct Instance {
    PFNCALLBACK callback;
    std::vector<Service> services;
    UINT lastError;
};

// Holds no open connection, just where to connect and what to ask for; each transaction connects
// anew. The instance is kept as an id and looked up again at use, so a conversation may outlive
// its instance.
struct Conversation {
    std::string path;
    std::string topic;
    DWORD instance;
};

std::map<DWORD, Instance> gInstances;
DWORD gNextInstance = 1;
// Filled once ddeSocketFolder succeeds, after which changes to the environment have no effect. A
// failure leaves it empty, so the next call tries again.
char gFolder[512];

Instance* find(DWORD id) {
    auto it = gInstances.find(id);
    return it == gInstances.end() ? nullptr : &it->second;
}

// Service names become file names of letters, digits, "-" and "_" only.
std::string socketPath(const std::string& service) {
    std::string name;
    for (char c : service) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_';
        // Lower-casing makes service names case-blind, and other characters become "_" byte by
        // byte: "My App" gives "my_app". Names that map to the same file name are the same
        // service.
        name += plain ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '_';
    }
    const char* folder = ddeSocketFolder();
    // The empty string is the error value. fillAddress refuses it, so callers can pass the result
    // on unchecked.
    if (!*folder || name.empty()) return "";
    return std::string(folder) + "/" + name;
}

bool fillAddress(const std::string& path, sockaddr_un* a) {
    std::memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    // Refusing a path as long as sun_path itself leaves at least one zero byte from the memset as
    // terminator.
    if (path.empty() || path.size() >= sizeof a->sun_path) return false;
    std::memcpy(a->sun_path, path.c_str(), path.size());
    return true;
}

int connectTo(const std::string& path) {
    sockaddr_un a;
    if (!fillAddress(path, &a)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // DdeNameService looks at errno after a failed connectTo to tell a dead socket from a live
    // one, so nothing on this path may overwrite the error that connect left.
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A negative ms waits without limit. True means poll reported something, which may also be a
// hang-up or an error; the send or recv that follows finds out which.
bool waitFor(int fd, short events, int ms) {
    pollfd p = {fd, events, 0};
    int n;
    do n = poll(&p, 1, ms);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

using Clock = std::chrono::steady_clock;
int msLeft(Clock::time_point deadline);

// Writes n bytes by the deadline: a peer that does not read its answer is
// given up on, not waited for.
bool writeAll(int fd, const void* bytes, size_t n, Clock::time_point deadline) {
    const char* p = static_cast<const char*>(bytes);
    while (n > 0) {
        // MSG_NOSIGNAL turns a peer that has closed into an error return instead of a SIGPIPE that
        // would end the process. MSG_DONTWAIT makes a full buffer return EAGAIN, so the waiting is
        // done in waitFor, where the deadline counts.
        ssize_t k = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int ms = msLeft(deadline);
            if (ms == 0 || !waitFor(fd, POLLOUT, ms)) return false;
            continue;
        }
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Milliseconds left until the deadline, 0 when it has passed; -1 (no
// deadline) for a client's wait without a timeout.
int msLeft(Clock::time_point deadline) {
    // Has to come before the subtraction: the milliseconds up to the largest time point would not
    // fit in the int returned below.
    if (deadline == Clock::time_point::max()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The cast to milliseconds drops fractions, so less than one whole millisecond counts as
    // passed.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A negative ms becomes the largest time point, which msLeft turns back into -1 for poll.
Clock::time_point deadlineIn(int ms) {
    return ms < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(ms);
}

// Reads n bytes by the deadline, which covers the whole read, not each part.
bool readAll(int fd, void* bytes, size_t n, Clock::time_point deadline) {
    char* p = static_cast<char*>(bytes);
    while (n > 0) {
        const int ms = msLeft(deadline);
        if (ms == 0 || !waitFor(fd, POLLIN, ms)) return false;
        ssize_t k = recv(fd, p, n, 0);
        if (k < 0 && errno == EINTR) continue;
        // Zero means the peer closed before all n bytes came. The part already read is given up,
        // since half a frame is of no use.
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Lowest byte first whatever the machine's own order: 0x1062 goes out as 62 10 00 00. Reader::u32
// and readFrame undo exactly this.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Length first and no terminator, so the bytes may contain zeros; transaction data travels this
// way too.
void putText(std::string& out, const std::string& t) {
    put32(out, static_cast<uint32_t>(t.size()));
    out += t;
}

// Refers to the string without copying it, so the string must outlive the reader. Nothing sets ok
// back to true, so a caller can read several fields and test it once at the end.
struct Reader {
    const std::string& s;
    size_t pos = 0;
    bool ok = true;
    uint32_t u32() {
        if (pos + 4 > s.size()) return ok = false, 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(s[pos + i])) << (8 * i);
        pos += 4;
        return v;
    }
    std::string text() {
        uint32_t n = u32();
        // Compares with what is left instead of adding n to pos, so a huge length cannot wrap. pos
        // never passes the end: with 12 bytes and pos at 4, a length of 9 fails because 8 remain.
        if (!ok || n > s.size() - pos) return ok = false, std::string();
        std::string t = s.substr(pos, n);
        pos += n;
        return t;
    }
};

bool sendFrame(int fd, const std::string& frame, Clock::time_point deadline) {
    std::string out;
    // The length does not count its own 4 bytes. A connect frame for the topic "world" has 4 + 4 +
    // 5 = 13 bytes of payload and takes 17 on the wire.
    put32(out, static_cast<uint32_t>(frame.size()));
    out += frame;
    return writeAll(fd, out.data(), out.size(), deadline);
}

// One frame, all of it by the deadline.
bool readFrame(int fd, std::string* frame, Clock::time_point deadline) {
    uint8_t head[4];
    if (!readAll(fd, head, 4, deadline)) return false;
    // The top byte is widened to unsigned before its shift, because as a plain int a value of 0x80
    // or more would be shifted into the sign bit.
    uint32_t n = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
    if (n > kFrameLimit) return false;
    frame->assign(n, '\0');
    return n == 0 || readAll(fd, frame->data(), n, deadline);
}

// One request to a service of this process: the callback answers it.
void serve(Instance* inst, const Service& svc, int fd) {
    std::string frame;
    const Clock::time_point deadline = deadlineIn(gRequestLimitMs);
    if (!readFrame(fd, &frame, deadline)) return;
    Reader r{frame};
    uint32_t kind = r.u32();
    std::string topic = r.text();
    if (!r.ok) return;
    StringHandle topicH{topic}, serviceH{svc.name};
    std::string answer;
    if (kind == kKindConnect) {
        // The result of a connect is just a yes or no: anything but null accepts, and it is not
        // freed as a data handle.
        HDDEDATA ok = inst->callback(XTYP_CONNECT, 0, nullptr, &topicH, &serviceH, nullptr, 0, 0);
        put32(answer, ok ? 1 : 0);
    } else if (kind == kKindTransaction) {
        uint32_t type = r.u32();
        uint32_t format = r.u32();
        std::string item = r.text();
        std::string data = r.text();
        if (!r.ok) return;
        StringHandle itemH{item};
        // This handle lives for one callback. Its instance is 0, an id never given out first, as
        // ids start at 1, and the callback cannot use it to recognise the client in a later
        // request.
        Conversation conv{svc.path, topic, 0};
        DataHandle in{std::vector<uint8_t>(data.begin(), data.end())};
        // Data of length zero reaches the callback as a null handle, the same as no data.
        HDDEDATA result = inst->callback(type, format, &conv, &topicH, &itemH,
                                         data.empty() ? nullptr : &in, 0, 0);
        // For a request the callback hands over a DataHandle, which is copied into the answer and
        // freed here. For other types the result is a number such as DDE_FACK and goes out as the
        // flags.
        if (type == XTYP_REQUEST) {
            auto* d = static_cast<DataHandle*>(result);
            put32(answer, d ? 1 : 0);
            putText(answer, d ? std::string(d->bytes.begin(), d->bytes.end()) : std::string());
            if (d) DdeFreeDataHandle(d);
        } else {
            put32(answer, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(result)));
            putText(answer, "");
        }
    } else {
        return;
    }
    // The answer has a time of its own: the callback's work is not the peer's.
    (void)sendFrame(fd, answer, deadlineIn(gRequestLimitMs));
}

void onAccept(int listenFd, int, void* context) {
    auto id = static_cast<DWORD>(reinterpret_cast<uintptr_t>(context));
    Instance* inst = find(id);
    // Accepted even when the instance is gone: a connection left in the queue would keep the
    // listening socket readable and wake the message loop again and again.
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (inst) {
        for (const Service& s : inst->services)
            if (s.fd == listenFd) {
                // The callback may register or unregister services, which moves or removes
                // elements of the vector. Hence the copy, and the break before the loop touches
                // its iterator again.
                Service copy = s;
                serve(inst, copy, fd);
                break;
            }
    }
    close(fd);
}

// Sends a frame to a service and reads its answer.
bool exchange(const std::string& path, const std::string& frame, std::string* answer, int ms) {
    int fd = connectTo(path);
    if (fd < 0) return false;
    // The clock starts after the connection is made and covers both sending the request and
    // reading the answer.
    const Clock::time_point deadline = deadlineIn(ms);
    bool ok = sendFrame(fd, frame, deadline) && readFrame(fd, answer, deadline);
    close(fd);
    return ok;
}

}  // namespace

void ddeSetRequestTimeLimit(int ms) {
    gRequestLimitMs = ms > 0 ? ms : kDdeRequestTimeLimitMs;
}

const char* ddeSocketFolder() {
    if (gFolder[0]) return gFolder;
    const char* base = std::getenv("XDG_RUNTIME_DIR");
    std::string dir;
    if (base && *base) {
        dir = base;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = std::string(home) + "/.cache";
        (void)mkdir(dir.c_str(), 0700);
    } else {
        return "";
    }
    dir += "/voxlane-dde";
    // An existing entry is accepted here because the checks below decide whether it will do.
    if (mkdir(dir.c_str(), 0700) < 0 && errno != EEXIST) return "";
    // lstat does not follow links, so a symbolic link fails the directory test. The mode test
    // refuses any right for group or others: 0750 & 077 is 050, so such a folder is turned down.
    struct stat st;
    // Only a folder of ours that no one else can enter holds our sockets.
    if (lstat(dir.c_str(), &st) < 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077))
        return "";
    // snprintf would cut a longer path and so name a different folder.
    if (dir.size() >= sizeof gFolder) return "";
    std::snprintf(gFolder, sizeof gFolder, "%s", dir.c_str());
    return gFolder;
}

UINT DdeInitialize(DWORD* instance, PFNCALLBACK callback, DWORD, DWORD) {
    if (!instance || !callback) return DMLERR_INVALIDPARAMETER;
    DWORD id = gNextInstance++;
    gInstances[id] = Instance{callback, {}, DMLERR_NO_ERROR};
    *instance = id;
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD instance) {
    Instance* inst = find(instance);
    if (!inst) return FALSE;
    for (Service& s : inst->services) {
        // The watch ends before the descriptor is closed, because the system may give the same
        // number to the next file opened and the loop would then be watching that one.
        userUnwatchDescriptor(s.fd);
        close(s.fd);
        unlink(s.path.c_str());
    }
    gInstances.erase(instance);
    return TRUE;
}

UINT DdeGetLastError(DWORD instance) {
    Instance* inst = find(instance);
    if (!inst) return DMLERR_DLL_NOT_INITIALIZED;
    // Reading the error also clears it, so a second call returns DMLERR_NO_ERROR until something
    // fails again.
    UINT e = inst->lastError;
    inst->lastError = DMLERR_NO_ERROR;
    return e;
}

HSZ DdeCreateStringHandle(DWORD instance, LPCSTR text, int) {
    if (!find(instance) || !text) return nullptr;
    return new StringHandle{text};
}

BOOL DdeFreeStringHandle(DWORD, HSZ handle) {
    delete static_cast<StringHandle*>(handle);
    return handle ? TRUE : FALSE;
}

DWORD DdeQueryString(DWORD, HSZ handle, LPSTR buffer, DWORD size, int) {
    auto* h = static_cast<StringHandle*>(handle);
    if (!h) return 0;
    // Cuts the text to size - 1 characters and a terminator, while the return value is the full
    // length: "world" into a buffer of 3 leaves "wo" and returns 5.
    if (buffer && size > 0) std::snprintf(buffer, size, "%s", h->text.c_str());
    return static_cast<DWORD>(h->text.size());
}

int DdeCmpStringHandles(HSZ a, HSZ b) {
    auto* x = static_cast<StringHandle*>(a);
    auto* y = static_cast<StringHandle*>(b);
    // Null sorts before any string, and two nulls are equal.
    if (!x || !y) return x == y ? 0 : (x ? 1 : -1);
    int c = strcasecmp(x->text.c_str(), y->text.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ, UINT command) {
    Instance* inst = find(instance);
    auto* name = static_cast<StringHandle*>(service);
    if (!inst || !name) return nullptr;
    std::string path = socketPath(name->text);
    if (command & DNS_UNREGISTER) {
        for (size_t i = 0; i < inst->services.size(); ++i) {
            Service& s = inst->services[i];
            // Matches by socket path, not by the text registered, so "Browser" can be unregistered
            // as "browser".
            if (s.path != path) continue;
            userUnwatchDescriptor(s.fd);
            close(s.fd);
            unlink(s.path.c_str());
            inst->services.erase(inst->services.begin() + static_cast<long>(i));
            return reinterpret_cast<HDDEDATA>(1);
        }
        return nullptr;
    }
    sockaddr_un a;
    if (!fillAddress(path, &a)) return inst->lastError = DMLERR_SYS_ERROR, nullptr;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return inst->lastError = DMLERR_SYS_ERROR, nullptr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        // A socket left by an instance that is gone is replaced; a live
        // one keeps its name.
        int live = errno == EADDRINUSE ? connectTo(path) : -1;
        // A refused connection means that the file exists but nothing listens on it, and only then
        // is it replaced. If bind failed for another reason, no connection was tried and errno
        // still holds that reason, so this also gives up.
        if (live >= 0 || errno != ECONNREFUSED) {
            if (live >= 0) close(live);
            close(fd);
            return inst->lastError = DMLERR_SYS_ERROR, nullptr;
        }
        unlink(path.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
            close(fd);
            return inst->lastError = DMLERR_SYS_ERROR, nullptr;
        }
    }
    // The context carries the id and not the Instance pointer, so onAccept can find out that the
    // instance has gone. From here on the socket file is this call's own, so a failure must remove
    // it as well.
    if (listen(fd, 8) < 0 ||
        userWatchDescriptor(fd, POLLIN, onAccept, reinterpret_cast<void*>(uintptr_t{instance})) !=
            0) {
        close(fd);
        unlink(path.c_str());
        return inst->lastError = DMLERR_SYS_ERROR, nullptr;
    }
    inst->services.push_back({name->text, path, fd});
    return reinterpret_cast<HDDEDATA>(1);
}

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, void*) {
    Instance* inst = find(instance);
    auto* s = static_cast<StringHandle*>(service);
    auto* t = static_cast<StringHandle*>(topic);
    if (!inst || !s || !t) return nullptr;
    std::string path = socketPath(s->text);
    std::string frame, answer;
    put32(frame, kKindConnect);
    putText(frame, t->text);
    if (!exchange(path, frame, &answer, kServerWaitMs)) {
        inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
        return nullptr;
    }
    Reader r{answer};
    // An answer too short to hold a number reads as 0 and is taken as a refusal.
    if (r.u32() != 1 || !r.ok) {
        inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
        return nullptr;
    }
    return new Conversation{path, t->text, instance};
}

BOOL DdeDisconnect(HCONV conv) {
    delete static_cast<Conversation*>(conv);
    return conv ? TRUE : FALSE;
}

HDDEDATA DdeClientTransaction(const BYTE* data, DWORD length, HCONV conv, HSZ item, UINT format,
                              UINT type, DWORD timeoutMs, DWORD* result) {
    auto* c = static_cast<Conversation*>(conv);
    auto* i = static_cast<StringHandle*>(item);
    // Cleared first, so the caller finds 0 on each path that fails before the flags are known.
    if (result) *result = 0;
    if (!c) return nullptr;
    Instance* inst = find(c->instance);
    std::string frame, answer;
    put32(frame, kKindTransaction);
    putText(frame, c->topic);
    put32(frame, type);
    put32(frame, format);
    putText(frame, i ? i->text : "");
    putText(frame, data ? std::string(reinterpret_cast<const char*>(data), length) : "");
    // TIMEOUT_ASYNC, 0xFFFFFFFF, lands in the upper half and becomes -1, which waits for the
    // answer without a deadline.
    int ms = timeoutMs > 0x7FFFFFFF ? -1 : static_cast<int>(timeoutMs);
    if (!exchange(c->path, frame, &answer, ms)) {
        // Covers each way the exchange can fail, a service that no longer listens included.
        if (inst) inst->lastError = DMLERR_DATAACKTIMEOUT;
        return nullptr;
    }
    Reader r{answer};
    uint32_t flags = r.u32();
    std::string bytes = r.text();
    if (!r.ok) return nullptr;
    if (type == XTYP_REQUEST) {
        // The flag, not the length, tells whether there is an answer: an empty result comes with
        // flag 1 and yields an empty handle. The caller frees the handle with DdeFreeDataHandle.
        if (!flags) {
            if (inst) inst->lastError = DMLERR_NOTPROCESSED;
            return nullptr;
        }
        return new DataHandle{std::vector<uint8_t>(bytes.begin(), bytes.end())};
    }
    if (result) *result = flags;
    if (!(flags & DDE_FACK)) {
        if (inst) inst->lastError = DMLERR_NOTPROCESSED;
        return nullptr;
    }
    // A mark of success, not a data handle; it must not go to DdeGetData or DdeFreeDataHandle.
    return reinterpret_cast<HDDEDATA>(1);
}

HDDEDATA DdeCreateDataHandle(DWORD, const BYTE* bytes, DWORD length, DWORD offset, HSZ, UINT,
                             UINT) {
    auto* d = new DataHandle{};
    // The bytes before offset are zero: offset 4 and length 3 give 7 bytes with the caller's data
    // in the last 3. With null bytes the whole block stays zero.
    d->bytes.assign(offset + length, 0);
    if (bytes) std::memcpy(d->bytes.data() + offset, bytes, length);
    return d;
}

DWORD DdeGetData(HDDEDATA data, BYTE* buffer, DWORD size, DWORD offset) {
    auto* d = static_cast<DataHandle*>(data);
    if (!d || offset > d->bytes.size()) return 0;
    DWORD n = static_cast<DWORD>(d->bytes.size() - offset);
    // A null buffer asks how much there is from offset on, whatever size says: 10 bytes at offset
    // 4 answer 6.
    if (!buffer) return n;
    if (n > size) n = size;
    std::memcpy(buffer, d->bytes.data() + offset, n);
    return n;
}

BOOL DdeFreeDataHandle(HDDEDATA data) {
    delete static_cast<DataHandle*>(data);
    return data ? TRUE : FALSE;
}
