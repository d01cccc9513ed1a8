// Fuzzes the reading of server audio (voice messages, voicemail, greetings) before the player:
// it is one of the known containers or one PlaybackException, and WAV comes out as one canonical
// 16-bit mono PCM file whose sizes match its bytes and which reads back to itself.
#include "app/call/public/audio_playback.h"
#include "fuzz/fuzz_check.h"

#include <QtCore/QtEndian>

using namespace tarn::call;
using tarn::fuzz::check;

namespace {
quint32 u32At(const QByteArray& b, qsizetype at) {
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData()) + at);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = tarn::fuzz::bytesOf(data, size);
  PreparedAudio audio;
  try {
    audio = sniffAudio(bytes);
  } catch (const PlaybackException&) {
    return 0;
  }
  if (audio.extension != u"wav") {
    check(audio.bytes == bytes && !audio.mimeType.isEmpty(), "a container other than WAV was changed");
    return 0;
  }
  const QByteArray& out = audio.bytes;
  check(out.size() > 44 && out.size() % 2 == 0, "a WAV of no samples or half a sample");
  check(u32At(out, 4) == quint32(out.size() - 8) && u32At(out, 40) == quint32(out.size() - 44),
        "WAV sizes that are not its bytes'");
  check(normaliseWav(out) == out, "a canonical WAV does not read back to itself");
  return 0;
}
