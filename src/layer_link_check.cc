// Linked with the whole of one layer library and only the libraries that layer may use: every
// function the layer calls must then be defined in it or below it, or the link fails.
int main() { return 0; }
