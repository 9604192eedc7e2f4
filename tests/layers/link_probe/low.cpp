// A lower layer's source that calls into a layer above it through a declaration of its own,
// where no include of the layer above is needed: the layer's own link must refuse it.
int DefinedAbove();  // defined only in a layer above

int LowerLayerWork() { return DefinedAbove() + 1; }
