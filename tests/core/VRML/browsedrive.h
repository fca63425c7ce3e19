// The whole program run in the test process, headless, for the world
// browser's tests: steps run on idle turns and each may wait (return false)
// until what it expects has happened; peers on loopback (python3's HTTP
// server, a scripted socket server, pyftpdlib) are started on free ports
// and stopped by their process id.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/app/appmain.h"
#include "core/ui/appstate.h"
#include "core/ui/mainwin.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace browse {

// The test program's temporary folder, removed with all it holds when the
// program exits (children that exec or _exit leave it alone).
inline std::string tempRoot() {
    static std::string root = [] {
        char t[] = "/tmp/vlx_browse_XXXXXX";
        std::string made = mkdtemp(t) ? t : "/tmp";
        static pid_t owner = getpid();
        static std::string path = made;
        if (made != "/tmp")
            atexit([] {
                if (getpid() == owner) {
                    std::error_code ec;
                    std::filesystem::remove_all(path, ec);
                }
            });
        return made;
    }();
    return root;
}

inline std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// A step: true when done; false to be asked again on the next idle turn.
using Step = std::function<bool()>;

class Run {
  public:
    explicit Run(std::vector<Step> steps, double seconds = 30)
        : steps_(std::move(steps)), limit_(seconds) {}

    // The program's exit code; timedOut() tells a run that had to be cut.
    int32_t run(const char* cmdLine = "") {
        static bool first = true;
        start_ = std::chrono::steady_clock::now();
        headlessSetIdleHook(&Run::idle, this);
        std::string line = cmdLine;
        HINSTANCE self = GetModuleHandle(nullptr);
        int32_t code = appMain(self, first ? nullptr : self, line.data(), SW_SHOW);
        first = false;
        headlessSetIdleHook(nullptr, nullptr);
        return code;
    }
    bool timedOut() const { return timedOut_; }
    size_t stepsDone() const { return next_; }

  private:
    static void idle(void* context) {
        auto* r = static_cast<Run*>(context);
        double spent =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - r->start_).count();
        if (appGetModalWord()) {
            // A box is up: the user reads it and presses OK.
            if (HWND box = GetActiveWindow()) PostMessage(box, WM_COMMAND, IDOK, 0);
            return;
        }
        if (r->closing_) {
            if (spent > r->limit_ + 5) PostQuitMessage(99);
            return;
        }
        if (spent > r->limit_) {
            r->timedOut_ = true;
            r->close();
            return;
        }
        if (r->next_ < r->steps_.size()) {
            if (r->steps_[r->next_]()) r->next_++;
            return;
        }
        r->close();
    }
    void close() {
        closing_ = true;
        if (HWND top = appGetTopWindow()) PostMessage(top, WM_CLOSE, 0, 0);
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    double limit_;
    bool timedOut_ = false;
    bool closing_ = false;
    std::chrono::steady_clock::time_point start_;
};

// A python3 program started in the background; its first output line is
// read (the port it listens on). Stopped by its process id.
class Peer {
  public:
    Peer(const std::string& script, const std::vector<std::string>& args, const std::string& log) {
        int out[2];
        if (pipe(out) < 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) dup2(fd, 2);
            close(out[0]);
            std::vector<char*> argv;
            // Debian's python3, whose packages (pyftpdlib) the setup installs.
            argv.push_back(const_cast<char*>("/usr/bin/python3"));
            argv.push_back(const_cast<char*>("-c"));
            argv.push_back(const_cast<char*>(script.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv("/usr/bin/python3", argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        port_ = std::atoi(line.c_str());
    }
    ~Peer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    int port() const { return port_; }
    bool ok() const { return pid_ > 0 && port_ > 0; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// python3's HTTP server over a folder, on a free port of loopback; each
// request is logged to the log file.
inline const char* kHttpServer = R"(
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

// A socket server that answers every connection by a scenario: what the
// HEAD gets and what the GET gets. The body is argv[2].
inline const char* kScriptedServer = R"(
import socket, sys, threading, time
mode, body = sys.argv[1], sys.argv[2].encode()
srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(('127.0.0.1', 0))
srv.listen(8)
print(srv.getsockname()[1], flush=True)
def answer(c):
    data = b''
    while b'\r\n' not in data:
        chunk = c.recv(1024)
        if not chunk: break
        data += chunk
    head = data.startswith(b'HEAD')
    if mode == 'silent':
        time.sleep(60); return
    if mode == 'early':
        return
    if mode == 'v11':
        c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n' % len(body) if head else body)
    elif mode == 'long':
        n = body.index(b'#END')
        c.sendall(b'HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n' % n if head else body)
    elif mode == 'short':
        c.sendall(b'HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n' % (len(body) + 500) if head else body)
    elif mode == 'missing':
        c.sendall(b'HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n')
    elif mode == 'hugeheader':
        c.sendall(b'HTTP/1.0 200 OK\r\n' + b'X-Filler: ' + b'x' * 3000 + b'\r\n\r\n')
    elif mode == 'endless':
        if head:
            c.sendall(b'HTTP/1.0 200 OK\r\n\r\n')
        else:
            c.sendall(body)
            while True: c.sendall(b'# endless filler ' * 60 + b'\n')
    elif mode == 'emptyget':
        if head: c.sendall(b'HTTP/1.0 200 OK\r\n\r\n')
    elif mode == 'hugelength':
        c.sendall(b'HTTP/1.0 200 OK\r\nContent-Length: 3000000000\r\n\r\n' if head else body)
    elif mode == 'nolength':
        c.sendall(b'HTTP/1.0 200 OK\r\n\r\n' if head else body)
while True:
    c, _ = srv.accept()
    def run(c=c):
        try: answer(c)
        finally: c.close()
    threading.Thread(target=run, daemon=True).start()
)";

// pyftpdlib on a free port, one user with a password and a home folder.
inline const char* kFtpServer = R"(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
auth = DummyAuthorizer()
auth.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm='elradfmw')
handler = FTPHandler
handler.authorizer = auth
handler.passive_ports = None
server = FTPServer(('127.0.0.1', 0), handler)
print(server.address[1], flush=True)
server.serve_forever()
)";

// Lines of a log that contain a text.
inline int countLines(const std::string& log, const std::string& text) {
    int n = 0;
    std::istringstream in(readFile(log));
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace browse
