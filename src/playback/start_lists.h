#pragma once

#include <memory>

#include "config/button_lines.h"
#include "config/play_settings.h"
#include "platform/host_filter.h"
#include "playback/personal_lines.h"
#include "playback/play_memory.h"
#include "subscription/subscription_updater.h"

namespace zedade {

// What the program reads once at start besides the configuration, as one value: made in main(),
// owned by the Program and handed down by reference, like Addresses, to the bindings and from there
// to the line menus, the line window and the browsers' request watches. A new list read at start is
// one more member here.
//
// Three parts change while the program runs, each through its one owner here (so the value is
// never copied): the personal list (only the line window changes it), what the program learns of
// lines and plays (playMemory), and the subscribed lists (their updater). The rest is fixed once made.
struct StartLists {
  StartLists(ButtonLines buttons, PersonalLines personal, std::shared_ptr<const RequestFilter> filter)
      : buttonLines(std::move(buttons)), personalLines(std::move(personal)), requestFilter(std::move(filter)) {}
  // The buttons' lines of `addresses` alone: no personal line, nothing blocked.
  explicit StartLists(const ButtonLines& buttons) : StartLists(buttons, {}, std::make_shared<RequestFilter>()) {}
  StartLists(StartLists&&) = default;
  StartLists(const StartLists&) = delete;
  StartLists& operator=(const StartLists&) = delete;

  const ButtonLines buttonLines;
  PersonalLines personalLines;
  // The request filter: the user's blocked hosts, then the host rules of an installed EasyList, and
  // the page shown in place of a blocked one. Never null; request watches hold it only weakly.
  const std::shared_ptr<const RequestFilter> requestFilter;
  // The configuration's keys for playing (switch_after, auto_switch, history).
  PlaySettings playSettings;
  // What the program has learnt of lines, sites and plays, read once at start; every change writes
  // its file at once. Empty, and writing nowhere, unless main() reads it.
  PlayMemory playMemory;
  // The subscribed line lists, each from its kept copy at start and kept up to date while the
  // program runs; null when there is no subscription.
  std::unique_ptr<subscription::SubscriptionUpdater> subscriptions;
};

}  // namespace zedade
