#pragma once
#include "EffectModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fxpack {

// One parameter bound to shader constant registers.
struct ConstantBinding {
    std::string name;     // the effect parameter
    TypeDesc type;        // its type
    D3DXREGISTER_SET set; // bool, int4 or float4 registers
    uint32_t index;       // first register
    uint32_t count;       // registers used
};

// The registers a parameter fills when bound to a register set: one per row of every element (one per bool).
// 0 when the parameter's values do not lie in whole registers (an array of float, float2 or float3).
uint32_t RegistersOf(const TypeDesc& type, D3DXREGISTER_SET set);

// The shader code with a constant table (the comment block D3DX reads to set constants from effect parameters)
// inserted after the version token.
std::vector<uint8_t> AddConstantTable(const std::vector<uint8_t>& code, const std::vector<ConstantBinding>& bindings);

} // namespace fxpack
