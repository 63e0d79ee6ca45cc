#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <optional>

// Waits for a worker's result without blocking the event loop. None when `owner` was destroyed
// meanwhile (the page or window closed): the caller then returns at once, touching nothing of
// the owner. The wait always ends, so nothing stays suspended (and held) for good; the watcher
// belongs to no object for that reason and goes once it has spoken.
template<class T>
QCoro::Task<std::optional<T>> resultOf(QObject* owner, QFuture<T> future)
{
    const QPointer<QObject> alive(owner);
    auto* watcher = new QFutureWatcher<T>;
    watcher->setFuture(future);
    // The watcher hears of the end through the event loop, so it cannot pass before the wait.
    if (!watcher->isFinished())
        co_await qCoro(watcher, &QFutureWatcherBase::finished);
    watcher->deleteLater();
    if (!alive)
        co_return std::nullopt;
    co_return future.result();
}
