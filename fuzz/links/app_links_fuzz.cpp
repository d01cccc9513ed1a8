// Fuzzes the readers of links other programs hand in (velk://, tel:, sip:, sms:): a link is a
// strict absolute URL, what may be opened is a web address with a host or one of the app's own
// schemes, a navigation link opens a place of the app, and a dial or text link yields only a
// dialable target.
#include "app/core/history/dial_text.h"
#include "app/registry/feature_registry.h"
#include "app/shell/links.h"
#include "fuzz/fuzz_check.h"

#include <QtCore/QRegularExpression>

using namespace tarn;
using tarn::fuzz::check;

namespace {

// What the calls feature registers: the dialer takes tel:, sip: and callto: links, the calls
// tab takes a filter.
void registerFeatures() {
  shell::FeatureRegistry& r = shell::FeatureRegistry::instance();
  r.setDialLinks([](const QString& text) { return recents::parseDialUri(text).has_value(); });
  r.addTab({QStringLiteral("calls"), {}, {}, 0, {}, {QStringLiteral("missed")}});
}

bool only(const QString& text, const char* pattern) {
  const QRegularExpression re(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
  return re.match(text).hasMatch();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (registerFeatures(), true);
  (void)registered;
  const QString text = tarn::fuzz::textOf(data, size);
  if (const auto dial = recents::parseDialUri(text)) check(only(*dial, "\\+?[0-9A-Za-z*#_]{1,32}"), "a dial target");
  QString refusal;
  if (const auto target = shell::externalLinkTarget(text, &refusal)) {
    const QString scheme = target->scheme().toLower();
    const bool web = scheme == u"http" || scheme == u"https";
    check(web ? !target->host().isEmpty() : only(scheme, "velk|tel|sip|sips|callto"), "an outside link opened");
  } else {
    check(!refusal.isEmpty(), "a link refused without a reason");
  }
  (void)shell::qualifiesAsInitialLink(text);
  const std::optional<QUrl> link = shell::parseLink(text);
  if (!link) return 0;
  check(link->isValid() && !link->scheme().isEmpty(), "a link that is not an absolute URL");
  (void)shell::appLinkKind(*link);
  if (const auto place = shell::navigationLocation(*link))
    check(place->startsWith(u'/') && !place->startsWith(QStringLiteral("//")), "a navigation out of the app");
  if (const auto number = shell::messageLinkNumber(*link)) check(only(*number, "[+0-9*#(). -]{1,64}"), "a text target");
  return 0;
}
