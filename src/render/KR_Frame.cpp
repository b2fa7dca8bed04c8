/*
 * Carries matrices down a tree of transform nodes. UpdateWorld computes a node's world matrix from
 * its controller or its local matrix, applies the parent and then recurses, so one call on a root
 * with a null parent refreshes the whole subtree. The copy operations list the same child nodes
 * rather than cloning them, while the controller pointer changes hands only through moves and
 * SetController.
 */
#include "render/KR_Frame.h"

#include <cstring>
#include <utility>

KR_Frame::KR_Frame()
{
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&local);
}

KR_Frame::~KR_Frame()
{
    delete controller;
}

KR_Frame::KR_Frame(const KR_Frame& other)
    : world(other.world), local(other.local), cullCounterClockwise(other.cullCounterClockwise),
      children(other.children)
{
    std::memcpy(pivot, other.pivot, sizeof pivot);
}

KR_Frame& KR_Frame::operator=(const KR_Frame& other)
{
    if (this != &other) {
        world = other.world;
        local = other.local;
        std::memcpy(pivot, other.pivot, sizeof pivot);
        cullCounterClockwise = other.cullCounterClockwise;
        children = other.children;
        // The own controller stays: it is not shared with the source.
    }
    return *this;
}

KR_Frame::KR_Frame(KR_Frame&& other) noexcept
    : world(other.world), local(other.local), controller(std::exchange(other.controller, nullptr)),
      cullCounterClockwise(other.cullCounterClockwise), children(std::move(other.children))
{
    std::memcpy(pivot, other.pivot, sizeof pivot);
}

KR_Frame& KR_Frame::operator=(KR_Frame&& other) noexcept
{
    // Without this test a self-move would delete the controller and then store the deleted pointer
    // again.
    if (this != &other) {
        world = other.world;
        local = other.local;
        std::memcpy(pivot, other.pivot, sizeof pivot);
        cullCounterClockwise = other.cullCounterClockwise;
        children = std::move(other.children);
        delete controller;
        controller = std::exchange(other.controller, nullptr);
    }
    return *this;
}

void KR_Frame::SetController(KR_AnimationBase* animator)
{
    // Setting the controller already held must do nothing, or it would be deleted while still in
    // use.
    if (animator != controller) {
        delete controller;
        controller = animator;
    }
}

void KR_Frame::UpdateWorld(const D3DXMATRIX* parent)
{
    if (controller)
        controller->Apply(*this, world);
    else
        world = local;
    // With row vectors the node's own transform acts first: a local shift of 1 under a parent
    // shift of 10 ends at 11.
    if (parent)
        world = world * *parent;
    for (KR_Frame* child : children)
        child->UpdateWorld(&world);
}
