namespace { int encoderPlaceholder; }
