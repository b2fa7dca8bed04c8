#pragma once
// The description base of every sprite swarm: how many identical textured sprites, how large, their colour and
// transparency, one or two pictures (plain, animated, a packed image list or a strip of frames) and the speed of
// the picture's frame clock. Subclasses give the sprites their behaviour through SpawnSprite and MoveSprite.

#include "archive/links/KR_ImageFileLink.h"
#include "archive/NamedData.h"
#include "params/ColorParams.h"
#include "params/MediaSpeedParam.h"
#include "params/UINTSclaleTo.h"
#include "scene/KR_ViewObjCtrl.h"

#include <vector>

struct SpriteParticle;

class KR_BaseSpriteProp : public KR_ViewObjCtrl
{
public:
    // Picture sources.
    static constexpr int kPackedImageList = 1;
    static constexpr int kAnimatedImage = 2;

    KR_BaseSpriteProp();
    // Every value is copied; the parameters get their own observers.
    KR_BaseSpriteProp(const KR_BaseSpriteProp& other);
    KR_BaseSpriteProp& operator=(const KR_BaseSpriteProp&) = delete;
    ~KR_BaseSpriteProp() override = default;

    // The "KR_BaseSpriteProp" block (version 7): the whole KR_ViewObjCtrl record first, then SaveFields.
    void Save(KR_IOF_Archive& archive) override;
    // Reads the block whose tag and version the caller has read: the base record, then the fields.
    bool Load(KR_IOF_Archive& archive, int version);
    // The own fields of the newest version; both pictures are marked as used in the current document.
    void SaveFields(KR_IOF_Archive& archive);

    // {picture, picture source, false, 1 / frame count}.
    void GetPictureInfo(LayerPictureInfo& info) const override;
    // Appends the picture with the colour.
    void CollectPictures(std::vector<LayerPicture>& pictures) const override;

    // Asked by the frame text export with its count of frames since the last full frame.
    virtual bool ExportRunFull(const int* frameCounter) const { return frameCounter != nullptr && *frameCounter > 10; }
    // Places a newly made (or reborn) sprite; nothing here.
    virtual void SpawnSprite(SpriteParticle& sprite) {}
    // Moves one sprite once per update; nothing here.
    virtual void MoveSprite(SpriteParticle& sprite) {}
    // The next frame of a strip, (frame + 1) mod frame count in unsigned arithmetic (a count of 0 counts as 1).
    virtual int NextFrame(int frame) const;
    virtual unsigned int SpriteCount() const { return spriteCount.value; }
    // The alpha times the current timeline's visibility, truncated; red, green and blue unchanged.
    virtual DWORD ApplyLayerFade(DWORD argb) const;
    // A new description of the concrete class, copy-constructed.
    virtual KR_BaseSpriteProp* Clone() const = 0;

    // The view clock, then the frame clock (which restarts when time runs backwards).
    void AdvanceClocks(float now);
    // Once, when the picture link has no name: files the pictures embedded in an old record into the current
    // document (the list as one animated picture, the single one as the second picture) and takes links to them.
    void ResolvePictures();

    // The frame count with 0 counted as 1.
    unsigned int FrameDivisor() const { return frameCount != 0 ? frameCount : 1; }

    MediaParamT<unsigned int> spriteCount{1};   // at most one quad buffer's worth when read
    MediaParamT<unsigned int> spriteSize{0};    // pixels: a sprite's longer side at size scale 1
    UINTSclaleTo<unsigned char> transparency{0, -2.55f, 255.0f};   // percent; cached is the alpha byte
    MediaParamT<int> blendMode{0};              // 1: screen-style composition of glowing sprites
    SmartCOLORREF colour{0xFFFFFFul};
    float rate = 0.0f;                          // magnitude of each sprite's signed rate
    float lifeMinimum = 0.0f;
    float lifeMaximum = 1.0f;
    float sizeScaleMinimum = 1.0f;
    float sizeScaleMaximum = 1.0f;
    KR_ImageFileLink picture;
    KR_ImageFileLink secondPicture;             // glow picture or overlay
    unsigned int storedUInt = 1;                // kept in the record only
    float storedFloat = 0.0f;                   // kept in the record only
    unsigned int frameCount = 1;                // frames of a strip
    float stripFrameRate = 0.0f;                // frames per second (0: no stepping)
    unsigned char stripFlag = 0;                // 1: the picture is a horizontal strip of frameCount frames
    int pictureSource = 0;                      // kPackedImageList, kAnimatedImage, else a plain image
    MediaParamT<int> verticalMirror{0};
    MediaParamT<int> horizontalMirror{0};
    MediaParamT<int> staticSprites{0};          // vertices rebuilt only when the animated picture changes frame
    std::vector<float> legacyDelays;            // pictures embedded in version 1 records
    std::vector<StoredResource> legacyPictures;
    StoredResource legacyPicture;
    MediaSpeedParam frameSpeed{100, 0.01f};     // the animated picture's frame clock
    unsigned char frameEvent = 0;               // cleared at the start of every runtime update
};
