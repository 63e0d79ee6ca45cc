#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

// Waits for a worker's result without blocking the event loop. The watcher belongs to `owner`:
// when the owner is gone before the worker is done (the page or window closed meanwhile), the
// watcher goes with it and the waiting code is never resumed, so it never touches what no longer
// exists.
template<class T>
QCoro::Task<T> resultOf(QObject* owner, QFuture<T> future)
{
    auto* watcher = new QFutureWatcher<T>(owner);
    watcher->setFuture(future);
    // The watcher hears of the end through the event loop, so it cannot pass before the wait.
    if (!watcher->isFinished())
        co_await qCoro(watcher, &QFutureWatcherBase::finished);
    watcher->deleteLater();
    co_return future.result();
}
