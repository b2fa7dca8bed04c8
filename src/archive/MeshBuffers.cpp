/*
 * Reset assigns an empty record, so copy assignment handles the old buffers.
 */
#include "archive/MeshBuffers.h"

void MeshBuffers::Reset()
{
    *this = MeshBuffers();
}
