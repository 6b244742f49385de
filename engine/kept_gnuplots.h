#ifndef KORVEL_ENGINE_KEPT_GNUPLOTS_H
#define KORVEL_ENGINE_KEPT_GNUPLOTS_H

#include <memory>
#include <string>

#include "platform/child_process.h"

namespace KORVEL {

// The kept gnuplots whose Plots are gone. They run on, and Korvel reaps each
// once it has ended and removes its folder. The list is the process's, so
// every call is safe from any thread; none of them waits for a gnuplot.

// Takes over a kept gnuplot whose Plot is being released, with its private
// folder (empty when it has none). A null child is ignored.
void keep(std::unique_ptr<platform::ChildProcess> child, std::string folder);

// Reaps the kept gnuplots that have ended since the last look, without
// blocking, so none stays a zombie, and removes their folders.
void reap_ended_kept_gnuplots();

}  // namespace KORVEL

#endif
