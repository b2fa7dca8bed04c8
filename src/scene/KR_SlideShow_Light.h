#pragma once
// The root of a loaded project: the slides in play order, the show's music play list, the current slide and the
// black overlay through which the show fades between slides.
#include "archive/KR_IOF_Item.h"
#include "archive/KR_SafePtr.h"

#include <memory>
#include <vector>

class KR_AudioFile;
class KR_SlideContainer;
class QuadRect;
class ScreenQuad;

class KR_SlideShow_Light : public KR_IOF_Item {
public:
    static constexpr int kVersion = 1;

    KR_SlideShow_Light();
    KR_SlideShow_Light(const KR_SlideShow_Light&) = delete;
    KR_SlideShow_Light& operator=(const KR_SlideShow_Light&) = delete;
    ~KR_SlideShow_Light() override;

    // Tag "KR_SlideShow_Light", version 1: the slides, then the play list, each an int count and the records.
    void Save(KR_IOF_Archive& archive) override;
    // Any tag, its version, a new show with its slides and play list; null when the head cannot be read.
    static std::unique_ptr<KR_SlideShow_Light> Read(KR_IOF_Archive& archive);
    // The current slide, then the fade overlay over it while it is not fully transparent.
    virtual void Render();
    // Before a device reset: every slide releases its off-screen resources.
    virtual void ReleaseDeviceResources();
    // After a reset: the current slide's renderer rebuilds its device state.
    virtual void RestoreDeviceResources();
    // Advances the show to the application time t (seconds): starts the first slide on the first frame, moves
    // to the next slide once the current one has run its fade-in, hold and fade-out, sets the overlay's alpha
    // and steps the current slide. A slide's runtime and device objects exist only while it plays: the next
    // slide's are made at the switch, before the ending slide lets go of its own.
    virtual void FrameMove(float t);
    // Sets the current slide's view to the back buffer, starts its camera and its layers, and enables it.
    virtual void StartCurrentSlide();
    // Makes a slide's runtime objects before its first frame, under a new use mark of the current document.
    void PrepareSlide(KR_SlideContainer& slide);
    // Lets a slide that has ended go of its layers and device objects, and the current document of what was not
    // asked for since the playing slide was prepared.
    void ReleaseSlide(KR_SlideContainer& slide);
    virtual void GetOverlayRect(QuadRect& rect);

    // An int count and that many slides (slides whose tag has no reader are left out).
    void ReadSlides(KR_IOF_Archive& archive);
    // An int count and that many tracks.
    void ReadAudioFiles(KR_IOF_Archive& archive);

    // Whether a slide that has played for elapsed seconds is over: it does not stay and elapsed is beyond the
    // sum of its times.
    static bool SlideEnded(float elapsed, float fadeIn, float hold, float fadeOut, bool stays);
    // The overlay's alpha (0..1) after elapsed seconds of a slide: falling from 1 to 0 during the fade-in,
    // rising from 0 to 1 during the fade-out, 0 between them. A zero fade gives no dark frame.
    static float OverlayAlpha(float elapsed, float fadeIn, float hold, float fadeOut, bool stays);

    const std::vector<KR_SafePtr<KR_SlideContainer>>& Slides() const { return slides; }
    KR_SlideContainer* CurrentSlide() const { return currentSlide.Get(); }
    ScreenQuad* Overlay() const { return overlay.get(); }
    // Whether the overlay would darken anything: its alpha is above 0.
    bool OverlayShown() const { return overlay && m_overlayAlphaByte > 0; }
    // How often the show went back from a later slide to its first one.
    unsigned LoopsPlayed() const { return m_loopsPlayed; }

    KR_SafePtr<KR_SlideContainer> currentSlide;
    std::vector<KR_SafePtr<KR_SlideContainer>> slides;
    std::vector<KR_SafePtr<KR_AudioFile>> playList;
    float slideStartTime = 0.0f;
    int nextIndex = 1;
    std::unique_ptr<ScreenQuad> overlay;
    float lastTime = 0.0f;

private:
    void SetOverlayAlpha(float alpha);
    // Has the next slide's picture decoded while this one ends.
    void DecodeNextPicture();
    static constexpr float kDecodeAheadSeconds = 1.0f;
    bool m_nextPictureAsked = false;

    int m_overlayAlphaByte = 0;   // the alpha written into the overlay's vertices
    unsigned m_playMark = 0;      // the document's use mark under which the playing slide was made; 0 unknown
    unsigned m_loopsPlayed = 0;
};
