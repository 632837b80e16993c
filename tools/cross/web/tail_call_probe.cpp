// Built and run by tools/cross/web.cmake with the game's flags: exits 0 when a call in tail
// position hands a by-value struct on intact. Clang 14's WebAssembly back end, with tail
// calls enabled, passes the forwarded copy from the caller's stack frame, which the tail
// call has already released; the callee then reads whatever was written there since.
struct Point {
  float x, y, z;
};

__attribute__((noinline)) int Check(int tag, Point p) {
  volatile char scratch[256];
  for (auto& c : scratch) c = 0;
  return tag + (p.x == 16.5f && p.y == -3.75f && p.z == 2.0f ? 0 : 1);
}

__attribute__((noinline)) int Forward(int tag, Point p) { return Check(tag, p); }

int main(int argc, char**) {
  const float f = static_cast<float>(argc);
  return Forward(argc - 1, {16.5f * f, -3.75f * f, 2.0f * f});
}
