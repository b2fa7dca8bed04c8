#pragma once
// Reader registrations of the geometry folder: the shape, graph and figure families.
void RegisterGeometryReaders();
