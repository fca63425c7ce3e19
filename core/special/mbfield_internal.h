// What the metaball tests and the benchmark reach inside the polygoniser.
#pragma once

#include <cstdint>

// Vertex search by quantised position (the default) or by the plain
// newest-first scan over every vertex; both give the same mesh.
void mbSetLinearVertexSearch(bool linear);
