// Fuzzes the reader of what a LAN host answers the HTTP probe: an answer has a status line, at
// most 99 headers named in lower case and a body of at most 16384 characters, and the phone
// detection reads it as the discovery does.
#include "app/settings/deskphones/lan_parsers.h"
#include "fuzz/fuzz_check.h"

using namespace tarn::settings;
using tarn::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray reply = tarn::fuzz::bytesOf(data, size);
  const std::optional<ProbeAnswer> answer = readProbeAnswer(80, reply);
  if (!answer) return 0;
  check(reply.startsWith("HTTP/") && reply.contains("\r\n\r\n"), "an answer without a status line or head end");
  check(answer->port == 80 && answer->headers.size() < 100, "an answer of too many headers");
  check(answer->body.size() <= kMaxProbeBody, "a body over its bound");
  for (auto it = answer->headers.cbegin(); it != answer->headers.cend(); ++it)
    check(it.key() == it.key().toLower() && !it.key().contains(u':'), "a header name not as read");
  if (const auto id = detectFromHttp(answer->headers, answer->body))
    check(!id->model || id->model->size() <= 64, "a model over its bound");
  if (const auto title = htmlTitle(answer->body)) check(title->size() <= 128, "a title over its bound");
  return 0;
}
