#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace fxpack {

// What a state takes as its value.
enum class StateKind {
    Bool,         // true/false or 0/1
    Dword,        // integer, colour, mask or symbolic names (or'ed where the names are flags)
    Float,        // float stored as its bits
    Vector3,      // three floats (light position, direction)
    Vector4,      // four floats (material and light colours)
    Matrix,       // float4x4 (transforms)
    Texture,      // texture parameter
    Sampler,      // sampler parameter or sampler_state block
    VertexShader, // asm block or NULL
    PixelShader,
    ConstantF,    // shader constant registers: float, int and bool parameters or values
    ConstantI,
    ConstantB,
};

struct EnumName {
    std::string_view name;
    uint32_t value;
};

struct StateInfo {
    std::string_view name;
    uint32_t operation;                // the state's number in the compiled container
    StateKind kind;
    std::span<const EnumName> values;  // symbolic values
    bool indexed;                      // takes [n]: stage, sampler, light, register or matrix number
    bool inSampler;                    // allowed in a sampler_state block
};

// The state of that name (case-insensitive), or nullptr.
const StateInfo* FindState(std::string_view name);

// The state of a container state number (one that FindState returned).
const StateInfo& StateOf(uint32_t operation);

} // namespace fxpack
