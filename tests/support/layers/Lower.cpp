// The check's fixture: a lower library that calls up into the higher one.
int LayerUpper();
int LayerLower() { return LayerUpper() + 1; }
