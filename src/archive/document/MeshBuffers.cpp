/*
 * Assigning a fresh record makes the holders let go of both buffers.
 */
#include "archive/document/MeshBuffers.h"

void MeshBuffers::Reset()
{
    *this = MeshBuffers();
}
