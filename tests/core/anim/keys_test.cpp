// Segments and keys: finding keys within 0.1 frame, insertion order, the
// blend fraction, the key editing algorithms, transform key interpolation
// and the extension attribute registry with its field interpolation.
#include <algorithm>
#include <cmath>
#include <random>

#include "tests/core/anim/animtest.h"

namespace {
using V = std::vector<float>;

TEST_F(AnimTest, KeysAreFoundWithinATenthOfAFrame) {
    AnimSegment* s = segOf(kFtMove, {0, 5, 10});
    EXPECT_EQ(animSegFrameAtTime(s, 10.05f)->time, 10);
    EXPECT_EQ(animSegFrameAtTime(s, 10.2f), nullptr);
    EXPECT_EQ(animSegFrameAtOrBefore(s, 9.95f)->time, 10);
    EXPECT_EQ(animSegFrameAtOrBefore(s, 9.85f)->time, 5);
    EXPECT_EQ(animSegFrameAtOrBefore(s, -1), nullptr);
    AnimFrame* k = nullptr;
    ASSERT_EQ(animFrameCreate(kFtMove, &k), 0);
    frameFloats(k)[0] = 42;
    animSegInsertFrame(s, k, 5);
    EXPECT_EQ(timesOf(s), (V{0, 5, 5, 10}));
    EXPECT_EQ(firstValues(s)[2], 42);  // after the key already at 5
    AnimFrame* a = animSegFirstFrame(s);
    AnimFrame* b = animSegLastFrame(s);
    a->time = 10, b->time = 20;
    EXPECT_DOUBLE_EQ(animFrameBlend(a, b, 15), 0.5);
    EXPECT_DOUBLE_EQ(animFrameBlend(a, b, 25), 1.0);
    EXPECT_DOUBLE_EQ(animFrameBlend(a, b, 10), 0.0);
    b->time = 10;
    EXPECT_DOUBLE_EQ(animFrameBlend(a, b, 9.95f), 0.0);  // two keys at one time
    animSegFree(s);
}

// The look-ups answer in list order as a walk from the first key does: with
// keys closer together than the tolerance, times at its edges, and lists
// out of order (an insert within the tolerance of a later key goes after
// it; a shift that passes other keys is written as it stands).
TEST_F(AnimTest, KeyLookupsAnswerInListOrder) {
    struct Case {
        const char* what;
        V inserted;  // in this order, through animSegInsertFrame
        V written;   // then every key's time written as it stands (empty: none)
    };
    const Case cases[] = {
        {"ascending", {0, 1, 2, 2.05f, 2.15f, 2.2f, 3, 7.5f, 7.5f, 7.58f, 30}, {}},
        {"inserts before a later key", {10, 9.95f, 9.91f, 9, 9.97f}, {}},
        {"a shift past other keys", {10, 11, 12, 13, 20, 21}, {10, 11, 12, 13, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnimSegment* s = newSeg();
        for (float t : c.inserted) {
            AnimFrame* k = nullptr;
            ASSERT_EQ(animFrameCreate(kFtMove, &k), 0);
            animSegInsertFrame(s, k, t);
        }
        if (!c.written.empty()) {
            auto w = c.written.begin();
            for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) k->time = *w++;
            animKeyTimesChanged();
        }
        auto firstAt = [&](float t) -> AnimFrame* {
            for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k))
                if (std::fabs(k->time - t) <= 0.1f) return k;
            return nullptr;
        };
        auto atOrBefore = [&](float t) {
            AnimFrame* found = nullptr;
            for (AnimFrame* k = animSegFirstFrame(s); k && !(k->time > t + 0.1f); k = keyNext(k)) found = k;
            return found;
        };
        V probes;
        for (int i = -200; i <= 6400; ++i) probes.push_back(float(i) * 0.005f);
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k))
            for (float d : {-0.1f, 0.1f})
                for (float e : {k->time + d, std::nextafter(k->time + d, -1e9f),
                                std::nextafter(k->time + d, 1e9f)})
                    probes.push_back(e);
        int found = 0;
        for (float t : probes) {
            EXPECT_EQ(animSegFrameAtTime(s, t), firstAt(t)) << t;
            EXPECT_EQ(animSegFrameAtOrBefore(s, t), atOrBefore(t)) << t;
            found += firstAt(t) != nullptr;
        }
        EXPECT_GT(found, 100);
        animSegFree(s);
    }
}

TEST_F(AnimTest, FactoryAndDeleteAfterZero) {
    for (uint16_t t : {0, 7, 24, 26, 44, 28}) {
        AnimFrame* k = nullptr;
        EXPECT_EQ(animFrameCreate(t, &k), -1) << t;
    }
    AnimFrame* r = nullptr;
    ASSERT_EQ(animFrameCreate(kFtRotate, &r), 0);
    EXPECT_EQ(frameFloats(r)[0], 1);  // identity
    AnimFrame* d = nullptr;
    ASSERT_EQ(animFrameCreate(kFtDeform, &d), 0);
    AnimFrame* copy = nullptr;
    ASSERT_EQ(animFrameDuplicate(d, &copy), 0);
    EXPECT_EQ(animFrameGetType(copy), kFtDeform);  // not a Move key
    animFrameDelete(r);
    animFrameDelete(d);
    animFrameDelete(copy);
    AnimSegment* s = segOf(kFtMove, {0, 5, 10});
    animSegDeleteKeysAfterZero(s);
    EXPECT_EQ(timesOf(s), (V{0}));
    animSegFree(s);
}

TEST_F(AnimTest, EditingAlgorithms) {
    const struct {
        const char* what;
        V times;
        void (*edit)(AnimSegment*);
        V want;
        V values;  // first floats after the edit, when checked
    } kCases[] = {
        {"repeat 0..10",
         {0, 5, 10},
         [](AnimSegment* s) { (void)animSegRepeat(s, 0, 10); },
         {0, 5, 10, 15, 20},
         {0, 5, 10, 5, 10}},
        {"reverse repeat 0..10",
         {0, 5, 10},
         [](AnimSegment* s) { (void)animSegReverseRepeat(s, 0, 10); },
         {0, 5, 10, 15, 20},
         {0, 5, 10, 5, 0}},
        {"reverse 0..10",
         {0, 5, 10},
         [](AnimSegment* s) { (void)animSegReverse(s, 0, 10); },
         {0, 5, 10},
         {10, 5, 0}},
        {"shift 10 to 4",
         {0, 5, 10},
         [](AnimSegment* s) { animSegShiftFrame(s, 10, 4, 0); },
         {0, 4, 5},
         {0, 5, 10}},
        {"shift 10 to 12 moves later keys",
         {0, 5, 10, 20},
         [](AnimSegment* s) { animSegShiftFrame(s, 10, 12, 0); },
         {0, 5, 12, 22},
         {}},
        {"stretch 0..10 to 0..20",
         {0, 5, 10, 15},
         [](AnimSegment* s) { animSegStretch(s, 0, 10, 20, 0); },
         {0, 10, 20, 25},
         {}},
        {"round", {1.4f, 1.6f, 1.7f}, [](AnimSegment* s) { animSegRoundTimes(s); }, {1, 2, 3}, {}},
        {"copy frame",
         {0, 5},
         [](AnimSegment* s) { (void)animSegCopyFrame(s, 5, 8); },
         {0, 5, 8},
         {0, 5, 5}},
        {"copy frame onto itself",
         {0, 5},
         [](AnimSegment* s) { (void)animSegCopyFrame(s, 5, 5.05f); },
         {0, 5},
         {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        AnimSegment* s = newSeg();
        for (float t : c.times) {
            AnimFrame* k = nullptr;
            ASSERT_EQ(animFrameCreate(kFtMove, &k), 0);
            frameFloats(k)[0] = t;
            animSegInsertFrame(s, k, t);
        }
        c.edit(s);
        EXPECT_EQ(timesOf(s), c.want);
        if (!c.values.empty()) {
            EXPECT_EQ(firstValues(s), c.values);
        }
        animSegFree(s);
    }
}

TEST_F(AnimTest, CopyCutAndPasteSpans) {
    AnimSegment* s = segOf(kFtMove, {0, 5, 10, 15}, {0, 5, 10, 15});
    AnimSegment* held = newSeg();
    ASSERT_EQ(animSegCopySpan(s, 5, 10, held), 0);
    EXPECT_EQ(timesOf(held), (V{0, 5}));
    ASSERT_EQ(animSegPasteSpan(s, 20, held), 0);
    EXPECT_EQ(timesOf(s), (V{0, 5, 10, 15, 20, 25}));
    ASSERT_EQ(animSegCutSpan(s, 0, 5, nullptr), 0);
    EXPECT_EQ(timesOf(s), (V{10, 15, 20, 25}));
    animSegFree(s);
    animSegFree(held);
}

TEST_F(AnimTest, MoveInterpolationExamples) {
    float v[3];
    AnimFrame* hit = nullptr;
    AnimSegment* one = segOf(kFtMove, {10}, {7});
    for (float t : {0.0f, 10.0f, 30.0f}) {
        ASSERT_EQ(animSegPositionSpline(one, t, v, &hit), 0);
        EXPECT_EQ(v[0], 7);
    }
    AnimSegment* empty = newSeg();
    EXPECT_EQ(animSegPositionLinear(empty, 3, v, &hit), -1);
    AnimSegment* s = segOf(kFtMove, {0, 10, 20}, {0, 10, 0});
    s->flags |= kSegSpline;
    ASSERT_EQ(animSegPositionLinear(s, 5, v, &hit), 0);
    EXPECT_FLOAT_EQ(v[0], 5);
    hit = nullptr;
    ASSERT_EQ(animSegPositionSpline(s, 10, v, &hit), 0);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(hit, animSegFrameAtTime(s, 10));  // exact time: the key hit
    ASSERT_EQ(animSegPositionSpline(s, -5, v, &hit), 0);
    EXPECT_EQ(v[0], 0);  // before the first key: the first key
    // Zero tension, continuity and bias: the Catmull-Rom value at the middle
    // of 0..10 with neighbours 0 (itself) and 0 is 5.625.
    ASSERT_EQ(animSegPositionSpline(s, 5, v, &hit), 0);
    EXPECT_NEAR(v[0], 5.625, 1e-5);
    // Tension 1 gives zero tangents: a smoothstep between the keys.
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) k->tension = 1;
    ASSERT_EQ(animSegPositionSpline(s, 2.5f, v, &hit), 0);
    EXPECT_NEAR(v[0], 10 * (3 * 0.0625 - 2 * 0.015625), 1e-5);
    // A little before a key with a later one: the curve is extended back.
    ASSERT_EQ(animSegPositionLinear(s, 9.95f, v, &hit), 0);
    EXPECT_GT(v[0], 10);
    animSegFree(one);
    animSegFree(empty);
    animSegFree(s);
}

TEST_F(AnimTest, ScaleAndRotationInterpolation) {
    AnimSegment* s = segOf(kFtScale, {0, 10});
    AnimFrame* b = animSegLastFrame(s);
    frameFloats(b)[0] = 3;
    frameFloats(b)[1] = 9;  // off the diagonal: taken from the earlier key
    Mx34 m;
    AnimFrame* hit = nullptr;
    ASSERT_EQ(animSegScaleLinear(s, 5, &m, &hit), 0);
    EXPECT_FLOAT_EQ(m.m[0], 2);
    EXPECT_EQ(m.m[1], 0);
    EXPECT_EQ(m.m[5], 1);
    animSegFree(s);
    AnimSegment* r = segOf(kFtRotate, {0, 10});
    float* q = frameFloats(animSegLastFrame(r));
    q[0] = std::cos(float(M_PI) / 4), q[3] = std::sin(float(M_PI) / 4);  // quarter turn about z
    float out[4];
    ASSERT_EQ(animSegRotationLinear(r, 5, out, &hit), 0);
    EXPECT_NEAR(out[0], std::cos(M_PI / 8), 1e-6);
    EXPECT_NEAR(out[3], std::sin(M_PI / 8), 1e-6);
    ASSERT_EQ(animSegRotationSpline(r, 5, out, &hit), 0);
    EXPECT_NEAR(out[0], std::cos(M_PI / 8), 1e-5);  // two keys: the spline keeps the arc
    animSegFree(r);
}

TEST_F(AnimTest, AttributeRegistryAndFieldInterpolation) {
    animAttrResetAll();
    const struct {
        std::vector<uint16_t> desc;
        int32_t length;
    } kDesc[] = {{{9, 9, 9}, 12}, {{4, 5}, 4}, {{1, 1, 2}, 4}, {{0, 3, 2}, 6}, {{}, 0}};
    for (const auto& d : kDesc)
        EXPECT_EQ(animDataDescLength(d.desc.data(), int32_t(d.desc.size() * 2)), d.length);
    static const uint16_t kU32[] = {6, 0, 0};
    int32_t type = animFindAttrType("mod.vlx:weight");
    ASSERT_EQ(type, 28);
    EXPECT_EQ(animCreateAttrType(type, "mod.vlx:weight", 4, kU32, sizeof kU32), 4);
    EXPECT_EQ(animFindAttrType("mod.vlx:weight"), 28);
    EXPECT_STREQ(animGetTypeName(28), "mod.vlx:weight");
    for (int i = 1; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m:%d", i);
        int32_t t = animFindAttrType(name);
        ASSERT_EQ(t, 28 + i);
        (void)animCreateAttrType(t, name, 0, kU32, sizeof kU32);
    }
    EXPECT_EQ(animFindAttrType("one too many"), -1);
    // A track of the new type interpolates its keys field by field.
    AnimTrack* t = nullptr;
    ASSERT_EQ(animAttrTrackCreate(&t, 28), 0);
    AnimSegment* s = animTrackCurrentSegment(t, nullptr);
    ASSERT_NE(s, nullptr);
    for (auto [time, value] : {std::pair{0.0f, 10u}, std::pair{10.0f, 5u}}) {
        AnimFrame* k = animSegAddFrame(s, time, 28);
        ASSERT_NE(k, nullptr);
        std::memcpy(frameData(k), &value, 4);
    }
    uint32_t out = 0;
    EXPECT_EQ(animTrackGetInterpolatedData(t, nullptr, 0, 5, &out, 4), 4);
    EXPECT_EQ(out, 7u);
    EXPECT_EQ(animTrackGetInterpolatedData(t, nullptr, 0, -3, &out, 4), 4);
    EXPECT_EQ(out, 10u);  // before the first key: its data
    EXPECT_EQ(animTrackGetInterpolatedData(t, nullptr, 0, 30, &out, 4), 4);
    EXPECT_EQ(out, 5u);
    (void)objDelete(t);
    animAttrResetAll();
}
}  // namespace

namespace {
// Keys at one time, zero quaternions and zero scales never give NaN.
TEST_F(AnimTest, DegenerateKeysStayFinite) {
    AnimFrame* hit = nullptr;
    AnimSegment* same = segOf(kFtMove, {10, 10}, {1, 3});
    float v[3];
    for (float t : {9.95f, 10.0f, 10.05f, 20.0f}) {
        ASSERT_EQ(animSegPositionSpline(same, t, v, &hit), 0);
        for (float x : v) EXPECT_TRUE(std::isfinite(x)) << t;
    }
    EXPECT_EQ(animSegDirectionAt(same, 10, v), -1);  // no direction between keys at one time
    AnimSegment* rot = segOf(kFtRotate, {0, 10, 20});
    std::memset(frameFloats(animSegFrameAtTime(rot, 10)), 0, 16);  // a zero quaternion
    rot->flags |= kSegSpline;
    float q[4];
    for (float t : {0.0f, 5.0f, 10.0f, 15.0f}) {
        ASSERT_EQ(animSegRotationSpline(rot, t, q, &hit), 0);
        for (float x : q) EXPECT_TRUE(std::isfinite(x)) << t;
        ASSERT_EQ(animSegRotationLinear(rot, t, q, &hit), 0);
        for (float x : q) EXPECT_TRUE(std::isfinite(x)) << t;
    }
    AnimTrack* t = nullptr;
    ASSERT_EQ(animTrackConstruct(kFtScale, &t), 0);
    AnimSegment* s = animTrackCurrentSegment(t, nullptr);
    for (float time : {0.0f, 10.0f}) {
        AnimFrame* k = animSegScaleKeyAt(s, time);
        ASSERT_NE(k, nullptr);
        frameFloats(k)[0] = 0;  // no extent along x
    }
    ASSERT_EQ(animTrackRepeat(t, nullptr, 0, 10), 0);
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k))
        for (int i = 0; i < 12; ++i) EXPECT_TRUE(std::isfinite(frameFloats(k)[i]));
    (void)objDelete(t);
    animSegFree(same);
    animSegFree(rot);
}
}  // namespace

namespace {
// The key animSegFrameAtOrBefore stands for: the last of the keys from the
// first on that lie at or before the time plus 0.1.
AnimFrame* walkedAtOrBefore(AnimSegment* s, float time) {
    AnimFrame* found = nullptr;
    for (AnimFrame* k = animSegFirstFrame(s); k && !(k->time > time + 0.1f); k = keyNext(k))
        found = k;
    return found;
}
}  // namespace

// The look-up keeps its place in a segment between calls, so a walk from
// key to key reads each key once; after every kind of key edit, in between
// walks forwards, backwards and at random, it answers as a walk from the
// first key does. (The edits keep the keys in ascending time, as the
// look-ups assume.)
TEST_F(AnimTest, TheKeptPlaceAnswersAsAWalkFromTheFirstKey) {
    std::mt19937 rng(20261229);
    auto uniform = [&](float lo, float hi) {
        return lo + (hi - lo) * float(rng() % 10000) / 10000.0f;
    };
    AnimSegment* segs[3] = {segOf(kFtMove, {0, 5, 10}), segOf(kFtMove, {}), segOf(kFtMove, {3})};
    int checks = 0;
    auto check = [&](AnimSegment* s, float t) {
        ASSERT_EQ(animSegFrameAtOrBefore(s, t), walkedAtOrBefore(s, t)) << "at " << t;
        ++checks;
    };
    for (int step = 0; step < 3000 && !HasFatalFailure(); ++step) {
        AnimSegment* s = segs[rng() % 3];
        const float a = uniform(-2, 80), b = uniform(-2, 80);
        switch (rng() % 12) {
        case 0:
        case 1: {  // a new key, now and then just over the tolerance from one
            AnimFrame* near = animSegFirstFrame(s);
            (void)animSegAddFrame(s, near && rng() % 3 == 0 ? near->time + 0.11f : a, kFtMove);
            break;
        }
        case 2:  // a key deleted
            if (AnimFrame* k = walkedAtOrBefore(s, a)) animFrameDelete(k);
            break;
        case 3: {  // a key moved into another segment, where no key is near
            AnimSegment* to = segs[rng() % 3];
            AnimFrame* k = walkedAtOrBefore(s, a);
            if (k && !animSegFrameAtTime(to, b)) animSegInsertFrame(to, k, b);
            break;
        }
        case 4:  // (a shift of mode 0 may move later keys past earlier ones)
            animSegShiftFrame(s, a, b, 1);
            break;
        case 5: animSegStretch(s, std::min(a, b), std::max(a, b), std::max(a, b) + 5, -1); break;
        case 6: animSegRoundTimes(s); break;
        case 7: (void)animSegReverse(s, std::min(a, b), std::max(a, b)); break;
        case 8:  // the whole segment emptied
            if (rng() % 4 == 0) animSegDeleteKeysAfterZero(s);
            break;
        default: break;
        }
        for (AnimSegment* w : segs) {
            const V t = timesOf(w);
            ASSERT_TRUE(std::is_sorted(t.begin(), t.end())) << "step " << step;
        }
        // Walks in time order (the look-up goes on from its place), then
        // backwards and at random (it starts again from the first key).
        for (AnimSegment* w : segs) {
            for (AnimFrame* k = animSegFirstFrame(w); k; k = keyNext(k)) check(w, k->time);
            check(w, 10000);
            check(segs[rng() % 3], uniform(-2, 90));
            for (float t = 90; t > -2; t -= uniform(1, 15)) check(w, t);
        }
    }
    EXPECT_GT(checks, 100000);
    for (AnimSegment* s : segs) animSegFree(s);
}
