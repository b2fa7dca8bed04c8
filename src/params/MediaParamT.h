// Value parameters: MediaParamTB<T> (value only) and MediaParamT<T> (value with its undo history).
#pragma once

#include <cstddef>
#include <list>
#include <utility>
#include <vector>

#include "params/MediaParam.h"
#include "params/ParamValueTraits.h"

// A value with observers and no undo history.
template <class T>
class MediaParamTB : public MediaParam {
public:
    using ValueType = T;

    MediaParamTB() : value(ParamValueTraits<T>::Zero()) {}
    explicit MediaParamTB(const T& v) : value(v) {}
    MediaParamTB(const MediaParamTB& other) : MediaParam(), value(other.value) {}
    // Assigning a parameter sets its value through the setter; the controls stay this parameter's own.
    MediaParamTB& operator=(const MediaParamTB& other)
    {
        if (this != &other)
            SetValue(other.value);
        return *this;
    }
    // Assigning a plain value stores it without telling anyone.
    MediaParamTB& operator=(const T& v)
    {
        value = v;
        return *this;
    }

    // Stores v and notifies (skipping source) only when it differs from the current value; answers whether it
    // was stored. A shared-handle value is always replaced and always notifies.
    bool SetValue(const T& v, MediaControl* source = nullptr)
    {
        if constexpr (!ParamValueTraits<T>::kAlwaysNotify) {
            if (!ParamValueTraits<T>::Differ(value, v))
                return false;
        }
        value = v;
        NotifyChanged(source);
        return true;
    }

    const T& GetValue() const { return value; }

    T value;
};

template <class T>
class MediaParamT;

class UndoCtrl : public MediaControl {
public:
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Records the value as it was before the change about to be made.
    virtual void PushState() = 0;
};

// The history behind an undo member: a snapshot of the owner's value and at most 20 earlier values, newest
// first. Undo and Redo step through it and hand the snapshot back to the owner through RestoreSnapshot.
template <class V>
class UndoHistoryT : public UndoCtrl {
public:
    static constexpr std::size_t kMaxHistory = 20;

    UndoHistoryT() : position(history.end()) {}
    explicit UndoHistoryT(const V& initial) : snapshot(initial), position(history.end()) {}
    UndoHistoryT(const UndoHistoryT&) = delete;
    UndoHistoryT& operator=(const UndoHistoryT&) = delete;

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

    V snapshot;
    std::list<V> history;  // newest first
    typename std::list<V>::iterator position;

protected:
    // Gives the snapshot back to the owner (after Undo or Redo has stepped).
    virtual void RestoreSnapshot() = 0;
};

// The undo member of a MediaParamT. Nothing in the player records, undoes or redoes; there is no undo manager to
// report changes to.
template <class T>
class UndoCtrlT : public UndoHistoryT<T> {
public:
    explicit UndoCtrlT(MediaParamT<T>* owner) : UndoHistoryT<T>(ParamValueTraits<T>::Zero()), param(owner) {}

    void OnParamDestroyed() override { param = nullptr; }
    void OnChanged(MediaControl*) override
    {
        if (param != nullptr)
            this->snapshot = param->value;
    }

    MediaParamT<T>* param;

private:
    void RestoreSnapshot() override
    {
        if (param != nullptr && ParamValueTraits<T>::Differ(param->value, this->snapshot)) {
            param->value = this->snapshot;
            param->NotifyChanged(this);
        }
    }
};

// A value with observers and an undo member, always the first control of its list.
template <class T>
class MediaParamT : public MediaParamTB<T> {
public:
    MediaParamT() : undo(this) { BindUndoControl(); }
    explicit MediaParamT(const T& v) : MediaParamTB<T>(v), undo(this) { BindUndoControl(); }
    // Copies the value only: the copy has its own list holding only its own undo member.
    MediaParamT(const MediaParamT& other) : MediaParamTB<T>(other.value), undo(this) { BindUndoControl(); }
    MediaParamT& operator=(const MediaParamT& other)
    {
        MediaParamTB<T>::operator=(other);
        return *this;
    }
    using MediaParamTB<T>::operator=;
    // The undo member dies before the base's destructor walks the list: take it out first.
    ~MediaParamT() override { this->RemoveControl(&undo); }

    // Stores v directly and lets the undo snapshot follow; no other control is told.
    void Assign(const T& v)
    {
        this->value = v;
        undo.OnChanged(nullptr);
    }

    UndoCtrlT<T> undo;

private:
    void BindUndoControl()
    {
        this->AddControl(&undo);
        undo.OnChanged(nullptr);
    }
};

class KR_IOF_Archive;

// Archive form of a list of int parameters held by value (params/ParamArchive.cpp): an int count and that many
// 4-byte values, stored directly.
void ReadParamVector(KR_IOF_Archive& archive, std::vector<MediaParamT<int>>& params);
void WriteParamVector(KR_IOF_Archive& archive, const std::vector<MediaParamT<int>>& params);
