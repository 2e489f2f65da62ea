// A shared library that is no kel module: it exports one function of its own.
extern "C" __attribute__((visibility("default"))) int kel_test_answer() {
  return 42;
}
