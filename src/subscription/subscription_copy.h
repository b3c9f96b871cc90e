#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/subscriptions_file.h"
#include "subscription/list_acceptance.h"

// The last good copy of each subscribed list: the list's bytes, its ".minisig" and what was taken
// (serial, hash, when), in $XDG_STATE_HOME/zedade/subscriptions/, each file replaced atomically.
// A copy is checked again by the acceptance rule whenever it is read, so a copy edited on disk is
// refused, and an expired one is no longer used. What was taken stays the mark a new list must
// reach even when the copy itself is refused, so no older list comes back through a spoilt copy.
namespace zedade::subscription {

// $XDG_STATE_HOME/zedade/subscriptions, or $HOME/.local/state/zedade/subscriptions when that
// variable is unset, empty or not an absolute path; empty when no home folder is known either.
std::string CopyFolder(const char* xdgStateHome, const char* home);
std::string CopyFolder();  // from this process's environment

// The files of one subscription's copy in `folder`, named after its name and key (a new key starts
// afresh: its serials are its own).
struct CopyFiles {
  std::string list;     // <id>.list
  std::string minisig;  // <id>.list.minisig
  std::string taken;    // <id>.taken: "serial N", "hash BASE64", "at UNIX-SECONDS"
};
CopyFiles CopyFilesOf(const std::string& folder, const Subscription& subscription);

struct StoredCopy {
  std::optional<AcceptedList> list;  // the copy's list when it is taken again
  std::optional<TakenList> last;     // what was last taken, for the next list's rule
  int64_t takenAt = 0;               // seconds since the epoch (UTC) it was taken; 0: never
  std::string problem;  // UTF-8, Chinese: why a copy that is there is not used (edited, expired); else empty
};

// The copy of `subscription` in `folder`, checked against the subscription's key and `today`.
// No copy at all is an empty StoredCopy without a problem.
StoredCopy ReadCopy(const std::string& folder, const Subscription& subscription, const Date& today);

// Keeps `list` and `minisig` (already taken by the rule as `accepted`) as the copy, then what was
// taken. Gives why it failed, or nothing.
std::optional<std::string> WriteCopy(const std::string& folder, const Subscription& subscription,
                                     std::string_view list, std::string_view minisig, const AcceptedList& accepted,
                                     int64_t takenAt);

}  // namespace zedade::subscription
