#include "app/design/rules/type_scale.h"

namespace tarn::design {

QStringList fontFallbacks() {
  return {QStringLiteral("Hiragino Sans"),    QStringLiteral("PingFang SC"),     QStringLiteral("Noto Sans CJK JP"),
          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Yu Gothic UI"),
          QStringLiteral(".SF NS"),           QStringLiteral("Segoe UI"),        QStringLiteral("Roboto")};
}

TarnTextStyle tarnTextStyle(int weight, double size, double lineHeight, double letterSpacing, QStringList features) {
  TarnTextStyle s;
  s.weight = weight;
  s.wghtVariation = double(weight);
  s.size = size;
  s.lineHeight = lineHeight;
  s.letterSpacing = letterSpacing;
  s.features = std::move(features);
  return s;
}

namespace TarnText {
namespace {
const QStringList kTnum = {QStringLiteral("tnum")};
}
#define TARN_STYLE(name, ...)                                  \
  const TarnTextStyle& name() {                                \
    static const TarnTextStyle s = tarnTextStyle(__VA_ARGS__); \
    return s;                                                  \
  }
TARN_STYLE(title, 600, 20, 26, -0.2)
TARN_STYLE(headline, 600, 17, 22, -0.1)
TARN_STYLE(bodyLarge, 400, 17, 24)
TARN_STYLE(body, 400, 15, 21)
TARN_STYLE(caption, 400, 13, 18, 0.1)
TARN_STYLE(labelSmall, 500, 13, 18, 0.2)
TARN_STYLE(display, 500, 34, 40, -0.6)
TARN_STYLE(numeric, 500, 17, 22, 0.4, kTnum)
TARN_STYLE(numericSmall, 400, 15, 20, 0.2, kTnum)
TARN_STYLE(label, 500, 15, 20, 0.1)
TARN_STYLE(overline, 600, 11, 14, 0.6)
TARN_STYLE(largeTitle, 600, 28, 34, -0.4)
TARN_STYLE(dialNumber, 400, 32, 36, 0, kTnum)
TARN_STYLE(badgeNumber, 600, 12, 16, 0.2, kTnum)
TARN_STYLE(numberDisplay, 300, 34, 40, 0.5, kTnum)
#undef TARN_STYLE

const QStringList& names() {
  static const QStringList n = {"title",      "headline",   "bodyLarge",  "body",         "caption",
                                "labelSmall", "display",    "numeric",    "numericSmall", "label",
                                "overline",   "largeTitle", "dialNumber", "badgeNumber",  "numberDisplay"};
  return n;
}

std::optional<TarnTextStyle> byName(const QString& name) {
  using F = const TarnTextStyle& (*)();
  static const F fns[] = {title,        headline, bodyLarge, body,       caption,    labelSmall,  display,      numeric,
                          numericSmall, label,    overline,  largeTitle, dialNumber, badgeNumber, numberDisplay};
  const int i = names().indexOf(name);
  if (i < 0) return std::nullopt;
  return fns[i]();
}
}  // namespace TarnText

}  // namespace tarn::design
