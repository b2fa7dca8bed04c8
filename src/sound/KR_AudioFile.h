#pragma once
// One track of the show's music play list: the music file's path, its bytes as stored in the project (possibly
// none) and its volume.
#include "archive/KR_IOF_Item.h"
#include "archive/NamedData.h"
#include "params/UINTSclaleTo.h"

#include <memory>
#include <string>

class KR_AudioFile : public KR_IOF_Item {
public:
    static constexpr int kVersion = 2;

    KR_AudioFile() = default;
    ~KR_AudioFile() override = default;

    // Tag "KR_AudioFile", version 2: name, data block, volume.
    void Save(KR_IOF_Archive& archive) override;
    // Reads the fields of a record whose tag and version were read; version 1 has no volume.
    bool Load(KR_IOF_Archive& archive, int version);
    // A play-list track: any tag, its version, a new track loaded from it; null when the head cannot be read.
    static std::unique_ptr<KR_AudioFile> Read(KR_IOF_Archive& archive);

    // When a unit loads (sound/ShowMusic.cpp): a track whose file exists on this machine plays that file and drops
    // its stored bytes; otherwise the bytes go to a new temporary file of the name's type, which becomes the
    // track's path. A track named by a network path is never opened there: it plays from its stored bytes, and
    // without them it answers false (the track is skipped). A track whose name is of no audio type
    // (sound/SoundFileTypes.h) answers false before anything is looked up or written.
    bool MakePlayable();

    // Percent; cached is the gain, 1.0 for 100.
    UINTSclaleTo<float> volume{100, 0.01f};
    std::wstring name;   // the music file's path on the author's machine
    NamedData data;      // the file's bytes stored in the project; its name is the path played from
};
