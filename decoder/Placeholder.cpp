namespace { int decoderPlaceholder; }
