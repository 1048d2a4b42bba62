// Leaks on purpose: the fuzzing run counts on LeakSanitizer, and this shows
// that it reports leaks in this build and on this machine.

namespace {

// Out of line, so that no copy of a pointer stays in main's frame for the
// leak check to mistake for a live reference.
[[gnu::noinline]] void Leak()
{
    for (int i = 0; i < 64; ++i) {
        int* volatile block = new int[16];
        (void)block;
    }
}

} // namespace

int main()
{
    Leak();
    return 0;
}
