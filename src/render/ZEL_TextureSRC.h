#pragma once
// Texture sources: the pictures a particle or sprite effect draws, named by a list of image links, together with
// the settings of the kind of picture they were made from (a built-in picture, a picture file, a soft circle, a
// polygon or a text). The player draws only the linked pictures, which the project carries; the kind's own
// settings are kept as read, copied and saved unchanged.
#include "archive/KR_IOF_Item.h"
#include "archive/links/KR_NamedFileLink.h"
#include "params/FontParams.h"
#include "params/MediaParamT.h"
#include "params/UINTSclaleTo.h"

class KR_IOF_Archive;

// The link data (the parameter's value) starts with one empty image link, whose key is also its current key.
class ZEL_TextureSRC : public KR_IOF_Item, public MediaParamTB<KR_NamedFileLinkData> {
public:
    ZEL_TextureSRC();
    // The link data only; the controls stay this source's own.
    ZEL_TextureSRC(const ZEL_TextureSRC& other) : KR_IOF_Item(other), MediaParamTB<KR_NamedFileLinkData>(other) {}
    ZEL_TextureSRC& operator=(const ZEL_TextureSRC&) = delete;

    // Tag "ZEL_TextureSRC", version 1, the named link data. Each kind writes its own block first, then this one.
    void Save(KR_IOF_Archive& archive) override;
    // The block that ends every kind's record: any tag, a version that is not examined, then the named link data,
    // stored without notification.
    void LoadSourceBase(KR_IOF_Archive& archive);
    // The picture is drawn by the authoring tool from the kind's settings (soft circle, polygon, text).
    virtual bool IsGeneratedPicture() const { return true; }
    // The picture is not one of the built-in resource pictures.
    virtual bool IsOwnPicture() const { return true; }
    // A new source of the same kind with the same links and settings.
    virtual ZEL_TextureSRC* Clone() const = 0;

    const KR_NamedFileLinkData& Links() const { return value; }
};

// A built-in resource picture.
class ZEL_ResIDTex : public ZEL_TextureSRC {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    bool IsGeneratedPicture() const override { return false; }
    bool IsOwnPicture() const override { return false; }
    ZEL_TextureSRC* Clone() const override { return new ZEL_ResIDTex(*this); }
};

// A picture file.
class ZEL_ImgFileTex : public ZEL_TextureSRC {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    bool IsGeneratedPicture() const override { return false; }
    ZEL_TextureSRC* Clone() const override { return new ZEL_ImgFileTex(*this); }
};

// A soft circle; its settings are two unsigned values and an int value.
class ZEL_SoftCircleTex : public ZEL_TextureSRC {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_TextureSRC* Clone() const override { return new ZEL_SoftCircleTex(*this); }

    MediaParamTB<unsigned int> uintA;
    MediaParamTB<unsigned int> uintB;
    MediaParamTB<int> intA;
};

// A polygon; its settings are two unsigned values, a scaled value (scale 1, offset 0) and two int values.
class ZEL_PolygonTex : public ZEL_TextureSRC {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_TextureSRC* Clone() const override { return new ZEL_PolygonTex(*this); }

    MediaParamTB<unsigned int> uintA;
    MediaParamTB<unsigned int> uintB;
    UINTSclaleTo<float> scaled{0u, 1.0f, 0.0f};
    MediaParamTB<int> intA;
    MediaParamTB<int> intB;
};

// A text drawn in a font with one drawing layer.
class ZEL_TextTexure : public ZEL_TextureSRC {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_TextureSRC* Clone() const override { return new ZEL_TextTexure(*this); }

    MediaParamTB<zel_string> text;
    FontParams font;
    TextLayerParams layer;
};
