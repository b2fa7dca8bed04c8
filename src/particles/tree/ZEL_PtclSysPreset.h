#pragma once
// A particle tree layer stored as a preset: three stored values that play no part, and the layer description's
// kind; its runtime object runs a plain particle tree layer.
#include "params/MediaParamT.h"
#include "particles/tree/ZEL_PSTree_Root.h"

#include <cstdint>
#include <vector>

class ZEL_PtclSysPreset : public ZEL_PSTree_Root {
public:
    ZEL_PtclSysPreset() = default;
    ~ZEL_PtclSysPreset() override;

    // The "ZEL_PtclSysPreset" block (version 3), then the whole layer record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // The layer description's kind; the clone (a plain tree layer) answers 8.
    int GetKind() const override { return 3; }

    std::uint32_t presetValue = 0;
    std::vector<float> presetFloats;
    std::vector<MediaParamT<unsigned int>> presetParams;
};
