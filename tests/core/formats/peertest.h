// Another program's view of the same files: assimp reads them (no
// post-processing) and its command line writes Wavefront and 3D Studio
// files from models it reads.
#pragma once
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstdlib>
#include <string>

#include "core/scene/poly/polyalg.h"
#include "tests/core/formats/formatstest.h"

// Faces and distinct positions of every mesh, and their box; faces with
// fewer than 3 corners (points, lines) do not count.
inline bool peerStats(const std::string& path, MeshStats* s) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!scene) return false;
    std::set<std::array<float, 3>> seen;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices < 3) continue;
            ++s->faces;
            for (unsigned k = 0; k < face.mNumIndices; ++k) {
                const aiVector3D& v = mesh->mVertices[face.mIndices[k]];
                seen.insert({v.x, v.y, v.z});
                const float c[3] = {v.x, v.y, v.z};
                for (int i = 0; i < 3; ++i) {
                    s->min[i] = std::min(s->min[i], c[i]);
                    s->max[i] = std::max(s->max[i], c[i]);
                }
            }
        }
    }
    s->positions = int64_t(seen.size());
    return true;
}

// assimp export <in> <out>; true when it wrote the file.
inline bool peerExport(const std::string& in, const std::string& out) {
    std::string cmd =
        std::string(VLX_ASSIMP_TOOL) + " export '" + in + "' '" + out + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && !fmtReadFile(out).empty();
}

// A binary STL file of a polyhedron's faces, fanned into triangles.
inline void writeStl(const Polyhedron* p, const std::string& path) {
    std::string bytes(80, '\0');
    uint32_t n = 0;
    std::string body;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        for (int16_t k = 1; k + 1 < f->count; ++k) {
            float rec[12] = {};
            const uint32_t idx[3] = {f->corners[0].vertex, f->corners[k + 1].vertex,
                                     f->corners[k].vertex};
            for (int c = 0; c < 3; ++c) std::memcpy(rec + 3 + 3 * c, p->vertices + 3 * idx[c], 12);
            body.append(reinterpret_cast<const char*>(rec), 48);
            body.append(2, '\0');
            ++n;
        }
    }
    bytes.append(reinterpret_cast<const char*>(&n), 4);
    bytes += body;
    fmtWriteFile(path, bytes);
}
