#pragma once

#include <QHostAddress>

// A stand-in for NHTSA's recalls-by-vehicle service, for a demo shop on a PC that cannot reach
// the real one: it answers GET ...?make=..&model=..&modelYear=.. in the service's own shape
// (capitalised fields) with sample recalls, the same ones for the same vehicle every time.
// Runs until the process is stopped; prints "listening on http://HOST:PORT" once it listens.
int runSampleRecalls(const QHostAddress& host, quint16 port);
