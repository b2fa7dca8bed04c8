#pragma once
// Damaged copies of compiled effects: the fields the effect check reads, values put into them, and the use the
// layers make of the effects that pass, on a real device.
#include "archive/EffectCheck.h"

#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace testsupport {

using EffectBytes = std::vector<unsigned char>;

// The fields the check reads in a well-formed effect, each once.
std::vector<std::pair<std::size_t, EffectField>> EffectFields(const EffectBytes& effect);

// One to three of the fields given a damaged value: an edge of the range, a step off the value, a flipped bit or
// something random.
void DamageFields(EffectBytes& copy, const std::vector<std::pair<std::size_t, EffectField>>& fields,
                  std::mt19937& random);

// Uses the effect as the layers do: every technique chosen by name, every parameter set by name (a texture,
// numbers, a matrix), every pass begun with a quad drawn, absent names asked for too, then a device loss told.
// Answers the passes drawn.
int UseEffectAsLayers(IDirect3DDevice9* device, ID3DXEffect* effect, IDirect3DTexture9* texture);

struct EffectCampaign {
    int refused = 0; // by the check
    int made = 0;    // and used
    int failed = 0;  // passed the check, refused by D3DX
    int passesDrawn = 0;
};

// Damaged copies of the effects, each checked, and made and used when it passes.
EffectCampaign RunEffectCampaign(IDirect3DDevice9* device, const std::vector<EffectBytes>& effects, int copies,
                                 unsigned seed);

} // namespace testsupport
