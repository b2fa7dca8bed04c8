#pragma once
// Small meshes as .x text files, for tests and the demo project: positions, one texture coordinate each, and
// triangles (the loader computes the normals).
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

struct XVertex {
    float x, y, z;
    float u, v;
};

inline std::string XMeshText(const std::vector<XVertex>& vertices, const std::vector<std::array<int, 3>>& faces)
{
    std::string text = "xof 0303txt 0032\nMesh {\n" + std::to_string(vertices.size()) + ";\n";
    char line[96];
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        std::snprintf(line, sizeof line, "%.4f;%.4f;%.4f;%s\n", vertices[i].x, vertices[i].y, vertices[i].z,
                      i + 1 < vertices.size() ? "," : ";");
        text += line;
    }
    text += std::to_string(faces.size()) + ";\n";
    for (std::size_t i = 0; i < faces.size(); ++i) {
        std::snprintf(line, sizeof line, "3;%d,%d,%d;%s\n", faces[i][0], faces[i][1], faces[i][2],
                      i + 1 < faces.size() ? "," : ";");
        text += line;
    }
    text += "MeshTextureCoords {\n" + std::to_string(vertices.size()) + ";\n";
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        std::snprintf(line, sizeof line, "%.4f;%.4f;%s\n", vertices[i].u, vertices[i].v,
                      i + 1 < vertices.size() ? "," : ";");
        text += line;
    }
    text += "}\n}\n";
    return text;
}

// A square plate of the given half size in the plane of two axes (0 x, 1 y, 2 z), its texture over it whole.
inline std::string XPlateText(float half, int firstAxis, int secondAxis)
{
    std::vector<XVertex> vertices;
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners) {
        float p[3] = {0, 0, 0};
        p[firstAxis] = c[0] * half;
        p[secondAxis] = c[1] * half;
        vertices.push_back({p[0], p[1], p[2], (c[0] + 1) * 0.5f, (1 - c[1]) * 0.5f});
    }
    return XMeshText(vertices, {{0, 1, 2}, {0, 2, 3}});
}

} // namespace testsupport
