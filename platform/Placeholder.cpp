namespace { int platformPlaceholder; }
