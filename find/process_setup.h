#pragma once

// The process around kovil-find's run: SIGINT and SIGTERM end it as if
// its time had run out (a second one ends it at once), a closed pipe is a
// write error and no signal, and on Windows standard output is binary, so
// CSV's CR LF stays as it is.
void PrepareProcess();

// Whether SIGINT or SIGTERM came.
bool Interrupted();
