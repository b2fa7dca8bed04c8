#pragma once
// A compressed sound layer: the stored file (or the author's file when none is stored) is played from a temporary
// copy through the layer's own DirectShow graph; the copy is deleted with the layer.
#include "archive/NamedData.h"
#include "sound/KR_Sound_Ctrl.h"
#include "sound/MediaGraph.h"

#include <string>

class KR_MP3_Constructor : public KR_Sound_Ctrl {
public:
    KR_MP3_Constructor() = default;
    // Copies the sound data and settings. The graph and the temporary copy stay the original's: a copy opens its own.
    KR_MP3_Constructor(const KR_MP3_Constructor& other);
    // Releases the graph, then deletes the temporary copy.
    ~KR_MP3_Constructor() override;

    // The "KR_MP3_Constructor" block (version 1): the sound data, then the KR_Sound_Ctrl block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // The graph, the temporary copy (of the stored name's audio type) and its source; the length from the graph's duration in
    // whole seconds; stopped. A sound whose name is of no audio type (sound/SoundFileTypes.h) stays silent, with no
    // graph and no copy.
    void Open() override;
    void Stop() override;
    // Shown and stopped: played from the start with the volume and balance. At the end of the track, or hidden:
    // stopped. Fading neither starts nor stops it.
    void Update(float objectTime) override;
    KR_Sound_Ctrl* Clone() const override { return new KR_MP3_Constructor(*this); }

    // DirectShow volume and balance (hundredths of a decibel) of the 0..100 settings.
    static long DirectShowVolume(unsigned int volume);
    static long DirectShowBalance(unsigned int balance);

    NamedData data;             // name: the file on the author's machine; bytes: its contents, possibly none
    MediaGraph graph;
    std::wstring tempPath;      // the temporary copy, empty until opened
};
