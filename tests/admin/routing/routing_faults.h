#pragma once
// The stand-in server's faults every write of the routing console is tried against, in one
// table: a problem reply, a request that hangs until the client gives up, a dropped connection,
// 403, 412, a proxy's 5xx page and a 200 nobody can read. A form's test runs its action once
// per fault; `withFault` puts the fault on the action's request and takes back what the action
// left of it, so that no fault reaches the next case.
#include "tests/support/devserver_process.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <chrono>
#include <functional>
#include <vector>

namespace tarn::test {

struct RoutingFault {
  const char* name;
  QJsonObject fault;  // without method and path
  int requests = 1;   // how many requests it takes
};

inline const std::vector<RoutingFault>& routingFaults() {
  static const std::vector<RoutingFault> faults = {
      {"fail", QJsonObject{{"mode", "fail"}}},
      {"hang", QJsonObject{{"mode", "hang"}}},
      // The HTTP stack sends a PUT or DELETE again once on a connection that closed (both are
      // dropped), a POST or PATCH never (withFault takes one off for those).
      {"drop", QJsonObject{{"mode", "drop"}, {"count", 2}}, 2},
      {"403", QJsonObject{{"status", 403}, {"body", QJsonObject{{"code", "VELK-FORBIDDEN"}, {"status", 403}}}}},
      {"412",
       QJsonObject{{"status", 412}, {"body", QJsonObject{{"code", "VELK-PRECONDITION-FAILED"}, {"status", 412}}}}},
      {"5xx", QJsonObject{{"status", 502}, {"body_text", "<html>Bad gateway</html>"}}},
      {"unreadable", QJsonObject{{"status", 200}, {"body_text", "<html>not json"}}},
  };
  return faults;
}

// Long enough for a hung request to reach the client's receive limit.
inline constexpr std::chrono::seconds kRoutingFaultWait{45};

// Runs `action` with `f` on the next request(s) of `method` to `path`.
inline void withFault(DevServerProcess& server, const RoutingFault& f, const QString& method, const QString& path,
                      const std::function<void()>& action) {
  QJsonObject fault = f.fault;
  int requests = f.requests;
  if (fault.value("mode").toString() == u"drop" && (method == u"POST" || method == u"PATCH")) {
    fault.insert("count", 1);
    requests = 1;
  }
  fault.insert("method", method);
  fault.insert("path", path);
  server.addFault(fault);
  const auto hits = [&] {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      n += r["method"].toString() == method && r["path"].toString() == path ? 1 : 0;
    return n;
  };
  const int before = hits();
  action();
  for (int left = requests - (hits() - before); left > 0; --left) server.plain(method.toUtf8(), path);
}

}  // namespace tarn::test
