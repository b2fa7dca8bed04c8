#include "params/ParamCallbackList.h"

ParamCallbackList::~ParamCallbackList()
{
    Clear();
    if (ownsTarget != 0 && target != nullptr && deleteTarget != nullptr)
        deleteTarget(target);
}

void ParamCallbackList::Clear()
{
    // Take the controls out first, so that nothing reached from a destructor sees a half-deleted list.
    std::vector<MediaControl*> doomed;
    doomed.swap(controls);
    for (MediaControl* c : doomed)
        delete c;
}
