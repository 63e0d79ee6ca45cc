#pragma once

#include <QList>

#include <compare>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

// Frees a record on a worker thread when its last holder lets go of it on the application's
// thread (a refresh that replaces 40,000 work orders would otherwise stall a frame or three
// freeing them); anywhere else, at once.
void releaseRecord(void* record, void (*destroy)(void*));

template<class T>
std::shared_ptr<const T> makeRecord(T record)
{
    return std::shared_ptr<const T>(new T(std::move(record)), [](const T* p) {
        releaseRecord(const_cast<T*>(p), [](void* q) { delete static_cast<T*>(q); });
    });
}

// A list of records whose elements are shared and never changed in place.
//
// Reads like a const QList<T>. Copying the list copies pointers, and changing one record
// replaces that element only, so a save among 40,000 work orders costs one record rather than
// a copy of all of them; two lists that hold the same element compare it by address first.
// Records are immutable once in a list, so lists may be read and released on any thread; the
// last holder's release on the UI thread frees the record on a worker.
template<class T>
class RecordList
{
public:
    using Ptr = std::shared_ptr<const T>;
    using value_type = T;
    using size_type = qsizetype;

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = qsizetype;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        explicit const_iterator(typename QList<Ptr>::const_iterator it) : m_it(it) {}

        const T& operator*() const { return **m_it; }
        const T* operator->() const { return m_it->get(); }
        const T& operator[](difference_type n) const { return *m_it[n]; }
        const_iterator& operator++() { ++m_it; return *this; }
        const_iterator operator++(int) { return const_iterator(m_it++); }
        const_iterator& operator--() { --m_it; return *this; }
        const_iterator operator--(int) { return const_iterator(m_it--); }
        const_iterator& operator+=(difference_type n) { m_it += n; return *this; }
        const_iterator& operator-=(difference_type n) { m_it -= n; return *this; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_it - b.m_it; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_it == b.m_it; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return (a.m_it - b.m_it) <=> 0; }

    private:
        typename QList<Ptr>::const_iterator m_it{};
    };
    using iterator = const_iterator;

    RecordList() = default;
    RecordList(std::initializer_list<T> records)
    {
        m_items.reserve(qsizetype(records.size()));
        for (const T& record : records)
            m_items.append(makeRecord<T>(record));
    }
    // From plain records, e.g. a list just read or normalised.
    RecordList(QList<T> records) // NOLINT(google-explicit-constructor)
    {
        m_items.reserve(records.size());
        for (T& record : records)
            m_items.append(makeRecord<T>(std::move(record)));
    }

    qsizetype size() const { return m_items.size(); }
    qsizetype count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    bool empty() const { return m_items.isEmpty(); }

    const T& at(qsizetype i) const { return *m_items.at(i); }
    const T& operator[](qsizetype i) const { return *m_items.at(i); }
    const T& first() const { return *m_items.first(); }
    const T& last() const { return *m_items.last(); }
    const T& constFirst() const { return *m_items.constFirst(); }
    const T& constLast() const { return *m_items.constLast(); }
    const Ptr& shared(qsizetype i) const { return m_items.at(i); }

    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void reserve(qsizetype n) { m_items.reserve(n); }
    void clear() { m_items.clear(); }
    void append(T record) { m_items.append(makeRecord<T>(std::move(record))); }
    void append(Ptr record) { m_items.append(std::move(record)); }
    void append(const RecordList& other) { m_items.append(other.m_items); }
    void prepend(T record) { m_items.prepend(makeRecord<T>(std::move(record))); }
    void insert(qsizetype i, T record) { m_items.insert(i, makeRecord<T>(std::move(record))); }
    void replace(qsizetype i, T record) { m_items.replace(i, makeRecord<T>(std::move(record))); }
    void removeAt(qsizetype i) { m_items.removeAt(i); }
    void move(qsizetype from, qsizetype to) { m_items.move(from, to); }
    void removeFirst() { m_items.removeFirst(); }
    void removeLast() { m_items.removeLast(); }
    // A copy of the record at i, changed by `change`, in its place.
    template<class F>
    void edit(qsizetype i, F change)
    {
        T record = *m_items.at(i);
        change(record);
        replace(i, std::move(record));
    }
    // Every record for which `pred` holds, changed by `change`; the others stay shared.
    template<class Pred, class F>
    void editIf(Pred pred, F change)
    {
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (pred(*m_items.at(i)))
                edit(i, change);
        }
    }
    // Sorts by `less` on the records, keeping the order of equal ones; a sorted list is left as
    // it is (and stays shared).
    template<class Less>
    void stableSort(Less less)
    {
        const auto byRecord = [&less](const Ptr& a, const Ptr& b) { return less(*a, *b); };
        if (!std::is_sorted(m_items.cbegin(), m_items.cend(), byRecord))
            std::stable_sort(m_items.begin(), m_items.end(), byRecord);
    }
    template<class Pred>
    qsizetype removeIf(Pred pred)
    {
        return m_items.removeIf([&pred](const Ptr& p) { return pred(*p); });
    }

    // The same element (not merely an equal record) at i here and at j in `other`.
    bool sameElement(qsizetype i, const RecordList& other, qsizetype j) const
    {
        return m_items.at(i) == other.m_items.at(j);
    }
    // Whether the record at i here equals the one at j in `other`: by address first.
    bool equalAt(qsizetype i, const RecordList& other, qsizetype j) const
    {
        const Ptr& a = m_items.at(i);
        const Ptr& b = other.m_items.at(j);
        return a == b || *a == *b;
    }

    bool isSharedWith(const RecordList& other) const { return m_items.isSharedWith(other.m_items); }
    // Whether this copy is the only holder of its element pointers (the records may still be
    // shared with other lists).
    bool isDetached() const { return m_items.isDetached(); }

    QList<T> toList() const
    {
        QList<T> records;
        records.reserve(m_items.size());
        for (const Ptr& p : m_items)
            records.append(*p);
        return records;
    }

    friend bool operator==(const RecordList& a, const RecordList& b)
    {
        if (a.m_items.isSharedWith(b.m_items))
            return true;
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!a.equalAt(i, b, i))
                return false;
        }
        return true;
    }

private:
    QList<Ptr> m_items;
};
