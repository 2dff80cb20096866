// meshtool's batches: many archives, or folders of them, each into an output
// of its own (batch/archive_batch.h), with the progress on standard error: one
// line drawn anew while standard error is a terminal (files done of all,
// bytes, the file started last, the time left), else a line per file in
// listing order; then the summary and every failure with its file. Ctrl+C
// (a terminal's or console's close too) stops the batch: no file starts,
// the running ones are abandoned with nothing written, and the summary says
// what was done.
#pragma once

#include <string>

#include "batch/archive_batch.h"

// Runs the batch and prints as above. The exit status: 0 when nothing
// failed, 1 when anything did; a stopped batch ends as the stop asks (on
// POSIX by the signal, so a shell's loop stops too).
int RunBatchCommand(const batch::BatchRequest& request, const batch::BatchOperation& operation);
