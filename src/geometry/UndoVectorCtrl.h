#pragma once

#include "params/MediaParamT.h"

#include <cstddef>
#include <list>
#include <utility>
#include <vector>

// The undo control of a path, with the path's point vector as its value: a snapshot of the vector taken on
// every change and a history of at most 20 earlier vectors. Nothing in the player records, undoes or redoes.
template <class E, class P>
class UndoVectorCtrl : public UndoCtrl {
public:
    static constexpr std::size_t kMaxHistory = 20;

    explicit UndoVectorCtrl(P* owner) : path(owner), position(history.end()) {}
    UndoVectorCtrl(const UndoVectorCtrl&) = delete;
    UndoVectorCtrl& operator=(const UndoVectorCtrl&) = delete;

    void OnParamDestroyed() override { path = nullptr; }
    void OnChanged(MediaControl*) override
    {
        if (path != nullptr)
            snapshot = path->points;
    }

    void PushState() override
    {
        if (!history.empty())
            history.erase(history.begin(), position);
        history.push_front(snapshot);
        if (history.size() > kMaxHistory)
            history.pop_back();
        position = history.begin();
    }

    void Undo() override
    {
        if (!history.empty() && position != history.end()) {
            std::swap(snapshot, *position);
            ++position;
        }
        RestoreSnapshot();
    }

    void Redo() override
    {
        if (!history.empty() && position != history.begin()) {
            --position;
            std::swap(snapshot, *position);
        }
        RestoreSnapshot();
    }

    std::vector<E> snapshot;
    P* path;
    std::list<std::vector<E>> history; // newest first
    typename std::list<std::vector<E>>::iterator position;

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

    void RestoreSnapshot()
    {
        if (path != nullptr && Differ(path->points, snapshot)) {
            path->points = snapshot;
            path->NotifyChanged(this);
        }
    }
};
