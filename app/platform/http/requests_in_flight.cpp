#include "app/platform/http/requests_in_flight.h"

#include "app/platform/http/http_client.h"

#include <QtCore/QList>

#include <algorithm>
#include <functional>

namespace tarn::platform {
namespace detail {
namespace {

QList<InFlight*>& threadList() {
  thread_local QList<InFlight*> list;
  return list;
}

// A coroutine on its way out may start another wait (a fallback, a second client): that one
// ends too, within a bound that only one starting a new wait for each that ends reaches.
void endWhere(const std::function<bool(const InFlight&)>& chosen) {
  for (int round = 0; round < 32; ++round) {
    QList<InFlight*> underWay;
    for (InFlight* w : threadList())
      if (w->underWay() && chosen(*w)) underWay.append(w);
    if (underWay.isEmpty()) return;
    for (InFlight* w : underWay) {
      // Ending one may have taken others with it (a socket and its connect, a request's stream).
      if (threadList().contains(w) && w->underWay()) w->endNow();
    }
  }
}

}  // namespace

InFlight::InFlight() { threadList().append(this); }
InFlight::~InFlight() { threadList().removeOne(this); }

}  // namespace detail

void endRequestsInFlight() {
  detail::endWhere([](const detail::InFlight&) { return true; });
}

void endRequestsInFlight(std::initializer_list<const HttpClient*> clients) {
  QList<const void*> makers;
  for (const HttpClient* c : clients)
    if (c) makers.append(c->options().get());
  detail::endWhere([&](const detail::InFlight& w) { return w.maker() && makers.contains(w.maker()); });
}

int requestsInFlight() {
  const QList<detail::InFlight*>& list = detail::threadList();
  return int(std::count_if(list.begin(), list.end(), [](const detail::InFlight* w) { return w->underWay(); }));
}

}  // namespace tarn::platform
