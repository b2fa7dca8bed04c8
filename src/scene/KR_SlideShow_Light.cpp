/*
 * Steps the show frame by frame: FrameMove chooses the slide, sets how dark the overlay is and
 * updates the slide, and Render draws the result. Slide times are measured from slideStartTime,
 * not from the application's start. A switch makes the next slide, hands it the off-screen
 * targets, releases the old slide and then starts the new one, and that order matters. m_playMark
 * connects PrepareSlide with ReleaseSlide, so that resources requested for the new slide survive
 * the release of the old one.
 */
#include "scene/KR_SlideShow_Light.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "render/D3DUtils.h"
#include "render/QuadRect.h"
#include "render/ScreenQuad.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_SlideContainer.h"
#include "sound/KR_AudioFile.h"

#include <algorithm>
#include <typeinfo>

KR_SlideShow_Light::KR_SlideShow_Light() : currentSlide(nullptr) {}

KR_SlideShow_Light::~KR_SlideShow_Light()
{
    overlay.reset();
    playList.clear();
    slides.clear();
    // This is a reference of its own, so the current slide can outlive the clearing of the list
    // until here.
    currentSlide.Reset();
}

void KR_SlideShow_Light::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_SlideShow_Light", kVersion);
    archive->WriteInt(static_cast<int>(slides.size()));
    for (const KR_SafePtr<KR_SlideContainer>& slide : slides)
        slide->Save(archive);
    archive->WriteInt(static_cast<int>(playList.size()));
    for (const KR_SafePtr<KR_AudioFile>& track : playList)
        track->Save(archive);
}

void KR_SlideShow_Light::ReadSlides(KR_IOF_Archive& archive)
{
    slides.clear();
    const int count = archive.ReadCount(KR_IOF_Archive::kMinBlockBytes);
    slides.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count && !archive.Failed(); ++i) {
        if (KR_SlideContainer* slide = archive.ReadSlide())
            slides.emplace_back(slide);
    }
}

void KR_SlideShow_Light::ReadAudioFiles(KR_IOF_Archive& archive)
{
    playList.clear();
    const int count = archive.ReadCount(KR_IOF_Archive::kMinBlockBytes);
    playList.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count && !archive.Failed(); ++i) {
        if (std::unique_ptr<KR_AudioFile> track = KR_AudioFile::Read(archive))
            playList.emplace_back(track.release());
    }
}

std::unique_ptr<KR_SlideShow_Light> KR_SlideShow_Light::Read(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    if (archive.Failed())
        return nullptr;
    // Past the head a failure no longer gives null: the caller gets a show with the slides and
    // tracks read up to that point.
    auto show = std::make_unique<KR_SlideShow_Light>();
    show->ReadSlides(archive);
    show->ReadAudioFiles(archive);
    return show;
}

bool KR_SlideShow_Light::SlideEnded(float elapsed, float fadeIn, float hold, float fadeOut, bool stays)
{
    // The limit itself still belongs to the slide: with times of 1, 10 and 1 seconds it is running
    // at 12.0 and over just after.
    return !stays && elapsed > fadeIn + hold + fadeOut;
}

// With a fade-in of 2, a hold of 5 and a fade-out of 2 seconds, 0.5 seconds give (2 - 0.5) / 2 =
// 0.75, 4 seconds give 0 and 8 seconds give (8 - 2 - 5) / 2 = 0.5. The 1.0 for a zero fade-out
// does not show in FrameMove, because SlideEnded turns true at the same moment and the switch
// comes first.
float KR_SlideShow_Light::OverlayAlpha(float elapsed, float fadeIn, float hold, float fadeOut, bool stays)
{
    float alpha = 0.0f;
    if (fadeIn > elapsed)
        alpha = fadeIn > 0.0f ? (fadeIn - elapsed) / fadeIn : 0.0f;
    else if (!stays && elapsed > fadeIn + hold)
        alpha = fadeOut > 0.0f ? (elapsed - fadeIn - hold) / fadeOut : 1.0f;
    // Not-a-number stays transparent.
    return alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;
}

void KR_SlideShow_Light::GetOverlayRect(QuadRect& rect)
{
    rect.SetBackBuffer();
}

void KR_SlideShow_Light::SetOverlayAlpha(float alpha)
{
    // Rounds down, so 0.5 gives 127 and anything below 1/255 gives 0, which OverlayShown treats as
    // no overlay. The vertices are rewritten only when this step changes. The overlay must exist
    // by now; FrameMove creates it in its first branch.
    const int byte = static_cast<int>(alpha * 255);
    if (byte == m_overlayAlphaByte)
        return;
    m_overlayAlphaByte = byte;
    overlay->SetCornerAlpha(alpha, alpha, alpha, alpha);
}

void KR_SlideShow_Light::StartCurrentSlide()
{
    KR_SlideContainer* slide = currentSlide.Get();
    if (!slide)
        return;
    if (KR_2D_Light* light = slide->root.Get()) {
        const D3DSURFACE_DESC backBuffer = GetBackBufferDesc();
        // With a width of 0 there is no usable size, and the renderer keeps the view it has.
        if (backBuffer.Width != 0) {
            QuadRect view;
            view.SetEdges(0.0f, 0.0f, static_cast<float>(backBuffer.Width), static_cast<float>(backBuffer.Height));
            light->SetViewRect(view);
        }
        light->SetCameraRunning(true);
    }
    slide->Start();
    slide->SetEnabled(1);
}

void KR_SlideShow_Light::PrepareSlide(KR_SlideContainer& slide)
{
    if (slide.RuntimeObjectsMade()) {
        m_playMark = 0; // made elsewhere: what it asked for is not known, so nothing is let go of
        return;
    }
    KR_DocResManager* document = CurrentDocument();
    if (document) {
        // The mark has to be opened before CreateRuntimeObjects, so that the slide's resource
        // requests count under it.
        document->BeginUse();
        m_playMark = document->UseMark();
    }
    slide.CreateRuntimeObjects();
}

void KR_SlideShow_Light::ReleaseSlide(KR_SlideContainer& slide)
{
    // The objects go first, so that their hold on the document's resources ends before the
    // document looks for unused ones. During a switch m_playMark already belongs to the slide that
    // follows, so what both slides use is kept.
    slide.ReleaseRuntimeObjects();
    KR_DocResManager* document = CurrentDocument();
    if (document && m_playMark != 0)
        document->ReleaseUnused(m_playMark);
}

void KR_SlideShow_Light::FrameMove(float t)
{
    lastTime = t;
    if (slides.empty())
        return;
    if (!currentSlide || !overlay) {
        currentSlide = slides.front();
        // Puts the start back by the fade-in, so the first slide appears at full brightness. With
        // t = 20 and a fade-in of 1 second the start is 19, and the slide is already 1 second old.
        slideStartTime = t - currentSlide->FadeIn();
        PrepareSlide(*currentSlide);
        StartCurrentSlide();
        QuadRect rect;
        GetOverlayRect(rect);
        overlay.reset(new ScreenQuad());
        overlay->Set(rect, 0);
        // Reset together with the new quad; a value remembered from an earlier overlay could make
        // SetOverlayAlpha skip a write that is needed.
        m_overlayAlphaByte = 0;
        m_nextPictureAsked = false;
    } else if (slides.size() >= 2) {
        // A show of one slide does not come here: it neither ends nor fades and is just updated
        // below.
        KR_SlideContainer* slide = currentSlide.Get();
        if (SlideEnded(t - slideStartTime, slide->FadeIn(), slide->Hold(), slide->FadeOut(), slide->Stays())) {
            // Stays valid after currentSlide is reassigned, because the slides list still holds
            // the slide.
            KR_2D_Light* ending = slide->root.Get();
            if (ending)
                ending->PopViewState();
            slide->SetEnabled(0);
            // An index outside the list falls back to the first slide. Arriving at 0 through a
            // switch counts as a finished round; the very first start does not pass here.
            if (nextIndex < 0 || static_cast<std::size_t>(nextIndex) >= slides.size())
                nextIndex = 0;
            if (nextIndex == 0)
                ++m_loopsPlayed;
            currentSlide = slides[static_cast<std::size_t>(nextIndex)];
            slideStartTime = t;
            // With three slides, entering slide 1 sets 2, and entering slide 2 sets 0.
            nextIndex = static_cast<std::size_t>(nextIndex + 1) >= slides.size() ? 0 : nextIndex + 1;
            // The starting slide is made first, so that what both slides use is not made twice.
            PrepareSlide(*currentSlide);
            // One set of off-screen targets goes from slide to slide.
            if (KR_2D_Light* starting = currentSlide->root.Get(); starting && ending)
                starting->TakeTargets(*ending);
            // If the same slide follows itself, PrepareSlide found its objects made and kept them;
            // releasing it now would take away what is about to play.
            if (slide != currentSlide.Get())
                ReleaseSlide(*slide);
            StartCurrentSlide();
            // The alpha and the remaining time below must be those of the new slide, whose elapsed
            // time is 0 in this frame.
            slide = currentSlide.Get();
            m_nextPictureAsked = false;
        }
        SetOverlayAlpha(OverlayAlpha(t - slideStartTime, slide->FadeIn(), slide->Hold(), slide->FadeOut(),
                                     slide->Stays()));
        // Shortly before the slide ends, so that the decoded pixels are held only briefly.
        const float left = slide->FadeIn() + slide->Hold() + slide->FadeOut() - (t - slideStartTime);
        // Asked once per slide. With times of 1, 10 and 1 seconds the request goes out after 11
        // seconds; a slide shorter than the lead time asks in its first frame here.
        if (!m_nextPictureAsked && !slide->Stays() && left < kDecodeAheadSeconds) {
            m_nextPictureAsked = true;
            DecodeNextPicture();
        }
    }
    // A slide just switched to gets time 0, while the show's first slide begins at the length of
    // its fade-in.
    currentSlide->Update(t - slideStartTime);
}

void KR_SlideShow_Light::DecodeNextPicture()
{
    KR_DocResManager* document = CurrentDocument();
    if (!document || slides.size() < 2 || nextIndex < 0 || static_cast<std::size_t>(nextIndex) >= slides.size())
        return;
    const KR_SlideContainer* next = slides[static_cast<std::size_t>(nextIndex)].Get();
    // A next slide that is the current one or is already made has no need of early decoding, and
    // one without a renderer has no picture to ask for.
    if (next && next != currentSlide.Get() && next->root && !next->RuntimeObjectsMade())
        document->DecodeAhead(next->root->image);
}

void KR_SlideShow_Light::Render()
{
    KR_SlideContainer* slide = currentSlide.Get();
    if (!slide)
        return;
    KR_2D_Light* light = slide->root.Get();
    const bool shown = OverlayShown();
    // A slide of its picture alone (the plain renderer, no layers) has black everywhere but on the picture: the
    // picture drawn darkened gives the overlay's pixels without a second pass over the whole target.
    const bool pictureOnly = light && slide->layers.empty() && typeid(*light) == typeid(KR_2D_Light);
    // Set on each draw, also to 0, so that an earlier frame's fade does not linger. The darkening
    // comes from either this or the quad below, not both.
    if (light)
        light->SetPictureFade(shown && pictureOnly ? m_overlayAlphaByte : 0);
    slide->Render();
    if (shown && !pictureOnly && light)
        light->DrawColorQuad(overlay.get());
}

void KR_SlideShow_Light::ReleaseDeviceResources()
{
    for (KR_SafePtr<KR_SlideContainer>& slide : slides)
        slide->ReleaseDeviceResources();
}

void KR_SlideShow_Light::RestoreDeviceResources()
{
    // The other slides are left out because CreateRuntimeObjects makes their renderer's device
    // resources when their turn comes.
    if (currentSlide && currentSlide->root)
        currentSlide->root->ResetDeviceResources();
}
