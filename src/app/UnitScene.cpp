/*
 * Publishes one render unit's device, buffer size, render context and document through shared
 * globals and thread slots, and withdraws what it owns when the unit goes. PublishUnit must run
 * before a unit draws or creates objects, since each call replaces the previous unit's state.
 */
#include "app/UnitScene.h"

#include "archive/document/KR_DocResManager.h"
#include "render/D3DUtils.h"
#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_SlideShow_Light.h"

UnitScene::UnitScene()
{
    renderContext.viewTransform = &viewTransform;
}

UnitScene::~UnitScene()
{
    DropProject();
    if (CurrentRenderContext() == &renderContext)
        SetCurrentRenderContext(nullptr);
}

void UnitScene::DropProject()
{
    show.reset();
    // Another unit's document may be the current one, and must then stay published.
    if (CurrentDocument() == document.get())
        SetCurrentDocument(nullptr);
    document.reset();
}

void PublishUnit(UnitScene& scene, IDirect3DDevice9* device)
{
    // The device comes first because GetBackBufferDesc receives none as an argument.
    CurrentDevice = device;
    const D3DSURFACE_DESC desc = GetBackBufferDesc();
    OffscreenFactor = 3;
    BackBufferWidth = static_cast<int>(desc.Width);
    BackBufferHeight = static_cast<int>(desc.Height);
    SetCurrentRenderContext(&scene.renderContext);
    if (scene.document)
        SetCurrentDocument(scene.document.get());
}
