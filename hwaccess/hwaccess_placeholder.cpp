// Takes no arguments, touches no state and returns 0.
extern "C" int HxDgPlaceholder() { return 0; }
