#pragma once

#include <array>
#include <string>

#include "config/address_fields.h"

namespace zedade {

struct Configuration;

// Every outside address the program uses. The members named in the settings table
// (cmake/Addresses.cmake, FIELD) come from config/address_fields.h, each filled from its row; the
// program fills them from the table and the user's configuration file (fromConfiguration); tests
// construct it with the loopback addresses of their own servers. All texts are plain ASCII, so they
// are the same in UTF-8 and GBK.
//
// The play buttons' lines (universalParser and the others, config/line_address.h) are by default
// "http://" host path, ending in the query key of the page address; the configuration file may give
// a whole line instead. startVideoPage is played through universalParser when the program is up to
// date; an empty updatePublicKey starts no update.
struct Addresses : AddressFields {
  // The site tree's addresses by selection index 1..kSiteRowCount; index 0 is the tree's root and
  // opens nothing.
  std::array<std::string, kSiteRowCount + 1> sites;

  // The messenger chat link of the contact.
  std::string contactLink() const;

  // The addresses from effective settings: each row's value put into its form.
  static Addresses fromConfiguration(const Configuration& configuration);

  // The addresses this build was configured with, without the user's file.
  static Addresses fromBuild();

  // Every STANDIN row on one "host:port" (the stand-in site's layout): services, announcement and
  // start video.
  static Addresses onHost(const std::string& hostPort);
};

// The stand-in site's layout on hostPort as "key = value" lines of a configuration file: every
// STANDIN row of the settings table with its stand-in value.
std::string StandInConfiguration(const std::string& hostPort);

}  // namespace zedade
