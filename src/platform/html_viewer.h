#pragma once

#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/host_filter.h"
#include "platform/media_request.h"
#include "platform/text.h"

class QLabel;
class QWebEngineProfile;

namespace zedade {

class RequestWatch;

// The embedded browser control on Qt WebEngine. It keeps the address it was given as text and
// navigates there at once; it keeps the latest status text (the address of a hovered link); it
// shows no script dialogs; and it asks its owner before a page opens a new window.
//
// Pages are hostile. Every navigation, the program's own included, follows MayNavigate (web
// addresses and the empty page only); a refused one leaves the browser where it is. Pop-ups are
// few: see setNewWindowHandler. Downloads that pages start are cancelled. Nothing dragged in from
// outside the page (a file, a text, a link) reaches the page or starts a navigation; drags inside
// the page work. A page's question whether to leave it is answered "leave". The browser opens no
// context menu of its own, whatever asks for it (the mouse, the Menu key, Shift+F10); the page
// still sees its contextmenu event.
//
// All browsers share one off-the-record profile: nothing of a page is kept on disk, and local
// content may neither read local files nor reach the network.
class HtmlViewer : public QWebEngineView {
  Q_OBJECT

 public:
  explicit HtmlViewer(QWidget* parent = nullptr);
  ~HtmlViewer() override;

  // The address property: keeps the text and starts the navigation; returns before anything loads.
  // An address the browser may not go to is refused (false): the browser and its address stay.
  bool setAddress(const Text& address);
  const Text& address() const { return m_address; }

  const Text& statusText() const { return m_statusText; }

  // What the page of this browser requests (its media requests, for one).
  RequestWatch* requestWatch() const { return m_requestWatch; }
  // The filter of this browser's requests (its pop-ups' too), which also gives the page shown in
  // place of a blocked one; none until set.
  void setRequestFilter(const std::shared_ptr<const RequestFilter>& filter);
  // The stream of this browser's page that a player can play from the start (StreamChoice), if any.
  const std::optional<MediaStream>& latestStream() const { return m_streams.chosen(); }

  // The "about to open a new window" event. The handler's false result refuses the window. With no
  // handler, or a true result, the page gets a top-level window with a browser of its own, unless
  // kMaxOpenPopups pop-ups of this browser and of its pop-ups are open already.
  //
  // With a handler, scripts may ask for a window at any time and the handler decides. Without one,
  // the engine's pop-up rule applies: a page opens a window only from a user's click or key.
  // Pop-ups follow the same rules as the browser that opened them.
  using NewWindowHandler = std::function<bool()>;
  void setNewWindowHandler(NewWindowHandler handler);

  static constexpr int kMaxOpenPopups = 4;

  // A short line over the browser's lower edge, in front of the page (nothing moves), announced to
  // screen readers. It stays `duration`, or with none until replaced or hidden. With `link`, the
  // line ends in a link of that text (mouse and keyboard) that calls `onLink`.
  void showNotice(const QString& text, std::optional<std::chrono::milliseconds> duration = std::nullopt,
                  const QString& link = {}, std::function<void()> onLink = {});
  void hideNotice();
  // The notice once one was shown; null before.
  QLabel* notice() const { return m_notice; }

  // The profile every browser of the program uses. ReleaseSharedProfile() deletes the browsers
  // that are left (and the windows waiting for deletion), then the profile; call it once no event
  // loop runs any more, before the application object is destroyed.
  static QWebEngineProfile* sharedProfile();
  static void ReleaseSharedProfile();

 signals:
  // A top-level window that a page of this browser opened.
  void popupOpened(QWidget* window);
  // A pop-up refused because kMaxOpenPopups are open.
  void popupRefused();
  // A navigation of the page or of the program that the browser refused.
  void navigationRefused(const QUrl& url);

  // What became of the load that the latest setAddress started, each said once: it failed (the
  // engine's error; `blocked` when the request filter stopped it), or its page loaded. A load that
  // a later one replaced says nothing more.
  void addressFailed(const QWebEngineLoadingInfo& info, bool blocked);
  void addressLoaded();
  // A media request of the page, once the load that the latest setAddress started is under way
  // and did not fail.
  void addressMediaRequested();

 protected:
  void childEvent(QChildEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  class Page;
  class DropFilter;
  // Whether a drag began in this browser (its page or a widget inside it).
  bool isOwnDrag(const QObject* source) const;
  struct PopupCount {
    int open = 0;
  };
  QWebEngineView* openPopup();

  // Where the load of the latest setAddress stands.
  enum class AddressLoad { None, Requested, Started, Loaded, Failed };
  void followAddressLoad(const QWebEngineLoadingInfo& info);
  // The page's top frame was sent on to `url`.
  void followRedirect(const QUrl& url);

  DropFilter* m_dropFilter = nullptr;
  AddressLoad m_addressLoad = AddressLoad::None;
  QUrl m_addressUrl;             // the address the load is known by (where a redirect sent it)
  QUrl m_requestedUrl;           // the address setAddress loaded
  bool m_addressLoadRestarted = false;
  unsigned m_addressLoads = 0;  // counts setAddress's loads: a blocked load's own page only for the latest
  class Notice;
  QLabel* m_notice = nullptr;  // a Notice
  Text m_address;
  Text m_statusText;
  NewWindowHandler m_newWindowHandler;
  RequestWatch* m_requestWatch = nullptr;
  StreamChoice m_streams;
  std::shared_ptr<PopupCount> m_popups = std::make_shared<PopupCount>();  // shared with its pop-ups
};

// The URL that the browser loads for an address. The address is used as it is (no trimming or
// checking); where its query carries another absolute address (a play address), a "#" inside that
// query belongs to the carried address and stays in the query instead of becoming a fragment.
QUrl NavigationUrl(const Text& address);

}  // namespace zedade
