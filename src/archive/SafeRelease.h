#pragma once
// Owners of COM interface references: one reference, or a vector of them.
#include <cstddef>
#include <utility>
#include <vector>

// Owner of one reference to a COM interface (Direct3D, D3DX, DirectSound, DirectShow). Copies add a reference, moves
// steal it, the destructor and Release drop it. A raw interface pointer anywhere else is borrowed: never Release it.
template <class I>
class SafeRelease {
public:
    SafeRelease() = default;
    SafeRelease(std::nullptr_t) {}
    // Takes over the caller's reference.
    explicit SafeRelease(I* pointer) : m_pointer(pointer) {}
    // A reference of its own to a borrowed interface (AddRef).
    static SafeRelease Share(I* pointer)
    {
        if (pointer)
            pointer->AddRef();
        return SafeRelease(pointer);
    }
    SafeRelease(const SafeRelease& other) : m_pointer(other.m_pointer)
    {
        if (m_pointer)
            m_pointer->AddRef();
    }
    SafeRelease(SafeRelease&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    SafeRelease& operator=(SafeRelease other) noexcept
    {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }
    ~SafeRelease() { Release(); }

    void Release()
    {
        if (m_pointer)
            std::exchange(m_pointer, nullptr)->Release();
    }
    // Replaces the held interface with one whose reference the caller hands over.
    void Attach(I* pointer)
    {
        if (pointer == m_pointer) {
            // Already held: the reference handed over is one too many.
            if (pointer)
                pointer->Release();
            return;
        }
        Release();
        m_pointer = pointer;
    }
    // For creation calls that fill an interface pointer: releases the old one first.
    I** Out()
    {
        Release();
        return &m_pointer;
    }
    // Hands the reference to the caller and leaves the holder null.
    [[nodiscard]] I* Detach() { return std::exchange(m_pointer, nullptr); }
    // Borrowed: valid while the holder keeps it.
    I* Get() const { return m_pointer; }
    I* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    friend bool operator==(const SafeRelease& a, const SafeRelease& b) { return a.m_pointer == b.m_pointer; }
    friend bool operator==(const SafeRelease& a, const I* b) { return a.m_pointer == b; }
    friend bool operator==(const SafeRelease& a, std::nullptr_t) { return a.m_pointer == nullptr; }

private:
    I* m_pointer = nullptr;
};

// A vector of interface pointers, each holding one reference.
template <class I>
class SafeReleaseVector {
public:
    SafeReleaseVector() = default;
    SafeReleaseVector(const SafeReleaseVector& other) : m_items(other.m_items) { AddRefAll(); }
    SafeReleaseVector(SafeReleaseVector&& other) noexcept : m_items(std::move(other.m_items)) {}
    SafeReleaseVector& operator=(const SafeReleaseVector& other)
    {
        if (this != &other) {
            std::vector<I*> copy(other.m_items);
            for (I* item : copy)
                if (item)
                    item->AddRef();
            Release();
            m_items = std::move(copy);
        }
        return *this;
    }
    SafeReleaseVector& operator=(SafeReleaseVector&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_items = std::move(other.m_items);
        }
        return *this;
    }
    ~SafeReleaseVector() { Release(); }

    // Releases every non-null element and leaves the vector empty, without capacity.
    void Release()
    {
        for (I*& item : m_items)
            if (item)
                std::exchange(item, nullptr)->Release();
        std::vector<I*>().swap(m_items);
    }
    // Takes over the caller's reference (null entries are kept as they are).
    void PushBack(I* item) { m_items.push_back(item); }
    void Reserve(std::size_t n) { m_items.reserve(n); }

    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    std::size_t capacity() const { return m_items.capacity(); }
    I* operator[](std::size_t i) const { return m_items[i]; }
    const std::vector<I*>& Items() const { return m_items; }

private:
    void AddRefAll()
    {
        for (I* item : m_items)
            if (item)
                item->AddRef();
    }

    std::vector<I*> m_items;
};
