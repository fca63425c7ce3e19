// The host library's exports, loaded by name as the core loads them.
#include <cfenv>

#include "bridges/filtbay32/filtbay32.h"
#include "plugtest.h"

namespace {

// Loads the library and looks up its six exports for as long as the object lives. The pointer
// types come from the header's declarations, so a changed signature there changes the calls here
// too.
struct Host {
    HMODULE m = nullptr;
    decltype(&Plug_GetVersion) version = nullptr;
    decltype(&Plug_InitPlugsVar) plugsVar = nullptr;
    decltype(&Plug_InitFilterRecord) init = nullptr;
    decltype(&Plug_SetupFilterRec) setup = nullptr;
    decltype(&Plug_CallPlugin) call = nullptr;
    decltype(&Plug_GlobalFree) globalFree = nullptr;
    Host() {
        m = LoadLibrary(kHostPath.c_str());
        // The names carry the stdcall decoration, where the number is the size of the arguments in
        // bytes: nine 4-byte arguments make @36 for the setup call, fourteen make @56 for the
        // plug-in call. A name that is not found gives null.
        version = reinterpret_cast<decltype(version)>(GetProcAddress(m, "_Plug_GetVersion@0"));
        plugsVar = reinterpret_cast<decltype(plugsVar)>(GetProcAddress(m, "_Plug_InitPlugsVar@0"));
        init = reinterpret_cast<decltype(init)>(GetProcAddress(m, "_Plug_InitFilterRecord@4"));
        setup = reinterpret_cast<decltype(setup)>(GetProcAddress(m, "_Plug_SetupFilterRec@36"));
        call = reinterpret_cast<decltype(call)>(GetProcAddress(m, "_Plug_CallPlugin@56"));
        globalFree = reinterpret_cast<decltype(globalFree)>(GetProcAddress(m, "_Plug_GlobalFree@4"));
    }
    ~Host() { (void)FreeLibrary(m); }
};

int gCalls = 0;
// -99 is not passed as a selector by these tests, so it marks that no call has been recorded.
int16_t gSelector = -99;
// Stands in for a plug-in's entry point. It notes the call in the globals above and answers 7,
// which the tests look for in the result.
void recordingEntry(int16_t selector, void*, intptr_t*, int16_t* result) {
    ++gCalls;
    gSelector = selector;
    *result = 7;
}

TEST(FilterHost, ExportsAndTheRecordAfterInit) {
    Host h;
    ASSERT_TRUE(h.version && h.plugsVar && h.init && h.setup && h.call && h.globalFree);
    EXPECT_EQ(h.version(), 3);
    EXPECT_EQ(h.plugsVar(), 1);

    FilterRecord r;
    // Filled with a non-zero pattern first, so a byte that init leaves unwritten is found by the
    // scan below.
    std::memset(&r, 0xA5, sizeof r);
    h.init(&r);
    EXPECT_EQ(r.hostSig, 0x4352434Bu);
    EXPECT_EQ(r.imageMode, 3);
    // Resolutions are 16.16 fixed point, so 70 is stored as 70 * 65536 = 4587520.
    EXPECT_EQ(r.imageHRes, 70 << 16);
    EXPECT_EQ(r.imageVRes, 70 << 16);
    EXPECT_GT(r.maxSpace, 0);
    ASSERT_TRUE(r.abortProc && r.progressProc && r.hostProc && r.displayPixels);
    ASSERT_TRUE(r.bufferProcs && r.resourceProcs && r.handleProcs && r.imageServicesProcs && r.propertyProcs);
    EXPECT_EQ(r.bufferProcs->version, 2);
    EXPECT_EQ(r.bufferProcs->count, 5);
    EXPECT_EQ(r.resourceProcs->version, 3);
    EXPECT_EQ(r.handleProcs->count, 7);
    // An empty resource list counts 0 for every type.
    EXPECT_EQ(r.resourceProcs->count_(0x50694D49), 0);
    // Every byte the host does not own is zero.
    FilterRecord z = r;
    // Works on the copy z: the fields the host fills are blanked, and whatever is still non-zero
    // afterwards was not cleared by init.
    auto clear = [](auto& field) { std::memset(&field, 0, sizeof field); };
    clear(z.abortProc), clear(z.progressProc), clear(z.maxSpace), clear(z.hostSig), clear(z.hostProc);
    clear(z.imageMode), clear(z.imageHRes), clear(z.imageVRes), clear(z.bufferProcs);
    clear(z.resourceProcs), clear(z.handleProcs), clear(z.imageServicesProcs), clear(z.propertyProcs);
    clear(z.displayPixels);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&z);
    for (size_t i = 0; i < sizeof z; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    // Still null at this stage; it is filled in when a plug-in is called, as the selector test
    // checks.
    EXPECT_EQ(r.advanceState, nullptr);
    EXPECT_EQ(r.colorServices, nullptr);
    EXPECT_EQ(r.getPropertyObsolete, nullptr);
}

TEST(FilterHost, SetupSizesAndColours) {
    Host h;
    struct Case {
        // The need in the table follows from these as 2 * rowBytes * h + w * h, plus another w * h
        // with a mask. For 100 x 100 that is 60000 + 10000 = 70000; for the masked case it is
        // 240000 + 60000 + 60000 = 360000.
        int32_t w, h, rowBytes;
        bool mask;
        int32_t maxSpace;
    } cases[] = {
        {100, 100, 300, false, 511180},   // need 70000: a small image
        {400, 400, 1200, false, 681574},  // need 1120000 >= L
        {300, 200, 900, false, 420000},   // L / need = 1: exactly the need
        {0, 0, 0, false, 681574},         // need 0
        {300, 200, 600, true, 360000},    // the mask counts one more plane
    };
    // One byte serves as input, output and mask, so setup may only note the addresses and must not
    // touch pixels.
    uint8_t in = 0;
    for (const Case& c : cases) {
        FilterRecord r;
        h.init(&r);
        h.setup(&r, &in, &in, c.mask ? &in : nullptr, c.w, c.h, c.rowBytes, 0xFFFFFFFFu, 0x10203040u);
        EXPECT_EQ(r.maxSpace, c.maxSpace) << c.w << "x" << c.h;
        EXPECT_EQ(r.imageSize.v, c.h);
        EXPECT_EQ(r.imageSize.h, c.w);
        EXPECT_EQ(r.filterRect.bottom, c.h);
        EXPECT_EQ(r.filterRect.right, c.w);
        EXPECT_EQ(r.planes, 3);
        EXPECT_EQ(r.inColumnBytes, 3);
        EXPECT_EQ(r.outPlaneBytes, 1);
        // The mask row length is the image width even in the cases that pass no mask.
        EXPECT_EQ(r.maskRowBytes, c.w);
    }
    FilterRecord r;
    h.init(&r);
    h.setup(&r, &in, &in, nullptr, 10, 10, 30, 0xFF000011u, 0x10203040u);
    // An 8-bit component is widened by repeating it in both bytes, so 0x10 becomes 0x1010 and 0xFF
    // becomes 0xFFFF.
    EXPECT_EQ(r.background.red, 0x1010);
    EXPECT_EQ(r.background.green, 0x2020);
    EXPECT_EQ(r.background.blue, 0x3030);
    // The byte form keeps all four bytes of the argument, with the most significant one first.
    EXPECT_EQ(std::memcmp(r.backColor, "\x10\x20\x30\x40", 4), 0);
    EXPECT_EQ(r.foreground.red, 0xFFFF);
    EXPECT_EQ(r.foreColor[3], 0x11);
}

TEST(FilterHost, SelectorsAndDataAddresses) {
    Host h;
    FilterRecord r;
    h.init(&r);
    intptr_t data = 0;
    // None of these selectors may reach the plug-in. The call count stays 0 and the result keeps
    // the 55 put there beforehand.
    for (int32_t selector : {6, -1, 200}) {
        int16_t result = 55;
        gCalls = 0;
        h.call(recordingEntry, &data, nullptr, nullptr, nullptr, nullptr, selector, &r, &result,
               nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(gCalls, 0);
        EXPECT_EQ(result, 55);
    }
    // A one-row request over all three planes: the output base plus left x 3.
    std::vector<uint8_t> in(100 * 3 * 20), out(100 * 3 * 2), mask(100 * 20);
    h.setup(&r, in.data(), out.data(), mask.data(), 100, 20, 300, 0, 0);
    // The order is top, left, bottom, right with exclusive ends: row 5 alone, columns 7 to 49.
    r.inRect = {5, 7, 6, 50};
    r.outRect = {5, 7, 6, 50};
    r.maskRect = {2, 3, 4, 5};
    r.inLoPlane = r.outLoPlane = 0;
    r.inHiPlane = r.outHiPlane = 2;
    int16_t result = 0;
    h.call(recordingEntry, &data, in.data(), out.data(), mask.data(), nullptr, 3, &r, &result,
           nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(gSelector, 3);
    EXPECT_EQ(result, 7);
    // Input addresses count from the whole image: 5 * 300 + 7 * 3 = 1521 bytes in.
    EXPECT_EQ(r.inData, in.data() + 5 * 300 + 7 * 3);
    // The row is not added here, so 21 bytes in. The output buffer of this test has room for just
    // two rows, and row 5 would lie beyond it.
    EXPECT_EQ(r.outData, out.data() + 7 * 3);
    // The mask has one byte per pixel and a rectangle of its own: 2 * 100 + 3 = 203 bytes in.
    EXPECT_EQ(r.maskData, mask.data() + 2 * 100 + 3);
    // A request outside the image gets no addresses.
    r.outRect = {5, 7, 21, 50};
    h.call(recordingEntry, &data, in.data(), out.data(), mask.data(), nullptr, 4, &r, &result,
           nullptr, nullptr, nullptr, nullptr, nullptr);
    // Only the output rectangle is wrong, its bottom being 21 in a 20-row image, yet all three
    // addresses are withheld.
    EXPECT_EQ(r.inData, nullptr);
    EXPECT_EQ(r.outData, nullptr);
    EXPECT_EQ(r.maskData, nullptr);
    r.outRect = {5, 7, 6, 50};
    // With three planes the highest valid index is 2, so this request is refused although its
    // rectangle fits.
    r.outHiPlane = 3;
    h.call(recordingEntry, &data, in.data(), out.data(), mask.data(), nullptr, 4, &r, &result,
           nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.outData, nullptr);
    ASSERT_NE(r.advanceState, nullptr);
    ASSERT_NE(r.platformData, nullptr);
    // Without a core procedure advance state answers 0 and abort false.
    EXPECT_EQ(r.advanceState(), 0);
    EXPECT_EQ(r.abortProc(), 0);
}

TEST(FilterHost, RefusedServicesWarnAndHandlesAreTableEntries) {
    Host h;
    FilterRecord r;
    h.init(&r);
    // The list of boxes outlives a single test, so it is emptied before the four refusals are
    // counted.
    headlessClearMessageBoxes();
    EXPECT_EQ(r.imageServicesProcs->interpolate1D(nullptr, nullptr, nullptr, nullptr, 0), -128);
    EXPECT_EQ(r.imageServicesProcs->interpolate2D(nullptr, nullptr, nullptr, nullptr, 0), -128);
    EXPECT_EQ(r.propertyProcs->getProperty(0, 0, 0, nullptr, nullptr), -128);
    EXPECT_EQ(r.propertyProcs->setProperty(0, 0, 0, 0, nullptr), -128);
    ASSERT_EQ(headlessMessageBoxCount(), 4u);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "WARNING");
    EXPECT_EQ(headlessMessageBoxAt(0)->text,
              "This plugin need Interpolate1D function.\nSorry, the function in notcurrently implemented.");
    EXPECT_EQ(headlessMessageBoxAt(3)->text,
              "This plugin need SetProperty function.\nSorry, the function in notcurrently implemented.");

    FilterHandleProcs* hp = r.handleProcs;
    FilterHandle a = hp->create(10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(hp->getSize(a), 10);
    // The handle stays the same when its block grows. The address is taken by lock only
    // afterwards, since resizing may move the block.
    EXPECT_EQ(hp->setSize(a, 100), 0);
    EXPECT_EQ(hp->getSize(a), 100);
    auto* p = static_cast<uint8_t*>(hp->lock(a, 0));
    // Writes the last byte of the enlarged block.
    p[99] = 1;
    // The data word holds a locked block's address: freed through the table.
    intptr_t data = reinterpret_cast<intptr_t>(p);
    h.globalFree(&data);
    EXPECT_EQ(data, 0);
    // The old handle value is looked up and not found, which answers 0.
    EXPECT_EQ(hp->getSize(a), 0);  // no longer a handle
    // A word the table does not know is cleared, never freed.
    uint8_t local = 0;
    // The address of a local variable stands for a foreign word; trying to free it would corrupt
    // the heap.
    data = reinterpret_cast<intptr_t>(&local);
    h.globalFree(&data);
    EXPECT_EQ(data, 0);

    FilterResourceProcs* rp = r.resourceProcs;
    FilterHandle x = hp->create(1), y = hp->create(1);
    EXPECT_EQ(rp->add(0x74657374, x), 0);
    EXPECT_EQ(rp->add(0x74657374, y), 0);
    EXPECT_EQ(rp->count_(0x74657374), 2);
    // Indexes start at 0 within a type and follow the order of adding, so 1 is the second handle.
    EXPECT_EQ(rp->get(0x74657374, 1), y);
    EXPECT_EQ(rp->get(0x74657374, 5), nullptr);
    rp->remove(0x74657374, 0);
    EXPECT_EQ(rp->count_(0x74657374), 1);
    // Initializing the plug-in variables again also empties the resource list, which still held
    // one entry.
    EXPECT_EQ(h.plugsVar(), 1);
    EXPECT_EQ(rp->count_(0x74657374), 0);
    // Neither handle is in the list by now; the test that created them disposes of them.
    hp->dispose(x);
    hp->dispose(y);
}

}  // namespace
