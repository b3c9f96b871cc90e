#include "subscription/subscription_updater.h"

#include <algorithm>
#include <chrono>

namespace zedade::subscription {

SubscriptionUpdater::SubscriptionUpdater(std::vector<Subscription> subscriptions, std::string copyFolder, Now now,
                                         QObject* parent)
    : QObject(parent),
      m_copyFolder(std::move(copyFolder)),
      m_now(now ? std::move(now)
                : [] {
                    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                    std::chrono::system_clock::now().time_since_epoch())
                                                    .count());
                  }),
      m_options(SubscriptionFetchOptions()) {
  const Date today = UtcDate(m_now());
  for (const Subscription& subscription : subscriptions) {
    m_states.push_back(LoadSubscription(subscription, m_copyFolder, today));
  }
  connect(&m_timer, &QTimer::timeout, this, &SubscriptionUpdater::update);
  connect(&m_expiryTimer, &QTimer::timeout, this, &SubscriptionUpdater::dropExpired);
}

SubscriptionUpdater::~SubscriptionUpdater() {
  m_stopping = true;
  if (m_thread.joinable()) m_thread.join();
}

bool SubscriptionUpdater::update() {
  if (m_states.empty() || !m_roundDone) return false;
  if (m_thread.joinable()) m_thread.join();  // the last round's thread has ended its work
  m_roundDone = false;
  std::vector<Subscription> subscriptions;
  for (const SubscriptionState& state : m_states) subscriptions.push_back(state.subscription);
  // The thread reads only its own copies; states reach the UI thread by queued calls, which are
  // dropped with this object if it is gone before they run.
  HttpOptions options = m_options;
  options.cancel = &m_stopping;
  m_thread = std::thread([this, subscriptions = std::move(subscriptions), folder = m_copyFolder, now = m_now,
                          options] {
    for (size_t i = 0; i < subscriptions.size() && !m_stopping; ++i) {
      const int64_t seconds = now();
      SubscriptionState state = RefreshSubscription(subscriptions[i], folder, UtcDate(seconds), seconds, options);
      QMetaObject::invokeMethod(
          this, [this, i, state = std::move(state)]() mutable { take(static_cast<int>(i), std::move(state)); },
          Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
          m_roundDone = true;
          emit roundFinished();
        },
        Qt::QueuedConnection);
  });
  emit roundStarted();
  return true;
}

void SubscriptionUpdater::updateEvery(std::chrono::milliseconds interval) {
  m_timer.start(interval);
  m_expiryTimer.start(std::min<std::chrono::milliseconds>(interval, std::chrono::hours(1)));
  update();
}

void SubscriptionUpdater::dropExpired() {
  const Date today = UtcDate(m_now());
  for (size_t i = 0; i < m_states.size(); ++i) {
    SubscriptionState& state = m_states[i];
    if (!state.list || !(state.list->fields.expiry < today)) continue;
    state.copyProblem = ExpiredText(state.subscription.name, state.list->fields.expiry);
    state.list.reset();
    state.takenAt = 0;
    emit updated(static_cast<int>(i));
  }
}

void SubscriptionUpdater::take(int index, SubscriptionState state) {
  m_states[static_cast<size_t>(index)] = std::move(state);
  emit updated(index);
}

}  // namespace zedade::subscription
