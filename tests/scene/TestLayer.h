/*
 * Gives the scene tests a layer description with one stored integer and a runtime object that
 * notes its updates. CreateObject hands the object a copy of the layer, so the payload seen by the
 * object no longer follows the description's.
 */
#pragma once
// A minimal layer description and runtime object for the scene tests.

#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"
#include "archive/KR_IOF_Archive.h"

#include <cstring>

namespace scenetest
{
class TestObject;

class TestLayer : public KR_ABObj_Constructor
{
public:
    TestLayer() = default;
    TestLayer(const TestLayer&) = default;

    void Save(KR_IOF_Archive& archive) override
    {
        archive.WriteBlockHeader(L"TestLayer", 1);
        archive->WriteInt(payload);
        KR_ABObj_Constructor::Save(archive);
    }
    bool Load(KR_IOF_Archive& archive, int version)
    {
        archive->ReadInt(payload);
        // The base block follows the payload, in the order Save writes them. The caller has
        // already read the TestLayer header, from which the version comes.
        return KR_ABObj_Constructor::Load(archive, archive.ReadBaseBlockHeader());
    }

    KR_ABObj* CreateObject() override;
    void Reset() override { ++resets; }
    int GetKind() const override { return 5; }

    int payload = 0;
    int resets = 0;
};

class TestObject : public KR_ABObj
{
public:
    explicit TestObject(TestLayer* clone) : KR_ABObj(clone) {}
    void Update(float objectTime) override
    {
        lastUpdate = objectTime;
        ++updates;
    }

    float lastUpdate = -1.0f;
    int updates = 0;
};

inline KR_ABObj* TestLayer::CreateObject()
{
    return new TestObject(new TestLayer(*this));
}

inline GUID MakeGuid(unsigned char seed)
{
    GUID guid;
    std::memset(&guid, seed, sizeof(guid));
    return guid;
}
}
