/*
 * Binds a layer's runtime object to the clone of its description. Construction settles the GUID
 * and registers the object under it, each tick turns slide time into object time through the
 * clone's timing and passes the result to Update, and destruction removes the registration. Kind,
 * bounds and export are answered from the clone.
 */
#include "scene/KR_ABObj.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "render/KR_ABRender.h"
#include "scene/FileNameSource.h"
#include "scene/KR_ABObj_Constructor.h"
#include "scene/RenderObjectMap.h"

#include <objbase.h>

ZEL_RenderObj::ZEL_RenderObj(ZEL_RenderObjData* description_)
    : description(description_), m_scope(RenderObjectMap::CurrentScope())
{
    if (IsNullGuid(description->guid) || !description->keepGuid)
        CoCreateGuid(&description->guid);
    // Kept apart from the description because ~KR_ABObj deletes the clone before the base
    // destructor runs; Unregister must not read description->guid there.
    m_guid = description->guid;
    RenderObjectMap::Register(m_guid, this, m_scope);
}

ZEL_RenderObj::~ZEL_RenderObj()
{
    RenderObjectMap::Unregister(m_guid, m_scope);
}

void ZEL_RenderObj::Restart()
{
    description->timing.Current()->Reset();
    description->Reset();
}

void ZEL_RenderObj::DrawLayer(KR_ABRender& renderer, int& count)
{
    if (NeedsComposedPicture())
        renderer.ComposeLayer(count, true);
    Render(renderer);
}

ZEL_SmartTiming& ZEL_RenderObj::GetTiming() const
{
    return description->timing;
}

void ZEL_RenderObj::Tick(float now)
{
    Update(description->timing.Tick(now));
}

void ZEL_RenderObj::ResolveTimeline()
{
    RenderObjectMap::ScopeGuard scope(m_scope);
    description->timing.Current()->Resolve();
}

KR_ABObj::KR_ABObj(KR_ABObj_Constructor* clone) : ZEL_RenderObj(clone), m_clone(clone) {}

KR_ABObj::~KR_ABObj()
{
    delete m_clone;
}

int KR_ABObj::GetKind() const
{
    return m_clone->GetKind();
}

bool KR_ABObj::GetBounds(std::vector<FloatRect>& bounds) const
{
    return m_clone->GetBounds(bounds);
}

void KR_ABObj::Export(FileNameSource& source)
{
    if (source.AskPath(m_clone->GetPresetFolder(), m_clone->name, L".zeq_obj") != 1)
        return;
    KR_IOF_Archive* archive = source.Archive();
    KR_DocResManager* document = CurrentDocument();
    if (!archive || !document)
        return; // without the store block the file would not read
    archive->WriteBlockHeader(L"ZEQ_OBJ", 1);
    // The description is saved before the document because saving it marks the resources that the
    // document's block then writes.
    m_clone->Save(*archive);
    document->Save(*archive);
}
