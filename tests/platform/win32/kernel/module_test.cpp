// Modules load by plain, library and Windows-style names from the program
// directory, symbols resolve by plain and decorated names, and what is
// missing fails cleanly with the Win32 error.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32.h"

namespace {

// Builds the string from the returned length, so a failed call that returns 0 gives an empty name.
// A null handle yields the path of the running program, which the last test relies on.
std::string fileOf(HMODULE m) {
    char buf[MAX_PATH];
    DWORD n = GetModuleFileName(m, buf, sizeof buf);
    return std::string(buf, n);
}

TEST(Modules, LoadByPlainLibraryAndWindowsNames) {
    const struct {
        const char* name;
        const char* file;  // the file it must come from
    } kCases[] = {
        {"krnplain", "/krnplain.so"},
        {"krnmod", "/libkrnmod.so"},
        {"KRNMOD.DLL", "/libkrnmod.so"},
        {"KrnPlain.dll", "/krnplain.so"},
        {"krnplain.so", "/krnplain.so"},
        {VLX_BINARY_DIR "/tests/libkrnmod.so", "/libkrnmod.so"},
        {VLX_BINARY_DIR "\\tests\\krnplain.so", "/krnplain.so"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        HMODULE m = LoadLibrary(c.name);
        ASSERT_NE(m, nullptr);
        std::string file = fileOf(m);
        // Compares just the tail, since the folder depends on the build. The slash that opens the
        // expected name makes the whole file name count: "/krnplain.so" would not match a path
        // ending in "libkrnplain.so".
        EXPECT_EQ(file.substr(file.size() - std::string(c.file).size()), c.file);
        // Looked up before FreeLibrary, while the module is sure to be loaded. GetModuleHandle
        // takes no reference of its own, so one FreeLibrary balances the one LoadLibrary.
        EXPECT_EQ(GetModuleHandle(c.name), m);
        EXPECT_TRUE(FreeLibrary(m));
    }
}

TEST(Modules, SymbolsResolveByPlainAndDecoratedNames) {
    HMODULE m = LoadLibrary("krnmod");
    ASSERT_NE(m, nullptr);
    // The test module exports bare C names, so the lookup has to drop the stdcall decoration: a
    // leading underscore, then "@" and the bytes of arguments. Two 4-byte ints make "@8".
    auto version = reinterpret_cast<int (*)()>(GetProcAddress(m, "_krnModVersion@0"));
    auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(m, "_krnModAdd@8"));
    ASSERT_NE(version, nullptr);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(version(), 7);
    EXPECT_EQ(add(2, 40), 42);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "krnModAdd")),
              reinterpret_cast<void*>(add));
    // The last three names have a malformed decoration: no digits after "@", a letter after them,
    // and no name at all. Two of them contain a real function's name, so cutting blindly at "@"
    // would wrongly find it.
    for (const char* missing :
         {"krnModNone", "_krnModNone@4", "_krnModAdd@", "krnModAdd@8x", "_@4"}) {
        SCOPED_TRACE(missing);
        // Cleared so that the code read below comes from this lookup and not from an earlier one.
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(m, missing), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(1)), nullptr);  // no ordinals
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Modules, MissingModuleFailsCleanly) {
    // The path with folders ends in the name of a module that does exist, so its folder must not
    // be ignored in the search.
    for (const char* name : {"nosuchmodule", "nosuchmodule.dll", "/no/such/dir/krnmod.so", ""}) {
        SCOPED_TRACE(name);
        SetLastError(0);
        EXPECT_EQ(LoadLibrary(name), nullptr);
        EXPECT_NE(GetLastError(), 0u);
    }
    EXPECT_EQ(LoadLibrary("nosuchmodule"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandle("krnmod_never_loaded"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Modules, ExecutableNameAndProgramDirectory) {
    std::string exe = fileOf(nullptr);
    EXPECT_EQ(exe, fileOf(GetModuleHandle(nullptr)));
    EXPECT_EQ(exe, std::string(VLX_BINARY_DIR) + "/tests/win32_kernel_test");
    char dir[MAX_PATH];
    ASSERT_GT(kernelProgramDirectory(dir, sizeof dir), 0u);
    EXPECT_EQ(std::string(dir), std::string(VLX_BINARY_DIR) + "/tests/");
    // A short buffer gets a cut, terminated name and the buffer's size.
    char small[8];
    // Eight bytes hold seven characters and the terminator, yet the call returns 8. A result equal
    // to the size is how a caller recognises a cut name.
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(std::string(small), exe.substr(0, 7));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Unlike GetModuleFileName, this call gives 0 for a short buffer instead of a cut path.
    EXPECT_EQ(kernelProgramDirectory(small, sizeof small), 0u);
}

}  // namespace
