/*
 * Holds the settings of a sprite swarm, reads and writes them across seven record versions, and
 * supplies small per-frame helpers for strip frames, fading and clocks. Load accepts the older
 * layouts by skipping fields that a version lacks, which then keep their present values. Pictures
 * embedded in version 1 records are only parked by Load; ResolvePictures later files them in the
 * current document and replaces them with links.
 */
#include "scene/KR_BaseSpriteProp.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "render/VertexFormats.h"
#include "timing/ZEL_Timing.h"

#include <algorithm>

KR_BaseSpriteProp::KR_BaseSpriteProp() = default;

// The members are listed by hand, so a field added to the class has to be added here as well.
// Runtime objects work on copies of the description and would otherwise run with the field's
// default.
KR_BaseSpriteProp::KR_BaseSpriteProp(const KR_BaseSpriteProp& other)
    : KR_ViewObjCtrl(other), spriteCount(other.spriteCount), spriteSize(other.spriteSize),
      transparency(other.transparency), blendMode(other.blendMode), colour(other.colour), rate(other.rate),
      lifeMinimum(other.lifeMinimum), lifeMaximum(other.lifeMaximum), sizeScaleMinimum(other.sizeScaleMinimum),
      sizeScaleMaximum(other.sizeScaleMaximum), picture(other.picture), secondPicture(other.secondPicture),
      storedUInt(other.storedUInt), storedFloat(other.storedFloat), frameCount(other.frameCount),
      stripFrameRate(other.stripFrameRate), stripFlag(other.stripFlag), pictureSource(other.pictureSource),
      verticalMirror(other.verticalMirror), horizontalMirror(other.horizontalMirror),
      staticSprites(other.staticSprites), legacyDelays(other.legacyDelays), legacyPictures(other.legacyPictures),
      legacyPicture(other.legacyPicture), frameSpeed(other.frameSpeed), frameEvent(other.frameEvent)
{
}

void KR_BaseSpriteProp::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_BaseSpriteProp", 7);
    KR_ViewObjCtrl::Save(archive);
    SaveFields(archive);
}

// The order and types here are the file format: Load reads the same sequence. A new field goes at
// the end, with a higher block version in Save and a matching version test in Load.
void KR_BaseSpriteProp::SaveFields(KR_IOF_Archive& archive)
{
    archive->WriteUInt(spriteCount.value);
    archive->WriteUInt(spriteSize.value);
    archive->WriteUInt(transparency.value);
    archive->WriteInt(blendMode.value);
    archive->WriteULong(colour.value);
    for (float value : {rate, lifeMinimum, lifeMaximum, sizeScaleMinimum, sizeScaleMaximum})
        archive->WriteFloat(value);
    WriteUsedImageLink(archive, picture);
    WriteUsedImageLink(archive, secondPicture);
    archive->WriteUInt(storedUInt);
    archive->WriteFloat(storedFloat);
    archive->WriteUInt(frameCount);
    archive->WriteFloat(stripFrameRate);
    archive->WriteByte(stripFlag);
    archive->WriteInt(pictureSource);
    archive->WriteInt(verticalMirror.value);
    archive->WriteInt(horizontalMirror.value);
    archive->WriteInt(staticSprites.value);
    archive->WriteUInt(frameSpeed.value);
}

bool KR_BaseSpriteProp::Load(KR_IOF_Archive& archive, int version)
{
    KR_ViewObjCtrl::Load(archive, archive.ReadBaseBlockHeader());
    archive->ReadUInt(spriteCount.value);
    // One quad buffer draws every sprite of a swarm.
    spriteCount.value = std::min(spriteCount.value, static_cast<unsigned int>(kMaxQuadsPerBuffer));
    // Versions 1 and 2 keep the speed between count and size. It has to be consumed here or the
    // reads that follow would be out of step.
    if (version < 3)
        archive->ReadUInt(speed.value);
    archive->ReadUInt(spriteSize.value);
    unsigned int percent = 0;
    archive->ReadUInt(percent);
    // Set through the setter rather than read into value, because the parameter also keeps a
    // cached alpha byte that has to match the percentage.
    transparency.SetValue(percent);
    archive->ReadInt(blendMode.value);
    archive->ReadULong(colour.value);
    for (float* value : {&rate, &lifeMinimum, &lifeMaximum, &sizeScaleMinimum, &sizeScaleMaximum})
        archive->ReadFloat(*value);
    if (version > 1) {
        ReadImageFileLink(archive, picture);
        ReadImageFileLink(archive, secondPicture);
    } else {
        archive.ReadStoredResources(legacyPictures);
        archive->ReadStoredResource(legacyPicture);
    }
    archive->ReadUInt(storedUInt);
    archive->ReadFloat(storedFloat);
    archive->ReadUInt(frameCount);
    archive->ReadFloat(stripFrameRate);
    archive->ReadByte(stripFlag);
    // A version 1 record ends with the frame delays, so none of the later fields may be read from
    // it.
    if (version < 2) {
        archive.ReadFloatVector(legacyDelays);
        return true;
    }
    if (version > 3)
        archive->ReadInt(pictureSource);
    if (version > 4) {
        archive->ReadInt(verticalMirror.value);
        archive->ReadInt(horizontalMirror.value);
    }
    if (version > 5)
        archive->ReadInt(staticSprites.value);
    if (version > 6) {
        unsigned int frameSpeedValue = 0;
        archive->ReadUInt(frameSpeedValue);
        frameSpeed.SetValue(frameSpeedValue);
    }
    return true;
}

void KR_BaseSpriteProp::GetPictureInfo(LayerPictureInfo& info) const
{
    info.link = picture;
    info.source = pictureSource;
    info.flag = false;
    // A strip of 8 frames gives 0.125; a count of 0 is taken as 1 and gives the full width.
    info.frameWidth = 1.0f / static_cast<float>(FrameDivisor());
}

void KR_BaseSpriteProp::CollectPictures(std::vector<LayerPicture>& pictures) const
{
    pictures.push_back(LayerPicture{picture, colour.value});
}

int KR_BaseSpriteProp::NextFrame(int frame) const
{
    // With 4 frames, 2 leads to 3 and 3 back to 0. A frame of -1 becomes 0 by unsigned wraparound,
    // so it starts the strip.
    return static_cast<int>((static_cast<unsigned int>(frame) + 1u) % FrameDivisor());
}

DWORD KR_BaseSpriteProp::ApplyLayerFade(DWORD argb) const
{
    const ZEL_Timing* timeline = timing.Current();
    const float visibility = timeline != nullptr ? timeline->Visibility() : 1.0f;
    const float a = static_cast<float>(argb >> 24) * visibility;
    // Clamped before the conversion so that the alpha stays within its byte: 255 at visibility 0.5
    // gives 127.5, stored as 127, and a negative product gives 0.
    const DWORD alpha = a >= 255.0f ? 255u : a > 0.0f ? static_cast<DWORD>(a) : 0u;
    return (alpha << 24) | (argb & 0x00FFFFFFu);
}

void KR_BaseSpriteProp::AdvanceClocks(float now)
{
    AdvanceViewClock(now);
    frameSpeed.Advance(now);
}

void KR_BaseSpriteProp::ResolvePictures()
{
    if (!picture.key.name.empty())
        return;
    KR_DocResManager* document = CurrentDocument();
    // The embedded pictures stay in place when there is no document, so a later call can still
    // import them.
    if (document == nullptr)
        return;
    picture = document->ImportImageList(legacyPictures, legacyDelays);
    if (legacyPicture.Size() > 0)
        secondPicture = document->ImportImage(legacyPicture);
    legacyPictures.clear();
    legacyDelays.clear();
}
