#pragma once
// Reader objects and the registries that map a class tag to them, one registry per polymorphic family.
#include "archive/KR_IOF_Item.h"

#include <cstring>
#include <map>
#include <new>
#include <memory>
#include <string>

class KR_IOF_Archive;
class KR_ABObj_Constructor;
class KR_2D_Light;
class ZEL_TextureSRC;
class ZEL_Timing;
class ZEL_VGeom2D;
class ZEL_VGraph;
class ZEL_VFigure;
class KR_SlideContainer;

// Reader of the layer family: makes a layer description and loads it.
class IOF_Virtual_Reader {
public:
    virtual KR_ABObj_Constructor* Create(KR_IOF_Archive& archive, int version) = 0;

protected:
    ~IOF_Virtual_Reader() = default;
};

// Reader of a family with base Base: makes and loads an object, or makes a default one.
template <class Base>
class IOF_Virtual_ReaderII {
public:
    virtual Base* Create(KR_IOF_Archive& archive, int version) = 0;
    virtual Base* CreateDefault() = 0;

protected:
    ~IOF_Virtual_ReaderII() = default;
};

template <class T>
class IOF_Virtual_ReaderT : public IOF_Virtual_Reader {
public:
    KR_ABObj_Constructor* Create(KR_IOF_Archive& archive, int version) override
    {
        std::unique_ptr<T> object(new T());
        object->Load(archive, version);
        return object.release();
    }
};

template <class T, class Base>
class IOF_Virtual_ReaderT_II : public IOF_Virtual_ReaderII<Base> {
public:
    Base* Create(KR_IOF_Archive& archive, int version) override
    {
        std::unique_ptr<T> object(new T());
        object->Load(archive, version);
        return object.release();
    }
    Base* CreateDefault() override { return new T(); }
};

// As IOF_Virtual_ReaderT_II, with the object's storage zero-filled before its constructor runs.
template <class T>
class IOF_Effect_ReaderT : public IOF_Virtual_ReaderII<ZEL_IOF_Item> {
public:
    ZEL_IOF_Item* Create(KR_IOF_Archive& archive, int version) override
    {
        std::unique_ptr<T> object(MakeZeroed());
        object->Load(archive, version);
        return object.release();
    }
    ZEL_IOF_Item* CreateDefault() override { return MakeZeroed(); }

private:
    // The storage comes from the class's own operator new when it has one, as its delete gives it back there.
    static void* Allocate()
    {
        if constexpr (requires { T::operator new(sizeof(T)); })
            return T::operator new(sizeof(T));
        else
            return ::operator new(sizeof(T));
    }
    static void Free(void* storage)
    {
        if constexpr (requires { T::operator delete(storage, sizeof(T)); })
            T::operator delete(storage, sizeof(T));
        else
            ::operator delete(storage);
    }
    static T* MakeZeroed()
    {
        void* storage = Allocate();
        std::memset(storage, 0, sizeof(T));
        try {
            return ::new (storage) T();
        } catch (...) {
            Free(storage);
            throw;
        }
    }
};

// One flag per registered class, shared by every registration of it: the first registration of a class wins.
template <class T>
bool& ClassRegistrationFlag()
{
    static bool registered = false;
    return registered;
}

// Class name to reader (not owned), ordered by UTF-16 code units.
template <class Reader>
class IOF_ReaderRegistry {
public:
    using Map = std::map<std::wstring, Reader*>;

    template <class T>
    void Register(const wchar_t* name, Reader& reader)
    {
        bool& registered = ClassRegistrationFlag<T>();
        if (registered)
            return;
        m_readers[name] = &reader;
        registered = true;
    }

    // Exact match only; null for any other tag.
    Reader* Find(const std::wstring& tag) const
    {
        auto it = m_readers.lower_bound(tag);
        return (it != m_readers.end() && it->first == tag) ? it->second : nullptr;
    }

    const Map& Entries() const { return m_readers; }
    std::size_t size() const { return m_readers.size(); }

private:
    Map m_readers;
};

using LayerRegistry = IOF_ReaderRegistry<IOF_Virtual_Reader>;
template <class Base>
using FamilyRegistry = IOF_ReaderRegistry<IOF_Virtual_ReaderII<Base>>;

LayerRegistry& LayerReaderRegistry();
FamilyRegistry<ZEL_IOF_Item>& ItemReaderRegistry();
FamilyRegistry<KR_2D_Light>& LightReaderRegistry();
FamilyRegistry<ZEL_TextureSRC>& TextureSourceReaderRegistry();
FamilyRegistry<ZEL_Timing>& TimingReaderRegistry();
FamilyRegistry<ZEL_VGeom2D>& VGeom2DReaderRegistry();
FamilyRegistry<ZEL_VGraph>& VGraphReaderRegistry();
FamilyRegistry<ZEL_VFigure>& VFigureReaderRegistry();
FamilyRegistry<KR_SlideContainer>& SlideContainerReaderRegistry();

// Registration with a static reader object of its own. Instance tells apart two registrations of one class.
template <class T, int Instance = 0>
void RegisterLayerClass(const wchar_t* name)
{
    static IOF_Virtual_ReaderT<T> reader;
    LayerReaderRegistry().Register<T>(name, reader);
}

template <class T, class Base>
void RegisterFamilyClass(FamilyRegistry<Base>& registry, const wchar_t* name)
{
    static IOF_Virtual_ReaderT_II<T, Base> reader;
    registry.template Register<T>(name, reader);
}

template <class T>
void RegisterEffectItemClass(const wchar_t* name)
{
    static IOF_Effect_ReaderT<T> reader;
    ItemReaderRegistry().Register<T>(name, reader);
}

// A new default object of the class registered under the name, or null (the families' CreateByName).
template <class Base>
Base* CreateDefaultByName(FamilyRegistry<Base>& registry, const std::wstring& name)
{
    IOF_Virtual_ReaderII<Base>* reader = registry.Find(name);
    return reader ? reader->CreateDefault() : nullptr;
}
