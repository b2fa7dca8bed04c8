// Observable parameters: a value with a list of observing controls.
#pragma once

#include <cstddef>
#include <vector>

class MediaControl;

// The base of every parameter. The parameter does not own its controls; the same control may stand in the
// list more than once. Copying a parameter never copies its controls.
class MediaParam {
public:
    MediaParam() = default;
    MediaParam(const MediaParam&) {}
    MediaParam& operator=(const MediaParam&) { return *this; }
    // Tells every control that the parameter is gone; neither removes nor deletes them.
    virtual ~MediaParam();

    // Removes every entry equal to control; the control is not told.
    virtual void RemoveControl(MediaControl* control);
    // Tells every control except source, in attach order. A control attached or detached by a callback during
    // the walk is handled safely: a detached one is not called again, an attached one waits for the next change.
    virtual void NotifyChanged(MediaControl* source);
    // Steps the value by one unit; only steppable parameters do anything.
    virtual void Step(int direction, MediaControl* source);

    // Appends control to the list (no call).
    void AddControl(MediaControl* control);
    // Number of entries currently attached (a control attached twice counts twice).
    std::size_t ControlCount() const;

private:
    void Compact();

    std::vector<MediaControl*> controls_;
    int walkDepth_ = 0;
    bool hasHoles_ = false;
};

// The base of every observer.
class MediaControl {
public:
    MediaControl() = default;
    MediaControl(const MediaControl&) = default;
    MediaControl& operator=(const MediaControl&) = default;
    virtual ~MediaControl() = default;
    // The observed parameter is being destroyed; a control that keeps its pointer forgets it here.
    virtual void OnParamDestroyed() {}
    virtual bool SkipsUndo() const { return false; }
    virtual void OnChanged(MediaControl* source) = 0;

    void OnChangedUnlessSource(MediaControl* source)
    {
        if (source != this)
            OnChanged(source);
    }
};
