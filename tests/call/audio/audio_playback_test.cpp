#include "app/call/public/audio_playback.h"
#include "app/call/public/call_links.h"

#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QtEndian>

using namespace tarn::call;

namespace {

QByteArray le16(quint16 v) {
  QByteArray b(2, 0);
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray le32(quint32 v) {
  QByteArray b(4, 0);
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray chunk(const char* id, const QByteArray& body, std::optional<quint32> declared = std::nullopt) {
  QByteArray c = QByteArray(id, 4) + le32(declared.value_or(quint32(body.size()))) + body;
  return c;
}
QByteArray fmt(quint16 format, quint16 channels, quint32 rate, quint16 bits) {
  return le16(format) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) + le16(channels * bits / 8) +
         le16(bits);
}
QByteArray wav(const QByteArray& chunks) { return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks; }
QByteArray samples16(std::initializer_list<qint16> s) {
  QByteArray b;
  for (qint16 v : s) b += le16(quint16(v));
  return b;
}
QList<qint16> outSamples(const QByteArray& out) {
  QList<qint16> s;
  for (qsizetype i = 44; i + 1 < out.size(); i += 2) s << qFromLittleEndian<qint16>(out.constData() + i);
  return s;
}

PlaybackProblem problemOf(const QByteArray& in, std::optional<QString>* detail = nullptr) {
  try {
    sniffAudio(in);
  } catch (const PlaybackException& e) {
    if (detail) *detail = e.detail();
    return e.kind();
  }
  ADD_FAILURE() << "accepted";
  return PlaybackProblem::player;
}

}  // namespace

TEST(SniffAudio, ContainersBySignature) {
  const struct {
    QByteArray in;
    const char* mime;
    const char* ext;
  } cases[] = {
      {QByteArray("\xFF\xFB", 2), "audio/mpeg", "mp3"},
      {QByteArray("\xFF\xF3\x90\x00", 4), "audio/mpeg", "mp3"},  // MPEG-2 layer III
      {QByteArray("\xFF\xF1\x50\x80", 4), "audio/aac", "aac"},   // ADTS, MPEG-4, no CRC
      {QByteArray("\xFF\xF9\x50\x80", 4), "audio/aac", "aac"},   // ADTS, MPEG-2
      {QByteArray("ID3\x04\x00", 5), "audio/mpeg", "mp3"},
      {QByteArray("\0\0\0\x20"
                  "ftypM4A ",
                  12),
       "audio/mp4", "m4a"},
      {QByteArray("OggS\0\x02", 6), "audio/ogg", "ogg"},
      {QByteArray("fLaC\0\0", 6), "audio/flac", "flac"},
  };
  for (const auto& c : cases) {
    const PreparedAudio p = sniffAudio(c.in);
    EXPECT_EQ(p.mimeType, QLatin1String(c.mime)) << c.in.toHex().toStdString();
    EXPECT_EQ(p.extension, QLatin1String(c.ext));
    EXPECT_EQ(p.bytes, c.in);
  }
  EXPECT_EQ(problemOf({}), PlaybackProblem::empty);
  EXPECT_EQ(problemOf(QByteArray("\xFF", 1)), PlaybackProblem::notAudio);
  EXPECT_EQ(problemOf("hello"), PlaybackProblem::notAudio);
  std::optional<QString> detail;
  for (const QByteArray& riff : {QByteArray("RIFF\0\0\0\0AVI LIST", 16), QByteArray("RIFX\0\0\0\0WAVE", 12),
                                 QByteArray("RF64\xFF\xFF\xFF\xFFWAVE", 12)}) {
    EXPECT_EQ(problemOf(riff, &detail), PlaybackProblem::codec);
    EXPECT_EQ(detail, QStringLiteral("RIFF"));
  }
  EXPECT_FALSE(hasAsciiAt("RIF", 0, "RIFF"));
  EXPECT_TRUE(hasAsciiAt("xxWAVE", 2, "WAVE"));
}

TEST(NormaliseWav, MixesDownToCanonicalPcm) {
  const QByteArray stereo = wav(chunk("fmt ", fmt(1, 2, 8000, 16)) + chunk("data", samples16({-3, 0, 100, 201})));
  const PreparedAudio p = sniffAudio(stereo);
  EXPECT_EQ(p.mimeType, QStringLiteral("audio/wav"));
  const QByteArray& out = p.bytes;
  ASSERT_EQ(out.size(), 44 + 4);
  EXPECT_EQ(out.left(4), "RIFF");
  EXPECT_EQ(qFromLittleEndian<quint32>(out.constData() + 4), 36u + 4);
  EXPECT_EQ(out.mid(8, 8), "WAVEfmt ");
  EXPECT_EQ(qFromLittleEndian<quint16>(out.constData() + 22), 1);
  EXPECT_EQ(qFromLittleEndian<quint32>(out.constData() + 24), 8000u);
  EXPECT_EQ(qFromLittleEndian<quint32>(out.constData() + 28), 16000u);
  EXPECT_EQ(qFromLittleEndian<quint16>(out.constData() + 34), 16);
  EXPECT_EQ(out.mid(36, 4), "data");
  EXPECT_EQ(qFromLittleEndian<quint32>(out.constData() + 40), 4u);
  EXPECT_EQ(outSamples(out), (QList<qint16>{-1, 150}));
}

TEST(NormaliseWav, SampleFormats) {
  auto one = [](quint16 format, quint16 bits, const QByteArray& data, quint16 fmtSize = 16) {
    QByteArray f = fmt(format == 0xFFFE ? 0xFFFE : format, 1, 8000, bits);
    if (format == 0xFFFE) f += le16(22) + le16(bits) + le32(0) + le16(1) + QByteArray(14, 0);
    (void)fmtSize;
    return outSamples(sniffAudio(wav(chunk("fmt ", f) + chunk("data", data))).bytes);
  };
  EXPECT_EQ(one(1, 8, QByteArray("\x00\x80\xFF", 3)), (QList<qint16>{-32768, 0, 32512}));
  EXPECT_EQ(one(1, 24, QByteArray("\x11\x34\x12", 3)), (QList<qint16>{0x1234}));
  EXPECT_EQ(one(1, 32, QByteArray("\x11\x22\x00\x80", 4)), (QList<qint16>{-32768}));
  float f[] = {0.5f, -2.0f, -0.25f};
  QByteArray floats;
  for (float v : f) {
    quint32 raw;
    std::memcpy(&raw, &v, 4);
    floats += le32(raw);
  }
  EXPECT_EQ(one(3, 32, floats), (QList<qint16>{16384, -32767, -8192}));
  EXPECT_EQ(one(6, 8, QByteArray("\xD5\x2A", 2)), (QList<qint16>{8, -32256}));
  EXPECT_EQ(one(7, 8, QByteArray("\xFF\x00", 2)), (QList<qint16>{0, -32124}));
  EXPECT_EQ(one(0xFFFE, 16, samples16({7, -7})), (QList<qint16>{7, -7}));
  std::optional<QString> detail;
  EXPECT_EQ(problemOf(wav(chunk("fmt ", fmt(3, 1, 8000, 64)) + chunk("data", QByteArray(16, 0))), &detail),
            PlaybackProblem::codec);
  EXPECT_EQ(detail, QStringLiteral("WAV format 3, 64-bit"));
}

TEST(NormaliseWav, ChunkWalk) {
  const QByteArray f = chunk("fmt ", fmt(1, 1, 8000, 16));
  const QByteArray d = samples16({1, 2, 3});
  // data before fmt; an odd chunk with its pad byte; sizes 0 and 0xFFFFFFFF read to the end.
  EXPECT_EQ(outSamples(sniffAudio(wav(chunk("data", d) + f)).bytes), (QList<qint16>{1, 2, 3}));
  EXPECT_EQ(outSamples(sniffAudio(wav(f + chunk("LIST", "abc") + "x" + chunk("data", d))).bytes),
            (QList<qint16>{1, 2, 3}));
  EXPECT_EQ(outSamples(sniffAudio(wav(f + chunk("data", d, 0))).bytes), (QList<qint16>{1, 2, 3}));
  EXPECT_EQ(outSamples(sniffAudio(wav(f + chunk("data", d, 0xFFFFFFFF))).bytes), (QList<qint16>{1, 2, 3}));
  // A declared size past the end reads what is there; one near 4 GiB must not wrap around.
  EXPECT_EQ(outSamples(sniffAudio(wav(f + chunk("data", d, 1000))).bytes), (QList<qint16>{1, 2, 3}));
  EXPECT_EQ(outSamples(sniffAudio(wav(f + chunk("data", d) + chunk("JUNK", "", 0xFFFFFFF0))).bytes),
            (QList<qint16>{1, 2, 3}));
  EXPECT_EQ(outSamples(sniffAudio(wav(f + chunk("data", d.left(3)))).bytes), (QList<qint16>{1}));
  EXPECT_EQ(problemOf(wav(f + chunk("data", d.left(1)))), PlaybackProblem::empty);
  EXPECT_EQ(problemOf(wav(chunk("fmt ", fmt(1, 9, 8000, 16)) + chunk("data", d))), PlaybackProblem::truncated);
  EXPECT_EQ(problemOf(wav(chunk("fmt ", fmt(1, 1, 500, 16)) + chunk("data", d))), PlaybackProblem::truncated);
  EXPECT_EQ(problemOf(wav(chunk("data", d))), PlaybackProblem::truncated);
  EXPECT_EQ(problemOf(wav(f)), PlaybackProblem::truncated);
  EXPECT_EQ(problemOf(wav(chunk("fmt ", fmt(1, 1, 8000, 16).left(10), 16))), PlaybackProblem::truncated);
  EXPECT_EQ(problemOf(wav(chunk("fmt ", fmt(0xFFFE, 1, 8000, 16)) + chunk("data", d))), PlaybackProblem::truncated);
}

TEST(PrepareAudio, LargeInputsOnTheWorkerWithTheSameResult) {
  QByteArray big = QByteArray("OggS") + QByteArray(kPlaybackWorkerThreshold - 4, 'x');
  EXPECT_EQ(tarn::test::runTask(prepareAudioForPlayback(big)).mimeType, QStringLiteral("audio/ogg"));
  EXPECT_TRUE(lastPreparationUsedWorker());
  EXPECT_EQ(tarn::test::runTask(prepareAudioForPlayback(big.left(big.size() - 1))).extension, QStringLiteral("ogg"));
  EXPECT_FALSE(lastPreparationUsedWorker());
  big[0] = 'X';
  EXPECT_THROW(tarn::test::runTask(prepareAudioForPlayback(big)), PlaybackException);
  EXPECT_TRUE(lastPreparationUsedWorker());
}

TEST(PlaybackErrorText, KindsAndOtherErrors) {
  const PlaybackText text = [](const QString& key, const QVariantMap& args) {
    return args.isEmpty() ? key : key + QLatin1Char('|') + args.value(QStringLiteral("format")).toString();
  };
  auto of = [&](auto e) { return playbackErrorText(text, std::make_exception_ptr(e)); };
  EXPECT_EQ(of(PlaybackException(PlaybackProblem::codec, QStringLiteral("RIFF"))),
            QStringLiteral("app.playback.err_codec|RIFF"));
  EXPECT_EQ(of(PlaybackException(PlaybackProblem::codec)), QStringLiteral("app.playback.err_codec|?"));
  EXPECT_EQ(of(PlaybackException(PlaybackProblem::notAudio)), QStringLiteral("app.playback.err_not_audio"));
  EXPECT_EQ(of(PlaybackException(PlaybackProblem::player)), QStringLiteral("app.playback.err_player"));
  EXPECT_EQ(of(std::runtime_error("x")), std::nullopt);
  EXPECT_EQ(PlaybackException(PlaybackProblem::codec, QStringLiteral("RIFF")).toString(),
            QStringLiteral("PlaybackException(codec, RIFF)"));
  EXPECT_EQ(PlaybackException(PlaybackProblem::empty).toString(), QStringLiteral("PlaybackException(empty)"));
}

TEST(CrmLink, TemplateFilledAndChecked) {
  const auto link = buildCrmLink(QStringLiteral(" https://crm.example.com/find?n={number}&who={name} "),
                                 QStringLiteral("Ann Lee"), QStringLiteral("+4930123"));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->toString(QUrl::FullyEncoded),
            QStringLiteral("https://crm.example.com/find?n=%2B4930123&who=Ann+Lee"));
  EXPECT_EQ(buildCrmLink(QStringLiteral("http://crm/{number}/{number}"), {}, QStringLiteral("1 2"))->toString(),
            QStringLiteral("http://crm/1+2/1+2"));
  for (const char* bad : {"", "   ", "ftp://crm.example.com/{number}", "https:///x", "javascript:alert(1)", "{number}"})
    EXPECT_EQ(buildCrmLink(QLatin1String(bad), QStringLiteral("n"), QStringLiteral("1")), std::nullopt) << bad;
  // Every reserved character of a value is encoded, so a value never adds a query field, a path
  // or the scheme and host.
  const struct {
    const char* tmpl;
    const char* name;
    const char* number;
    std::optional<QString> want;
  } cases[] = {
      {"https://crm.example/find?n={number}&who={name}", "In\xc3\xa8s", "+49 30/123&x=1",
       QStringLiteral("https://crm.example/find?n=%2B49+30%2F123%26x%3D1&who=In%C3%A8s")},
      {"javascript:alert({number})", "n", "1", std::nullopt},
      {"file:///etc/{name}", "passwd", "1", std::nullopt},
      {"{number}", "n", "https://evil.example/", std::nullopt},
      {"https://{name}/x", "evil.example/y?", "1", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<QUrl> url =
        buildCrmLink(QString::fromUtf8(c.tmpl), QString::fromUtf8(c.name), QString::fromUtf8(c.number));
    EXPECT_EQ(url ? std::optional<QString>(url->toString(QUrl::FullyEncoded)) : std::nullopt, c.want) << c.tmpl;
  }
}
