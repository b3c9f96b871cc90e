#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "subscription/subscription_refresh.h"

namespace zedade::subscription {

// Keeps the subscribed lists up to date while the program runs: at construction each
// subscription's state comes from its kept copy (no network); update() fetches them all, one after
// the other, on a thread of its own, and each new state arrives on the UI thread (updated()).
// Owned and used on the UI thread.
class SubscriptionUpdater final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SubscriptionUpdater)

 public:
  // Seconds since the epoch (UTC); tests set the date.
  using Now = std::function<int64_t()>;

  SubscriptionUpdater(std::vector<Subscription> subscriptions, std::string copyFolder, Now now = {},
                      QObject* parent = nullptr);
  // Ends a round in progress: the fetch under way is cancelled (within about a second), no other
  // starts, and no state of the round is delivered.
  ~SubscriptionUpdater() override;

  const std::vector<SubscriptionState>& states() const { return m_states; }

  // Fetches every subscription off the UI thread; nothing while a round is under way. Returns
  // whether a round started.
  bool update();
  // update() now and then every `interval` (24 h in the program) while the object lives; between
  // updates a list whose date passes is dropped within the hour (dropExpired()).
  void updateEvery(std::chrono::milliseconds interval);
  // Drops each list in use whose date has passed by now: it is no longer used, and says so.
  void dropExpired();
  bool updating() const { return m_thread.joinable() && !m_roundDone; }

  // The fetches' limits; the defaults are SubscriptionFetchOptions().
  void setFetchOptions(const HttpOptions& options) { m_options = options; }

 signals:
  void roundStarted();      // update() began a round
  void updated(int index);  // m_states[index] changed
  void roundFinished();     // every subscription of the round has been updated

 private:
  void take(int index, SubscriptionState state);

  std::vector<SubscriptionState> m_states;
  std::string m_copyFolder;
  Now m_now;
  HttpOptions m_options;
  QTimer m_timer;
  QTimer m_expiryTimer;
  std::thread m_thread;
  std::atomic<bool> m_roundDone{true};
  std::atomic<bool> m_stopping{false};
};

}  // namespace zedade::subscription
