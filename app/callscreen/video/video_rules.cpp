/*
 * Settles what a call's video views show, with each result computed from the arguments alone.
 * callVideoPossible combines remoteVideoParticipants and isInternalNumber into one yes or no.
 * planGrid does the geometry: it gets the mode and focus from chooseGridLayout, the row split from
 * gridRows, and returns rectangles in the units of the width and height passed in. Ids tie roster,
 * room, pin and speaker together, so they must be spelled alike in all of them.
 */
#include "app/callscreen/video/video_rules.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::call::video {

// The enum's own spelling comes back as text; a value outside the enum gives an empty string.
QString previewCornerName(PreviewCorner corner) {
  switch (corner) {
    case PreviewCorner::topLeft:
      return QStringLiteral("PreviewCorner.topLeft");
    case PreviewCorner::topRight:
      return QStringLiteral("PreviewCorner.topRight");
    case PreviewCorner::bottomLeft:
      return QStringLiteral("PreviewCorner.bottomLeft");
    case PreviewCorner::bottomRight:
      return QStringLiteral("PreviewCorner.bottomRight");
  }
  return {};
}

QString videoGridModeName(VideoGridMode mode) {
  switch (mode) {
    case VideoGridMode::single:
      return QStringLiteral("VideoGridMode.single");
    case VideoGridMode::grid:
      return QStringLiteral("VideoGridMode.grid");
    case VideoGridMode::spotlight:
      return QStringLiteral("VideoGridMode.spotlight");
  }
  return {};
}

// Reduces a dialled target to its bare number. The scheme goes first, then everything from the @
// on, so a port after the host does no harm: "sip:+49 (30) 12-34@host:5060" gives "+49301234".
// Letters, * and # stay, and the sip test is case-sensitive.
QString dialTargetDigits(const QString& number) {
  QString s = number.trimmed();
  if (s.startsWith(u"sip") && s.contains(u':')) s = s.section(u':', 1);
  if (s.contains(u'@')) s = s.section(u'@', 0, 0);
  QString out;
  for (const QChar c : s)
    if (!c.isSpace() && c != u'-' && c != u'(' && c != u')' && c != u'.') out += c;
  return out;
}

// The order decides: a listed extension wins at any length, then a colleague's mobile number rules
// the call out, and only then does the short-number guess apply. Unlisted "1234" is internal,
// "1234567" is not.
bool isInternalNumber(const QString& number, const QList<Colleague>& colleagues) {
  const QString digits = dialTargetDigits(number);
  if (digits.isEmpty() || digits.startsWith(u'+')) return false;
  for (const Colleague& c : colleagues)
    if (!c.extension.isEmpty() && c.extension == digits) return true;
  for (const Colleague& c : colleagues) {
    // Only white space is taken out of the stored mobile, while digits has also lost dashes, dots
    // and brackets.
    QString mobile = c.mobile;
    mobile.remove(QRegularExpression(QStringLiteral("\\s")));
    if (!mobile.isEmpty() && mobile == digits) return false;
  }
  static const QRegularExpression onlyDigits(QStringLiteral("^[0-9]+$"));
  return digits.size() <= 6 && onlyDigits.match(digits).hasMatch();
}

QList<VideoParticipant> remoteVideoParticipants(const VideoRoster& roster, const std::optional<ConferenceRoom>& room) {
  if (!room) return roster.participants;
  QList<VideoParticipant> out = roster.participants;
  int added = 0;
  for (const RoomMember& m : room->members) {
    if (room->self.contains(m.id)) continue;
    // Searching out rather than the roster also keeps a member listed twice in the room from
    // getting two tiles.
    const bool present =
        std::any_of(out.begin(), out.end(), [&](const VideoParticipant& p) { return p.participantId == m.id; });
    if (present) continue;
    out << VideoParticipant{m.id, nullptr, false};
    ++added;
  }
  // With an empty roster, the user and one other member give no tiles, while the user and two
  // others give two tiles without media.
  if (roster.participants.isEmpty() && added <= 1) return {};
  return out;
}

std::optional<VideoParticipant> overlayMainVideo(const QList<VideoParticipant>& participants,
                                                 const std::optional<ConferenceRoom>& room) {
  if (participants.isEmpty()) return std::nullopt;
  for (const VideoParticipant& p : participants)
    if (p.presenting) return p;
  // A speaker who has no entry among the participants falls through to the first one.
  if (room && room->speaker && !room->self.contains(*room->speaker))
    for (const VideoParticipant& p : participants)
      if (p.participantId == *room->speaker) return p;
  return participants.first();
}

// Any single sign is enough. As a present room has already answered yes, the participants check
// below runs without one and comes down to whether the roster is non-empty.
bool callVideoPossible(const CallInfo& call, const VideoRoster& roster, const VideoOffer& offer) {
  if (offer.inConference) return true;
  if (offer.room) return true;
  if (!remoteVideoParticipants(roster, offer.room).isEmpty()) return true;
  if (call.remoteVideo || call.remoteScreenSharing) return true;
  return isInternalNumber(call.remoteNumber, offer.colleagues);
}

// Focus goes to a pinned entry, then to the first that presents, and from five entries on to the
// speaker or else the first entry. Two to four entries with neither pin nor presenter share the
// even grid. An empty focus stands for "none chosen yet", so entry ids must not be empty.
GridLayout chooseGridLayout(const QList<GridEntry>& participants, const std::optional<QString>& pinned,
                            const std::optional<QString>& speaker) {
  if (participants.size() < 2) return {};
  // A pin or speaker who is no longer among the entries is ignored instead of leaving the
  // spotlight without its tile.
  auto has = [&](const QString& id) {
    return std::any_of(participants.begin(), participants.end(), [&](const GridEntry& e) { return e.id == id; });
  };
  QString focus;
  if (pinned && has(*pinned)) focus = *pinned;
  if (focus.isEmpty())
    for (const GridEntry& e : participants)
      if (e.presenting) {
        focus = e.id;
        break;
      }
  if (focus.isEmpty() && participants.size() >= 5)
    focus = speaker && has(*speaker) ? *speaker : participants.first().id;
  if (focus.isEmpty()) return {VideoGridMode::grid, {}, {}};
  GridLayout g{VideoGridMode::spotlight, focus, {}};
  for (const GridEntry& e : participants)
    if (e.id != focus) g.others << e.id;
  return g;
}

QList<int> gridRows(int count, bool landscape) {
  if (count == 2) return landscape ? QList<int>{2} : QList<int>{1, 1};
  if (count == 3) return landscape ? QList<int>{3} : QList<int>{2, 1};
  // Also the answer for any other count; planGrid stops placing when the participants run out.
  return {2, 2};
}

GridPlan planGrid(const QList<GridEntry>& participants, const std::optional<QString>& pinned,
                  const std::optional<QString>& speaker, double width, double height, PreviewCorner corner,
                  bool hasPreview) {
  GridPlan plan;
  const std::optional<QString> pin = pinned && std::any_of(participants.begin(), participants.end(),
                                                           [&](const GridEntry& e) { return e.id == *pinned; })
                                         ? pinned
                                         : std::nullopt;
  plan.layout = chooseGridLayout(participants, pin, speaker);
  if (participants.isEmpty()) return plan;
  // A square area counts as portrait.
  const bool landscape = width > height;
  switch (plan.layout.mode) {
    case VideoGridMode::single:
      plan.tiles << TilePlace{participants.first().id, QRectF(0, 0, width, height), true};
      if (hasPreview) plan.underPreview = participants.first().id;
      break;
    case VideoGridMode::grid: {
      const QList<int> rows = gridRows(int(participants.size()), landscape);
      const double rowH = height / rows.size();
      int index = 0;
      QStringList firstRow, lastRow;
      for (int r = 0; r < rows.size(); ++r) {
        const double tileW = width / rows[r];
        for (int k = 0; k < rows[r] && index < participants.size(); ++k, ++index) {
          const QString& id = participants[index].id;
          // Insetting each tile by 1 on every side leaves 2 between neighbours. Three entries in
          // 400 x 600 give rows of 300: two tiles of 198 x 298, then one of 398 x 298 at (1, 301).
          plan.tiles << TilePlace{id, QRectF(k * tileW + 1, r * rowH + 1, tileW - 2, rowH - 2), false};
          if (r == 0) firstRow << id;
          if (r == rows.size() - 1) lastRow << id;
        }
      }
      if (hasPreview && !plan.tiles.isEmpty()) {
        switch (corner) {
          case PreviewCorner::topLeft:
            plan.underPreview = plan.tiles.first().id;
            break;
          case PreviewCorner::topRight:
            plan.underPreview = firstRow.isEmpty() ? QString() : firstRow.last();
            break;
          case PreviewCorner::bottomLeft:
            // With three entries in portrait the last row holds one tile, so both bottom corners
            // name it.
            plan.underPreview = lastRow.isEmpty() ? QString() : lastRow.first();
            break;
          case PreviewCorner::bottomRight:
            plan.underPreview = plan.tiles.last().id;
            break;
        }
      }
      break;
    }
    case VideoGridMode::spotlight: {
      // Thickness of the strip for the unfocused tiles: a column at the right in landscape, a row
      // at the bottom otherwise. The focus tile gets the rest.
      constexpr double kStripColumn = 134.4, kStripRow = 96, kGap = 2;
      if (landscape) {
        plan.extraRight = kStripColumn;
        // Strip tiles are 4:3 here: 134.4 less two gaps is 130.4 wide and 97.8 high, so they start
        // at y 2, 101.8, 201.6 and so on.
        const double tileW = kStripColumn - 2 * kGap, tileH = tileW * 3 / 4;
        for (const GridEntry& e : participants)
          if (e.id == plan.layout.focus)
            plan.tiles << TilePlace{e.id, QRectF(0, 0, width - kStripColumn, height), true};
        int n = 0;
        for (const GridEntry& e : participants)
          if (e.id != plan.layout.focus)
            plan.tiles << TilePlace{
                e.id, QRectF(width - kStripColumn + kGap, kGap + n++ * (tileH + kGap), tileW, tileH), false};
      } else {
        plan.extraBottom = kStripRow;
        const double tileH = kStripRow - 2 * kGap, tileW = tileH * 4 / 3;
        for (const GridEntry& e : participants)
          if (e.id == plan.layout.focus) plan.tiles << TilePlace{e.id, QRectF(0, 0, width, height - kStripRow), true};
        int n = 0;
        for (const GridEntry& e : participants)
          if (e.id != plan.layout.focus)
            plan.tiles << TilePlace{e.id, QRectF(kGap + n++ * (tileW + kGap), height - kStripRow + kGap, tileW, tileH),
                                    false};
      }
      // Tiles in participant order, the focus among them where it stands.
      std::stable_sort(plan.tiles.begin(), plan.tiles.end(), [&](const TilePlace& a, const TilePlace& b) {
        auto at = [&](const QString& id) {
          for (int i = 0; i < participants.size(); ++i)
            if (participants[i].id == id) return i;
          return 0;
        };
        return at(a.id) < at(b.id);
      });
      // extraRight or extraBottom moves the preview off the strip, which leaves the focus tile
      // beneath it in every corner.
      if (hasPreview) plan.underPreview = plan.layout.focus;
      break;
    }
  }
  return plan;
}

// Compares the tile area left after giving up a full-height column of width pw (g) with that left
// after a full-width row of height ph (v), and reserves whichever leaves more. For a 400 x 300
// tile and a 100 x 150 preview, g is 90,000 and v is 60,000, so 100 is kept free at the side. A
// tie goes to the side.
Reserve previewAvoidance(double w, double h, std::optional<PreviewCorner> corner, double pw, double ph) {
  if (!corner || w <= 0 || h <= 0) return {};
  const double g = w > pw ? (w - pw) * h : 0;
  const double v = h > ph ? (h - ph) * w : 0;
  // The preview is at least as large as the tile both ways, so no strip would leave any room.
  if (g == 0 && v == 0) return {};
  const bool left = *corner == PreviewCorner::topLeft || *corner == PreviewCorner::bottomLeft;
  const bool top = *corner == PreviewCorner::topLeft || *corner == PreviewCorner::topRight;
  Reserve r;
  if (g >= v)
    (left ? r.left : r.right) = pw;
  else
    (top ? r.top : r.bottom) = ph;
  return r;
}

QString tileLabel(const TileNaming& naming, const QString& participantN) {
  if (naming.member) {
    const QString name = naming.member->name.trimmed();
    // A name that merely repeats the number does not count as one, which lets the fallback name
    // win: name and number "101" with fallback "Anna" give "Anna".
    if (!name.isEmpty() && name != naming.member->number) return name;
  }
  if (!naming.fallbackName.isEmpty()) return naming.fallbackName;
  if (naming.member && !naming.member->number.isEmpty()) return naming.member->number;
  return participantN;
}

}  // namespace tarn::call::video
