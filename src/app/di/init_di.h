// Builds the dependency scopes: the list of known scopes, AppScopes in the base scope, then the
// pre-authorisation scope (kept for the whole run).
#pragma once

namespace velmo::app {

void initDI();
// Registrations of the pre-authorisation scope, in table order.
void pushPreAuthScope();
// Registrations of the authorised scope.
void pushAuthScope();

}  // namespace velmo::app
