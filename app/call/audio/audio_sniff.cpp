/*
 * Recognises an audio container by its first bytes and rewrites WAV input as 16-bit mono PCM at
 * the same sample rate. sniffAudio picks the type and passes other formats through unchanged;
 * normaliseWav walks the chunks, then decodes and mixes each frame with sampleValue. Input that
 * cannot be used ends in a PlaybackException whose kind tells empty, truncated, unsupported and
 * non-audio data apart.
 */
#include "app/call/public/audio_playback.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tarn::call {

namespace {

// No bounds check here or in u32: the caller must have checked that the bytes exist.
quint16 u16(const QByteArray& b, qint64 at) {
  return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData()) + at);
}
quint32 u32(const QByteArray& b, qint64 at) {
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData()) + at);
}

// Brings one sample to the signed 16-bit scale. Unsigned 8-bit 0, 128 and 255 become -32768, 0 and
// 32512; 24- and 32-bit samples keep their two highest bytes.
int sampleValue(const uchar* p, int format, int bits) {
  if (format == 1) {
    switch (bits) {
      case 8:
        return (int(p[0]) - 128) * 256;
      case 16:
        return qint16(quint16(p[0] | (p[1] << 8)));
      case 24:
        return qint16(quint16(p[1] | (p[2] << 8)));
      case 32:
        return qint16(quint16(p[2] | (p[3] << 8)));
    }
  } else if (format == 3) {
    float f;
    const quint32 raw = qFromLittleEndian<quint32>(p);
    std::memcpy(&f, &raw, sizeof f);
    // NaN becomes silence and out-of-range values are clamped, so the conversion to int cannot
    // overflow. For example, 0.5 gives 16383.5, rounded to 16384.
    double v = std::isnan(f) ? 0.0 : std::clamp(double(f), -1.0, 1.0);
    return int(std::round(v * 32767.0));  // halves away from zero
  } else if (format == 6) {
    return alawToLinear(p[0]);
  } else if (format == 7) {
    return mulawToLinear(p[0]);
  }
  return 0;
}

// Gives 0 for an unsupported pairing. It must accept no pairing that sampleValue cannot decode,
// since that would play as silence instead of raising a codec error.
int bytesPerSample(int format, int bits) {
  if (format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) return bits / 8;
  if (format == 3 && bits == 32) return 4;
  if ((format == 6 || format == 7) && bits == 8) return 1;
  return 0;
}

}  // namespace

// Undoes the bit inversion, then rebuilds the value from a 4-bit step and a 3-bit segment. 0xD5
// becomes 0x80, segment 0, giving 8; 0xAA becomes 0xFF, segment 7, giving (240 + 264) << 6 =
// 32256.
qint16 alawToLinear(quint8 a) {
  a ^= 0x55;
  int t = (a & 0x0F) << 4;
  const int seg = (a & 0x70) >> 4;
  if (seg == 0)
    t += 8;
  else
    t = (t + 0x108) << (seg - 1);
  return qint16((a & 0x80) ? t : -t);
}

// The bias 0x84 is added before the shift and taken off afterwards. 0xFF inverts to 0 and gives 0;
// 0x00 inverts to 0xFF and gives 132 - (252 << 7) = -32124.
qint16 mulawToLinear(quint8 u) {
  u = ~u;
  int t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  return qint16((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

bool hasAsciiAt(const QByteArray& bytes, qsizetype offset, const char* text) {
  const auto n = qsizetype(std::strlen(text));
  if (offset < 0 || bytes.size() < offset + n) return false;
  return std::memcmp(bytes.constData() + offset, text, size_t(n)) == 0;
}

PreparedAudio sniffAudio(const QByteArray& bytes) {
  if (bytes.isEmpty()) throw PlaybackException(PlaybackProblem::empty);
  // The full WAVE match comes first; what reaches the next test with a RIFF tag is some other RIFF
  // content and is refused as a codec problem.
  if (hasAsciiAt(bytes, 0, "RIFF") && hasAsciiAt(bytes, 8, "WAVE"))
    return {normaliseWav(bytes), QStringLiteral("audio/wav"), QStringLiteral("wav")};
  if (hasAsciiAt(bytes, 0, "RIFF") || hasAsciiAt(bytes, 0, "RIFX") || hasAsciiAt(bytes, 0, "RF64"))
    throw PlaybackException(PlaybackProblem::codec, QStringLiteral("RIFF"));
  const auto b0 = quint8(bytes[0]);
  const auto b1 = bytes.size() >= 2 ? quint8(bytes[1]) : 0;
  // ADTS AAC shares the twelve sync bits of MPEG audio but has layer bits 00, which MPEG
  // audio never uses: that header is AAC, not MP3.
  const bool frameSync = bytes.size() >= 2 && b0 == 0xFF && b1 >= 0xE0;
  // The mask drops the version and checksum bits: 0xF1 gives 0xF0 and is AAC, while 0xFB gives
  // 0xF2 and stays MPEG audio. This must be tested before frameSync, which matches both.
  const bool adts = frameSync && (b1 & 0xF6) == 0xF0;
  if (adts) return {bytes, QStringLiteral("audio/aac"), QStringLiteral("aac")};
  if (hasAsciiAt(bytes, 0, "ID3") || frameSync) return {bytes, QStringLiteral("audio/mpeg"), QStringLiteral("mp3")};
  // The tag sits at offset 4 because an MP4 box begins with its 4-byte size.
  if (hasAsciiAt(bytes, 4, "ftyp")) return {bytes, QStringLiteral("audio/mp4"), QStringLiteral("m4a")};
  if (hasAsciiAt(bytes, 0, "OggS")) return {bytes, QStringLiteral("audio/ogg"), QStringLiteral("ogg")};
  if (hasAsciiAt(bytes, 0, "fLaC")) return {bytes, QStringLiteral("audio/flac"), QStringLiteral("flac")};
  throw PlaybackException(PlaybackProblem::notAudio);
}

QByteArray normaliseWav(const QByteArray& in) {
  // Offsets and sizes in 64 bits: a chunk size near 4 GiB must not wrap around past the input.
  const qint64 size = in.size();
  // Skips "RIFF", the size field and "WAVE". The size field is not read, so a wrong value there
  // does no harm.
  qint64 offset = 12;
  bool haveFmt = false, haveData = false;
  int format = 0, channels = 0, bits = 0;
  qint64 rate = 0;
  qint64 dataStart = 0, dataEnd = 0;
  while (size - offset >= 8) {
    const qint64 body = offset + 8;
    const quint32 chunkSize = u32(in, offset + 4);
    if (hasAsciiAt(in, offset, "fmt ")) {
      if (chunkSize < 16 || body + 16 > size) throw PlaybackException(PlaybackProblem::truncated);
      format = u16(in, body);
      channels = u16(in, body + 2);
      rate = u32(in, body + 4);
      bits = u16(in, body + 14);
      // In the extensible form the actual format code opens the sub-format field, 24 bytes into
      // the chunk body.
      if (format == 0xFFFE) {
        if (chunkSize < 40 || body + 26 > size) throw PlaybackException(PlaybackProblem::truncated);
        format = u16(in, body + 24);
      }
      haveFmt = true;
    } else if (hasAsciiAt(in, offset, "data")) {
      haveData = true;
      dataStart = body;
      // Size 0, all ones or a size past the end is taken as "up to the end of the input", as
      // streamed or cut-off recordings have. The walk stops here, so a format chunk must have come
      // earlier.
      if (chunkSize == 0 || chunkSize == 0xFFFFFFFFu || body + qint64(chunkSize) > size) {
        dataEnd = size;
        break;
      }
      dataEnd = body + qint64(chunkSize);
    }
    if (chunkSize == 0xFFFFFFFFu) break;
    // Chunks are padded to an even length: a 5-byte body moves the offset by 8 + 5 + 1 = 14.
    offset = body + qint64(chunkSize) + (chunkSize & 1);
  }
  if (!haveFmt || !haveData || channels < 1 || channels > 8 || rate < 1000 || rate > 192000)
    throw PlaybackException(PlaybackProblem::truncated);
  const int width = bytesPerSample(format, bits);
  if (width == 0)
    throw PlaybackException(PlaybackProblem::codec, QStringLiteral("WAV format %1, %2-bit").arg(format).arg(bits));
  const qint64 frameBytes = qint64(channels) * width;
  // An incomplete last frame is dropped: 10 bytes of 16-bit stereo give 2 frames.
  const qint64 frames = (dataEnd - dataStart) / frameBytes;
  if (frames == 0) throw PlaybackException(PlaybackProblem::empty);
  // The RIFF size field has 32 bits, so the output's size must fit in it as well as in a
  // QByteArray.
  if (44 + 2 * frames > std::numeric_limits<qsizetype>::max() || 36 + 2 * frames > 0xFFFFFFFFll)
    throw PlaybackException(PlaybackProblem::truncated);
  // Left uninitialised, so the header writes must cover all 44 bytes and the loop two bytes for
  // each frame.
  QByteArray out(qsizetype(44 + 2 * frames), Qt::Uninitialized);
  auto* o = reinterpret_cast<uchar*>(out.data());
  std::memcpy(o, "RIFF", 4);
  qToLittleEndian<quint32>(quint32(36 + 2 * frames), o + 4);
  std::memcpy(o + 8, "WAVEfmt ", 8);
  qToLittleEndian<quint32>(16, o + 16);
  qToLittleEndian<quint16>(1, o + 20);
  qToLittleEndian<quint16>(1, o + 22);
  qToLittleEndian<quint32>(quint32(rate), o + 24);
  qToLittleEndian<quint32>(quint32(rate * 2), o + 28);
  qToLittleEndian<quint16>(2, o + 32);
  qToLittleEndian<quint16>(16, o + 34);
  std::memcpy(o + 36, "data", 4);
  qToLittleEndian<quint32>(quint32(2 * frames), o + 40);
  const auto* src = reinterpret_cast<const uchar*>(in.constData()) + dataStart;
  for (qint64 f = 0; f < frames; ++f) {
    qint64 sum = 0;
    for (int c = 0; c < channels; ++c) sum += sampleValue(src + f * frameBytes + c * width, format, bits);
    // Channels are averaged, not summed, so loud stereo does not clip: 100 and -103 give -3 / 2 =
    // -1.
    const qint64 mixed = std::clamp<qint64>(sum / channels, -32768, 32767);  // division rounds toward zero
    qToLittleEndian<qint16>(qint16(mixed), o + 44 + 2 * f);
  }
  return out;
}

}  // namespace tarn::call
