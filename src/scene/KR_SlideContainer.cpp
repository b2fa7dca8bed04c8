/*
 * Moves one slide between its stored descriptions and its running objects. Load fills the two
 * description lists, CreateRuntimeObjects turns them into layers and sounds, and
 * ReleaseRuntimeObjects drops the layers again. Two flags, one for layers and one for sounds,
 * record what has been made; they keep repeated calls harmless and tell Save which list to write.
 * Start, Update and Render walk the runtime vectors, so before the objects are made they reach the
 * renderer alone.
 */
#include "scene/KR_SlideContainer.h"

#include "archive/BlockPool.h"
#include "archive/KR_IOF_Archive.h"
#include "render/QuadRect.h"
#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"
#include "timing/ZEL_Timing.h"


namespace {

// The loop length older slides give every layer's timeline, in hundredths of a second.
constexpr unsigned int kDefaultLayerDuration = 1000;

void SaveDescriptions(KR_IOF_Archive& archive, const std::vector<KR_SafePtr<KR_ABObj>>& objects)
{
    archive->WriteInt(static_cast<int>(objects.size()));
    for (const KR_SafePtr<KR_ABObj>& object : objects)
        object->Description()->Save(archive);
}

void SaveDescriptions(KR_IOF_Archive& archive, const OwnedPtrList<KR_ABObj_Constructor>& descriptions)
{
    archive->WriteInt(static_cast<int>(descriptions.size()));
    for (KR_ABObj_Constructor* description : descriptions)
        description->Save(archive);
}

// Appends to objects and leaves the descriptions in their list for the caller to keep or clear. A
// description that gives no object is skipped, so the result can be shorter than the list.
void CreateObjects(OwnedPtrList<KR_ABObj_Constructor>& descriptions, std::vector<KR_SafePtr<KR_ABObj>>& objects)
{
    objects.reserve(objects.size() + descriptions.size());
    for (KR_ABObj_Constructor* description : descriptions) {
        if (KR_ABObj* object = description->CreateObject())
            objects.emplace_back(object);
    }
}

} // namespace

KR_SlideContainer::KR_SlideContainer() = default;

KR_SlideContainer::~KR_SlideContainer()
{
    layerDescriptions.Clear();
    soundDescriptions.Clear();
    sounds.clear();
    layers.clear();
    m_keptDescriptions.Clear();
}

void KR_SlideContainer::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_SlideContainer", kVersion);
    archive->WriteULong(static_cast<unsigned long>(stay.GetValue()));
    archive->WriteFloat(fadeIn.GetValue());
    archive->WriteFloat(fadeOut.GetValue());
    archive->WriteFloat(hold.GetValue());
    archive->WriteULong(static_cast<unsigned long>(slideValue.GetValue()));
    archive->WriteWString(name.GetValue());
    if (root) {
        root->Save(archive);
    } else {
        // Load reads a light at this position in each version, so a slide without a renderer still
        // has to write a record here.
        KR_2D_Light defaultLight;
        defaultLight.Save(archive);
    }
    // Once the layers are made, the vector is written even when it is empty. A slide without
    // layers that was released falls through to layerDescriptions, which is empty by then, and so
    // still writes a count of 0.
    if (m_layersMade || !layers.empty())
        SaveDescriptions(archive, layers);
    else if (!m_keptDescriptions.empty())
        SaveDescriptions(archive, m_keptDescriptions);
    else
        SaveDescriptions(archive, layerDescriptions);
    // Sounds need no kept list: releasing the slide leaves them alive, so after their first making
    // the vector remains the source.
    if (m_soundsMade || !sounds.empty())
        SaveDescriptions(archive, sounds);
    else
        SaveDescriptions(archive, soundDescriptions);
}

void KR_SlideContainer::ReadLayerList(KR_IOF_Archive& archive, OwnedPtrList<KR_ABObj_Constructor>& list)
{
    const int count = archive.ReadCount(KR_IOF_Archive::kMinBlockBytes);
    // Stops at the first failure instead of running on to the stored count. A record that gives no
    // description is left out and reading goes on.
    for (int i = 0; i < count && !archive.Failed(); ++i) {
        if (KR_ABObj_Constructor* description = archive.ReadLayer())
            list.PushBack(description);
    }
}

bool KR_SlideContainer::Load(KR_IOF_Archive& archive, int version)
{
    float times[3] = {};   // fade-in, fade-out, hold
    // Below version 5 the record has no stay flag and holds the times as whole seconds, so a
    // stored 3 becomes 3.0. The order is that of Save, with fade-out before hold.
    if (version >= 5) {
        unsigned long stays = 0;
        archive->ReadULong(stays);
        stay.SetValue(static_cast<int>(stays));
        for (float& time : times)
            archive->ReadFloat(time);
    } else {
        for (float& time : times) {
            unsigned int seconds = 0;
            archive->ReadUInt(seconds);
            time = static_cast<float>(seconds);
        }
    }
    fadeIn.SetValue(times[0]);
    fadeOut.SetValue(times[1]);
    hold.SetValue(times[2]);

    unsigned long value = 0;
    archive->ReadULong(value);
    slideValue = static_cast<int>(value);
    archive->ReadWString(name.value);

    unsigned int layerDuration = kDefaultLayerDuration;
    // Versions 3 to 5 store one loop length here. Version 3 counts in whole seconds, so a stored
    // 12 becomes 1200 hundredths; versions 1 and 2 store none and use the default of 1000.
    if (version >= 3 && version <= 5) {
        archive->ReadUInt(layerDuration);
        if (version == 3)
            layerDuration *= 100;
    }

    root.SetObject(archive.ReadLight());
    ReadLayerList(archive, layerDescriptions);
    // From version 6 on, the timelines keep what their own records gave them. For older records
    // the slide's one length is written into each layer that has a timeline, which has to wait
    // until the list is read.
    if (version < 6) {
        for (KR_ABObj_Constructor* description : layerDescriptions) {
            if (ZEL_Timing* timeline = description->timing.Current())
                timeline->SetLoopLength(layerDuration);
        }
    }
    if (version > 1)
        ReadLayerList(archive, soundDescriptions);
    return true;
}

void KR_SlideContainer::CreateRuntimeObjects()
{
    if (m_layersMade)
        return;
    m_layersMade = true;
    if (root) {
        root->CreateDeviceResources();
        // A provisional view: KR_SlideShow_Light::StartCurrentSlide replaces it with the back
        // buffer's rectangle when the size is known.
        QuadRect unit;
        unit.SetEdges(0.0f, 0.0f, 1.0f, 1.0f);
        root->SetViewRect(unit);
    }
    // On a later making layerDescriptions is already empty, and the layers come from the
    // descriptions kept the first time.
    m_keptDescriptions.TakeAll(layerDescriptions);
    CreateObjects(m_keptDescriptions, layers);
    for (KR_SafePtr<KR_ABObj>& layer : layers)
        layer->ResolveTimeline();
    if (!m_soundsMade) {
        m_soundsMade = true;
        CreateObjects(soundDescriptions, sounds);
        soundDescriptions.Clear();
    }
    // At -1 no position was ever given, and the renderer keeps its own.
    if (root && m_picturePosition >= 0)
        root->SetPictureMode(m_picturePosition);
}

void KR_SlideContainer::ReleaseRuntimeObjects()
{
    if (!m_layersMade)
        return;
    // m_soundsMade stays set on purpose: the sound descriptions were deleted after their first
    // use, so the living sounds must serve the next making too.
    m_layersMade = false;
    // The layers have to go before the pool is trimmed below, because their particles occupy its
    // chunks until then.
    layers.clear();
    if (root)
        root->ReleaseSlideResources();
    // The chunks that held the slide's particles go back to the heap.
    BlockPool::ReleaseUnused();
}

void KR_SlideContainer::Start()
{
    for (KR_SafePtr<KR_ABObj>& layer : layers)
        layer->Restart();
    if (root)
        root->ResetDeviceResources();
}

void KR_SlideContainer::SetEnabled(int enabled)
{
    for (KR_SafePtr<KR_ABObj>& sound : sounds)
        sound->SetEnabled(enabled);
    for (KR_SafePtr<KR_ABObj>& layer : layers)
        layer->SetEnabled(enabled);
}

void KR_SlideContainer::Update(float slideTime)
{
    if (root)
        root->Update(slideTime);
    for (KR_SafePtr<KR_ABObj>& layer : layers)
        layer->Tick(slideTime);
    for (KR_SafePtr<KR_ABObj>& sound : sounds)
        sound->Tick(slideTime);
}

void KR_SlideContainer::Render()
{
    if (!root)
        return;
    // Adds up the layers' needs and one more for the renderer itself. Two layers that each report
    // 1 plus a renderer that needs the pass give 3; at 0 the off-screen pass is not begun.
    int pending = 0;
    for (KR_SafePtr<KR_ABObj>& layer : layers)
        pending += layer->NeedsComposedPicture();
    if (root->NeedsOffscreen())
        ++pending;
    if (pending > 0) {
        root->BeginOffscreen();
        root->ClearScreen();
    }
    root->RenderBackground();
    root->RenderLayers(layers, pending);
    root->DrawBorders();
}

void KR_SlideContainer::SetPictureMode(int picturePosition)
{
    m_picturePosition = picturePosition;
    if (!root)
        return;
    if (m_layersMade)
        root->SetPictureMode(picturePosition);
    else
        root->picturePosition = picturePosition; // laid out when the slide is made
}

// Destroys no layer and leaves m_layersMade as it is, so the slide can go on playing once its
// device objects are back.
void KR_SlideContainer::ReleaseDeviceResources()
{
    for (KR_SafePtr<KR_ABObj>& layer : layers)
        layer->Description()->ReleaseDeviceObjects();
    if (root)
        root->ReleaseDeviceResources();
}
