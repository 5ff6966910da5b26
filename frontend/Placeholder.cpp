namespace { int frontendPlaceholder; }
