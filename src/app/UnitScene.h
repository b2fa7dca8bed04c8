#pragma once
// The application's scene state of one render unit, and its publication for the drawing code.
#include "render/RenderContext.h"
#include "render/TexturedScreenQuad.h"
#include "render/ViewTransform.h"

#include <d3d9.h>

#include <cstddef>
#include <memory>

class KR_DocResManager;
class KR_SlideShow_Light;

struct UnitScene {
    UnitScene();
    ~UnitScene();
    UnitScene(const UnitScene&) = delete;
    UnitScene& operator=(const UnitScene&) = delete;

    // Empty until the unit's first frame.
    TexturedScreenQuad splash;
    // The unit's own document store and show once its project is loaded; kept for the rest of the run. The show
    // goes before the store that its objects use.
    std::unique_ptr<KR_DocResManager> document;
    std::unique_ptr<KR_SlideShow_Light> show;
    ViewTransform viewTransform;
    RenderContext renderContext;
    // The next track of the show's play list.
    std::size_t playPosition = 0;
    // The show's loops played when the unit last reported its census.
    unsigned loopsCounted = 0;
    bool loaded = false;
    bool splashShown = false;

    // The show goes, then the document store (unpublished when it is the current one).
    void DropProject();
};

// Makes the unit current for every drawing and creating object: device, back-buffer size and off-screen factor,
// render context, and the unit's document store when it has one (otherwise the published one stays).
void PublishUnit(UnitScene& scene, IDirect3DDevice9* device);
