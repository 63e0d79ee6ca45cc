#pragma once

#include <QStringList>

#include <optional>

// The commands `backup` and `restore` of the SQLite database in a data directory.
//
// backup copies the live database with VACUUM INTO: one read transaction, so the copy is the
// database at one moment while the server goes on writing (WAL readers block no writer).
//
// restore refuses while anything has the database open, and uses SQLite's own lock to know it:
// in WAL mode every open connection keeps a shared lock on the file, so switching it out of WAL
// succeeds only when no server (nor backup) has it open. The exclusive lock then taken is held
// until the restored file is in place, so a server starting meanwhile fails instead of writing
// to the old file.
namespace backup {

// Runs the command args names when it is backup or restore, and prints their usage after
// printUsage()'s for --help or no arguments; nullopt for every other command.
std::optional<int> runCommand(const QStringList &args, void (*printUsage)());

} // namespace backup
