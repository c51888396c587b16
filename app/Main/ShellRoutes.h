#pragma once

// Sets the navigator's opener to the one that makes every route's screen (the app delegate
// does it when it is made; the app's tests do it at start).
void installShellRoutes();
