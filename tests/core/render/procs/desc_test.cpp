/*
 * Builds shading procedures from one-line descriptions and checks the values, links and errors
 * that result. A directory holds the texts, and getProcByIdx turns the chosen one into an instance
 * on first use, reading a name followed by key=value words and key@n links to other entries. The
 * instance stays in its entry, so later calls and links share it and it goes away with the
 * directory. Errors reach the caller as a status and also through a shared list of reports, which
 * some tests clear between steps to count them.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/render/geom/shading_context.h"
#include "procs_fixture.h"

namespace vlr {
namespace {

using test::Reports;

// The parameter table ends at a null name. A colour takes 8 floats per sample, so sample 17 starts
// at float 136. A procedure without the parameter gives null, which the callers do not check.
float* colorOf(ProcInstance* p, int entry = 0) {
    for (ParamDescriptor* d = p->params; d->name; ++d)
        if (std::strcmp(d->name, "color") == 0)
            return static_cast<float*>(d->cell->storage) + 8 * entry;
    return nullptr;
}

// The answer -1 means the parameter is missing and cannot be confused with the values 0 and 1.
int16_t twosidedOf(ProcInstance* p) {
    for (ParamDescriptor* d = p->params; d->name; ++d)
        if (std::strcmp(d->name, "twosided") == 0) return *static_cast<int16_t*>(d->cell->storage);
    return -1;
}

TEST(DescToProc, DefaultsValuesAndIgnoredWords) {
    test::ProcEnv env;
    // Taken after the environment is set up, so the comparison at the end covers the directory and
    // its instances.
    int64_t before = getBytesCurrent();
    ProcDirectory* dir = test::directory(
        {"flat", "flat color=0,1,0,0.5 twosided=0 nokey unknown=7 shadowColor=1,1,1,1"});
    uint32_t mask = 0;
    ProcInstance* p = nullptr;
    ASSERT_EQ(getProcByIdx(dir, &env.view, 0, -1, &mask, &p), 0u);
    EXPECT_EQ(p->resultType, kResultColourArray);
    // Without a value the colour defaults to white, over the whole array up to sample 31.
    EXPECT_EQ(colorOf(p)[0], 1.0f);
    EXPECT_EQ(colorOf(p, 31)[3], 1.0f);
    EXPECT_EQ(twosidedOf(p), 1);
    EXPECT_EQ(mask, 0u);
    ASSERT_EQ(getProcByIdx(dir, &env.view, 1, -1, &mask, &p), 0u);
    EXPECT_EQ(colorOf(p, 17)[1], 1.0f);  // a constant fills every sample
    EXPECT_EQ(colorOf(p, 17)[3], 0.5f);
    EXPECT_EQ(twosidedOf(p), 0);
    EXPECT_EQ(mask, 0x8u | 0x400u);  // one-sided, transparent
    // The bare word, the unknown key and the parameter that flat does not have are passed over
    // without a report.
    EXPECT_TRUE(Reports::list().empty());
    libRelease(&dir->obj);
    EXPECT_EQ(getBytesCurrent(), before);
}

TEST(DescToProc, LinksRunBeforeTheOwner) {
    test::ProcEnv env;
    ProcDirectory* dir = test::directory({"flat color@1", "flat color=0,0,1,1", "flat color=@1"});
    uint32_t mask = 0;
    ProcInstance* p = nullptr;
    ASSERT_EQ(getProcByIdx(dir, &env.view, 0, -1, &mask, &p), 0u);
    // Entry 1 was not asked for; building entry 0 created it because of the link.
    ProcInstance* linked = dir->entries[1].instance;
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->obj.refCount, 2);  // its entry and the link
    EXPECT_EQ(p->linkFlags & 1, 1);
    ShadingContext* sc = newShadingContext(32);
    sc->viewRef = &env.view;
    // The tree is initialised before evaluation, and this reaches the linked procedure as well as
    // the owner.
    ASSERT_EQ(initShadTree(p, sc, 0), 0u);
    EXPECT_TRUE(linked->stateFlags & kProcPrepared);
    float out[4][8];
    ASSERT_EQ(procEvaluate(p, sc, out, 4), 0u);
    EXPECT_EQ(out[3][2], 1.0f);  // blue from the linked procedure
    EXPECT_EQ(out[3][0], 0.0f);
    // key=@n is a value, not a link.
    ASSERT_EQ(getProcByIdx(dir, &env.view, 2, -1, &mask, &p), 0u);
    for (ParamDescriptor* d = p->params; d->name; ++d) EXPECT_EQ(d->linked, nullptr);
    freeShadingContext(sc);
    libRelease(&dir->obj);
    EXPECT_TRUE(Reports::list().empty());
}

// A failed instance stays in its entry, marked kProcFailed. The second request therefore returns
// the same status without building or reporting again.
TEST(DescToProc, UnbuiltNameIsReportedOnceAsStubbedOut) {
    test::ProcEnv env;
    ProcDirectory* dir = test::directory({"velvet ka=0.5", "flat color@0"});
    uint32_t mask = 0;
    ProcInstance* p = nullptr;
    EXPECT_EQ(getProcByIdx(dir, &env.view, 0, -1, &mask, &p), rsLinkFailure);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->stateFlags & kProcFailed);
    ASSERT_EQ(Reports::list().size(), 1u);
    EXPECT_EQ(Reports::list()[0], rsAttrError | rsStubbedOut);
    EXPECT_EQ(getProcByIdx(dir, &env.view, 0, -1, &mask, &p), rsLinkFailure);
    EXPECT_EQ(Reports::list().size(), 1u);  // not reported again
    // A link to it fails too, with its own report.
    EXPECT_EQ(getProcByIdx(dir, &env.view, 1, -1, &mask, &p), rsLinkFailure);
    ASSERT_EQ(Reports::list().size(), 2u);
    EXPECT_EQ(Reports::list()[1], rsAttrError | rsLinkFailure);
    // The built-in lookup itself says which code it is.
    ProcInstance* q = procNewInstance(&env.view);
    EXPECT_EQ(findBuiltInProc(env.ctx, "velvet", q), rsUnknownShader);
    EXPECT_EQ(procCreateByName(env.ctx, "Flat", q), rsStubbedOut);  // names are exact
    q->obj.destroy(&q->obj);
    libRelease(&dir->obj);
}

TEST(DescToProc, Failures) {
    test::ProcEnv env;
    std::string many = "flat";
    // The name counts as the first word, so 31 fillers make 32 and twosided falls just outside.
    for (int i = 0; i < 31; ++i) many += " x=1";
    many += " twosided=0";  // the 33rd word
    ProcDirectory* dir =
        test::directory({"flat before@1", "flat", "", "   ", nullptr, many.c_str()});
    uint32_t mask = 0;
    ProcInstance* p = nullptr;
    const struct {
        const char* what;
        int32_t group;
        RenderStatus rc;
        RenderStatus report;
    } kCases[] = {
        {"link of another result type", 0, rsLinkFailure, rsAttrError | rsReturnTypeMismatch},
        {"empty text", 2, rsLinkFailure, rsAttrError | rsNullDescriptor},
        {"blank text", 3, rsLinkFailure, rsAttrError | rsNullDescriptor},
        {"null text", 4, rsNullDescriptor, 0},
        {"group beyond the entries", 6, rsBadAttrOffset, 0},
        {"negative group", -1, rsBadAttrOffset, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Reports::list().clear();
        EXPECT_EQ(getProcByIdx(dir, &env.view, c.group, -1, &mask, &p), c.rc);
        if (c.report) {
            ASSERT_EQ(Reports::list().size(), 1u);
            EXPECT_EQ(Reports::list()[0], c.report);
        } else {
            EXPECT_TRUE(Reports::list().empty());
        }
    }
    ASSERT_EQ(getProcByIdx(dir, &env.view, 5, -1, &mask, &p), 0u);
    EXPECT_EQ(twosidedOf(p), 1);  // words beyond the 32nd are not read
    EXPECT_EQ(getProcByIdx(nullptr, &env.view, 0, -1, &mask, &p), rsMissingAttrList);
    ProcDirEntry* e = nullptr;
    // Five entries allow indices 0 to 4. A refused index also leaves the output pointer null.
    ProcDirectory* five = procDirCreate(5, 0);
    EXPECT_EQ(getEntByIdx(five, 5, -1, &e), rsBadAttrOffset);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(getEntByIdx(five, 4, -1, &e), 0u);
    five->obj.destroy(&five->obj);
    libRelease(&dir->obj);
}

TEST(DescToProc, GroupTables) {
    test::ProcEnv env;
    char* texts[] = {copyString("flat"), copyString("flat"), copyString("flat twosided=0")};
    // A group is given by its first entry: group 1 starts at entry 1, so offset 1 within it is
    // entry 2. There are two groups, so group 2 is refused although an entry 2 exists.
    const int16_t groups[] = {0, 1};
    ProcDirectory* dir = procDirFromStrings(texts, 3, groups, 2);
    ProcDirEntry* e = nullptr;
    ASSERT_EQ(getEntByIdx(dir, 1, 1, &e), 0u);
    EXPECT_EQ(e, &dir->entries[2]);
    EXPECT_EQ(getEntByIdx(dir, 2, -1, &e), rsBadAttrOffset);
    ASSERT_EQ(procDirSetValue(dir, 1, 77), 0u);
    uint32_t v = 0;
    int32_t has = 0;
    ASSERT_EQ(procDirGetValue(dir, 1, &v, &has), 0u);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(v, 77u);
    dir->obj.destroy(&dir->obj);
}

TEST(DescToProc, CyclesAndLongChainsEndWithAStatus) {
    test::ProcEnv env;
    std::vector<std::string> chain;
    for (int i = 0; i < 200; ++i) chain.push_back("flat color@" + std::to_string(i + 1));
    chain.push_back("flat");
    std::vector<const char*> texts = {"flat color@0", "flat color@2", "flat color@1"};
    for (const auto& s : chain) texts.push_back(s.c_str());
    // Chain links are relative to the whole directory: shift them by 3.
    std::vector<std::string> shifted;
    // Entry 3 + i has to link to its successor 4 + i, so entry 3 starts a run of 200 links that
    // ends at the plain text in entry 203.
    for (int i = 0; i < 200; ++i) shifted.push_back("flat color@" + std::to_string(i + 4));
    // The pointers are taken after the vector is complete, since growing it could move the strings
    // and leave earlier pointers dangling.
    for (int i = 0; i < 200; ++i) texts[3 + i] = shifted[i].c_str();
    ProcDirectory* dir = test::directory(texts);
    uint32_t mask = 0;
    ProcInstance* p = nullptr;
    EXPECT_EQ(getProcByIdx(dir, &env.view, 0, -1, &mask, &p), rsLinkFailure);  // links to itself
    EXPECT_EQ(getProcByIdx(dir, &env.view, 1, -1, &mask, &p), rsLinkFailure);  // 1 -> 2 -> 1
    EXPECT_EQ(getProcByIdx(dir, &env.view, 3, -1, &mask, &p), rsLinkFailure);  // too deep
    EXPECT_FALSE(Reports::list().empty());
    // A shorter chain within the limit is fine.
    Reports::list().clear();
    // From entry 180 to entry 203 there are 23 links, which is within the depth allowed.
    EXPECT_EQ(getProcByIdx(dir, &env.view, 180, -1, &mask, &p), 0u);
    EXPECT_TRUE(Reports::list().empty());
    libRelease(&dir->obj);
}

TEST(DescToProc, AStopAnswerDestroysTheInstance) {
    test::ProcEnv env;
    // The report handler's answer of 1 asks to stop: the status then carries the extra bits
    // 0x60000000, and the instance is destroyed instead of being kept in its entry as a failed
    // one.
    Reports::answer() = 1;
    ProcDirectory* dir = test::directory({"nosuch"});
    uint32_t mask = 0;
    ProcInstance* p = nullptr;
    RenderStatus rc = getProcByIdx(dir, &env.view, 0, -1, &mask, &p);
    EXPECT_EQ(rc, rsAttrError | rsStubbedOut | 0x60000000u);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(dir->entries[0].instance, nullptr);
    libRelease(&dir->obj);
}

}  // namespace
}  // namespace vlr
