#include "sound/SoundReaders.h"

#include "archive/IOF_Readers.h"
#include "sound/KR_MP3_Constructor.h"
#include "sound/KR_WAV_Constructor.h"

#include <memory>

namespace {

// The wave reader marks the description before reading it: timing flag 0x1 and its int 1.
class WaveLayerReader : public IOF_Virtual_Reader {
public:
    KR_ABObj_Constructor* Create(KR_IOF_Archive& archive, int version) override
    {
        std::unique_ptr<KR_WAV_Constructor> layer(new KR_WAV_Constructor());
        layer->timing.flags |= 0x1;
        layer->trailingValue = 1;
        layer->Load(archive, version);
        return layer.release();
    }
};

} // namespace

void RegisterSoundReaders()
{
    RegisterLayerClass<KR_MP3_Constructor>(L"KR_MP3_Constructor");
    static WaveLayerReader waveReader;
    LayerReaderRegistry().Register<KR_WAV_Constructor>(L"KR_WAV_Constructor", waveReader);
}
