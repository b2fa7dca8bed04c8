#pragma once
// Layer descriptions: the saved, editable record of a layer (its timing, GUID, depth and name). A slide turns each
// into its runtime object (KR_ABObj), which keeps a clone of the description.

#include "archive/KR_IOF_Item.h"
#include "archive/links/KR_ImageFileLink.h"
#include "params/MediaParamT.h"
#include "render/QuadRect.h"
#include "timing/ZEL_SmartTiming.h"

#include <windows.h>

#include <string>
#include <vector>

class KR_ABObj;

// What a layer tells of its picture: the link, how the picture is kept (see the sprite descriptions), a flag and
// the width of one frame as a fraction of the picture.
struct LayerPictureInfo
{
    KR_ImageFileLink link;
    int source = 0;
    bool flag = false;
    float frameWidth = 1.0f;
};

// One picture a layer uses, with the colour it is drawn in.
struct LayerPicture
{
    KR_ImageFileLink link;
    unsigned long colour = 0;
};

class ZEL_RenderObjData : public KR_IOF_Item
{
public:
    ZEL_RenderObjData() = default;
    // Copies the timing (sharing its timeline objects), the GUID and the keep-GUID flag.
    ZEL_RenderObjData(const ZEL_RenderObjData&) = default;
    ~ZEL_RenderObjData() override = default;

    // The "ZEL_RenderObjData" block: the GUID, then the timing record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // Adjusts a timeline to the layer (the sound layers fit a random timeline to their length); answers false here.
    virtual bool InitTimeline(ZEL_Timing* timeline, int option) { return false; }
    // Called by the runtime object's Restart after the timeline was reset.
    virtual void Reset() {}
    // Called for every layer before a device reset.
    virtual void ReleaseDeviceObjects() {}

    ZEL_SmartTiming timing;
    GUID guid = {};                  // all zero until the layer has one
    unsigned char keepGuid = 1;      // not archived; 0 makes the runtime object take a fresh GUID

protected:
    // The timing (ZEL_SmartTiming assignment), the GUID and the keep-GUID flag; for subclasses that take over the
    // settings of another description of their class.
    ZEL_RenderObjData& operator=(const ZEL_RenderObjData&) = default;
};

class KR_ABObj_Constructor : public ZEL_RenderObjData
{
public:
    KR_ABObj_Constructor() = default;
    KR_ABObj_Constructor(const KR_ABObj_Constructor& other);
    ~KR_ABObj_Constructor() override = default;

    // The "KR_ABObj_Constructor" block (version 4): name, depth, then the ZEL_RenderObjData block. Subclasses write
    // their own block first and end with this.
    void Save(KR_IOF_Archive& archive) override;
    // Reads the block whose tag and version the caller has read; older versions carry a legacy timing block or none.
    bool Load(KR_IOF_Archive& archive, int version);

    // The pointer over the view (integer view coordinates): whether the layer took it; false here. A layer that
    // links somewhere shows the hand cursor while it is over it.
    virtual bool OnMouseMove(int x, int y) { return false; }
    // A click at a view point: whether it hit the layer; false here. The player passes no clicks to layers.
    virtual bool OnClick(int x, int y) { return false; }
    virtual int GetKind() const { return 3; }
    // No picture link, 0, false, 1.0 here.
    virtual void GetPictureInfo(LayerPictureInfo& info) const { info = LayerPictureInfo(); }
    // Appends the layer's rectangles in picture pixels; here the whole picture of the current render context.
    virtual bool GetBounds(std::vector<FloatRect>& bounds) const;
    // Appends the pictures the layer draws; none here.
    virtual void CollectPictures(std::vector<LayerPicture>& pictures) const {}
    // The runtime object over a clone of this description (a new object of the same class, copy-constructed).
    virtual KR_ABObj* CreateObject() = 0;
    virtual void NewGuid() {}
    // The folder that exported layers of the kind are offered in.
    virtual std::wstring GetPresetFolder() const { return L"\\Aniamtions Presets\\"; }

    MediaParamT<unsigned int> depth{100};   // parallax depth, percent
    std::wstring name;
    int trailingValue = 0;                   // set by some descriptions; not archived

protected:
    // The ZEL_RenderObjData part, the depth through its setter, the name and the trailing value.
    KR_ABObj_Constructor& operator=(const KR_ABObj_Constructor& other);
};
