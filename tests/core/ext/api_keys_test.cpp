// Keys, segments and attribute types through the interface: free keys
// inserted into a track, the walks of a segment, and registered types whose
// keys interpolate field by field.
#include <algorithm>
#include <cstring>

#include "core/ext/api.h"
#include "core/ext/ext.h"
#include "tests/core/ext/apitest.h"

namespace {

// The fixture adds one polyhedron with an animation script, and the tests work on its tracks
// through the interface. A key is created free, filled with data and then inserted into a segment
// of the track of its type at a given time. From then on the frame walks return it, until it is
// removed or another key takes its place. The later tests first register attribute types of their
// own, whose field descriptions decide how long a key is and how its data is interpolated.
class ApiKeysTest : public ApiTest {
  protected:
    Polyhedron* obj = nullptr;
    void SetUp() override {
        ApiTest::SetUp();
        obj = poly(nullptr, "O");
        // A fatal failure in SetUp keeps the test body from running, so each test can rely on the
        // script being there.
        ASSERT_EQ(animCreateScript(obj), 0);
    }
    // Makes a free key holding one float and puts it into segment 0. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value, so after a failure the helper
    // still runs on and returns the handle it has.
    vlxKEYFRAME* insert(int type, float time, float value) {
        vlxKEYFRAME* k = nullptr;
        EXPECT_EQ(vlxFrameCreate(&k, type), 0);
        // SetData returns the number of bytes it stored. Anything from 1 up will do, which also
        // lets through a type whose key is shorter than a float.
        EXPECT_GE(vlxFrameSetData(k, &value, sizeof value), 1);
        EXPECT_EQ(vlxSobjInsertFrame(h<vlxSOBJ>(obj), k, 0, time), 0);
        return k;
    }
    int count(int type) {
        int n = 0;
        for (vlxKEYFRAME* k = vlxSobjGetFirstFrame(h<vlxSOBJ>(obj), type, 0); k;
             k = vlxFrameGetNextFrame(k))
            ++n;
        return n;
    }
};

TEST_F(ApiKeysTest, FreeKeysGoIntoTheirTrackInTimeOrder) {
    // The later key goes in first, so the order found below can only come from the times and not
    // from the order of insertion.
    vlxKEYFRAME* b = insert(VLX_ATTR_MOVE, 20, 2);
    vlxKEYFRAME* a = insert(VLX_ATTR_MOVE, 10, 1);
    EXPECT_EQ(vlxSobjGetFirstFrame(h<vlxSOBJ>(obj), VLX_ATTR_MOVE, 0), a);
    EXPECT_EQ(vlxSobjGetLastFrame(h<vlxSOBJ>(obj), VLX_ATTR_MOVE, 0), b);
    EXPECT_EQ(vlxFrameGetNextFrame(a), b);
    EXPECT_EQ(vlxFrameGetNextFrame(b), nullptr);  // never the list head
    EXPECT_EQ(vlxFrameGetPrevFrame(a), nullptr);
    EXPECT_EQ(vlxFrameGetType(a), VLX_ATTR_MOVE);
    EXPECT_FLOAT_EQ(vlxFrameGetTime(b), 20);
    // Looking up a time allows some slack: 10.05 still finds the key at 10, but 15 is too far from
    // both keys. The left-frame query takes the nearest earlier key instead, however far back it
    // lies.
    EXPECT_EQ(vlxSobjGetFrame(h<vlxSOBJ>(obj), VLX_ATTR_MOVE, 0, 10.05f), a);
    EXPECT_EQ(vlxSobjGetFrame(h<vlxSOBJ>(obj), VLX_ATTR_MOVE, 0, 15), nullptr);
    EXPECT_EQ(vlxSobjGetLeftFrame(h<vlxSOBJ>(obj), VLX_ATTR_MOVE, 0, 15), a);
    // A key within 0.1 of another replaces it.
    vlxKEYFRAME* c = insert(VLX_ATTR_MOVE, 10.05f, 3);
    // Still 2, since 10.05 is only 0.05 away from 10: c takes the place of a, and the handle a
    // must not be used after this.
    EXPECT_EQ(count(VLX_ATTR_MOVE), 2);
    EXPECT_EQ(vlxSobjGetFirstFrame(h<vlxSOBJ>(obj), VLX_ATTR_MOVE, 0), c);
    // Removed, a key is free again and walks nowhere.
    EXPECT_EQ(vlxFrameRemove(c), 0);
    EXPECT_EQ(count(VLX_ATTR_MOVE), 1);
    EXPECT_EQ(vlxFrameGetNextFrame(c), nullptr);
    vlxKEYFRAME* copy = nullptr;
    EXPECT_EQ(vlxFrameCopy(c, &copy), 0);
    EXPECT_FLOAT_EQ(vlxFrameGetTime(copy), 10.05f);
    // Neither the copy nor the removed key belongs to a track, so the test has to delete both
    // itself.
    EXPECT_EQ(vlxFrameDelete(copy), 0);
    EXPECT_EQ(vlxFrameDelete(c), 0);
    // Spline parameters go in and out in the order continuity, tension, bias
    // (on b: a went when c replaced it).
    EXPECT_EQ(vlxFrameSetSplineParameters(b, 0.1f, 0.2f, 0.3f), 0);
    float cont = 0, ten = 0, bias = 0;
    EXPECT_EQ(vlxFrameGetSplineParameters(b, &cont, &ten, &bias), 0);
    EXPECT_FLOAT_EQ(cont, 0.1f);
    EXPECT_FLOAT_EQ(ten, 0.2f);
    EXPECT_FLOAT_EQ(bias, 0.3f);
}

// Functions that return a status answer -4 to a bad handle, while plain queries answer with a
// null, a zero or a zero time. The segment query uses -1, because 0 is a valid segment number.
TEST_F(ApiKeysTest, BadHandlesAnswerWithoutACrash) {
    vlxKEYFRAME* k = nullptr;
    EXPECT_EQ(vlxFrameCreate(nullptr, VLX_ATTR_MOVE), -4);
    EXPECT_EQ(vlxFrameCreate(&k, 0), -4);
    EXPECT_EQ(vlxFrameCreate(&k, 99), -4);
    EXPECT_EQ(k, nullptr);
    EXPECT_EQ(vlxFrameCopy(nullptr, &k), -4);
    EXPECT_EQ(vlxFrameGetType(nullptr), 0);
    EXPECT_EQ(vlxFrameGetTime(nullptr), 0.0f);
    EXPECT_EQ(vlxFrameGetSplineParameters(nullptr, nullptr, nullptr, nullptr), -4);
    EXPECT_EQ(vlxFrameGetDataLength(nullptr), 0);
    EXPECT_EQ(vlxFrameGetNextFrame(nullptr), nullptr);
    EXPECT_EQ(vlxSobjGetFirstFrame(nullptr, VLX_ATTR_MOVE, 0), nullptr);
    EXPECT_EQ(vlxSobjInsertFrame(nullptr, nullptr, 0, 0), -4);
    EXPECT_EQ(vlxSobjGetFirstSegment(nullptr, VLX_ATTR_MOVE), -1);
    EXPECT_EQ(vlxSobjGetFirstAttribute(nullptr), 0);
    EXPECT_EQ(vlxSobjHasAttribute(nullptr, VLX_ATTR_MOVE), 0);
    EXPECT_EQ(vlxSobjAddAttribute(nullptr, VLX_ATTR_MOVE), -4);
    EXPECT_EQ(vlxAnimGetTypeName(0), nullptr);
    EXPECT_STREQ(vlxAnimGetTypeName(VLX_ATTR_MOVE), "Move");
}

TEST_F(ApiKeysTest, SegmentsAndAttributes) {
    // A track without keys in the asked segment makes that empty segment.
    ASSERT_EQ(vlxSobjAddAttribute(h<vlxSOBJ>(obj), VLX_ATTR_INVISIBLE), 0);
    EXPECT_EQ(vlxSobjGetFirstFrame(h<vlxSOBJ>(obj), VLX_ATTR_INVISIBLE, 5), nullptr);
    EXPECT_EQ(vlxSobjGetFirstSegment(h<vlxSOBJ>(obj), VLX_ATTR_INVISIBLE), 5);
    EXPECT_EQ(vlxSobjGetFirstFrame(h<vlxSOBJ>(obj), VLX_ATTR_INVISIBLE, 7), nullptr);
    // The ids are sorted before the comparison, so the test does not depend on the order in which
    // segments are walked. The loop must end on a negative number, not on 0, which would be a real
    // segment.
    std::vector<int> ids;
    for (int s = vlxSobjGetFirstSegment(h<vlxSOBJ>(obj), VLX_ATTR_INVISIBLE); s >= 0;
         s = vlxSobjGetNextSegment(h<vlxSOBJ>(obj), VLX_ATTR_INVISIBLE, uint32_t(s)))
        ids.push_back(s);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{5, 7}));
    EXPECT_EQ(vlxSobjGetNextSegment(h<vlxSOBJ>(obj), VLX_ATTR_INVISIBLE, 99), -1);
    // The attributes walk in type order by their API types.
    std::vector<int> types;
    for (int t = vlxSobjGetFirstAttribute(h<vlxSOBJ>(obj)); t;
         t = vlxSobjGetNextAttribute(h<vlxSOBJ>(obj), t))
        types.push_back(t);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), VLX_ATTR_INVISIBLE);
    // Ascending here means by the core's numbers. Interface type 16 is core type 18 and so comes
    // before interface type 15, which is core type 19; comparing the interface numbers directly
    // would fail on such a pair.
    for (size_t i = 1; i < types.size(); ++i)
        EXPECT_LT(apiAttrTypeToInternal(types[i - 1]), apiAttrTypeToInternal(types[i]));
    EXPECT_EQ(vlxSobjHasAttribute(h<vlxSOBJ>(obj), VLX_ATTR_INVISIBLE), 1);
    EXPECT_EQ(vlxSobjHasAttribute(h<vlxSOBJ>(obj), VLX_ATTR_FOG), 0);
}

// The callback is a plain function pointer without room for a context, so the count has to be
// global, and the test that uses it sets it back to 0 first.
int gTaken = 0;
int countTake(vlxSOBJ*, int) {
    ++gTaken;
    return 0;
}

TEST_F(ApiKeysTest, RegisteredTypesInterpolateByTheirDescription) {
    static const uint16_t kOdd[] = {VLX_DESC_U8, VLX_DESC_F32, 0, 0};
    const int odd = vlxAnimCreateAttribute(-1, "t:odd", nullptr, 0, kOdd, sizeof kOdd);
    ASSERT_GE(odd, VLX_ATTR_EXTENSION_FIRST);
    vlxKEYFRAME* k = nullptr;
    ASSERT_EQ(vlxFrameCreate(&k, odd), 0);
    // The float therefore starts at offset 2. A plain struct of a byte and a float, which
    // compilers usually lay out with the float at 4, would not match the bytes of this key.
    EXPECT_EQ(vlxFrameGetDataLength(k), 6);  // a byte, a skipped byte, a float
    const uint16_t* d = nullptr;
    EXPECT_EQ(vlxFrameGetDataDescription(k, &d), int(sizeof kOdd));
    EXPECT_NE(d, kOdd);  // the interface keeps its own copy
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[1], VLX_DESC_F32);
    EXPECT_EQ(vlxFrameDelete(k), 0);
    // Registering a known name again returns its existing number and uses up no new one, which is
    // why the next new name gets odd + 1.
    EXPECT_EQ(vlxAnimCreateAttribute(-1, "t:odd", nullptr, 0, kOdd, sizeof kOdd), odd);
    EXPECT_STREQ(vlxAnimGetTypeName(odd), "t:odd");

    static const uint16_t kFloat[] = {VLX_DESC_F32, VLX_DESC_S16};
    const vlxATTR_CALLBACKS calls = {countTake, nullptr, nullptr, nullptr, nullptr};
    gTaken = 0;
    // The 8 is the data length per object, which is read back below. The length of a key comes
    // from the description instead: 4 bytes of float and 2 of integer make 6.
    const int t = vlxAnimCreateAttribute(-1, "t:float", &calls, 8, kFloat, sizeof kFloat);
    ASSERT_EQ(t, odd + 1);
    ASSERT_EQ(vlxSobjAddAttribute(h<vlxSOBJ>(obj), t), 0);
    EXPECT_EQ(gTaken, 1);  // the new track took its base from the object
    EXPECT_EQ(vlxSobjGetAttrDataLength(h<vlxSOBJ>(obj), t), 8);
    // The float at offset 0 and the integer at offset 4 match the key's layout. The struct itself
    // is usually padded to 8 bytes, so the calls pass 6 rather than its sizeof.
    struct {
        float f;
        int16_t s;
    } v0 = {0, 0}, v1 = {10, 100}, out = {-1, -1};
    vlxKEYFRAME* a = nullptr;
    vlxKEYFRAME* b = nullptr;
    ASSERT_EQ(vlxFrameCreate(&a, t), 0);
    ASSERT_EQ(vlxFrameCreate(&b, t), 0);
    EXPECT_EQ(vlxFrameSetData(a, &v0, 6), 6);
    EXPECT_EQ(vlxFrameSetData(b, &v1, 100), 6);  // no more than the key holds
    ASSERT_EQ(vlxSobjInsertFrame(h<vlxSOBJ>(obj), a, 0, 0), 0);
    ASSERT_EQ(vlxSobjInsertFrame(h<vlxSOBJ>(obj), b, 0, 10), 0);
    // Time 5 lies halfway between the keys at 0 and 10, so the float becomes 5 and the integer 50.
    // The integer gets a tolerance of 1 to leave room for rounding.
    EXPECT_EQ(vlxSobjGetInterpolatedData(h<vlxSOBJ>(obj), t, 0, 5, &out, 6), 6);
    EXPECT_NEAR(out.f, 5, 1e-4);
    EXPECT_NEAR(out.s, 50, 1);
    // The given size limits the read: 0 bytes take nothing, and 4 bytes take the float alone.
    EXPECT_EQ(vlxFrameGetData(b, &out, 0), 0);
    EXPECT_EQ(vlxFrameGetData(b, &out, 4), 4);
    // This number lies past both types registered here. The call gives no result to check; it only
    // has to return.
    extSetAttrCallbacks(-1, t + 3, nullptr);
}

TEST_F(ApiKeysTest, AFullRegistryRefuses) {
    static const uint16_t kF[] = {VLX_DESC_F32};
    // The numbers 25 to 40 come out exactly like this only if the registry starts empty, so a type
    // left over from another test in the same process would break the check.
    for (int i = 0; i < 16; ++i) {
        const std::string name = "t:" + std::to_string(i);
        EXPECT_EQ(vlxAnimCreateAttribute(-1, name.c_str(), nullptr, 0, kF, 2), 25 + i);
    }
    EXPECT_EQ(vlxAnimCreateAttribute(-1, "t:more", nullptr, 0, kF, 2), -1);
    // With all 16 places taken a new name gets -1, but a known one is still found: "t:3" was the
    // fourth, so 25 + 3 = 28. A missing name gives -4 even now.
    EXPECT_EQ(vlxAnimCreateAttribute(-1, "t:3", nullptr, 0, kF, 2), 28);
    EXPECT_EQ(vlxAnimCreateAttribute(-1, nullptr, nullptr, 0, kF, 2), -4);
}

}  // namespace
