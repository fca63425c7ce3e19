// A module for the loader's tests, exporting undecorated C names as a
// stdcall DLL's functions would be found.
extern "C" __attribute__((visibility("default"))) int krnModVersion() {
    return 7;
}
extern "C" __attribute__((visibility("default"))) int krnModAdd(int a, int b) {
    return a + b;
}
