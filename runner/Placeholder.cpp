namespace { int runnerPlaceholder; }
