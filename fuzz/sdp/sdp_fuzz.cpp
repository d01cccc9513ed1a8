// Fuzzes the SDP text functions on arbitrary descriptions, as a remote peer could send them: no
// crash, and the rewrites only drop lines, reorder payloads on m-lines or add their own lines;
// they never invent or alter any other line.
#include "app/sip/sdp/sdp_rewrite.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <cstdint>
#include <cstdlib>

using namespace tarn::sip;

namespace {

QStringList linesOf(const QString& text) {
  static const QRegularExpression split(QStringLiteral("\r?\n"));
  return text.split(split);
}

// Every line of `out` is a line of `in`, an m-line (payloads reordered or dropped) or one that
// `added` accepts; no input line appears more often in `out` than in `in`.
template <typename Added>
bool onlyDropsOrReorders(const QString& in, const QString& out, Added added) {
  QHash<QString, int> count;
  for (const QString& l : linesOf(in)) ++count[l];
  for (const QString& l : linesOf(out)) {
    if (l.startsWith(QStringLiteral("m=")) || added(l)) continue;
    if (--count[l] < 0) return false;
  }
  return true;
}

void check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "fuzz_sdp: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString sdp = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto none = [](const QString&) { return false; };

  // What a remote description goes through.
  const QString sanitized = sanitizeRemoteDescription(sdp);
  check(onlyDropsOrReorders(sdp, dropOrphanRtx(sdp), none), "dropOrphanRtx changed a line");
  check(onlyDropsOrReorders(sdp, dropBundleCollisions(sdp), none), "dropBundleCollisions changed a line");
  check(onlyDropsOrReorders(sdp, sanitized, none), "sanitizeRemoteDescription changed a line");
  const QString withoutVideo = withoutVideoSections(sdp);
  check(!withoutVideo.contains(QStringLiteral("\nm=video")) && !withoutVideo.startsWith(QStringLiteral("m=video")),
        "a video section survived");
  // Without video sections there is no video to see.
  check(!sendsVideo(withoutVideo) && activeVideoMids(withoutVideo).isEmpty() && !hasSlidesVideo(withoutVideo),
        "video found after removing it");
  const QSet<QString> active = activeVideoMids(sdp);
  check(active.isEmpty() || sendsVideo(sdp), "an active video mid without video sent");
  (void)isHeldByRemote(sdp);
  (void)slidesVideoMids(sdp);
  (void)videoParticipants(sdp);
  (void)isSectionReady(sdp);

  // The local rewrites, on the same text.
  const auto fmtp = [](const QString& l) { return l.startsWith(QStringLiteral("a=fmtp:")); };
  check(onlyDropsOrReorders(sdp, preferAudioCodecs(sdp), fmtp), "preferAudioCodecs changed a line");
  check(onlyDropsOrReorders(sdp, preferVideoCodecs(sdp), none), "preferVideoCodecs changed a line");
  const auto slides = [](const QString& l) { return l == u"a=content:slides"; };
  for (const bool sharing : {false, true}) {
    // markSlides writes CRLF and keeps spacing; compare without carriage returns.
    QString in = sdp;
    in.remove(u'\r');
    QString out = markSlides(sdp, sharing);
    out.remove(u'\r');
    check(onlyDropsOrReorders(in, out, slides), "markSlides changed a line");
  }
  (void)mungeLocalDescription({sdp, QStringLiteral("offer")}, true);
  return 0;
}
