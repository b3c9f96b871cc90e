#pragma once

#include <memory>

#include "config/button_lines.h"
#include "platform/host_filter.h"
#include "playback/personal_lines.h"

namespace zedade {

// What the program reads once at start besides the configuration, as one value: made in main(),
// owned by the Program and handed down by reference, like Addresses, to the bindings and from there
// to the line menus, the line window and the browsers' request watches. A new list read at start is
// one more member here.
//
// The personal list is the one part that changes while the program runs: only the line window
// changes it, through this one copy (so the value is never copied). The rest is fixed once made.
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
};

}  // namespace zedade
