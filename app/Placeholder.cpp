// Keeps the app library non-empty while its folders are still being filled.
