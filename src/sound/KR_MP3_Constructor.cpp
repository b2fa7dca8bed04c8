#include "sound/KR_MP3_Constructor.h"

#include "archive/KR_IOF_Archive.h"
#include "sound/SoundFileTypes.h"
#include "sound/TempSoundFile.h"
#include "timing/TimeInterval.h"

#include <windows.h>

KR_MP3_Constructor::KR_MP3_Constructor(const KR_MP3_Constructor& other) : KR_Sound_Ctrl(other), data(other.data) {}

KR_MP3_Constructor::~KR_MP3_Constructor()
{
    graph.Release();
    DeleteTempSoundFile(tempPath);
}

void KR_MP3_Constructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_MP3_Constructor", 1);
    archive->WriteNamedData(data);
    KR_Sound_Ctrl::Save(archive);
}

bool KR_MP3_Constructor::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadNamedData(data);
    return KR_Sound_Ctrl::Load(archive, archive.ReadBaseBlockHeader());
}

long KR_MP3_Constructor::DirectShowVolume(unsigned int v)
{
    return static_cast<long>((static_cast<double>(v) * 100.0 - 10000.0) * 0.4);
}

long KR_MP3_Constructor::DirectShowBalance(unsigned int b)
{
    return static_cast<long>((static_cast<double>(b) * 200.0 - 10000.0) * 0.4);
}

void KR_MP3_Constructor::Open()
{
    // A sound whose name is of no audio type is a missing sound: nothing is copied or opened. The copy keeps the
    // name's audio type, by which the graph picks the source and splitter that decode it.
    const std::wstring type = SoundFileType(data.name);
    if (!IsAudioType(type) || !graph.Create(nullptr, 0x8000))
        return;
    if (tempPath.empty()) {
        tempPath =
            data.Size() > 0 ? WriteTempSoundFile(type, data.Data(), data.Size()) : CopyToTempSoundFile(data.name, type);
    }
    // A sound that cannot be played stays silent for good rather than being tried again every frame.
    if (tempPath.empty() || !graph.PlaySource(tempPath)) {
        graph.Release();
        return;
    }
    const LONGLONG seconds = graph.Duration() / 10000000;
    length = static_cast<int>(seconds) * 100;
    SetTimingDefaults();
    graph.Stop();
}

void KR_MP3_Constructor::Stop()
{
    graph.Stop();
}

void KR_MP3_Constructor::Update(float)
{
    if (!graph.source)
        return;
    const int state = timing.Current()->State();
    const OAFilterState running = graph.State(100);
    if (running == State_Stopped) {
        if (state == TimelineShown && graph.RenderSourceAndRun() && graph.audio) {
            graph.audio->put_Volume(DirectShowVolume(volume.value));
            graph.audio->put_Balance(DirectShowBalance(balance.value));
        }
        return;
    }
    if (state == TimelineHidden || graph.AtEnd())
        graph.Stop();
}
