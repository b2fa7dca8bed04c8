#pragma once
// Shared handles and lists of owned objects (interfaces are held by archive/SafeRelease.h).
#include "archive/BlockPool.h"

#include <cstdint>
#include <cstddef>
#include <list>
#include <type_traits>
#include <utility>
#include <vector>

// A reference-counted handle: one pointer to a box {object, count} shared by every handle of the object. A handle
// made empty holds the box {null, 1}, which is a normal value; a reset handle holds no box at all. The box owns the
// object; its last handle destroys it (classes through their virtual destructor, arrays U[] with delete[]).
// Counts are plain integers: handles live on the program's one thread.
template <class T>
class KR_SafePtr {
public:
    using element_type = std::remove_extent_t<T>;

    // Boxes come from the block pool, so that handles of short-lived objects allocate nothing once warm.
    struct Box {
        element_type* object;
        std::int32_t count;

        static void* operator new(std::size_t size) { return BlockPool::Allocate(size); }
        static void operator delete(void* block, std::size_t size) noexcept { BlockPool::Free(block, size); }
    };

    // An empty box.
    KR_SafePtr() : m_box(new Box{nullptr, 1}) {}
    // A new box for the object (an empty box when it is null).
    explicit KR_SafePtr(element_type* object) : m_box(new Box{object, 1}) {}
    // No box.
    KR_SafePtr(std::nullptr_t) : m_box(nullptr) {}

    KR_SafePtr(const KR_SafePtr& other) : m_box(other.m_box)
    {
        if (m_box)
            ++m_box->count;
    }
    KR_SafePtr(KR_SafePtr&& other) noexcept : m_box(std::exchange(other.m_box, nullptr)) {}
    ~KR_SafePtr() { Reset(); }

    KR_SafePtr& operator=(const KR_SafePtr& other)
    {
        if (this == &other)
            return *this;
        // Reference the new box first: the old box's object may be what keeps the new one alive.
        Box* incoming = other.m_box;
        if (incoming)
            ++incoming->count;
        Release(std::exchange(m_box, incoming));
        return *this;
    }
    KR_SafePtr& operator=(KR_SafePtr&& other) noexcept
    {
        if (this != &other)
            Release(std::exchange(m_box, std::exchange(other.m_box, nullptr)));
        return *this;
    }

    // Drops this handle's share; the last share destroys the object and frees the box.
    void Reset() { Release(std::exchange(m_box, nullptr)); }

    // Puts an object into the shared box (every handle of the box sees it); the previous object is destroyed.
    // A handle without a box gets a new one.
    void SetObject(element_type* object)
    {
        if (!m_box) {
            m_box = new Box{object, 1};
            return;
        }
        element_type* previous = std::exchange(m_box->object, object);
        if (previous != object)
            Destroy(previous);
    }

    element_type* Get() const { return m_box ? m_box->object : nullptr; }
    element_type* operator->() const { return Get(); }
    element_type& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    bool HasBox() const { return m_box != nullptr; }
    bool SharesBoxWith(const KR_SafePtr& other) const { return m_box == other.m_box; }
    // Handles sharing the box; 0 without a box.
    std::int32_t UseCount() const { return m_box ? m_box->count : 0; }

private:
    static void Destroy(element_type* object)
    {
        static_assert(sizeof(element_type) > 0, "a handle's object must be a complete type where it is destroyed");
        if constexpr (std::is_array_v<T>)
            delete[] object;
        else
            delete object;
    }
    static void Release(Box* box)
    {
        if (!box || --box->count > 0)
            return;
        element_type* object = box->object;
        delete box;
        Destroy(object);
    }

    Box* m_box;
};

// A doubly linked list that owns its objects (each with a virtual destructor).
template <class T>
class OwnedPtrList {
public:
    OwnedPtrList() = default;
    OwnedPtrList(const OwnedPtrList&) = delete;
    OwnedPtrList& operator=(const OwnedPtrList&) = delete;
    ~OwnedPtrList() { Clear(); }

    // Destroys every non-null element and empties the list.
    void Clear()
    {
        std::list<T*> doomed;
        doomed.swap(m_items);
        static_assert(sizeof(T) > 0, "an owned item must be a complete type where it is destroyed");
        for (T* item : doomed)
            delete item;
    }
    // Takes ownership.
    void PushBack(T* item) { m_items.push_back(item); }
    // Removes the element and destroys it.
    void Erase(typename std::list<T*>::iterator it)
    {
        static_assert(sizeof(T) > 0, "an owned item must be a complete type where it is destroyed");
        T* item = *it;
        m_items.erase(it);
        delete item;
    }

    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T* front() const { return m_items.front(); }
    T* back() const { return m_items.back(); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::list<T*> m_items;
};
