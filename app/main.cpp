// The program. Until the application frame runs, it prints its usage.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::printf(
        "usage: quor_client [options]\n"
        "  --data DIR        the persistent data folder (settings, logs, installed updates)\n"
        "  --packaged DIR    the packaged data folder\n"
        "  --frames N        run N frames without a window, then quit\n"
        "  --help            this text\n");
    return 0;
}
