/*
 * Keeps the list of attached controls usable while its entries are being called. Each walk raises
 * walkDepth_; a removal during one nulls the entry, and the end of the outermost notification
 * takes the nulls out.
 */
#include "params/MediaParam.h"

#include <algorithm>

MediaParam::~MediaParam()
{
    // Guard against a control that detaches itself from inside OnParamDestroyed.
    ++walkDepth_;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (MediaControl* c = controls_[i])
            c->OnParamDestroyed();
    }
}

void MediaParam::RemoveControl(MediaControl* control)
{
    if (walkDepth_ > 0) {
        // A walk is in progress: leave holes so that its indices stay valid.
        for (MediaControl*& c : controls_) {
            if (c == control) {
                c = nullptr;
                hasHoles_ = true;
            }
        }
        return;
    }
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void MediaParam::NotifyChanged(MediaControl* source)
{
    // Fixing the count here keeps controls appended by a callback out of this walk.
    const std::size_t count = controls_.size();
    ++walkDepth_;
    for (std::size_t i = 0; i < count; ++i) {
        // Fetched by index each time, because AddControl inside a callback may reallocate the
        // vector.
        MediaControl* c = controls_[i];
        if (c != nullptr)
            c->OnChangedUnlessSource(source);
    }
    // A nested notification ends with the depth still above zero and must not compact, or the
    // outer index would skip entries.
    if (--walkDepth_ == 0 && hasHoles_)
        Compact();
}

void MediaParam::Step(int, MediaControl*)
{
}

void MediaParam::AddControl(MediaControl* control)
{
    controls_.push_back(control);
}

std::size_t MediaParam::ControlCount() const
{
    return static_cast<std::size_t>(
        std::count_if(controls_.begin(), controls_.end(), [](const MediaControl* c) { return c != nullptr; }));
}

void MediaParam::Compact()
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), nullptr), controls_.end());
    hasHoles_ = false;
}
