// Test support library: fake servers, child processes under a pseudo-terminal, shared fixtures.
