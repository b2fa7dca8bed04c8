/*
 * Writes two triangles of equal winding per quad: quad 2 gets 8, 9, 10 and 10, 9, 11.
 */
#include "render/SpriteArray.h"

void FillQuadIndices(WORD* out, int quadCount)
{
    for (int i = 0; i < quadCount; ++i) {
        // Fits a WORD up to 16384 quads.
        const WORD b = static_cast<WORD>(4 * i);
        out[0] = b;
        out[1] = static_cast<WORD>(b + 1);
        out[2] = static_cast<WORD>(b + 2);
        out[3] = static_cast<WORD>(b + 2);
        out[4] = static_cast<WORD>(b + 1);
        out[5] = static_cast<WORD>(b + 3);
        out += 6;
    }
}
