#pragma once
// One slide of the show: its scene renderer with the background picture and camera, its layers and sound layers,
// its fade-in, hold and fade-out times and its stay flag. Loaded as descriptions, it turns them into runtime
// objects when it is about to play, updates and draws them while it is the show's current slide, and lets go of
// its layers and their device objects when it has ended.
#include "archive/ArchiveText.h"
#include "archive/KR_IOF_Item.h"
#include "archive/KR_SafePtr.h"
#include "params/MediaParamT.h"

#include <vector>

class KR_2D_Light;
class KR_ABObj;
class KR_ABObj_Constructor;

class KR_SlideContainer : public KR_IOF_Item {
public:
    static constexpr int kVersion = 6;

    // Out of line, where the descriptions' type is complete.
    KR_SlideContainer();
    KR_SlideContainer(const KR_SlideContainer&) = delete;
    KR_SlideContainer& operator=(const KR_SlideContainer&) = delete;
    // Deletes the descriptions still held, then releases the runtime objects and the scene renderer.
    ~KR_SlideContainer() override;

    // Tag "KR_SlideContainer", version 6. Layers and sounds are written from the runtime objects' descriptions
    // (the kept layer descriptions while the layers are released), and from the loaded descriptions before the
    // runtime objects were ever made: slides are made only when about to play, so a loaded show saves whole.
    void Save(KR_IOF_Archive& archive) override;
    // Reads every version of a record whose tag and version were read.
    bool Load(KR_IOF_Archive& archive, int version);
    virtual void ReleaseDeviceResources();

    // A new reference to the scene renderer (an empty one when the slide has none).
    KR_SafePtr<KR_2D_Light> GetLight() const { return root; }
    // With the unit's device current, when the slide is about to play (nothing when its runtime objects exist): the
    // renderer's device resources and unit view, then the layers from their descriptions, whose timelines are
    // resolved after all of them exist, the first time the sound layers, and the picture position last given.
    // The layer descriptions leave the list and are kept to make the layers again; the sound descriptions are
    // deleted.
    void CreateRuntimeObjects();
    // When the slide has ended: its layers, with every device object they hold, and the renderer's slide resources
    // go; the sound layers stay. CreateRuntimeObjects makes them again.
    void ReleaseRuntimeObjects();
    bool RuntimeObjectsMade() const { return m_layersMade; }
    // Restarts every layer and rebuilds the renderer's device state.
    void Start();
    void SetEnabled(int enabled);
    // Steps the renderer and every layer and sound to the slide time (seconds since the slide started).
    void Update(float slideTime);
    // Draws the background, the layers (through the off-screen pass when any of them needs the composed
    // picture) and the borders.
    void Render();
    // 0 stretch, 1 fit, 2 fill, 3 as is. Kept for CreateRuntimeObjects, and passed to the renderer at once while
    // the runtime objects exist.
    void SetPictureMode(int picturePosition);

    // Seconds; the sum of the three is the slide's play time unless it stays.
    float FadeIn() const { return fadeIn.GetValue(); }
    float Hold() const { return hold.GetValue(); }
    float FadeOut() const { return fadeOut.GetValue(); }
    bool Stays() const { return stay.GetValue() != 0; }

    MediaParamT<int> stay{0};
    MediaParamT<float> fadeIn{1.0f};
    MediaParamT<float> fadeOut{1.0f};
    MediaParamT<float> hold{10.0f};
    MediaParamT<int> slideValue{0};   // stored and read back; nothing else reads it
    MediaParamTB<zel_string> name;
    KR_SafePtr<KR_2D_Light> root;
    std::vector<KR_SafePtr<KR_ABObj>> layers;
    std::vector<KR_SafePtr<KR_ABObj>> sounds;
    // Until the runtime objects are made.
    OwnedPtrList<KR_ABObj_Constructor> layerDescriptions;
    OwnedPtrList<KR_ABObj_Constructor> soundDescriptions;

private:
    void ReadLayerList(KR_IOF_Archive& archive, OwnedPtrList<KR_ABObj_Constructor>& list);

    // The layer descriptions once they left the list: each making of the layers clones them again.
    OwnedPtrList<KR_ABObj_Constructor> m_keptDescriptions;
    bool m_soundsMade = false;
    bool m_layersMade = false;
    int m_picturePosition = -1; // none given yet
};
