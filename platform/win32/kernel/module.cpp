// Module handles over the dynamic loader: a module handle is the handle
// dlopen gives, so symbols and resources of that module can be found again.
// Module names of the Windows program ("filtbay32", "BREDDRAW.DLL") map to
// shared objects of the program directory.
#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/win32/kernel/error.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/path.h"
#include "platform/win32/kernel/resource.h"

namespace {

bool endsWithNoCase(const std::string& s, const char* tail) {
    size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// The files a module name may stand for, most exact first.
std::vector<std::string> candidates(LPCSTR fileName) {
    std::string name = fileName;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.find('/') != std::string::npos) return {name};
    char dirBuf[4096];
    std::string dir = kernelProgramDirectory(dirBuf, sizeof dirBuf) ? dirBuf : "./";
    std::vector<std::string> out;
    std::string base = name;
    if (endsWithNoCase(base, ".dll")) base.resize(base.size() - 4);
    if (base != name || name.find('.') == std::string::npos) {
        out.push_back(dir + base + ".so");
        out.push_back(dir + "lib" + base + ".so");
    } else {
        out.push_back(dir + name);  // a file name with its own extension (.vlx, .8bf, .so)
    }
    // The same names in any case: the Windows names are written in mixed case.
    std::vector<std::string> wanted;
    for (const std::string& c : out) wanted.push_back(c.substr(dir.size()));
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            for (const std::string& w : wanted)
                if (strcasecmp(e->d_name, w.c_str()) == 0 && w != e->d_name)
                    out.push_back(dir + e->d_name);
        closedir(d);
    }
    return out;
}

HMODULE openFirst(LPCSTR fileName, int flags) {
    for (const std::string& path : candidates(fileName))
        if (void* h = dlopen(path.c_str(), flags)) return static_cast<HMODULE>(h);
    return nullptr;
}

// "_name@12" -> "name"; an undecorated name gives "".
std::string undecorate(const char* name) {
    std::string s = name;
    size_t at = s.rfind('@');
    if (s.size() < 3 || s[0] != '_' || at == std::string::npos || at < 2 || at + 1 == s.size())
        return {};
    for (size_t i = at + 1; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return {};
    return s.substr(1, at - 1);
}

}  // namespace

HMODULE GetModuleHandle(LPCSTR moduleName) {
    if (!moduleName) return static_cast<HMODULE>(dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD));
    HMODULE h = openFirst(moduleName, RTLD_LAZY | RTLD_NOLOAD);
    if (h)
        dlclose(h);  // RTLD_NOLOAD counted a reference; GetModuleHandle takes none
    else
        SetLastError(ERROR_MOD_NOT_FOUND);
    return h;
}

HMODULE LoadLibrary(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HMODULE h = openFirst(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!h) SetLastError(ERROR_MOD_NOT_FOUND);
    return h;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (!module || !procName || IS_INTRESOURCE(procName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* sym = dlsym(module, procName);
    if (!sym) {
        std::string plain = undecorate(procName);
        if (!plain.empty()) sym = dlsym(module, plain.c_str());
    }
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

BOOL FreeLibrary(HMODULE module) {
    if (!module || dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    resourceModuleFreed();
    return TRUE;
}
