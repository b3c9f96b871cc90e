#pragma once

#include <array>
#include <string>

namespace zedade {

struct Configuration;

// Every outside address the program uses. The program fills it from the settings table and the
// user's configuration file (fromConfiguration); tests construct it with the loopback addresses of
// their own servers. All texts are plain ASCII, so they are the same in UTF-8 and GBK.
struct Addresses {
  // The play buttons' lines (config/line_address.h): by default "http://" host path, ending in the
  // query key of the page address; the configuration file may give a whole line instead.
  std::string universalParser;
  std::string spareParser;
  std::string backupParser;
  std::string fullParser;

  std::string announcementUrl;
  std::string officialSiteUrl;
  std::string contactNumber;
  std::string contactSiteUrl;
  std::string startVideoPage;  // a video page address, played through universalParser when up to date
  std::string externalPlayer;  // the program that plays a page's stream (a name on PATH, or a path)
  // The minisign public key line that update files are signed with; empty: no update is started.
  std::string updatePublicKey;

  // The site tree's addresses by selection index 1..16; index 0 is the tree's root and opens nothing.
  std::array<std::string, 17> sites;

  // The messenger chat link of the contact.
  std::string contactLink() const;

  // The addresses from effective settings: each row's value put into its form.
  static Addresses fromConfiguration(const Configuration& configuration);

  // The addresses this build was configured with, without the user's file.
  static Addresses fromBuild();

  // Every host on one "host:port" (the stand-in site's layout): services, announcement and start video.
  static Addresses onHost(const std::string& hostPort);
};

// The stand-in site's layout on hostPort as "key = value" lines of a configuration file: the
// parsing services, the announcement, the official and contact sites and the start video.
std::string StandInConfiguration(const std::string& hostPort);

}  // namespace zedade
