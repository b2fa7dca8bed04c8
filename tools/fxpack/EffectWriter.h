#pragma once
#include "EffectModel.h"

#include <cstdint>
#include <vector>

namespace fxpack {

// Serialises an Effect as fx_2_0 bytes for D3DXCreateEffect.
//
// Layout: tag 0xFEFF0901, the size of the data block, the data block (names, type descriptions and values, which
// everything else points into by offset), then the structure: counts, parameters with their annotations,
// techniques with passes and states, and last the objects: string values by object id, and per state the
// shader code (usage 0) or the name of the parameter it references (usage 1).
class EffectWriter {
public:
    std::vector<uint8_t> Write(const Effect& effect);

private:
    // Where a state sits, for the object records that refer to it.
    struct StateOwner {
        uint32_t first;  // technique, or 0xFFFFFFFF for a sampler parameter
        uint32_t second; // pass, or parameter
    };
    struct Blob {
        std::vector<uint32_t> head; // dwords before the bytes
        std::vector<uint8_t> bytes;
    };

    uint32_t AddName(const std::string& name);
    uint32_t AddTypedef(const TypeDesc& type, const std::string& name, const std::string& semantic);
    uint32_t AddDwords(const std::vector<uint32_t>& dwords);
    uint32_t AddObjectIds(uint32_t count);
    void AddSampler(const SamplerDesc& sampler, const StateOwner& owner, std::vector<uint32_t>& out);
    void AddState(const StateAssignment& state, const StateOwner& owner, uint32_t stateIndex,
                  std::vector<uint32_t>& out);
    void AddAnnotations(const std::vector<Annotation>& annotations, std::vector<uint32_t>& out);

    std::vector<uint32_t> data_;
    std::vector<Blob> strings_;
    std::vector<Blob> resources_;
    uint32_t nextObject_ = 1; // object 0 stays free: states without an object of their own use it
    uint32_t emptyName_ = 0;
};

} // namespace fxpack
