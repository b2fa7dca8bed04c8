#pragma once
// Stored pictures and meshes that damage puts in place of a project's own: a large mesh in MSZIP blocks of any
// size, and JPEGs with bytes after their end or in comments, some of them stating more blocks than their scans
// hold.
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

using FormBytes = std::vector<unsigned char>;

// A grid of 150 x 150 vertices (22,500 vertices, 44,402 faces) as a text or binary .x mesh, compressed in MSZIP
// blocks of blockSize bytes of the mesh (1 to 65,535; the format's blocks hold at most 32,768), each with the data
// before it as its dictionary.
FormBytes LargeZippedMesh(bool binary, std::size_t blockSize);

// A 48 x 32 JPEG made by the platform's encoder (empty without one), in the padded form the pick selects, and what
// that form is: a second picture or a trailer after its end (a picture that plays), or a frame stating up to
// 16,384 x 8,192 padded after its end or in comments to its blocks at a bit each (a frame larger than its scans).
FormBytes PaddedJpeg(std::size_t pick, std::string& what);

} // namespace testsupport
