#pragma once
// Records of classic particle layers as older programs wrote them.
#include "archive/links/KR_FileLink3.h"
#include "archive/KR_IOF_Archive.h"
#include "params/MediaParamT.h"
#include "scene/KR_ABObj_Constructor.h"

namespace classictest {

// A "ZEL_ParticleSystemCtrl" block of version 3: no image links, the shape "Rain dreop", size 16 and no envelope
// values of its own; then the layer's KR_ABObj_Constructor block.
inline void WriteVersion3BaseBlock(KR_IOF_Archive& a, KR_ABObj_Constructor& layer)
{
    a.WriteBlockHeader(L"ZEL_ParticleSystemCtrl", 3);
    a->WriteInt(0);
    WriteParamVector(a, {MediaParamT<int>(5)});
    WriteFileLink(a, KR_HLSLEffectFile());
    for (unsigned v : {250u, 16u, 0xFFFFFFu, 0u})
        a->WriteUInt(v);
    for (int i = 0; i < 3; ++i)
        a->WriteInt(0);
    layer.KR_ABObj_Constructor::Save(a);
}

} // namespace classictest
