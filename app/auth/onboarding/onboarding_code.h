#pragma once
// The onboarding-code field: its input rule, and how what was typed or pasted there is read.
// The field takes an enrolment code ("velka_" + letters and digits; see sign_in_records.h) or a
// whole velk://onboard or velk://signin link. A code copied from print or a chat often comes in
// groups ("velka_Abcd Efgh-1234 ..."): spaces and dashes between the groups are dropped before
// the code is checked, so a grouped code reads as the same code.

#include "app/auth/sign_in_records.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace tarn::auth {

// The field's text after an edit: unchanged when it holds a link (a ":") or the token prefix
// ("velk" + a letter + "_", in any case); otherwise in upper case.
QString formatOnboardingCode(const QString& text);

// What the field holds: a link, an enrolment code (its canonical text), or why it is neither.
// Empty text gives none of the three.
struct TypedOnboarding {
  std::optional<QUrl> link;
  std::optional<types::SecretText> code;
  std::optional<OnboardingFailure> failure;
};
TypedOnboarding readOnboardingCode(const QString& text);

// velk://onboard?server=<base URL>&token=<code>.
QUrl onboardLinkFor(const QString& serverUrl, const types::SecretText& code);

}  // namespace tarn::auth
