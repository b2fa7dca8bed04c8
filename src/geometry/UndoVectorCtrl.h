#pragma once
// The undo control that keeps a path's point vector.
#include "params/MediaParamT.h"

#include <cstddef>
#include <vector>

// The undo control of a path, with the path's point vector as its value: a snapshot of the vector taken on
// every change and a history of at most 20 earlier vectors. Nothing in the player records, undoes or redoes.
template <class E, class P>
class UndoVectorCtrl : public UndoHistoryT<std::vector<E>> {
public:
    explicit UndoVectorCtrl(P* owner) : path(owner) {}

    void OnParamDestroyed() override { path = nullptr; }
    void OnChanged(MediaControl*) override
    {
        if (path != nullptr)
            this->snapshot = path->points;
    }

    P* path;

private:
    static bool Differ(const std::vector<E>& a, const std::vector<E>& b)
    {
        if (a.size() != b.size())
            return true;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!a[i].SharesBoxWith(b[i]))
                return true;
        }
        return false;
    }

    void RestoreSnapshot() override
    {
        if (path != nullptr && Differ(path->points, this->snapshot)) {
            path->points = this->snapshot;
            path->NotifyChanged(this);
        }
    }
};
