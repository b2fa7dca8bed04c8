#pragma once
// Runtime objects: made by a layer description over a clone of itself, registered under the clone's GUID while
// they live, stepped by the per-layer tick every frame.

#include "render/QuadRect.h"

#include <windows.h>

#include <vector>

class ZEL_RenderObjData;
class ZEL_SmartTiming;
class KR_ABObj_Constructor;
class KR_ABRender;
class FileNameSource;
struct FrameTextExport;

class ZEL_RenderObj
{
public:
    // Gives the clone a fresh GUID when it has none (or when it may not keep its own), then registers the object
    // under it in the current unit's scope.
    explicit ZEL_RenderObj(ZEL_RenderObjData* description);
    ZEL_RenderObj(const ZEL_RenderObj&) = delete;
    ZEL_RenderObj& operator=(const ZEL_RenderObj&) = delete;
    // Removes the entry of its GUID from its scope.
    virtual ~ZEL_RenderObj();

    virtual void Render(KR_ABRender& renderer) {}
    // Draws the object as the scene renderer's layer pass does: an object that reads the picture composed so far
    // first has the renderer compose it (count is the slide's pending count of such layers), then Render.
    virtual void DrawLayer(KR_ABRender& renderer, int& count);
    // The layer's votes for the composed picture and for a fresh target: 0 and false while it cannot draw
    // (KR_ABRender.h).
    virtual int NeedsComposedPicture() { return 0; }
    virtual bool NeedsFreshTarget(bool forDrawing) { return false; }
    virtual void SetEnabled(int enabled) { visible = enabled; }
    // Resets the description's current timeline, then the description.
    virtual void Restart();
    ZEL_SmartTiming& GetTiming() const;
    // Steps the object to its accumulated object time.
    virtual void Update(float objectTime) = 0;

    // The per-layer tick with the time since the slide started.
    void Tick(float now);
    // Lets the description's current timeline find its partners among the objects of this object's unit.
    void ResolveTimeline();

    int visible = 1;
    ZEL_RenderObjData* description;   // the clone; not owned at this level

private:
    GUID m_guid;            // the GUID registered under
    const void* m_scope;    // the unit current at construction
};

class KR_ABObj : public ZEL_RenderObj
{
public:
    // Takes ownership of the clone.
    explicit KR_ABObj(KR_ABObj_Constructor* clone);
    ~KR_ABObj() override;

    // Brings the description's placement up to date; nothing here.
    virtual void RefreshPlacement() {}
    virtual int GetKind() const;
    // Whether the layer shows at a point of the picture; false here.
    virtual bool HitTest(const POINT& point) const { return false; }
    virtual bool GetBounds(std::vector<FloatRect>& bounds) const;
    // Appends one frame of the layer's animation to a text export (last ends it); nothing here.
    virtual void ExportFrame(FrameTextExport& state, bool last) {}
    // Writes the layer to the file the source chooses, offered the description's preset folder and name and the
    // extension ".zeq_obj": tag "ZEQ_OBJ", version 1, the description's record, then the current document's block
    // with the resources the record marked as used. Nothing is written unless the source answers 1.
    virtual void Export(FileNameSource& source);

    KR_ABObj_Constructor* Description() const { return m_clone; }

private:
    KR_ABObj_Constructor* m_clone;
};
