// Test fixture: one interpreter per test, output captured in memory, and a
// runner that gives back the result code, the operand stack in "==" form
// (bottom first, one space between objects) and what the program printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/postscript/ps_internal.h"
#include "core/postscript/psinterp.h"

struct PsRun {
    int32_t rc;
    std::string stack;
    std::string out;
};

class PsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(psInit(&params_), -1);
        open();
    }
    void TearDown() override {
        psTerminate();
        closeOut();
        psSetStepLimit(0, nullptr, nullptr);
    }

    PsRun run(const std::string& text, int32_t flags = psRunText) {
        const int32_t rc = psInterpret(text.data(), static_cast<int32_t>(text.size()), flags);
        PsRun r{rc, stackText(), output()};
        return r;
    }

    // Runs each case in a fresh interpreter and compares result code, stack
    // and output (output only when the case gives one).
    struct Case {
        const char* text;
        const char* stack;
        int32_t rc = 0;
        const char* out = nullptr;
    };
    template <size_t N>
    void expectCases(const Case (&cases)[N]) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            fresh();
            const PsRun r = run(c.text);
            EXPECT_EQ(r.rc, c.rc);
            EXPECT_EQ(r.stack, c.stack);
            if (c.out != nullptr) {
                EXPECT_EQ(r.out, c.out);
            }
        }
    }

    void fresh() {
        psTerminate();
        ASSERT_EQ(psInit(&params_), -1);
        for (int32_t i = 1; i <= 2; ++i) gPsFiles[i].fp = out_;
    }

    static std::string stackText() {
        char* buf = nullptr;
        size_t size = 0;
        FILE* f = open_memstream(&buf, &size);
        gPs.quietWrites = true;
        for (int32_t i = 0; i < gPs.osCount; ++i) psPrintSyntax(f, &gPs.os[i], 0, i > 0);
        gPs.quietWrites = false;
        std::fclose(f);
        std::string s(buf, size);
        std::free(buf);
        return s;
    }

    std::string output() {
        std::fflush(out_);
        std::string s(outBuf_, outSize_);
        std::fclose(out_);
        std::free(outBuf_);
        open();
        return s;
    }

    PsInitParams params_{};  // a subclass may describe a page device here

  private:
    void open() {
        outBuf_ = nullptr;
        outSize_ = 0;
        out_ = open_memstream(&outBuf_, &outSize_);
        gPsStdout = out_;
        for (int32_t i = 1; i <= 2; ++i) gPsFiles[i].fp = out_;
    }
    void closeOut() {
        gPsStdout = nullptr;
        std::fclose(out_);
        std::free(outBuf_);
        out_ = nullptr;
    }

    FILE* out_ = nullptr;
    char* outBuf_ = nullptr;
    size_t outSize_ = 0;
};
