// The root chain, the main shell with its sections, and the sign-in, onboarding and account
// screens.
#include "app/platform/screens/kept_state.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

namespace tarn::platform {

std::vector<KeptStateTable> shellKeptTables() {
  const QVariantList none;
  return {
      // Root chain.
      {"AppRoot", KeptKind::screen, {firstUse("catalogueDelegate"), kept("catalogueRevision", 0)}},
      {"AccessibilityScope", KeptKind::screen, {firstUse("subscription")}},
      {"AppOverlayHost", KeptKind::screen, {firstUse("overlayEntry")}},
      {"AdminQuickActionsHost", KeptKind::screen, {}},
      {"TrayHost", KeptKind::screen, {kept("following", false)}},
      {"RootObserverScope", KeptKind::screen, {}},
      {"CallHost",
       KeptKind::screen,
       {kept("handledCallIds", none), kept("inBackground", false), kept("cameraRequestIds", none)}},
      {"InAppNoticeHost",
       KeptKind::screen,
       {firstUse("noticeSubscription"), kept("openBursts", QVariantMap()), kept("counter", 0)}},
      {"RootBodyHost", KeptKind::screen, {}},
      {"HandoffScope", KeptKind::screen, {firstUse("activity")}},
      // Main shell and its sections.
      {"HomeShell",
       KeptKind::screen,
       {firstUse("currentSection"), firstUse("openedSections"), kept("lastPicked", QVariant()),
        kept("pickedHere", false), kept("recentsFilter", QVariant()), kept("filterHandOvers", 0)}},
      {"HistoryList", KeptKind::screen, {kept("rows", none), kept("search", QString())}},
      {"MessagesListScreen",
       KeptKind::screen,
       {kept("filter", "all"), kept("search", QString()), kept("query", QString())}},
      {"PeopleScreen",
       KeptKind::screen,
       {kept("segment", "team"), kept("addressBook", "notAsked"), kept("teamQuery", QString()),
        kept("contactsQuery", QString()), kept("deviceContacts", none), kept("loadingDeviceContacts", false),
        kept("deviceContactsFailed", false)}},
      {"MeScreen", KeptKind::screen, {}},
      {"SettingsHubScreen", KeptKind::screen, {kept("query", QString())}},
      {"ShellScaffold", KeptKind::screen, {}},
      {"AnimatedCountBadge", KeptKind::control, {firstUse("animation")}},
      {"BottomBarReporter", KeptKind::control, {kept("reporting", true)}},
      {"SearchField", KeptKind::control, {firstUse("text")}},
      {"LoadingIndicator", KeptKind::control, {firstUse("animation")}},
      {"AsyncLoadView", KeptKind::control, {}},
      {"AsyncStatusView", KeptKind::control, {}},
      // Sign-in, onboarding and accounts.
      {"SignInScreen",
       KeptKind::screen,
       {firstUse("server"), kept("email", QString()), kept("password", QString()), kept("code", QString()),
        kept("measuredExtent", 0.0), kept("text", QString())}},
      {"PasskeySignInButton", KeptKind::screen, {kept("busy", false), kept("passkeyState", "none")}},
      {"SignInFooter", KeptKind::screen, {}},
      {"SsoSignInPanel", KeptKind::screen, {}},
      {"SignInCodeForm", KeptKind::screen, {kept("code", QString())}},
      {"ForgotPasswordScreen",
       KeptKind::screen,
       {kept("step", "ask"), kept("mailConfigured", true), kept("ssoRequired", false), kept("codeLength", 8),
        kept("codeExpirySeconds", 1800), firstUse("email"), kept("code", QString()), kept("newPassword", QString()),
        kept("confirmPassword", QString())}},
      {"StepUpDialog", KeptKind::screen, {kept("password", QString()), kept("code", QString())}},
      {"OnboardingScreen",
       KeptKind::screen,
       {kept("onboardingCode", QString()), kept("server", QString()), kept("newPassword", QString())}},
      {"OnboardingDiagnosticsScreen", KeptKind::screen, {}},
      {"PermissionsPanel", KeptKind::screen, {kept("statuses", QVariantMap()), kept("step", 0), firstUse("pending")}},
      {"OnboardingScanScreen", KeptKind::screen, {kept("counter", 0)}},
      {"AccountStatusRow", KeptKind::screen, {}},
      {"AccountCard", KeptKind::screen, {}},
      {"AvatarCropDialog", KeptKind::screen, {}},
      {"AvatarEditor", KeptKind::control, {kept("transform", "identity")}},
      {"CropFrame", KeptKind::control, {firstUse("size")}},
      {"AppLockScreen", KeptKind::screen, {}},
      {"ReadinessScreen", KeptKind::screen, {}},
      {"DeviceLimitDialog", KeptKind::screen, {}},
      {"DesktopExtrasScreen", KeptKind::screen, {firstUse("crmUrl"), kept("crmUrlInvalid", false)}},
  };
}

}  // namespace tarn::platform
