#pragma once

#include "database.h"

// Creates the demo shop once. Gives the text that tells how to sign in (with the generated
// passwords), or, when the demo shop already exists, a note saying so; nothing is changed then.
Result<QString> createDemo(Database &db);
