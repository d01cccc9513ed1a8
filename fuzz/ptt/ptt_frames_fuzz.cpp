// Fuzzes the push-to-talk audio socket's frame readers: a frame is a message or is dropped with
// a reason, an audio packet is the frame after its 4-byte header, and a channel id from the
// server stays one segment of the socket's path and of the route.
#include "app/ptt/ptt_records.h"
#include "fuzz/fuzz_check.h"

using namespace tarn::ptt;
using tarn::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = tarn::fuzz::bytesOf(data, size);
  const QString text = tarn::fuzz::textOf(data, size);
  QString why;
  if (!decodeTextFrame(text, &why)) check(!why.isEmpty(), "a text frame dropped without a reason");
  why.clear();
  if (const auto m = decodeBinaryFrame(bytes, &why)) {
    const auto* audio = std::get_if<msg::Audio>(&*m);
    check(audio && audio->packet == bytes.mid(4), "a binary frame that is not its audio packet");
  } else {
    check(!why.isEmpty() && bytes.size() <= 4, "a binary frame dropped without a reason");
  }
  if (const auto route = pttChannelRoute(text)) check(route->count(u'/') == 2, "a route of more than one segment");
  if (const auto url = pttAudioUrl(QStringLiteral("https://velk.example/base"), text)) {
    check(url->scheme() == u"wss" && url->host() == u"velk.example", "a socket elsewhere");
    check(url->path(QUrl::FullyEncoded).count(u'/') == 8, "a socket path of more than one id segment");
  }
  return 0;
}
