#pragma once
// The archive handed to every Load and Save: it owns its stream and reads the composite records that several
// classes share.
#include "archive/IOF_Readers.h"
#include "archive/KR_IOF_Virtual.h"
#include "archive/KR_SafePtr.h"

#include <windows.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class DX_SmartPnt;
class DX_BSplinePnt;
class ZEL_CornerBSplinePnt;
class DX_CamPathPnt;
struct ResourceKey;
class KR_FileLink3;
class KR_ImageFileLink;
class KR_NamedFileLinkData;
class MediaQuad;
class MediaRectangle;
class SmartColorHSB;
class ColorRampParam;
class EnvelopeParams;
class AgeEnvelopeParams;
class FontParams;
template <class T>
class MediaParamT;

class KR_IOF_Archive {
public:
    // Takes ownership of the stream.
    explicit KR_IOF_Archive(KR_IOF_Virtual* stream) : m_stream(stream) {}
    KR_IOF_Archive(const KR_IOF_Archive&) = delete;
    KR_IOF_Archive& operator=(const KR_IOF_Archive&) = delete;
    ~KR_IOF_Archive() { delete m_stream; }

    // Loaders call the stream's typed operations directly: archive->ReadInt(value).
    KR_IOF_Virtual* operator->() const { return m_stream; }
    KR_IOF_Virtual& Stream() const { return *m_stream; }

    // Failure state (see ArchiveError): the loader of a block checks it once the block is read.
    bool Failed() const { return m_stream->Failed(); }
    ArchiveError Error() const { return m_stream->Error(); }
    void Fail(ArchiveError error) { m_stream->Fail(error); }

    // A GUID as its registry text; raise ComResultError(E_OUTOFMEMORY) when a system string cannot be made.
    void WriteGuid(const GUID& guid);
    void ReadGuid(GUID& guid);

    // The head of a class block: tag and version.
    void WriteBlockHeader(const wchar_t* tag, int version);
    // The head of a base block: the tag is read and dropped; answers the version.
    int ReadBaseBlockHeader();

    // An int count of elements taking at least elementBytes each. A negative count, or one that cannot fit in the
    // bytes left, fails the archive and yields 0, so nothing is allocated for it.
    int ReadCount(std::size_t elementBytes = 1);
    // The fewest bytes of a polymorphic member or class block: an empty tag and a version.
    static constexpr std::size_t kMinBlockBytes = 8;
    bool CheckCount(std::int64_t count, std::size_t elementBytes);

    // Counted sequences: an int count, then the elements. Reading empties the target first.
    void WriteFloatVector(const std::vector<float>& values);
    void ReadFloatVector(std::vector<float>& values);
    void WriteStoredResources(const std::vector<StoredResource>& records);
    void ReadStoredResources(std::vector<StoredResource>& records);
    // Appends without emptying the list first.
    void ReadStoredResourceList(std::list<StoredResource>& records);

    // A counted sequence of shared objects: per element a new handle with an empty box, a default T put into it,
    // readElement(archive, T&) fills it and the handle is appended. The present handles are released first.
    template <class T, class ReadElement>
    void ReadSafePtrSequence(std::vector<KR_SafePtr<T>>& handles, ReadElement readElement, std::size_t elementBytes = 1)
    {
        handles.clear();
        const int count = ReadCount(elementBytes);
        handles.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count && !Failed(); ++i) {
            KR_SafePtr<T> handle;
            if (!handle.Get())
                handle.SetObject(new T());
            readElement(*this, *handle.Get());
            handles.push_back(std::move(handle));
        }
    }

    // Polymorphic members: tag and version, then the object that the family's reader makes and loads; the caller
    // owns it. An unknown tag gives null and fails the archive (the block's bytes cannot be skipped).
    template <class Reader>
    auto ReadMember(IOF_ReaderRegistry<Reader>& registry) -> decltype(registry.Find(std::wstring())->Create(*this, 0))
    {
        std::wstring tag;
        int version = 0;
        m_stream->ReadWString(tag);
        m_stream->ReadInt(version);
        if (Failed())
            return nullptr;
        Reader* reader = registry.Find(tag);
        if (!reader) {
            Fail(ArchiveError::UnknownTag);
            return nullptr;
        }
        return reader->Create(*this, version);
    }

    // An item-family member cast to T; an object of another kind is destroyed and null is answered.
    template <class T>
    T* ReadItem();

    KR_ABObj_Constructor* ReadLayer();
    KR_2D_Light* ReadLight();
    ZEL_TextureSRC* ReadTextureSource();
    ZEL_Timing* ReadTiming();
    ZEL_VGeom2D* ReadVGeom2D();
    ZEL_VGraph* ReadVGraph();
    ZEL_VFigure* ReadFigure();
    KR_SlideContainer* ReadSlide();

    // Composite records that several classes share (file links, quads, rectangles, font and colour groups, point
    // lists, ...): their owners declare the Read and Write operations below and define them beside the record.

    // Control points (src/geometry/PointRecords.cpp): a plain point is x, y, z; point vectors are an int count
    // and that many records of the vector's kind, read after releasing the present elements.
    void ReadSmartPnt(DX_SmartPnt& point);
    void ReadSafePtrVector(std::vector<KR_SafePtr<DX_SmartPnt>>& points);
    void WritePointVector(const std::vector<KR_SafePtr<DX_SmartPnt>>& points);
    void ReadSplinePoints(std::vector<KR_SafePtr<DX_BSplinePnt>>& points);
    void ReadCornerPoints(std::vector<KR_SafePtr<ZEL_CornerBSplinePnt>>& points);
    void ReadCamPathPoints(std::vector<KR_SafePtr<DX_CamPathPnt>>& points);

    // ResourceKey (archive/ResourceKey.cpp): archive string name, then the 8-byte stamp.
    void ReadFileKey(ResourceKey& key);
    void WriteFileKey(const ResourceKey& key);

    // File links (archive/KR_FileLink3.cpp, KR_ImageFileLink.cpp, KR_NamedFileLink.cpp): the key form, read into
    // the link directly without notification. A list of image links is an int count and that many links; writing
    // one marks each picture as used in the current document, so that a saved project carries its bytes.
    void ReadFileLink(KR_FileLink3& link);
    void WriteFileLink(const KR_FileLink3& link);
    void ReadImageFileLink(KR_ImageFileLink& link);
    void ReadImageFileLinks(std::vector<KR_ImageFileLink>& links);
    void WriteImageLinks(const std::vector<KR_ImageFileLink>& links);
    // Reads every version; the data's version field is not changed. Writes version 3 with every field.
    void ReadNamedFileLinkData(KR_NamedFileLinkData& data);
    void WriteNamedFileLinkData(const KR_NamedFileLinkData& data);

    // Parameter records (params/ParamArchive.cpp). Reads store values directly unless noted.
    void WriteMediaQuad(const MediaQuad& quad);
    void ReadMediaQuad(MediaQuad& quad);
    void WriteMediaRectangle(const MediaRectangle& rect);
    void ReadMediaRectangle(MediaRectangle& rect);
    void WriteSmartColorHSB(const SmartColorHSB& colour);
    void ReadSmartColorHSB(SmartColorHSB& colour);
    // The opacity is read through its setter; a colour count of 0 leaves the list empty.
    void WriteColorRampParam(const ColorRampParam& ramp);
    void ReadColorRampParam(ColorRampParam& ramp);
    // Each value through its setter.
    void WriteEnvelopeParams(const EnvelopeParams& envelope);
    void ReadEnvelopeParams(EnvelopeParams& envelope);
    void WriteAgeEnvelopeParams(const AgeEnvelopeParams& envelope);
    void ReadAgeEnvelopeParams(AgeEnvelopeParams& envelope);
    // The transparency is read through its setter.
    void WriteFontParams(const FontParams& font);
    void ReadFontParams(FontParams& font);
    // A counted sequence of int parameters held by value.
    void WriteParamVector(const std::vector<MediaParamT<int>>& params);
    void ReadParamVector(std::vector<MediaParamT<int>>& params);

private:
    KR_IOF_Virtual* m_stream;
};

// Casts a family member to the kind the caller needs; an object of another kind is destroyed.
template <class T, class Base>
T* CastMemberOrDestroy(Base* object)
{
    T* typed = dynamic_cast<T*>(object);
    if (!typed)
        delete object;
    return typed;
}

template <class T>
T* KR_IOF_Archive::ReadItem()
{
    return CastMemberOrDestroy<T>(ReadMember(ItemReaderRegistry()));
}
