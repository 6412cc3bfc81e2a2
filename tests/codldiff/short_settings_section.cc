// A program with a section named as codlgen's settings section but of another size than the
// settings record, which codldiff must refuse to read or rewrite.
__attribute__((section(".codlset"), used)) const char SHORT_SECTION[32] = "CODLGEN SETTINGS";

int main() { return 0; }
