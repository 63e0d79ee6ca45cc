#pragma once

#include "core/appstate.h"

#include <QFlags>
#include <QObject>

#include <concepts>
#include <optional>
#include <utility>

// One bit per AppState field.
enum class StateFieldIndex : quint32 {
#define TAVREL_STATE_INDEX(type, name, flag, initial) flag,
    TAVREL_STATE_FIELDS(TAVREL_STATE_INDEX)
#undef TAVREL_STATE_INDEX
    Count
};
static_assert(quint32(StateFieldIndex::Count) <= 32, "one bit per field in a 32-bit mask");

enum class StateField : quint32 {
#define TAVREL_STATE_BIT(type, name, flag, initial) flag = 1u << quint32(StateFieldIndex::flag),
    TAVREL_STATE_FIELDS(TAVREL_STATE_BIT)
#undef TAVREL_STATE_BIT
};
Q_DECLARE_FLAGS(StateFields, StateField)
Q_DECLARE_OPERATORS_FOR_FLAGS(StateFields)

// The fields kept in the local cache.
inline constexpr StateFields kCachedFields = StateFields::fromInt(0
#define TAVREL_STATE_CACHED_BIT(type, name, flag, initial) | quint32(StateField::flag)
    TAVREL_CACHED_STATE_FIELDS(TAVREL_STATE_CACHED_BIT)
#undef TAVREL_STATE_CACHED_BIT
);

// A field of a StatePatch: either left alone (the default) or set to a value.
// Reads like std::optional, with one difference that matters for the nullable
// fields: `.token = std::nullopt` sets the token to null instead of leaving it
// alone, which is what a caller writing it means.
template<class T>
class Change
{
public:
    Change() = default;
    template<class U>
        requires std::convertible_to<U&&, T>
    Change(U&& value) : m_value(std::in_place, std::forward<U>(value)) {}

    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    const T& value() const { return m_value.value(); }

private:
    std::optional<T> m_value;
};

// The fields an update replaces; the others keep their values.
// Write `store.update({.workOrders = list, .pending = entries})`, in field order.
struct StatePatch
{
#define TAVREL_PATCH_MEMBER(type, name, flag, initial) Change<type> name{};
    TAVREL_STATE_FIELDS(TAVREL_PATCH_MEMBER)
#undef TAVREL_PATCH_MEMBER
};

// Sets all cached fields to their initial values (sign-out, another user).
StatePatch cacheResetPatch();

// Holds the one application state. Lives on the UI thread; every change goes
// through update(), which replaces whole fields and says which ones it touched.
class StateStore : public QObject
{
    Q_OBJECT
public:
    explicit StateStore(AppState initial = {}, QObject* parent = nullptr);

    const AppState& state() const { return m_state; }

    // Applied at once; `changed` is emitted for every update, even an empty one, and names the
    // fields whose value changed: a list or map that shares its data with the one held, or any
    // other value equal to the one held, is left out.
    void update(const StatePatch& patch);

signals:
    void changed(StateFields fields);

private:
    AppState m_state;
};
