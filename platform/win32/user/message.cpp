// The message queue of the one thread: posted and input messages in arrival
// order, then the quit request, then paints, then due timers; and the one
// wait that sleeps on the display, the watched descriptors and the next
// timer together. Holds: a timer has at most one WM_TIMER pending (it is
// made when fetched, never queued); WM_PAINT is made while a window has an
// update area.
#include "platform/win32/user/input.h"
#include "platform/win32/user/user_internal.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/headless.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <strings.h>

namespace {

// due is a time on the userNow clock, which wraps at 32 bits. Compare it by the sign of a
// difference and not directly.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    uint32_t interval;
    uint32_t due;
    TIMERPROC proc;
};

struct Watch {
    int fd;
    int events;
    UserFdCallback cb;
    void* ctx;
};

// Holds posted and input messages only. Quit, paint and timer messages are made up by fetch when
// nothing here matches.
std::deque<MSG> gQueue;
std::vector<Timer> gTimers;
std::vector<Watch> gWatches;
// A flag instead of a queued message, so that messages already posted are delivered before the
// quit.
bool gQuit = false;
int gQuitCode = 0;
UINT_PTR gNextTimerId = 1;
// Added to the real clock by userNow. Raising it makes timers come due without waiting.
uint32_t gClockOffset = 0;
// The last message fetch gave out, including one that was merely peeked at; GetMessagePos and
// GetMessageTime answer from it.
MSG gLast = {};
std::vector<std::string> gRegistered;
HeadlessIdleHook gIdleHook = nullptr;
void* gIdleContext = nullptr;
int gInSend = 0;

uint32_t monoMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Cut to 32 bits, so it starts again at 0 after about 49.7 days. The code that compares times
    // allows for this.
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

bool matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
    // A window filter also lets through messages for windows inside it, while a null one lets
    // through everything.
    if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

// Parents before children; among siblings the lowest first, so that what
// lies on top is painted last.
Window* findPaint(Window* w, HWND filter) {
    // The desktop is never painted itself, but its children are searched. A hidden or minimized
    // window rules out everything inside it as well.
    if (w != gDesktop && (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE))) return nullptr;
    if (w != gDesktop && (w->hasUpdate || w->ncDirty || w->internalPaint)) {
        if (!filter || hwndOf(w) == filter || IsChild(filter, hwndOf(w))) return w;
    }
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Window* p = findPaint(*it, filter)) return p;
    return nullptr;
}

Timer* dueTimer(HWND filter, uint32_t now) {
    Timer* best = nullptr;
    for (Timer& t : gTimers) {
        if (filter && t.hwnd != filter) continue;
        // The signed difference works across the wrap: with now = 5 and due = 0xFFFFFFFB the
        // result is 10, so the timer is due. Among several, the one longest overdue wins, which
        // keeps a fast timer from starving the others.
        if (static_cast<int32_t>(now - t.due) < 0) continue;
        if (!best || static_cast<int32_t>(t.due - best->due) < 0) best = &t;
    }
    return best;
}

void runWatches(int timeoutMs) {
    const DisplayBackend* be = backendCurrent();
    // Presenting writes to the display, and while a write waits the display
    // library reads what the server sent into a queue of its own, where the
    // descriptor no longer shows it: a click would then wait for the next
    // event. Such events are taken in first, and a wait they gave messages
    // to is not made.
    if (be) {
        const size_t queued = gQueue.size();
        be->pumpEvents();
        if (gQueue.size() != queued) timeoutMs = 0;
    }
    std::vector<pollfd> fds;
    int beFd = be ? be->eventFd() : -1;
    // The display goes first when it has a descriptor. The index i below starts at 1 in that case
    // to step over it.
    if (beFd >= 0) fds.push_back({beFd, POLLIN, 0});
    for (const Watch& w : gWatches) fds.push_back({w.fd, static_cast<short>(w.events), 0});
    if (fds.empty() && timeoutMs < 0) timeoutMs = 1000;  // nothing can wake us: look again later
    int n = poll(fds.data(), fds.size(), timeoutMs);
    if (be) be->pumpEvents();
    // Covers the timeout as well as an interrupted wait. The callers loop and look at the queue
    // again, so neither needs handling here.
    if (n <= 0) return;
    size_t i = beFd >= 0 ? 1 : 0;
    // A copy, because callbacks may add or remove watches while the loop runs. It has to be in the
    // same order as fds, since i pairs the two by place.
    std::vector<Watch> ws = gWatches;
    for (const Watch& w : ws) {
        short re = fds[i++].revents;
        if (!re) continue;
        // An earlier callback in this round may have stopped this watch, and its context may be
        // gone by now.
        bool still = std::any_of(gWatches.begin(), gWatches.end(),
                                 [&](const Watch& x) { return x.fd == w.fd; });
        if (still) w.cb(w.fd, re, w.ctx);
    }
}

// Takes the next message; false when there is none now.
bool fetch(MSG* out, HWND hwnd, UINT first, UINT last, bool remove) {
    userInit();
    if (const DisplayBackend* be = backendCurrent()) be->pumpEvents();
    for (auto it = gQueue.begin(); it != gQueue.end();) {
        if (it->hwnd == userKeyTarget()) {
            it->hwnd = userResolveKeyTarget();
            if (!it->hwnd) {
                it = gQueue.erase(it);  // nobody has the keyboard
                continue;
            }
        }
        if (!matches(*it, hwnd, first, last)) {
            ++it;
            continue;
        }
        *out = *it;
        // A peek leaves the message queued and the key state as it was; the state moves on only
        // when the message is really taken.
        if (remove) {
            gQueue.erase(it);
            userKeyStateRetrieved(*out);
        }
        gLast = *out;
        return true;
    }
    // Looked at after the queue, and regardless of the window filter. Taking the quit clears it,
    // which is why nested loops post it again.
    if (gQuit && (first == 0 || (WM_QUIT >= first && WM_QUIT <= last))) {
        *out = {nullptr, WM_QUIT, static_cast<WPARAM>(gQuitCode), 0, userNow(), {0, 0}};
        if (remove) gQuit = false;
        gLast = *out;
        return true;
    }
    bool wantPaint = (first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last);
    if (wantPaint) {
        // Taking a WM_PAINT removes nothing: the same window is found again until it is validated
        // or DispatchMessage clears its flags.
        if (Window* w = findPaint(gDesktop, hwnd)) {
            *out = {hwndOf(w), WM_PAINT, 0, 0, userNow(), {0, 0}};
            gLast = *out;
            return true;
        }
    }
    bool wantTimer = (first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last);
    if (wantTimer) {
        uint32_t now = userNow();
        if (Timer* t = dueTimer(hwnd, now)) {
            *out = {t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), now, {0, 0}};
            // Counted from now and not from the old due time, so missed periods are not made up. A
            // timer of 100 ms due at 1000 but fetched at 1350 fires once and is next due at 1450.
            // A peek leaves it due.
            if (remove) t->due = now + t->interval;
            gLast = *out;
            return true;
        }
    }
    return false;
}

int nextTimeout() {
    // -1 makes poll wait without limit. A timer already overdue gives a negative difference, which
    // becomes 0 below so that it is not taken for that.
    if (gTimers.empty()) return -1;
    uint32_t now = userNow();
    int32_t best = INT32_MAX;
    for (const Timer& t : gTimers) best = std::min(best, static_cast<int32_t>(t.due - now));
    return std::max(0, best);
}

}  // namespace

uint32_t userNow() {
    return monoMs() + gClockOffset;
}

void headlessAdvanceClock(uint32_t ms) {
    gClockOffset += ms;
}

void headlessSetIdleHook(HeadlessIdleHook hook, void* context) {
    gIdleHook = hook;
    gIdleContext = context;
}

bool userRunIdleHook() {
    // The result says whether a hook is set, not whether it did anything. The waiting functions
    // use it to keep their sleeps short.
    if (!gIdleHook) return false;
    gIdleHook(gIdleContext);
    return true;
}

void userPostInput(const MSG& m) {
    // The message is stored as it comes, with the time and position its maker gave it, whereas
    // PostMessage fills these in itself.
    gQueue.push_back(m);
}

void userInputDropQueuedMoves() {
    gQueue.erase(std::remove_if(gQueue.begin(), gQueue.end(),
                                [](const MSG& m) {
                                    return m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE;
                                }),
                 gQueue.end());
}

void userPurgeWindow(HWND hwnd) {
    // Drops everything still waiting for the window, then its timers, so that fetch cannot give
    // out a message for it afterwards.
    gQueue.erase(std::remove_if(gQueue.begin(), gQueue.end(),
                                [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                 gQueue.end());
    gTimers.erase(std::remove_if(gTimers.begin(), gTimers.end(),
                                 [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                  gTimers.end());
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    for (;;) {
        if (fetch(msg, hwnd, first, last, true)) return msg->message != WM_QUIT;
        // Whatever was drawn must reach the screen before the thread goes to sleep, which could
        // last until the next input.
        userFlushPresent();
        if (userRunIdleHook()) {
            // The hook may have posted something, so the queue is checked before waiting. The wait
            // is then at most 1 ms, so that the hook soon gets another turn.
            if (fetch(msg, hwnd, first, last, true)) return msg->message != WM_QUIT;
            int t = nextTimeout();
            runWatches(t < 0 ? 1 : std::min(t, 1));
            continue;
        }
        runWatches(nextTimeout());
    }
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    if (fetch(msg, hwnd, first, last, (remove & PM_REMOVE) != 0)) return TRUE;
    userFlushPresent();
    // A timeout of 0 collects input and runs the callbacks of ready descriptors without sleeping;
    // the second fetch then sees what they brought.
    runWatches(0);
    return fetch(msg, hwnd, first, last, (remove & PM_REMOVE) != 0);
}

BOOL WaitMessage() {
    MSG m;
    // Fetched without removal, so the message is still there for the GetMessage that follows.
    while (!fetch(&m, nullptr, 0, 0, false)) {
        userFlushPresent();
        if (userRunIdleHook()) {
            if (fetch(&m, nullptr, 0, 0, false)) break;
            runWatches(1);
            continue;
        }
        runWatches(nextTimeout());
    }
    return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD, const HANDLE*, BOOL, DWORD ms, DWORD) {
    MSG m;
    uint32_t start = userNow();
    while (!fetch(&m, nullptr, 0, 0, false)) {
        userFlushPresent();
        uint32_t spent = userNow() - start;
        if (ms != INFINITE && spent >= ms) return WAIT_TIMEOUT;
        int t = nextTimeout();
        int left = ms == INFINITE ? -1 : static_cast<int>(ms - spent);
        // Sleeps until the nearer of the next timer and the end of the wait. With ms = 100, 30
        // spent and a timer in 50, left is 70 and t stays 50; without timers t becomes 70. Both
        // are -1 when nothing limits the wait.
        if (t < 0 || (left >= 0 && left < t)) t = left;
        if (userRunIdleHook()) t = std::min(t < 0 ? 1 : t, 1);
        runWatches(t);
    }
    return WAIT_OBJECT_0;
}

DWORD GetQueueStatus(UINT flags) {
    DWORD bits = 0;
    for (const MSG& m : gQueue) {
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
            bits |= QS_KEY;
        else if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE)
            bits |= QS_MOUSEMOVE;
        else if ((m.message >= WM_LBUTTONDOWN && m.message <= WM_MOUSELAST) ||
                 (m.message >= WM_NCLBUTTONDOWN && m.message <= WM_NCMBUTTONDBLCLK))
            bits |= QS_MOUSEBUTTON;
        else
            bits |= QS_POSTMESSAGE;
    }
    // The desktop is tested because this function, unlike fetch, does not call userInit first.
    if (gDesktop && findPaint(gDesktop, nullptr)) bits |= QS_PAINT;
    if (dueTimer(nullptr, userNow())) bits |= QS_TIMER;
    bits &= flags;
    // The high word is for what is waiting and the low word for what is new. No difference is
    // tracked, so both carry the same bits.
    return (bits << 16) | bits;
}

BOOL TranslateMessage(const MSG* msg);  // input.cpp

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // A timer with a callback bypasses the window procedure, so it also works for timers that have
    // no window.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    Window* w = winFromHandle(msg->hwnd);
    if (!w) return 0;
    LRESULT r = CallWindowProc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
    // Looked up again, because the procedure may have destroyed the window while painting.
    if (msg->message == WM_PAINT && (w = winFromHandle(msg->hwnd)) != nullptr) {
        // A procedure that did not validate would get WM_PAINT forever.
        if (w->hasUpdate || w->ncDirty || w->internalPaint) ValidateRect(msg->hwnd, nullptr);
        w->ncDirty = false;
        w->internalPaint = false;
    }
    return r;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    userInit();
    // A null window is allowed and queues a message for the thread itself; a handle that no longer
    // resolves is refused.
    if (hwnd && hwnd != HWND_BROADCAST && !winFromHandle(hwnd)) return FALSE;
    POINT pt;
    GetCursorPos(&pt);
    gQueue.push_back({hwnd, msg, wParam, lParam, userNow(), pt});
    return TRUE;
}

BOOL PostThreadMessage(DWORD, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PostMessage(nullptr, msg, wParam, lParam);
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    ++gInSend;
    // Calls the procedure directly and returns its answer, passing by the queue. The message
    // therefore runs ahead of everything posted.
    LRESULT r = CallWindowProc(w->proc, hwnd, msg, wParam, lParam);
    --gInSend;
    return r;
}

BOOL InSendMessage() {
    return FALSE;
}

void PostQuitMessage(int exitCode) {
    gQuit = true;
    gQuitCode = exitCode;
}

DWORD GetMessagePos() {
    return static_cast<DWORD>(MAKELONG(gLast.pt.x, gLast.pt.y));
}
LONG GetMessageTime() {
    return static_cast<LONG>(gLast.time);
}
DWORD GetCurrentThreadId() {
    return 1;
}

UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || !*name) return 0;
    // The place in the list is the message number, so entries must not be removed or reordered:
    // the first name gets 0xC000, the second 0xC001. Names that differ only in case share a
    // number.
    for (size_t i = 0; i < gRegistered.size(); ++i)
        if (strcasecmp(gRegistered[i].c_str(), name) == 0) return static_cast<UINT>(0xC000 + i);
    gRegistered.push_back(name);
    return static_cast<UINT>(0xC000 + gRegistered.size() - 1);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    userInit();
    if (hwnd && !winFromHandle(hwnd)) return 0;
    // The system's limits: at least 10 ms, at most 0x7FFFFFFF.
    uint32_t interval = std::clamp<uint32_t>(elapseMs, 10, 0x7FFFFFFF);
    for (Timer& t : gTimers) {
        // Setting an existing timer restarts it instead of adding a second one. Without a window
        // it must be named by its nonzero id.
        if (t.hwnd == hwnd && t.id == id && (hwnd || id)) {
            t.interval = interval;
            t.due = userNow() + interval;
            t.proc = proc;
            return hwnd ? 1 : id;
        }
    }
    // A new timer without a window gets an id made here, the first being 0x7F01, whatever id the
    // caller passed. KillTimer needs that returned value.
    if (!hwnd) id = 0x7F00 + gNextTimerId++;
    gTimers.push_back({hwnd, id, interval, userNow() + interval, proc});
    // Zero would mean failure, so a window's timer with id 0 reports 1.
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto it = std::find_if(gTimers.begin(), gTimers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == gTimers.end()) return FALSE;
    gTimers.erase(it);
    // A fetched but undispatched WM_TIMER of it is dropped too.
    gQueue.erase(std::remove_if(gQueue.begin(), gQueue.end(),
                                [&](const MSG& m) {
                                    return m.message == WM_TIMER && m.hwnd == hwnd &&
                                           m.wParam == id;
                                }),
                 gQueue.end());
    return TRUE;
}

int32_t userWatchDescriptor(int fd, int events, UserFdCallback callback, void* context) {
    if (fd < 0 || !callback) return -1;
    for (const Watch& w : gWatches)
        if (w.fd == fd) return -1;
    gWatches.push_back({fd, events, callback, context});
    return 0;
}

void userUnwatchDescriptor(int fd) {
    gWatches.erase(std::remove_if(gWatches.begin(), gWatches.end(),
                                  [fd](const Watch& w) { return w.fd == fd; }),
                   gWatches.end());
}

void headlessPump() {
    MSG m;
    int guard = 0;
    // Runs until nothing is ready, without waiting for timers or input. The limit ends the loop if
    // handlers keep making new messages, for example a window that invalidates itself on each
    // paint.
    while (fetch(&m, nullptr, 0, 0, true) && guard++ < 100000) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    userFlushPresent();
}

void userModalLoop(HWND dialog, const bool* done) {
    MSG m;
    // Tested between messages, so done has to be set by something a message sets off, such as a
    // button's handler.
    while (!*done) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(m.wParam));  // the outer loop sees it too
            break;
        }
        // The dialog may be destroyed before done is set. Keys it uses for navigation are handled
        // here and must not be dispatched a second time.
        if (dialog && winFromHandle(dialog) && IsDialogMessage(dialog, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

void userPostFront(const MSG& m) {
    // Goes ahead of everything queued, so it is the next message an unfiltered fetch gives out.
    gQueue.push_front(m);
}

bool userRunIdleHookSet() {
    return gIdleHook != nullptr;
}
