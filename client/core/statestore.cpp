#include "core/statestore.h"

namespace {

// Whether a new value is the one already held. Lists and maps compare by their shared data, in
// constant time: a patch that passes a field on unchanged (built from a copy of the state)
// shares it, and comparing tens of thousands of records element by element would cost what
// the check is meant to save. A list rebuilt with equal content counts as changed.
template<class T>
bool sameValue(const QList<T>& held, const QList<T>& next)
{
    return held.isSharedWith(next);
}

template<class T>
bool sameValue(const RecordList<T>& held, const RecordList<T>& next)
{
    return held.isSharedWith(next);
}

template<class K, class V>
bool sameValue(const QMap<K, V>& held, const QMap<K, V>& next)
{
    return held.isSharedWith(next);
}

template<class T>
bool sameValue(const T& held, const T& next)
{
    return held == next;
}

template<class T>
void apply(const Change<T>& change, T& field, StateField name, StateFields& touched)
{
    if (!change.has_value() || sameValue(field, *change))
        return;
    field = *change;
    touched |= name;
}

} // namespace

StatePatch cacheResetPatch()
{
    const AppState initial;
    StatePatch p;
#define TAVREL_RESET(type, name, flag, value) p.name = initial.name;
    TAVREL_CACHED_STATE_FIELDS(TAVREL_RESET)
#undef TAVREL_RESET
    // Replacements name local ids of the session that made them; another session's ids
    // must not be followed to them.
    p.idRemaps = initial.idRemaps;
    return p;
}

StateStore::StateStore(AppState initial, QObject* parent)
    : QObject(parent)
    , m_state(std::move(initial))
{
}

void StateStore::update(const StatePatch& p)
{
    StateFields touched;
    AppState& s = m_state;
#define TAVREL_APPLY(type, name, flag, initial) apply(p.name, s.name, StateField::flag, touched);
    TAVREL_STATE_FIELDS(TAVREL_APPLY)
#undef TAVREL_APPLY
    emit changed(touched);
}
