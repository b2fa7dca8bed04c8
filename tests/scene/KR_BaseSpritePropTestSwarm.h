#pragma once
// A concrete sprite swarm for the tests: it spawns sprites inside the placement kept clear of the edges and moves
// them by their velocity on the view clock, and a design document of a given size.

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "scene/KR_BaseSpriteProp.h"
#include "scene/SpriteParticle.h"

#include <vector>

namespace scenetest
{
class TestSwarm : public KR_BaseSpriteProp
{
public:
    TestSwarm() = default;
    TestSwarm(const TestSwarm&) = default;

    void Save(KR_IOF_Archive& archive) override
    {
        archive.WriteBlockHeader(L"TestSwarm", 1);
        KR_BaseSpriteProp::Save(archive);
    }
    bool Load(KR_IOF_Archive& archive, int version)
    {
        return KR_BaseSpriteProp::Load(archive, archive.ReadBaseBlockHeader());
    }
    KR_ABObj* CreateObject() override { return nullptr; }
    KR_BaseSpriteProp* Clone() const override { return new TestSwarm(*this); }

    void SpawnSprite(SpriteParticle& sprite) override
    {
        sprite.position = RandomPointInPlacementInset(sprite.halfWidth, sprite.halfHeight);
        sprite.velocity = spawnVelocity;
        ++spawns;
    }
    void MoveSprite(SpriteParticle& sprite) override
    {
        sprite.position += sprite.velocity * clockStep;
        sprite.life += clockStep * sprite.rate;
        sprite.UpdateColour(*this);
    }

    D3DXVECTOR3 spawnVelocity{30.0f, -10.0f, 0.0f};
    int spawns = 0;
};

// What the runtime swarm does with a description's sprites: grows the list with Init, Reset and SpawnSprite in
// turn (room made once, up front), and steps the clocks before moving every sprite.
class SwarmDriver
{
public:
    explicit SwarmDriver(KR_BaseSpriteProp& swarm) : m_swarm(swarm) { sprites.reserve(kMaxQuadsPerBuffer); }

    void Follow()
    {
        const std::size_t count = m_swarm.SpriteCount();
        while (sprites.size() > count)
            sprites.pop_back();
        while (sprites.size() < count) {
            sprites.emplace_back();
            sprites.back().Init(m_swarm);
            sprites.back().Reset(m_swarm);
            m_swarm.SpawnSprite(sprites.back());
        }
    }
    void Step(float now)
    {
        m_swarm.frameEvent = 0;
        m_swarm.AdvanceClocks(now);
        for (SpriteParticle& sprite : sprites)
            m_swarm.MoveSprite(sprite);
    }

    std::vector<SpriteParticle> sprites;

private:
    KR_BaseSpriteProp& m_swarm;
};

// A document store made current with a design size.
class DesignDocument
{
public:
    DesignDocument(int width, int height)
    {
        document.designFrame.designWidth = width;
        document.designFrame.designHeight = height;
        SetCurrentDocument(&document);
    }
    ~DesignDocument() { SetCurrentDocument(nullptr); }

    KR_DocResManager document;
};
}
