#pragma once
// What is still under way on this thread, for a teardown: the requests of every HttpClient
// (stream bodies included, and those waiting their turn at a queued interceptor) and the
// connects, reads and closes of every WebSocketConnection (and other waits that list themselves
// here: the offline store's writes on a worker, which end by being waited for).
//
// endRequestsInFlight() ends each of them at once: a request fails with kind cancel, a WebSocket
// connect fails as connectionError, a socket that was open reads as closed (1006). The coroutine
// waiting on it runs on from the call, not from a later turn of the event loop. A teardown calls
// it while whoever started them is still whole, so their coroutines end through their own error
// paths and none is left suspended (its frame lost) or resumed later into an owner already gone.
// What those coroutines start on their way out is ended too.

#include <initializer_list>

namespace tarn::platform {

class HttpClient;

void endRequestsInFlight();
// Only the requests of these clients, of the clients made from the same options object (an
// account's retry client shares its main client's) and what their coroutines start on them on
// the way out: the teardown of one of several owners on this thread, each with clients of its
// own, while the others go on. WebSockets belong to no client and are left as they are.
void endRequestsInFlight(std::initializer_list<const HttpClient*> clients);
// How many are under way on this thread (requests, stream bodies, WebSocket waits).
int requestsInFlight();

namespace detail {

// One wait on the thread's list, listed while it lives.
class InFlight {
 public:
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

  // A transfer or connect not finished, or a coroutine still to resume after it.
  virtual bool underWay() const = 0;
  // Ends it and resumes its waiting coroutines here; this object may be gone on return.
  virtual void endNow() = 0;
  // Whose it is, for ending one owner's only (a client's options object; none for a WebSocket).
  virtual const void* maker() const { return nullptr; }

 protected:
  InFlight();
  virtual ~InFlight();
};

}  // namespace detail
}  // namespace tarn::platform
