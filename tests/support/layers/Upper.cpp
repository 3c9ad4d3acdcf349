// The check's fixture: the higher library, which links the lower one.
int LayerLower();
int LayerUpper() { return 1; }
int LayerBoth() { return LayerLower(); }
