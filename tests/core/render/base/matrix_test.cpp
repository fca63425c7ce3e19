/*
 * Checks the renderer's matrix, vector and camera arithmetic against values worked out by hand or
 * by a second route. Matrices are 16 floats that act on row vectors, with the translation in
 * elements 12 to 14. Inverses are multiplied back and compared with the identity, while
 * transformed normals are compared with normals rebuilt from transformed points. Degenerate input
 * must come back as an error code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/render/camera.h"
#include "core/render/matrix.h"

namespace vlr {
namespace {

// The tolerance is absolute and per element; a tolerance of 0 asks for equal values.
void expectMatrix(const float* got, const float* want, float tol = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tol) << "element " << i;
}

TEST(Camera, DefaultViewMatrixOnlyMovesZ) {
    RenderCamera* cam = newDefaultCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->projection, 2);
    EXPECT_EQ(cam->cameraFlags, 1);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 53.13f);
    EXPECT_EQ(cam->nearDist, 384.0f);
    EXPECT_EQ(cam->farDist, 48384.0f);
    float v[16];
    ASSERT_EQ(cameraViewMatrix(cam, v), 0u);
    float want[16];
    matrixIdentity(want);
    // Element 14 is the z translation, so a point at world z 0 lies 16384 in front of the camera.
    want[14] = 16384.0f;
    expectMatrix(v, want);

    cam->viewSize = 5;
    cam->eye[0] = 3;
    resetCamera(cam);
    EXPECT_EQ(cam->eye[0], 0.0f);
    EXPECT_EQ(cam->viewSize, 5.0f) << "viewSize survives a reset";
    // With this flag the camera's own matrix is returned as it stands and the eye and direction
    // play no part.
    cam->cameraFlags = kCameraUseMatrix;
    for (int i = 0; i < 16; ++i) cam->matrix[i] = static_cast<float>(i);
    ASSERT_EQ(cameraViewMatrix(cam, v), 0u);
    expectMatrix(v, cam->matrix);
    // The camera was not held after creation, so this one release destroys it.
    libRelease(&cam->obj);
}

TEST(ViewMatrix, RefusesDegenerateVectors) {
    const float eye[3] = {1, 2, 3}, up[3] = {0, 1, 0}, dirUp[3] = {0, 2, 0};
    float m[16];
    // The last argument says how the third is read: 0 makes it a direction, 1 a point to look at.
    // Here the direction (0, 2, 0) is parallel to the up vector; in the next call the target
    // equals the eye, so the view vector has no length.
    EXPECT_EQ(getVMatrix(m, eye, dirUp, up, 0), rsInvalidCameraUpVector);
    EXPECT_EQ(getVMatrix(m, eye, eye, up, 1), rsInvalidCameraViewVector);
    // Looking along +x from the origin: +x of the world is +z of the camera.
    const float origin[3] = {0, 0, 0}, alongX[3] = {1, 0, 0};
    ASSERT_EQ(getVMatrix(m, origin, alongX, up, 0), 0u);
    float p[3] = {5, 0, 0};
    transformPoint(m, p, p);
    EXPECT_NEAR(p[0], 0, 1e-6);
    EXPECT_NEAR(p[2], 5, 1e-6);
}

// The scale of 0.001 gives a determinant of 1e-9, which a fixed threshold could take for singular.
// The test for singularity has to be relative to the size of the elements.
TEST(Matrix, InvertAffineIsRelative) {
    float s[16];
    matrixIdentity(s);
    scaleMatrix(s, 0.001f, 0.001f, 0.001f);
    translateMatrix(s, 2, 3, 4);
    float inv[16], prod[16], id[16];
    ASSERT_EQ(invertAffine(s, inv), 0);
    matrixMultiply(s, inv, prod);
    matrixIdentity(id);
    expectMatrix(prod, id, 1e-4f);

    // The first two rows are equal, so no inverse exists. The two functions report this
    // differently, one with 1 and the other with a status code.
    float twoRows[16] = {1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(invertAffine(twoRows, inv), 1);
    EXPECT_EQ(matrixInvert(twoRows, inv), rsFailure);
}

TEST(Matrix, GeneralInverseAndAliasedProduct) {
    // The 0.5 in the last column makes this matrix non-affine, so it needs the general inverse.
    // Its determinant is 2 * 3 * (4 * 1 - 0.5 * 3) = 15.
    const float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0.5f, 1, 2, 3, 1};
    float inv[16], prod[16], id[16];
    ASSERT_EQ(matrixInvert(m, inv), 0u);
    matrixMultiply(m, inv, prod);
    matrixIdentity(id);
    expectMatrix(prod, id);
    EXPECT_NEAR(matrixDeterminant(m), 2 * 3 * (4 - 0.5f * 3), 1e-4);

    float a[16], b[16], sep[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = static_cast<float>(i % 5) - 1.5f;
        b[i] = static_cast<float>((i * 7) % 11) * 0.25f;
    }
    matrixMultiply(a, b, sep);
    // The result overwrites the first factor. Elements of a that are still needed must not be
    // lost, so the outcome has to equal the separate product exactly.
    matrixMultiply(a, b, a);
    expectMatrix(a, sep, 0);
    float t[16];
    matrixTranspose(sep, t);
    EXPECT_EQ(t[1], sep[4]);
}

TEST(Transform, PointDivisionAndNormals) {
    float m[16];
    matrixIdentity(m);
    translateMatrix(m, 1, 2, 3);
    float p[3] = {1, 1, 1};
    transformPoint(m, p, p);
    EXPECT_EQ(p[0], 2.0f);
    EXPECT_EQ(p[2], 4.0f);
    // The perspective step is applied after the translation already in m, and transformPoint
    // divides by the resulting w of 3.
    perspectiveMatrix(m, 2.0f);  // w = z / 2
    float q[3] = {0, 0, 1};
    transformPoint(m, q, q);  // (1, 2, 4) with w = 4 / 2 + 1
    EXPECT_FLOAT_EQ(q[0], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(q[2], 4.0f / 3.0f);

    // A rotation keeps a unit normal at unit length: it is left as computed.
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    const float rot[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float n[3] = {1, 0, 0};
    float out[3], dir[3];
    transformNormal(rot, n, out);
    transformDirection(rot, n, dir);
    // A byte comparison proves that no rescaling took place, since even a division by a length
    // close to 1 could change the last bit.
    EXPECT_EQ(std::memcmp(out, dir, sizeof out), 0);
    const float sc[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1};
    // The scaled normal is (3, 0, 0), far from unit length, so this time it is normalised.
    transformNormal(sc, n, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    float adj[16];
    adjunct(sc, adj);
    // A diagonal cofactor is the product of the other two scales, 3 * 3 = 9.
    EXPECT_EQ(adj[0], 9.0f);
    EXPECT_EQ(adj[15], 1.0f);
}

// The normal matrix keeps a plane's normal perpendicular to the plane's
// points after the transform, for matrices whose 3x3 is not symmetric:
// a turned camera's view matrix is one.
TEST(Transform, NormalMatrixKeepsNormalsPerpendicular) {
    const float c = std::cos(0.7f), s = std::sin(0.7f), a = std::cos(0.4f), b = std::sin(0.4f);
    const struct {
        const char* what;
        float m[16];
    } kCases[] = {
        {"turn about z", {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 5, -3, 2, 1}},
        {"turn about x then z, scaled by 200",
         {200 * c, 200 * s, 0, 0, -200 * s * a, 200 * c * a, 200 * b, 0, 200 * s * b,
          -200 * c * b, 200 * a, 0, 0, 0, 2400, 1}},
        {"shear", {1, 0, 0, 0, 0.8f, 1, 0, 0, 0, 0.3f, 1, 0, 0, 0, 0, 1}},
        {"stretch and turn", {2 * c, 2 * s, 0, 0, -0.5f * s, 0.5f * c, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1}},
    };
    const float p[3][3] = {{1, 0.2f, -0.5f}, {-0.3f, 1.2f, 0.4f}, {0.6f, -0.7f, 1.1f}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        float e1[3], e2[3], n[3];
        vectorSub(p[1], p[0], e1);
        vectorSub(p[2], p[0], e2);
        // The normal of the untransformed triangle goes through the adjunct matrix below, while
        // want is taken from the transformed corners.
        vectorCross(e1, e2, n);
        float q[3][3], nm[16], n2[3];
        for (int i = 0; i < 3; ++i) transformPoint(k.m, p[i], q[i]);
        adjunct(k.m, nm);
        transformNormal(nm, n, n2);
        float f1[3], f2[3], want[3];
        vectorSub(q[1], q[0], f1);
        vectorSub(q[2], q[0], f2);
        vectorCross(f1, f2, want);
        const float len = vectorLength(n2) * vectorLength(want);
        ASSERT_GT(len, 0);
        // Dividing by both lengths turns the dot product into a cosine, so one tolerance suits the
        // case scaled by 200 as well as the shear.
        EXPECT_NEAR(vectorDot(n2, f1) / vectorLength(n2) / vectorLength(f1), 0, 1e-5f);
        EXPECT_NEAR(vectorDot(n2, f2) / vectorLength(n2) / vectorLength(f2), 0, 1e-5f);
        EXPECT_NEAR(vectorDot(n2, want) / len, 1, 1e-5f) << "the same side of the plane";
    }
}

TEST(Vector, NormaliseAndZeroVectors) {
    const float z[3] = {0, 1e-20f, 0};
    float out[3] = {9, 9, 9};
    // A length of 1e-20 counts as zero. The output started at 9, so the 0 below shows that it is
    // written even on failure.
    EXPECT_EQ(normalizeVector(z, out), rsInvalidVector);
    EXPECT_EQ(out[1], 0.0f);
    const float v[3] = {3, 0, 4};
    EXPECT_EQ(normalizeVector(v, out), 0u);
    EXPECT_FLOAT_EQ(out[2], 0.8f);
    const float zero[3] = {0, 0, 0};
    EXPECT_EQ(vectorNormalize(zero, out), 1);
    EXPECT_FLOAT_EQ(vectorLength(v), 5.0f);
    float cr[3];
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    vectorCross(x, y, cr);
    EXPECT_EQ(cr[2], 1.0f);
}

}  // namespace
}  // namespace vlr
