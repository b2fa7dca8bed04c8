#pragma once
// The archive handed to every Load and Save: it owns its stream and adds the stream's own forms (GUIDs, block
// heads, counts, counted sequences, family members). Composite records are free functions beside their types.
#include "archive/IOF_Readers.h"
#include "archive/KR_IOF_Virtual.h"
#include "archive/KR_SafePtr.h"

#include <windows.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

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
