#pragma once
// Counted handles of the classic engine's records. The record counts its own handles, so sharing a particle or a
// routine allocates nothing; the last handle deletes the record (through its pooled operator delete).
#include <cstdint>
#include <utility>

#include "archive/BlockPool.h"

// Base of a record held by KR_SharedRef: a handle count and pooled storage.
class SharedRecord : public PooledObject {
public:
    SharedRecord() = default;
    SharedRecord(const SharedRecord&) : SharedRecord() {}
    SharedRecord& operator=(const SharedRecord&) { return *this; }

    std::int32_t HandleCount() const { return m_handles; }

protected:
    ~SharedRecord() = default;

private:
    template <class T>
    friend class KR_SharedRef;
    std::int32_t m_handles = 0;
};

template <class T>
class KR_SharedRef {
public:
    KR_SharedRef() = default;
    KR_SharedRef(std::nullptr_t) {}
    // Shares a record (a new one starts with this handle as its first).
    explicit KR_SharedRef(T* record) : m_record(record) { Share(); }
    KR_SharedRef(const KR_SharedRef& other) : m_record(other.m_record) { Share(); }
    template <class U>
    KR_SharedRef(const KR_SharedRef<U>& other) : m_record(other.Get())
    {
        Share();
    }
    KR_SharedRef(KR_SharedRef&& other) noexcept : m_record(std::exchange(other.m_record, nullptr)) {}
    ~KR_SharedRef() { Reset(); }

    // Self-assignment does nothing; else the new record is shared before the old one is released.
    KR_SharedRef& operator=(const KR_SharedRef& other)
    {
        if (other.m_record != m_record) {
            T* old = std::exchange(m_record, other.m_record);
            Share();
            Release(old);
        }
        return *this;
    }
    KR_SharedRef& operator=(KR_SharedRef&& other) noexcept
    {
        if (this != &other)
            Release(std::exchange(m_record, std::exchange(other.m_record, nullptr)));
        return *this;
    }

    void Reset() { Release(std::exchange(m_record, nullptr)); }

    T* Get() const { return m_record; }
    T* operator->() const { return m_record; }
    T& operator*() const { return *m_record; }
    explicit operator bool() const { return m_record != nullptr; }
    bool operator==(const KR_SharedRef& other) const { return m_record == other.m_record; }
    bool operator!=(const KR_SharedRef& other) const { return m_record != other.m_record; }
    std::int32_t UseCount() const { return m_record ? m_record->m_handles : 0; }

private:
    void Share()
    {
        if (m_record)
            ++m_record->m_handles;
    }
    static void Release(T* record)
    {
        if (record && --record->m_handles == 0)
            delete record;
    }

    T* m_record = nullptr;
};

// A new pooled record in its first handle.
template <class T, class... Args>
KR_SharedRef<T> MakeShared(Args&&... args)
{
    return KR_SharedRef<T>(new T(std::forward<Args>(args)...));
}
