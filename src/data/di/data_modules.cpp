#include "data/di/data_modules.h"

#include "core/config/app_config.h"
#include "core/di/scope/app_scopes.h"
#include "core/di/service_locator.h"
#include "data/auth/auth_repository_impl.h"
#include "data/auth/google_sign_in_provider.h"
#include "data/keycloak/keycloak_api_provider.h"
#include "data/preferences/shared_preferences_provider.h"
#include "data/session/session_api_provider.h"
#include "data/session/session_repository_impl.h"
#include "data/user/user_provider_impl.h"
#include "domain/auth/auth_navigation.h"
#include "domain/auth/use_cases/auth_use_cases.h"
#include "domain/user/use_cases/user_use_cases.h"

#include <QUrl>

namespace velmo::data {

using core::getIt;

void KeycloakDI::setup() {
    const auto config = getIt().get<core::AppConfig>();
    getIt().registerSingleton<KeycloakApiProvider>(std::make_shared<KeycloakApiProvider>(
        config->keycloakBaseUrl, config->keycloakClientSecret, getIt().get<ErrorHandler>()));
}

void SessionDI::setup() {
    getIt().registerSingletonWithDependencies<SessionApiProvider, ServerPodProvider>(
        [] { return std::make_shared<SessionApiProviderImpl>(getIt().get<ServerPodProvider>()); });
    getIt()
        .registerSingletonWithDependencies<domain::SessionRepository, SessionApiProvider,
                                           SharedPreferencesProvider>([] {
            return std::make_shared<SessionRepositoryImpl>(
                getIt().get<SessionApiProvider>(), getIt().get<KeycloakApiProvider>(),
                getIt().get<SharedPreferencesProvider>());
        });
}

void AuthDI::setupPreAuth() {
    const auto config = getIt().get<core::AppConfig>();
    core::GoogleSignInConfig google;
    google.clientId = config->googleClientId;
    google.clientSecret = config->googleClientSecret;
    google.authorizationEndpoint = QUrl(config->googleAuthorizationEndpoint);
    google.tokenEndpoint = QUrl(config->googleTokenEndpoint);
    getIt().registerSingletonAsync<GoogleSignInProvider>(
        [google]() -> QCoro::Task<std::shared_ptr<GoogleSignInProvider>> {
            auto provider = std::make_shared<GoogleSignInProviderImpl>(google);
            auto initialise = provider->initialise();
            co_await std::move(initialise);
            co_return provider;
        });
    getIt().registerSingletonWithDependencies<AuthApiProvider, GoogleSignInProvider>(
        [] { return std::make_shared<AuthApiProviderImpl>(getIt().get<GoogleSignInProvider>()); });
    // Takes UserProvider without waiting for it: it only waits for ServerPodProvider, which the
    // session repository (waited for here) is itself built after.
    getIt()
        .registerSingletonWithDependencies<domain::AuthRepository, domain::SessionRepository,
                                           AuthApiProvider, SharedPreferencesProvider>([] {
            return std::make_shared<AuthRepositoryImpl>(
                getIt().get<SharedPreferencesProvider>(), getIt().get<AuthApiProvider>(),
                getIt().get<domain::SessionRepository>(), getIt().get<domain::UserProvider>());
        });
    getIt().registerFactory<domain::IsAuthorizedUseCase>([] {
        return std::make_shared<domain::IsAuthorizedUseCase>(getIt().get<domain::AuthRepository>());
    });
    getIt().registerFactory<domain::SignInUseCase>([] {
        return std::make_shared<domain::SignInUseCase>(getIt().get<domain::AuthRepository>());
    });
    getIt().registerFactory<domain::GetSignInLinkUseCase>([] {
        return std::make_shared<domain::GetSignInLinkUseCase>(
            getIt().get<domain::AuthRepository>());
    });
    getIt().registerFactory<domain::CancelSignInUseCase>([] {
        return std::make_shared<domain::CancelSignInUseCase>(getIt().get<domain::AuthRepository>());
    });
    getIt().registerFactory<domain::TakeSignInNotSavedNoticeUseCase>([] {
        return std::make_shared<domain::TakeSignInNotSavedNoticeUseCase>(
            getIt().get<domain::AuthRepository>());
    });
}

void AuthDI::setupPostAuth() {
    getIt().registerSingletonWithDependencies<domain::LogOutUseCase, domain::AuthRepository>([] {
        return std::make_shared<domain::LogOutUseCase>(getIt().get<domain::AuthRepository>(),
                                                       getIt().get<domain::AuthNavigation>(),
                                                       getIt().get<core::AppScopes>());
    });
}

void UserDI::setupPreAuth() {
    getIt().registerSingletonWithDependencies<domain::UserProvider, ServerPodProvider>(
        [] { return std::make_shared<UserProviderImpl>(getIt().get<ServerPodProvider>()); });
}

void UserDI::setupPostAuth() {
    getIt()
        .registerSingletonWithDependencies<domain::UserRepository, domain::UserProvider,
                                           SharedPreferencesProvider>([] {
            return std::make_shared<UserRepositoryImpl>(getIt().get<SharedPreferencesProvider>());
        });
    getIt().registerFactory<domain::GetCurrentUserUseCase>([] {
        return std::make_shared<domain::GetCurrentUserUseCase>(
            getIt().get<domain::UserRepository>());
    });
    getIt().registerFactory<domain::ObserveUserUseCase>([] {
        return std::make_shared<domain::ObserveUserUseCase>(getIt().get<domain::UserRepository>());
    });
}

}  // namespace velmo::data
