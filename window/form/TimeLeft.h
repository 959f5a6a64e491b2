// How long the rest of a run's scripts will take, told from how long the first ones took.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "core/messages/Message.h"

namespace larkspan::form {

// The time left once `done` of `total` scripts took `elapsed`: nothing until there is enough
// to tell from (two seconds and a twentieth of the scripts), since the first scripts of a run
// say little of the rest.
std::optional<std::chrono::seconds> TimeLeft(std::size_t done, std::size_t total,
                                             std::chrono::steady_clock::duration elapsed);

// The time left as the status tells it: under a minute in seconds rounded up to five, above in
// whole minutes rounded up.
core::Message TimeLeftMessage(std::chrono::seconds left);

}  // namespace larkspan::form
