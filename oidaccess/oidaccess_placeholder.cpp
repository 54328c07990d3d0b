// Returns a constant zero, touching no state, under an unmangled C symbol.
extern "C" int HxOidAccessPlaceholder() { return 0; }
