// HTTP endpoints for the HTTP client's own tests.
//   GET /_test/http/bytes/:size  a body of that many bytes ("x"), with its Content-Length.
#include "devserver/dev_server.h"

namespace tarn::devserver {
namespace {
const ModuleRegistry::Add kHttpTest([](DevServer& server) {
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/_test/http/bytes/:size"), [](const Request& req) {
    bool ok = false;
    const qint64 size = req.params.value(QStringLiteral("size")).toLongLong(&ok);
    if (!ok || size < 0 || size > 256 * 1024 * 1024) return Reply::problem(400);
    Reply r;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    r.body = QByteArray(size, 'x');
    return r;
  });
});
}  // namespace
}  // namespace tarn::devserver
