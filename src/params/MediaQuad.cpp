/*
 * Places the corners half a width and half a height from the centre: width 4 around x = 10 gives 8
 * and 12.
 */
#include "params/MediaQuad.h"

void MediaQuad::SetRect(float width, float height, const D3DXVECTOR3& centre)
{
    const float halfW = width / 2.0f;
    const float halfH = height / 2.0f;
    corners[0].value = D3DXVECTOR3(centre.x - halfW, centre.y - halfH, centre.z);
    corners[1].value = D3DXVECTOR3(centre.x - halfW, centre.y + halfH, centre.z);
    corners[2].value = D3DXVECTOR3(centre.x + halfW, centre.y - halfH, centre.z);
    corners[3].value = D3DXVECTOR3(centre.x + halfW, centre.y + halfH, centre.z);
}
