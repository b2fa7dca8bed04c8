// The show's first slides: our pictures alone, one camera standing, one panning at random, one travelling along a
// path.
#include "DemoSlides.h"

#include "scene/KRW_Camera.h"

#include <d3dx9math.h>

namespace mkproject {

namespace {

// A camera point as fractions of the picture size, with its travel time (s) and zoom (percent).
struct PathStop {
    float x, y;
    float travelTime;
    unsigned zoomPercent;
};

std::unique_ptr<KR_SlideContainer> MakeDusk(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Dusk", L"dusk.png", 9.0f, 120);
    return slide;
}

std::unique_ptr<KR_SlideContainer> MakeNebula(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Nebula", L"nebula.png", 11.0f, 125);
    slide->root->camera.mode.SetValue(KRW_Camera::RandomPan);
    return slide;
}

// Along the path the view is 0.8 of the picture, so a point's view stays inside the picture while its distance
// from the centre is at most 0.5 - 0.4 / zoom of the picture's size.
std::unique_ptr<KR_SlideContainer> MakeLagoon(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Lagoon", L"lagoon.png", 12.0f, 120);
    KRW_Camera& camera = slide->root->camera;
    camera.mode.SetValue(KRW_Camera::AlongPath);
    const DemoPicture& picture = demo.assets.Picture(L"lagoon.png");
    const PathStop path[] = {{0.42f, 0.45f, 5.0f, 100}, {0.60f, 0.56f, 4.0f, 125}, {0.50f, 0.40f, 6.0f, 110}};
    for (const PathStop& stop : path) {
        const D3DXVECTOR3 position(stop.x * static_cast<float>(picture.width),
                                   stop.y * static_cast<float>(picture.height), 0.0f);
        DX_CamPathPnt* point = camera.path.AddPoint(position, nullptr);
        point->travelTime.SetValue(stop.travelTime);
        point->zoomPercent.SetValue(stop.zoomPercent);
    }
    return slide;
}

const DemoSlideRegistration dusk(10, &MakeDusk);
const DemoSlideRegistration nebula(20, &MakeNebula);
const DemoSlideRegistration lagoon(30, &MakeLagoon);

} // namespace

} // namespace mkproject
